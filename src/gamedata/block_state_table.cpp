/*
 * Gives a block state table its fixed first entries and answers lookups by state id. The lookups
 * accept any 16-bit id: one beyond the lists gets a default instead of an out-of-range read, which
 * is what lets the fallback table work with no states at all. Several defaults rely on the order
 * set by block_table_add_base_entries, with white at layer 0, the empty shape at 0 and the full
 * cube at 1.
 */
#include "gamedata/block_state_table.h"

void block_table_add_base_entries(BlockStateTable& table) {
    // Added only to an empty list, so a second call changes nothing and entries already present
    // keep their ids.
    if (table.texture_layers.empty()) {
        TextureLayer white;
        white.fill(0xff);
        table.texture_layers.push_back(white);
    }
    if (table.shapes.empty()) {
        table.shapes.push_back({});
        table.shapes.push_back({ModelBox{0, 0, 0, 1, 1, 1}});
    }
}

BlockStateTable block_table_fallback() {
    BlockStateTable table;
    block_table_add_base_entries(table);
    blocks_default_tint_table(table.tint_colours);
    table.summary = "geen spelbestanden: effen kleuren";
    return table;
}

std::optional<std::string_view> block_state_property(const BlockStateTable& table, uint16_t state,
                                                     std::string_view key) {
    if (state >= table.state_properties.size()) return std::nullopt;
    // The result is a view into the table's own text, so it lasts only until that text changes or
    // the table goes.
    std::string_view rest = table.state_properties[state];
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        // The size test guards the index after it, and the '=' test stops the key "age" from
        // matching a longer key that begins with it. An empty value is found as an empty view,
        // unlike a missing key.
        if (piece.size() > key.size() && piece.starts_with(key) && piece[key.size()] == '=')
            return piece.substr(key.size() + 1);
        if (comma == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(comma + 1);
    }
}

uint8_t plain_colour_index(uint16_t state) {
    const uint32_t mixed = static_cast<uint32_t>(state) * 0x9E3779B1u;
    // Spreads neighbouring ids over the indices 8 to 31: state 1 gives 23 and state 2 gives 22.
    return static_cast<uint8_t>((mixed >> 16) % 24 + 8);
}

uint32_t texture_average_colour(std::span<uint8_t, kTextureLayerBytes> layer) {
    uint32_t sum[3] = {0, 0, 0};
    uint32_t count = 0;
    for (size_t i = 0; i < kTextureLayerBytes; i += 4) {
        // Mostly transparent texels are left out, so their hidden colour does not shift the
        // average.
        if (layer[i + 3] < 128) continue;
        for (int c = 0; c < 3; ++c) sum[c] += layer[i + c];
        ++count;
    }
    // With no texel counted the sums are 0, so dividing by 1 gives black.
    if (count == 0) count = 1;
    uint8_t fill[3];
    // Darkened to 55 percent: an average of 200 gives 110. The returned colour is this darkened
    // one, with the first channel in the low byte.
    for (int c = 0; c < 3; ++c) fill[c] = static_cast<uint8_t>(sum[c] / count * 55 / 100);
    for (size_t i = 0; i < kTextureLayerBytes; i += 4) {
        if (layer[i + 3] < 128)
            for (int c = 0; c < 3; ++c) layer[i + c] = fill[c];
        // Every texel ends up opaque, so the layer is changed in place and its cut-out pattern is
        // lost.
        layer[i + 3] = 255;
    }
    return fill[0] | static_cast<uint32_t>(fill[1]) << 8 | static_cast<uint32_t>(fill[2]) << 16;
}

StateInfo block_state_info(const BlockStateTable& table, uint16_t state) {
    if (state < table.states.size()) return table.states[state];
    StateInfo info;
    // State 0 keeps the default record even without a table; other unknown states become solid
    // cubes in a plain colour.
    if (state == 0) return info;
    info.face_tints.fill(plain_colour_index(state));
    info.collision_shape = 1;
    info.render_kind = RenderKind::OpaqueCube;
    return info;
}

std::string_view block_state_name(const BlockStateTable& table, uint16_t state) {
    if (state >= table.state_block.size()) return {};
    const uint16_t block = table.state_block[state];
    if (block >= table.block_names.size()) return {};
    return table.block_names[block];
}

uint8_t block_state_fluid(const BlockStateTable& table, uint16_t state) {
    return state < table.state_fluid.size() ? table.state_fluid[state] : 0;
}

uint16_t block_state_outline_shape(const BlockStateTable& table, uint16_t state) {
    return state < table.state_outline_shape.size() ? table.state_outline_shape[state] : 1;
}

std::optional<ParticleTexture> block_state_particle(const BlockStateTable& table, uint16_t state) {
    // Layer 0 is the shared white layer and stands here for a state without a particle texture.
    if (state >= table.state_particle.size() || table.state_particle[state].layer == 0) return std::nullopt;
    return table.state_particle[state];
}

BlockStateTable::BlockStateTable(BlockStateTable&&) noexcept = default;
BlockStateTable& BlockStateTable::operator=(BlockStateTable&&) noexcept = default;
BlockStateTable::~BlockStateTable() = default;
