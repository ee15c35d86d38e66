// The player's settings files ("zarn-settings.txt" and the addons' files): small
// key=value texts read once at the start and rewritten whole after each change.
// One bad byte must not cost the player every setting, and a file that cannot be read
// at all must not be replaced unseen by the first save: it is kept under another
// name, and the player is told.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// Larger files are refused without being read: no settings file comes near it.
inline constexpr size_t kSettingsFileMaxBytes = size_t{1} << 20;

struct SettingsFileText {
    std::string text;              // the lines that are valid UTF-8, in order
    std::vector<size_t> bad_lines; // 1-based numbers of the lines left out
    bool unreadable = false;       // the file exists but gave nothing (too large, not a file, a read error)
    std::string reason;            // why, when unreadable
};

// The pure part: the valid lines of `bytes` ("\n" kept after each but a last one).
SettingsFileText settings_text_valid_lines(std::string_view bytes);

// Reads the file (regular files only, at most kSettingsFileMaxBytes). A missing file
// gives empty text and no word. Bad lines are logged; an unreadable file is logged,
// gives the player a notice, and is moved aside by the next settings_file_write to
// the same path before anything is written there.
std::string settings_file_read(const std::filesystem::path& path);

// Writes the text whole (a temporary file and a rename). When the file was found
// unreadable it is moved aside first; when that fails nothing is written, so the
// player's file survives.
Result<void> settings_file_write(const std::filesystem::path& path, std::string_view text);

// Moves a file aside to "<path>.kapot-<seconds since 1970>" (a number that is free);
// returns the new name.
Result<std::filesystem::path> file_move_aside(const std::filesystem::path& path);
// Copies it to "<path>.<label>-<seconds since 1970>" (a number that is free), leaving
// the file itself as it is; returns the copy's name.
Result<std::filesystem::path> file_copy_aside(const std::filesystem::path& path, std::string_view label);

// What the reads and writes had to say since the last call: lines for "tovi.log" and
// one-line notices for the player. The game thread takes them each frame.
std::vector<std::string> settings_file_take_log_lines();
std::vector<std::string> settings_file_take_notices();
