// Where things are: the user's home folders, the game-data folder, absolute paths,
// the vendor service's address; plus the error box for roles without a console and
// the cleaning of text fields for tab-separated files. Nothing here keeps state:
// each call reads the environment or the current folder when it is made.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The user's folders under which other launchers and game installations are looked
// for. A variable counts as not set when it is missing or not valid UTF-8; an empty
// value counts as set.
//
// app_data, the roaming folder: APPDATA, else HOME. On Linux APPDATA is normally
// absent, so this is the home folder, which is where the Minecraft launcher keeps
// ".minecraft" there.
//
// local_app_data, the local folder: LOCALAPPDATA, else (where that variable does not
// exist, as on Linux) XDG_DATA_HOME when it is set and not empty, else
// HOME + "/.local/share", the freedesktop data folder where launchers such as
// PrismLauncher live there. Absent when none of these gives a folder.
struct UserHomeDirs {
    std::optional<std::string> app_data;
    std::optional<std::string> local_app_data;
};

UserHomeDirs user_home_dirs();

// ZARN_DATA when it is set and not empty, unchanged (a relative value stays
// relative); otherwise "tovi-data", relative to the current folder.
std::filesystem::path data_dir();

// An absolute path is returned as it is; any other is put under the current folder,
// or returned as it is when that cannot be read. Nothing is normalised: "." and ".."
// parts stay.
std::filesystem::path path_make_absolute(const std::filesystem::path& path);

// The built-in address of the vendor service (https, no trailing '/').
inline constexpr std::string_view kVendorBaseUrl = "https://zarnclient.nl";

// ZARN_UPDATE_URL trimmed of blanks and of every trailing '/', when what remains is
// at least 4 bytes and starts with "http"; otherwise the built-in address.
std::string vendor_base_url();

// Shows message to the user captioned "Zarn Client" and returns once it is closed.
void show_error_box(std::string_view message);

// Each tab, line feed and carriage return becomes one space, so a text field can
// neither split a tab-separated line nor shift its columns.
std::string replace_tabs_and_newlines(std::string_view text);
