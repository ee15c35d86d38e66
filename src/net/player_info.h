// The player list as the server keeps it in step: player-info updates add players
// (name and skin), change their game mode, latency, listing, display name, order and
// hat layer, and player-info removals take them out. Every field of an update says
// whether the packet carried it, so the receiver changes only what was sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"

enum class DisplayNameChange {
    NotGiven,  // the packet did not touch the display name
    Cleared,   // the packet said there is none
    Set,       // display_name holds the new one
};

struct PlayerInfoEntry {
    Uuid uuid;
    std::optional<std::string> name;
    // The value of the "textures" profile property: the encoded skin and cape
    // description, as received.
    std::optional<std::string> textures;
    std::optional<int32_t> game_mode;
    std::optional<bool> listed;
    std::optional<int32_t> latency;
    DisplayNameChange display_name_change = DisplayNameChange::NotGiven;
    std::string display_name;  // section-sign codes; meaningful when Set
    std::optional<int32_t> list_order;
    std::optional<bool> show_hat;
};

// Action bits of the update, in the order their fields follow the UUID.
enum PlayerInfoAction : uint8_t {
    kPlayerInfoAddPlayer = 1 << 0,
    kPlayerInfoChatSession = 1 << 1,
    kPlayerInfoGameMode = 1 << 2,
    kPlayerInfoListed = 1 << 3,
    kPlayerInfoLatency = 1 << 4,
    kPlayerInfoDisplayName = 1 << 5,
    kPlayerInfoListOrder = 1 << 6,
    kPlayerInfoShowHat = 1 << 7,
};

inline constexpr size_t kPlayerInfoMaxEntries = 65536;
inline constexpr size_t kPlayerNameMaxBytes = 64;
inline constexpr size_t kProfilePropertyMax = 64;
inline constexpr size_t kProfilePropertyNameMaxBytes = 64;
inline constexpr size_t kProfilePropertyValueMaxBytes = 32767;
inline constexpr size_t kProfileSignatureMaxBytes = 1024;
inline constexpr size_t kChatSessionKeyMaxBytes = 512;
inline constexpr size_t kChatSessionSignatureMaxBytes = 4096;

// The body of a player-info update: an action set, then the entries. Fails as a whole.
Result<std::vector<PlayerInfoEntry>> player_info_read_update(PacketReader& reader);
// The body of a player-info removal: a count of at most 65536 and the UUIDs.
Result<std::vector<Uuid>> player_info_read_remove(PacketReader& reader);
