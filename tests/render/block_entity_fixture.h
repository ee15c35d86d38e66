// A small world of block entities for the pass's tests: a block table of named states
// with properties, blocks placed by position, data by position, and every texture the
// kinds ask for on a layer of its own.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "render/block_entity_pass.h"

// Holds all that a frame reads and writes, so a test sets blocks, data and state, then calls
// render once for each frame it wants. The state lives on between calls, while the vertices and
// texts are those of the last call alone.
struct BlockEntityScene {
    BlockStateTable table;
    // A position that is absent here counts as not loaded, which differs from holding air.
    std::map<std::tuple<int32_t, int32_t, int32_t>, uint16_t> blocks;
    std::map<std::tuple<int32_t, int32_t, int32_t>, JsonValue> data;
    // The positions handed to the pass as within reach. Tests also edit this list directly, to
    // name an unloaded position or to move a block out of reach.
    std::vector<BlockPosition> near;
    BlockEntityState state;
    BitmapGlyphMap glyphs;
    std::vector<EntityVertex> vertices;
    std::vector<WorldTextRun> texts;
    std::array<double, 3> camera{0.5, 0.5, 0.5};
    std::array<float, 3> light{1.0f, 0.5f, 0.25f};  // the light colour at every block
    double clock = 0;
    float partial_tick = 0;

    BlockEntityScene() {
        // State 0 is air, so placed blocks get ids from 1.
        table.state_block.push_back(0);
        table.block_names.push_back("air");
        table.state_properties.push_back("");
        // Textures left out are as important as those listed: the trapped chest's is absent, and a
        // test relies on that chest not being drawn.
        const char* textures[] = {"entity/chest/normal", "entity/chest/normal_left", "entity/chest/normal_right",
                                  "entity/chest/ender", "entity/shulker/shulker", "entity/shulker/shulker_red",
                                  "entity/bell/bell_body", "entity/enchantment/enchanting_table_book",
                                  "entity/skeleton/skeleton", "entity/player/wide/steve",
                                  "entity/decorated_pot/decorated_pot_base", "entity/decorated_pot/decorated_pot_side",
                                  "entity/decorated_pot/angler_pottery_pattern"};
        float layer = 1;
        for (const char* texture : textures) state.textures[texture] = EntityTextureRef{layer++, {0.25f, 0.25f}};
    }

    // A new state of the block with these properties; its id.
    uint16_t state_of(const std::string& block, const std::string& properties = "") {
        // The block index is read before the name is pushed, so it points at the new entry.
        // Repeated names are not merged: each call adds a block and a state.
        table.state_block.push_back(uint16_t(table.block_names.size()));
        table.block_names.push_back(block);
        table.state_properties.push_back(properties);
        return uint16_t(table.state_block.size() - 1);
    }

    // Placing twice at one position replaces the block but lists the position twice in near.
    void place(BlockPosition at, const std::string& block, const std::string& properties = "") {
        blocks[{at.x, at.y, at.z}] = state_of(block, properties);
        near.push_back(at);
    }

    // Throws std::out_of_range for a texture that was never registered.
    float layer_of(const std::string& texture) const { return state.textures.at(texture).layer; }

    void render() {
        vertices.clear();
        texts.clear();
        BlockEntityFrame frame;
        frame.blocks = &table;
        frame.block_at = [this](int32_t x, int32_t y, int32_t z) -> std::optional<uint16_t> {
            const auto found = blocks.find({x, y, z});
            if (found == blocks.end()) return std::nullopt;
            return found->second;
        };
        frame.light_at = [this](int32_t, int32_t, int32_t) { return light; };
        frame.data_at = [this](const BlockPosition& at) -> const JsonValue* {
            const auto found = data.find({at.x, at.y, at.z});
            // Points into the map's own node, which stays put when other entries are added.
            return found == data.end() ? nullptr : &found->second;
        };
        frame.near = near;
        frame.world_clock = clock;
        frame.font = &glyphs;
        frame.camera = camera;
        frame.partial_tick = partial_tick;
        block_entities_render(state, frame, vertices, texts);
    }
};
