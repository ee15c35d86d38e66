// Decoders of the play packets that move the player between worlds: join game and
// respawn. Both also keep the session's current dimension and flat-world flag up to
// date for the game thread. The decoders of the other larger play packets live beside
// this file and are included at the end, so the session needs only this header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/registry.h"
#include "net/session_shared.h"

inline constexpr size_t kJoinMaxDimensionNames = 1024;
inline constexpr size_t kDimensionNameMaxLength = 32767;

struct JoinGameInfo {
    int32_t entity_id = 0;
    int32_t dimension_type = 0;  // index into the configuration phase's dimension types
    std::string dimension_name;  // namespaced, as sent
    int64_t hashed_seed = 0;
    uint8_t game_mode = 0;
    bool respawn_screen = false;
    bool flat_world = false;
};

// What the session takes from a respawn packet; every field falls back to its
// default when unreadable.
struct RespawnInfo {
    int32_t dimension_type = 0;
    std::string dimension_name;
    int64_t hashed_seed = 0;
    bool flat_world = false;
};

// Reads the whole fixed part of the body first and only then replaces the dimension's
// name and flat-world flag, so a packet that fails halfway leaves them as they were.
Result<JoinGameInfo> decode_join_game(std::span<const uint8_t> body, CurrentDimension& dimension);

// Never fails: each unreadable field takes its default, as servers of other versions
// trail or trim this packet. Replaces the dimension's name and flat-world flag.
RespawnInfo decode_respawn(std::span<const uint8_t> body, CurrentDimension& dimension);

// The entry at the index, or one whose known flag is clear when the index is outside
// the list.
DimensionType dimension_type_of_join(std::span<const DimensionType> types, int32_t index);

#include "net/play_attributes.h"
#include "net/play_chat.h"
#include "net/play_sound.h"
#include "net/play_tags.h"
#include "net/play_trade.h"
#include "net/play_world.h"
