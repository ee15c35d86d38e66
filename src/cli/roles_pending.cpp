#include "cli/roles_pending.h"

Result<void> launcher_main() { return other_error("de launcher is nog niet gebouwd"); }

Result<void> installer_main(InstallerMode mode) {
    return other_error(mode == InstallerMode::Uninstall ? "het verwijderprogramma is nog niet gebouwd"
                                                        : "het installatieprogramma is nog niet gebouwd");
}

