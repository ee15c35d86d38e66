// The programs that show a local page: browsers that have an app mode (a window
// without tabs, address bar or menus) and the desktop's opener for files, folders and
// addresses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The app-mode browsers found on this machine, best first, as full paths of existing
// plain files. Windows: Edge, then Chrome, under ProgramFiles(x86), ProgramFiles and
// LOCALAPPDATA in that order. Linux: chromium, chromium-browser and google-chrome
// over PATH.
std::vector<std::string> app_browser_candidates();

// Hands a file, folder or address to the desktop (Explorer on Windows, xdg-open
// elsewhere) without waiting for it. False when the opener could not be started.
bool shell_open(std::string_view target);
