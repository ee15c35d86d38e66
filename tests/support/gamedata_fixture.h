// The game-data fixture: a client jar built from the npm package minecraft-assets
// (its newest game version) with "blocks.txt" and "client-jar.txt" for the 26.3 block
// states, made by tests/tools/gamedata_fixture.py into the build folder once and kept
// there (rebuilt only when its sources change).
//
//     std::optional<std::filesystem::path> data = gamedata_fixture_dir();
//     // *data / "client.jar", *data / "blocks.txt", *data / "client-jar.txt"
//
// Tests that need it start with ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE(), which skips
// (saying how to install the npm packages) when the fixture cannot be built.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"

// The 26.3 block list has this many states.
inline constexpr size_t kFixtureStateCount = 35723;

// Built on first call in this process; nothing when python3 or the npm packages are
// missing, or under Wine (where no Linux program can be started).
inline const std::optional<std::filesystem::path>& gamedata_fixture_dir() {
    static const std::optional<std::filesystem::path> dir = []() -> std::optional<std::filesystem::path> {
        if (running_on_windows()) return std::nullopt;
        const std::filesystem::path out = std::filesystem::path(test_binary_dir()) / "gamedata-fixture";
        const ReferenceRun run = reference_run("python3 '" + test_source_path("/tests/tools/gamedata_fixture.py") + "' '" +
                                               out.string() + "' 2>&1");
        if (run.status != 0) return std::nullopt;
        return out;
    }();
    return dir;
}

#define ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE()                                                                  \
    do {                                                                                                      \
        if (!gamedata_fixture_dir())                                                                          \
            GTEST_SKIP() << "the game-data fixture could not be built (python3, and minecraft-assets and "    \
                            "minecraft-data in tests/peers/node_modules: run `npm ci` in tests/peers)";       \
    } while (0)
