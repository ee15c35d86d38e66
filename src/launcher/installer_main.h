// The installer and the uninstaller: two roles of the program, each a small local web
// application with its own page, API and app window, like the launcher's.
#pragma once

#include <string_view>

#include "base/error.h"

// Returns only when start-up fails.
Result<void> installer_main(bool uninstall);

// The built-in pages, with their token placeholder.
std::string_view install_page_template();
std::string_view uninstall_page_template();
