// Running from a source folder: an "install.json" whose "source" names a folder that
// holds the build manifest. There "/api/update" (without an update server) rebuilds
// the program with the source build tool, shows the tool's lines and progress as the
// launcher's task, swaps the built program in and restarts into it.
//
// The build tool is this project's own script (scripts/zarn-build): "--version"
// answers whether it is there; "build --release --color never" drives CMake and
// leaves the program in the source folder's "build-release" folder, printing
// "Compiling …" before and "Finished …" after the build.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "launcher/state.h"

inline constexpr std::string_view kBuildManifestName = "zarn-build.toml";
inline constexpr std::string_view kBuildToolName = "zarn-build";
inline constexpr std::string_view kBuildReleaseFolder = "build-release";

// The source folder that the program's "install.json" names, when it holds the
// build manifest as a plain file; nothing otherwise (installed mode).
std::optional<std::filesystem::path> launcher_source_dir(const std::filesystem::path& program_file);

// The build tool to run: ZARN_BUILD_TOOL when set and not empty, else "zarn-build"
// looked up over PATH.
std::string build_tool_program();
// Whether the build tool answers "--version" with exit code 0.
bool build_tool_answers();

// The version between the first pair of double quotes on the manifest's first line
// that starts (after blanks) with "version"; nothing without one.
std::optional<std::string> manifest_version(const std::filesystem::path& source_dir);

// When the game data is missing and the source folder ships it for this game
// version ("tovi-data" whose "blocks.txt" starts with the matching line), its plain
// files are copied into the data folder. True when anything was copied.
bool copy_source_game_data(const std::filesystem::path& source_dir, const std::filesystem::path& data_dir);

// At start-up and about once a minute, under the lock: with an update server, its
// check (one at a time); else in source mode the manifest's version, when newer,
// becomes the update on offer.
void launcher_check_source_version(LauncherState& state);

// 0.9 for a line starting "Finished", 0.4 for one starting "Compiling", else nothing.
std::optional<float> build_progress_line(std::string_view line);
std::string build_start_error(const Error& error);

// The source branch of "/api/update", under the lock.
Result<void> launcher_source_update(LauncherState& state);
