// The installer and uninstaller roles as the dispatcher starts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
// The game client (game_run), which the dispatcher starts beside these.
#include "client/game_run.h"
// The launcher (launcher_main), which the dispatcher starts with no arguments.
#include "launcher/launcher_main.h"
#include "net/ping.h"

enum class InstallerMode { Install, Uninstall };

// The installer or the uninstaller, each with its own local web application.
Result<void> installer_main(InstallerMode mode);
