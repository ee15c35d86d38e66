// The game with its addons in a scratch folder, spawned in a world at 1280 x 720 with
// the mouse grabbed, for tests that drive the addon pages through window events.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/input_routing.h"
#include "platform/window.h"
#include "client/addon_steps.h"

// Window events go in through run() or click_at(), the input drain applies them to the game, and
// file() reads back what the addons saved. The game member refers into f and state points at it,
// so f must be declared first.
struct AddonRig {
    GameFixture f;
    FrameState state;
    GameState& game = f.game;
    // The random suffix keeps test processes running at the same time out of each other's files.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zarn-addon-hooks-" + std::to_string(std::random_device{}()));

    AddonRig() {
        std::filesystem::create_directories(folder);
        game.addons->enabled_file = (folder / "zarn-addons.txt").string();
        game.addons->settings_file = (folder / "zarn-instellingen.txt").string();
        game.addons->minimap_file = (folder / "zarn-minimap.txt").string();
        game.addons->hud.file = (folder / "zarn-hud.txt").string();
        state.game = &game;
        state.width = 1280, state.height = 720;
        game.in_game = game.spawned = true;
        game.mouse_grabbed = true;
    }
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    ~AddonRig() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The clock stands at one second for every call, so no time passes between two runs.
    void run(std::vector<WindowEvent> events) {
        state.events = std::move(events);
        ASSERT_TRUE(input_drain_events(state, 1'000'000'000));
    }
    // The button stays down: a later MouseMove drags, until the test sends LeftUp.
    void click_at(float x, float y) {
        run({WindowEvent::floats(WindowEventTag::MouseMove, x, y), WindowEvent::plain(WindowEventTag::LeftDown)});
    }
    // A file not yet written reads as an empty string.
    std::string file(const char* name) const {
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string addons_file() const { return file("zarn-addons.txt"); }
};

inline WindowEvent key_down(uint32_t code) { return WindowEvent::plain(WindowEventTag::Key, 1, code); }
