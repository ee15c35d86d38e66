// The program's shortcuts: on the desktop and in the desktop's list of programs
// (a ".desktop" entry on Linux, "Zarn Client.lnk" on Windows), and the taskbar pin.
//
// Paths reach the system's tools only as arguments or environment values, never
// inside a command text, so no folder name can change what a command does.
#pragma once

#include <filesystem>
#include <optional>

#include "base/error.h"

enum class ShortcutPlace { Desktop, ProgramList };

struct ShortcutTarget {
    std::filesystem::path program;
    std::filesystem::path folder;  // the working folder
    std::filesystem::path icon;
};

// Where the shortcut of that place lives; nothing when the folder is unknown.
std::optional<std::filesystem::path> shortcut_path(ShortcutPlace place);

// Writes the shortcut, making its folder when missing.
Result<void> shortcut_create(ShortcutPlace place, const ShortcutTarget& target);

// Removes the shortcut of that place, only when it is one this program made.
void shortcut_remove(ShortcutPlace place);

// Pins the program-list shortcut to the taskbar. Linux desktops offer no way to do
// this for the user: an error there.
Result<void> shortcut_pin_taskbar();
