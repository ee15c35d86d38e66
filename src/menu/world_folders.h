// Where singleplayer worlds live, the scan of a worlds folder, the removal of a world
// and the EULA consent of the local server. Nothing here creates a folder, and nothing
// keeps state: every call reads the disk afresh, so the game thread and singleplayer's
// watcher thread may call them at the same time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "menu/world_entry.h"

// The worlds this client creates: "saves" in the game-data folder, made absolute.
std::filesystem::path saves_dir();
// The local server's own files ("eula.txt" among them): "singleplayer" in the
// game-data folder, made absolute.
std::filesystem::path singleplayer_dir();
// The Minecraft launcher's worlds: ".minecraft/saves" in the user's roaming (else
// home) folder; nothing when there is no such folder variable. May not exist.
std::optional<std::filesystem::path> launcher_saves_dir();

// Whether "eula.txt" of the singleplayer folder has a line that is exactly
// "eula=true" once trimmed. Any read failure counts as not accepted.
bool eula_accepted();
// The same rule over the file's text.
bool eula_text_accepts(std::string_view text);

// Appends a WorldEntry for every folder of `worlds_folder` (links followed) that holds
// a readable level.dat, in the order the file system lists them. A folder that cannot
// be listed adds nothing.
// A world whose level.dat is no regular file is left out with a line in `log_lines`.
void list_worlds(std::vector<WorldEntry>& worlds, const std::filesystem::path& worlds_folder, bool from_launcher,
                 std::vector<std::string>* log_lines = nullptr);

// Removes the world's folder with everything in it. Refuses, before touching
// anything, a folder name that is empty, "." or "..", or holds a slash or backslash,
// a folder without a level.dat file, and a folder that is not really inside its
// worlds folder: "dit is geen wereldmap". A world folder that is a link loses the
// link only, never the folder it points to. A failed removal gives the system's text.
Result<void> world_delete(const WorldEntry& world);
