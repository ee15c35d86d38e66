// Particles as the level-particles, explosion and synced entity-data packets carry
// them: a particle-type id, turned into the type's name through the built-in list of
// this protocol version, and the few options the client keeps. Options it has no use
// for are read past and dropped.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/error.h"
#include "foundation/packet_reader.h"

// The alternatives are declared in the order of their tags.
struct ParticleOptions {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Block {
        uint16_t state = 0;  // block state id, cut to 16 bits as received
        friend bool operator==(const Block&, const Block&) = default;
    };
    struct Dust {
        int32_t color = 0;  // as sent
        float scale = 0;
        friend bool operator==(const Dust&, const Dust&) = default;
    };
    struct Color {
        int32_t color = 0;  // as sent
        friend bool operator==(const Color&, const Color&) = default;
    };
    struct Item {
        int32_t item_id = 0;
        friend bool operator==(const Item&, const Item&) = default;
    };

    std::variant<None, Block, Dust, Color, Item> value;

    friend bool operator==(const ParticleOptions&, const ParticleOptions&) = default;
};

struct ParticleData {
    std::string name;  // without "minecraft:"; empty for an id past the built-in list
    ParticleOptions options;
};

// Number of particle types this protocol version knows.
inline constexpr int32_t kParticleTypeCount = 128;

// Reads a VarInt particle-type id and the options of that type. An id of 0 or below
// stands for the first type; an id past the list gives the empty name with no
// options and reads nothing more. Any failure fails the whole particle.
Result<ParticleData> particle_from_id(PacketReader& reader);

// The item particle's options: the item id (kept) and the rest of its item stack.
Result<int32_t> read_particle_item(PacketReader& reader);

