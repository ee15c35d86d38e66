/*
 * Answers both installer modes with an error in Dutch and starts nothing.
 */
#include "cli/roles_pending.h"

Result<void> installer_main(InstallerMode mode) {
    return other_error(mode == InstallerMode::Uninstall ? "het verwijderprogramma is nog niet gebouwd"
                                                        : "het installatieprogramma is nog niet gebouwd");
}

