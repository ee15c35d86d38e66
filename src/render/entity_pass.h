// The entity pass: once a frame, every entity in view becomes model triangles on the
// CPU (culled by distance and frustum, posed, lit and tinted), appended to the
// frame's entity vertex list that the world pass draws with the texture array.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/entity_items.h"
#include "render/entity_textures.h"
#include "render/entity_wear.h"
#include "render/mob_appearance.h"
#include "render/model_render.h"
#include "render/pose_map.h"
#include "render/text3d.h"
#include "world/entity_store.h"
#include "world/lightmap.h"

// The entries of the item-frame models in the item model table, by model path
// ("block/item_frame" and the glow and map variants); none for any other path.
using FrameModelLookup = std::function<std::optional<uint32_t>(std::string_view model_path)>;

struct EntityRenderContext {
    // The lightmap colour (each 0..1) at a block.
    std::function<std::array<float, 3>(int32_t x, int32_t y, int32_t z)> light_at;
    std::array<int64_t, 3> origin{};  // every emitted position is relative to it
    float camera_yaw = 0, camera_pitch = 0;
    std::optional<std::array<std::array<float, 4>, 6>> frustum;  // origin-relative planes
    std::array<float, 3> eye{};
    float fov = 70;
    float aspect = 1;
    bool show_local_player = false;  // third-person view
    bool hit_flash = false;          // hurt entities flash red
    const VariantRegistries* variants = nullptr;  // the server's; none until it sent them
    ItemNameLookup item_name;  // none: no armour is drawn
    // Items the entities drop, hold or carry are recorded here for the item pass;
    // none: they are not drawn.
    std::vector<ItemDraw>* items = nullptr;
    bool item_physics = false;      // dropped items lie flat and still
    ItemIdByName item_id_by_name;   // none: no mushrooms or pumpkins
    BlockItemLookup block_item_id;  // none: endermen carry nothing
    FrameModelLookup frame_model_id;  // none: item frames show only their item
    const BitmapGlyphMap* font = nullptr;  // none: text displays show nothing
    const Lightmap* lightmap = nullptr;    // for displays with a brightness of their own
    // Lightning bolts (coloured triangles, 7 floats a vertex) and the texts of text
    // displays; none: they are not drawn.
    std::vector<float>* triangle_vertices = nullptr;
    std::vector<WorldTextRun>* text_runs = nullptr;
};

// One textured model layer of an entity.
struct ModelLayerDraw {
    std::string model;
    std::array<float, 2> extent{};
    float layer = 0;
    std::array<float, 3> tint{1, 1, 1};
    bool emissive = false;
};

inline constexpr float kPlayerModelScale = 0.9375f;
// Beyond this horizontal distance (160 blocks, squared) entities are not drawn.
inline constexpr float kEntityDrawDistanceSquared = 25600.0f;

void entities_render(EntityTextures& textures, const EntityStore& store, const EntityRenderContext& context,
                     std::vector<EntityVertex>& out);

float entity_eye_height(const Entity& entity);
// The baby flag where the kind keeps one; kinds that never grow up are never babies.
bool entity_is_baby(const Entity& entity);
// The flags of the outer skin layers a player shows (cape, jacket, sleeves, trousers, hat).
uint8_t player_skin_parts(const Entity& entity);

// Where the entity is drawn, relative to `origin`: its position, or for a picked-up
// copy the point of its flight towards the collector. None when it is not finite.
std::optional<Vec3> entity_draw_position(const EntityStore& store, const Entity& entity,
                                         const std::array<int64_t, 3>& origin, EntityTime now);

// The model matrix of the model stage.
Mat4 entity_model_matrix(const Entity& entity, const Vec3& position, float scale, EntityTime now);
