// Items that belong to entities, drawn with the same item models as the first-person
// hand: dropped stacks bobbing on the ground, what players and mobs hold, the block an
// enderman carries, a mooshroom's mushrooms and a snow golem's pumpkin. The entity pass
// only records them; one pass afterwards meshes the records, ordinary item models
// into the hand renderer's list of items in the world, entity-model items (a shield)
// into the frame's entity vertices.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "gamedata/item_table.h"
#include "render/entity_textures.h"
#include "render/hand_resources.h"
#include "render/model_render.h"
#include "render/pose_map.h"
#include "world/entity_store.h"

struct WorldRenderer;

// Blocks carried or worn by mobs are placed by their matrix alone.
inline constexpr DisplayContext kNoDisplayTransform = DisplayContext::Gui;

// One item to draw this frame.
struct ItemDraw {
    Mat4 matrix{};      // model matrix in blocks relative to the frame's origin
    uint64_t seed = 0;  // the heap's random seed of a dropped stack; 0 otherwise
    uint32_t item_id = 0;  // protocol id
    std::array<float, 3> light{1, 1, 1};
    uint32_t copies = 0;  // 1..5 for a dropped stack, 1 for a held item, 0 where copies do not apply
    DisplayContext context = kNoDisplayTransform;
    // An entry of the item model table drawn instead of the item's own (an item
    // frame's block model).
    std::optional<uint32_t> model_entry;
};

// A dropped stack shows at most this many copies.
inline constexpr uint32_t kMostDroppedCopies = 5;

// Item ids by name without namespace, and the item of a block state.
using ItemIdByName = std::function<std::optional<uint32_t>(std::string_view name)>;
using BlockItemLookup = std::function<std::optional<uint32_t>(int32_t block_state)>;

// What the entity pass needs to record the items of one drawn entity.
struct EntityItemInputs {
    const ModelLayer* first = nullptr;  // the entity's first layer model
    Mat4 matrix{};                      // the entity's model matrix
    const PoseMap* pose_map = nullptr;
    PoseCallback pose;
    std::array<float, 3> light{1, 1, 1};
    bool baby = false;
};

// How many copies a dropped stack of `count` items shows.
uint32_t dropped_item_copies(int32_t count);

// Where a dropped item is drawn: bobbing and turning from its UUID's low half and its
// age in ticks, or lying flat and still with item physics.
Mat4 dropped_item_matrix(const Vec3& position, uint64_t seed, float age_ticks, bool item_physics);

// The record of a dropped stack (synced data 8); nothing for an empty or missing stack.
void dropped_item_record(const Entity& entity, const Vec3& position, float age_ticks, bool item_physics,
                         const std::array<float, 3>& light, std::vector<ItemDraw>& out);

// The main-hand and off-hand items, in the hands of the posed model.
void held_items_record(const Entity& entity, const EntityItemInputs& inputs, std::vector<ItemDraw>& out);

// The enderman's block, the mooshroom's mushrooms and the snow golem's pumpkin.
void carried_blocks_record(const Entity& entity, const EntityItemInputs& inputs, const ItemIdByName& item_id_by_name,
                           const BlockItemLookup& block_item_id, std::vector<ItemDraw>& out);

// Two records crossed at right angles about y, as mushrooms grow.
void item_cross_pair(const std::array<float, 3>& light, uint32_t item_id, std::vector<ItemDraw>& out,
                     const Mat4& matrix);

// Meshes the records: ordinary models into `world_vertices` (with the sprite masks of
// `hand`; none: they are not drawn), entity models into `vertices`.
void entity_items_mesh(const ItemTable& items, std::span<const ItemDraw> draws, HandResources* hand,
                       EntityTextures& textures, std::vector<EntityVertex>& vertices);

// The frame's step after the entity pass: meshes the records with the renderer's hand
// resources. The world-item list is started afresh, so a frame whose lines pass never
// ran leaves nothing behind for the next.
void entity_items_render(WorldRenderer& renderer, const ItemTable& items, std::span<const ItemDraw> draws,
                         EntityTextures& textures, std::vector<EntityVertex>& vertices);
