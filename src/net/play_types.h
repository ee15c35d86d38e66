// The values the larger play packets decode into. The session turns each into one
// session event; their decoders live beside the session's other play decoders.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/item_stack.h"
#include "net/particle.h"
#include "net/recipe_display.h"

struct BlockPosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend bool operator==(const BlockPosition&, const BlockPosition&) = default;
};

// x in the top 26 bits, z in the next 26, y in the low 12, each signed.
inline BlockPosition unpack_block_position(uint64_t packed) {
    const int64_t v = static_cast<int64_t>(packed);
    return BlockPosition{
        static_cast<int32_t>(v >> 38),
        static_cast<int32_t>(static_cast<int64_t>(packed << 52) >> 52),
        static_cast<int32_t>(static_cast<int64_t>(packed << 26) >> 38),
    };
}

inline Result<BlockPosition> read_block_position(PacketReader& reader) {
    return unpack_block_position(TRY(packet_read_u64(reader)));
}

struct BlockChange {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t state = 0;
    friend bool operator==(const BlockChange&, const BlockChange&) = default;
};

struct WorldTime {
    int64_t time = 0;
    float rate = 1.0f;
};

// Tag name without "minecraft:" to item ids in wire order. Ordered, so colliding
// names sent by a hostile server cannot slow the lookups down.
using ItemTags = std::map<std::string, std::vector<int32_t>, std::less<>>;

struct SoundAtPosition {
    std::string name;  // without "minecraft:"; empty for an id without a name
    double x = 0, y = 0, z = 0;
    float volume = 0;
    float pitch = 0;
    int32_t category = 0;
};

struct SoundAtEntity {
    std::string name;
    int32_t entity_id = 0;
    float volume = 0;
    float pitch = 0;
    int32_t category = 0;
};

struct Knockback {
    double x = 0, y = 0, z = 0;
};

struct ExplosionData {
    double x = 0, y = 0, z = 0;
    float radius = 0;
    std::optional<Knockback> knockback;
    std::optional<ParticleData> particle;
    std::optional<std::string> sound;
};

struct LevelParticles {
    ParticleData particle;
    double x = 0, y = 0, z = 0;
    int32_t values[6] = {};  // offsets, speed and so on, kept as sent
    int32_t count = 0;
    int32_t extra = 0;
};

struct AttributeValueEntry {
    int32_t id = 0;
    double value = 0;
};

struct MerchantOffer {
    ItemStack cost;
    ItemStack result;
    std::optional<ItemStack> second_cost;
    bool out_of_stock = false;
    int32_t uses = 0;
    int32_t max_uses = 0;
    int32_t experience = 0;
    int32_t special_price = 0;
    float price_multiplier = 0;
    int32_t demand = 0;
    friend bool operator==(const MerchantOffer&, const MerchantOffer&) = default;
};
