// A local server the game holds without any process behind it: the test sends its
// events and sets its end itself.
#pragma once

#include <memory>
#include <utility>

#include "client/game_state.h"
#include "singleplayer/local_server.h"

struct HeldServer {
    ChannelSender<LocalServerEvent> events;
    std::shared_ptr<LocalServerFlags> flags = std::make_shared<LocalServerFlags>();
};

inline HeldServer hold_fake_server(GameState& game, const std::string& world_name = "Wereld") {
    HeldServer held;
    LocalServer server;
    auto [sender, receiver] = channel_new<LocalServerEvent>();
    held.events = std::move(sender);
    server.events = std::move(receiver);
    server.flags = held.flags;
    server.world.name = world_name;
    server.port = 40123;
    game.local_server.emplace(std::move(server));
    return held;
}
