// The log of one run of the game client: each line on standard output and appended
// to "tovi.log" in the working folder, which the launcher shows when the game fails.
// No levels, no timestamps: the file holds exactly the lines of the current run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

inline constexpr const char* kGameLogFileName = "tovi.log";

// Removes the previous run's file (a missing file or a failure is ignored) and makes
// the file the home of curl's own error lines.
void game_log_start();

// One entry: formatting codes stripped and the text made safe for a terminal (server
// text passes here: chat, disconnect reasons), a line feed inside it turned into a
// space so an entry is always one line; then printed and appended to the file. A file
// that cannot be written leaves the line on standard output only.
void game_log_line(std::string_view text);

// Appends the text and a line feed to the file only, unchanged and unprinted.
void log_append_line(std::string_view text);

// The entry game_log_line writes for a text, without its line feed.
std::string game_log_entry(std::string_view text);

// Where the functions above write: the file (empty: none) and the printer (empty: none).
struct GameLogTarget {
    std::string path;
    std::function<void(std::string_view)> print;
};

// Tests only: sends the log elsewhere and returns where it went before, to put back.
GameLogTarget game_log_redirect(GameLogTarget target);
