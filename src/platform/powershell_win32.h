// PowerShell for the shell objects that have no plain interface (shortcuts, the
// taskbar pin). Scripts are fixed texts: whatever varies reaches them only through
// environment variables, never inside the script.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

// Runs the script without a console window and waits; fails unless it ended with 0.
Result<void> powershell_run(std::string_view script, std::vector<std::pair<std::string, std::string>> env = {});
