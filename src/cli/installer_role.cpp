/*
 * Passes the mode to the launcher's installer as a bool, true for Uninstall.
 */
#include "cli/installer_role.h"

#include "launcher/installer_main.h"

Result<void> installer_main(InstallerMode mode) { return installer_main(mode == InstallerMode::Uninstall); }
