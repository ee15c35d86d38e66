// The messages of the game channel: what the network thread tells the game thread.
// Most session events travel inside Session unchanged; the ones about the world, the
// local player and the text shown to the player have variants of their own, and chunk
// data arrives decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/session_events.h"
#include "base/channel.h"
#include "world/chunk.h"

struct GameMessage {
    struct WorldJoined { uint64_t hashed_seed = 0; std::optional<DimensionHeight> dimension; };
    struct ChunkLoaded { Chunk chunk; };
    struct ChunkUnloaded { int32_t chunk_x = 0; int32_t chunk_z = 0; };
    struct BlocksChanged { std::vector<BlockChange> changes; };
    struct LightUpdate { std::vector<uint8_t> body; };  // chunk x, chunk z, light data
    struct TimeUpdate { int64_t time = 0; float rate = 1.0f; };
    struct EntityUpdate { EntityPacket packet; };
    struct LocalEntityId { int32_t entity_id = 0; };
    struct Connected { SessionHandles handles; };
    struct PlayerPosition { double x = 0, y = 0, z = 0; float yaw = 0, pitch = 0; };
    struct GameModeChanged { uint8_t game_mode = 0; };
    struct Abilities { bool may_fly = false; bool flying = false; };
    struct PermissionLevel { uint8_t level = 0; };
    struct BiomesReceived { std::vector<BiomeEntry> biomes; };
    struct TextLine { std::string text; };  // "[chat] " in front marks a server chat line
    struct Session { SessionEvent event; };
    struct Disconnected { std::string text; };

    using Value = std::variant<WorldJoined, ChunkLoaded, ChunkUnloaded, BlocksChanged, LightUpdate, TimeUpdate,
                               EntityUpdate, LocalEntityId, Connected, PlayerPosition, GameModeChanged, Abilities,
                               PermissionLevel, BiomesReceived, TextLine, Session, Disconnected>;
    Value value;

    // The variant's place in the order above.
    size_t tag() const { return value.index(); }
    template <class T> T* get() { return std::get_if<T>(&value); }
    template <class T> const T* get() const { return std::get_if<T>(&value); }
};

static_assert(std::variant_size_v<GameMessage::Value> == 17);

using GameChannelSender = ChannelSender<GameMessage>;
using GameChannelReceiver = ChannelReceiver<GameMessage>;
