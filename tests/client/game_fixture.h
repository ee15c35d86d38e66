// A game state without a window or a network thread, for the game loop's tests: an
// empty block table, a renderer that records what it is told, the log captured, and a
// session starter that hands out channels the test feeds itself. Also the columns the
// game's tests put into the world.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/game_drain.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "hud/gui_state.h"
#include "render/chunk_mesh_sink.h"
#include "world/world_fixture.h"

// Stone (state 1) in the lowest eight sections, y -64 to 63, air above.
inline Chunk stone_floor_chunk(int32_t x, int32_t z) {
    Chunk chunk = world_fixture::chunk_of(x, z, -4, 24);
    std::fill_n(chunk.sections.begin(), 8, world_fixture::uniform(1));
    return chunk;
}

struct RecordingSink final : ChunkMeshSink {
    std::vector<std::pair<int32_t, int32_t>> uploads;
    std::vector<std::pair<int32_t, int32_t>> removed;
    int clears = 0;
    double lowest_y = 0, horizon = 0;
    float void_fade = 0;
    std::function<void()> on_upload;
    void upload_chunk(int32_t x, int32_t z, ChunkMesh) override {
        uploads.emplace_back(x, z);
        if (on_upload) on_upload();
    }
    void remove_chunk(int32_t x, int32_t z) override { removed.emplace_back(x, z); }
    void clear_chunks() override { ++clears; }
    void set_sky_levels(double lowest, double horizon_height, float fade) override {
        lowest_y = lowest, horizon = horizon_height, void_fade = fade;
    }
};

// The texts of the chat's stored lines, oldest first.
inline std::vector<std::string> chat_texts(const GameState& game) {
    std::vector<std::string> out;
    for (const ChatLine& line : game.gui.chat.lines) out.push_back(line.text);
    return out;
}

struct GameFixture {
    GameState game = game_state_new(nullptr, ChannelSender<MeshJob>(), "tester");
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::vector<std::string> log;
    // The sending ends of the channels the starter handed out, newest last.
    std::vector<GameChannelSender> senders;
    std::vector<std::shared_ptr<ConnectionShutdown>> shutdowns;
    GameLogTarget log_before;

    GameFixture() {
        game.renderer = sink;
        log_before = game_log_redirect({"", [this](std::string_view line) {
                                            std::string text(line);
                                            if (!text.empty() && text.back() == '\n') text.pop_back();
                                            log.push_back(std::move(text));
                                        }});
        game.start_session = [this](const std::string&, uint16_t, const std::string&) {
            auto [sender, receiver] = channel_new<GameMessage>();
            senders.push_back(sender);
            shutdowns.push_back(std::make_shared<ConnectionShutdown>());
            return StartedSession{std::move(receiver), shutdowns.back()};
        };
    }
    ~GameFixture() { game_log_redirect(std::move(log_before)); }

    // Sends on the newest channel and drains.
    void feed(GameMessage message) {
        ASSERT_FALSE(senders.empty());
        ASSERT_TRUE(senders.back().send(std::move(message)));
        drain();
    }
    void drain() { drain_game_events(game); }
};
