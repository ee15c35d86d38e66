// Chunk and light decoding on any bytes: a decoded chunk keeps its own invariants
// (one biome array and at most one light entry per section, whole arrays, no state
// above the clamp), the world takes it and answers queries anywhere in and around it,
// and the rest of the input, as a light update and as block changes, leaves it whole.
// The first byte chooses the dimension the decoder expects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "support/fuzz_agree.h"
#include "world/chunk_decode.h"
#include "world/light_update.h"
#include "world/world.h"

namespace {

std::optional<DimensionHeight> dimension_for(uint8_t choice) {
    switch (choice % 5) {
        case 0: return std::nullopt;
        case 1: return DimensionHeight{-64, 384};
        case 2: return DimensionHeight{0, 256};
        case 3: return DimensionHeight{0, 16};
        default: return DimensionHeight{-2032, 4064};
    }
}

void check_chunk(const Chunk& chunk) {
    agree(!chunk.sections.empty() && chunk.sections.size() <= kMaxChunkSections);
    agree(chunk.biomes.size() == chunk.sections.size());
    agree(chunk.light.empty() || chunk.light.size() == chunk.sections.size());
    for (const ChunkSection& section : chunk.sections) {
        if (section.kind == SectionKind::Uniform) {
            agree(section.cells.empty() && section.uniform <= kMaxStoredState);
            continue;
        }
        agree(section.cells.size() == kSectionCells);
        for (uint16_t state : section.cells) agree(state <= kMaxStoredState);
    }
    for (const SectionLight& light : chunk.light) {
        agree(light.sky.empty() || light.sky.size() == kLightBytes);
        agree(light.block.empty() || light.block.size() == kLightBytes);
    }
}

}  // namespace

int chunk_decode_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::optional<DimensionHeight> dimension = dimension_for(data[0]);
    const std::span<const uint8_t> body(data + 1, size - 1);
    auto decoded = chunk_decode_packet(body, dimension);

    std::vector<SectionLight> light(static_cast<size_t>(data[0] % 30));
    PacketReader reader = packet_reader(body);
    (void)chunk_read_light_data(reader, light, light.size());
    for (const SectionLight& entry : light) agree(entry.sky.empty() || entry.sky.size() == kLightBytes);

    if (!decoded.ok()) {
        agree(!decoded.error().message.empty());
        return 0;
    }
    Chunk chunk = std::move(decoded).value();
    check_chunk(chunk);
    const int32_t x = chunk.x, z = chunk.z, bottom = chunk.min_section * 16;
    const int32_t top = bottom + static_cast<int32_t>(chunk.sections.size()) * 16;

    auto [sender, receiver] = channel_new<MeshJob>();
    World world = world_new(std::make_shared<BlockStateTable>(block_table_fallback()), sender);
    world_insert_chunk(world, std::move(chunk));
    const int32_t bx = chunk_origin(x), bz = chunk_origin(z);
    for (int32_t y : {bottom - 1, bottom, (bottom + top) / 2, top - 1, top}) {
        (void)world_get_block(world, bx + 3, y, bz + 9);
        (void)world_get_biome(world, bx + 15, y, bz);
        (void)world_get_light(world, bx, y, bz + 15);
    }
    // Columns that no block coordinate reaches have no blocks to ask about.
    if ((bx >> 4) == x && (bz >> 4) == z) {
        const auto height = world_get_height(world, bx + 5, bz + 5);
        agree(height && *height >= bottom && *height <= top);
    }

    // The input again as a light update for this column, then as block changes in it.
    std::vector<uint8_t> update;
    for (int32_t c : {x, z}) {
        uint32_t v = static_cast<uint32_t>(c);
        do {
            update.push_back(static_cast<uint8_t>((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
            v >>= 7;
        } while (v);
    }
    update.insert(update.end(), body.begin(), body.end());
    (void)world_apply_light_update(world, update);
    std::vector<BlockChange> changes;
    for (size_t i = 0; i + 4 <= body.size() && changes.size() < 64; i += 4)
        changes.push_back({bx + (body[i] & 15), bottom + body[i + 1] * 2 - 16, bz + (body[i + 2] & 15),
                           static_cast<int32_t>(body[i + 3]) * 300});
    world_set_blocks(world, changes);
    check_chunk(*world.chunks.at({x, z}));
    return 0;
}
