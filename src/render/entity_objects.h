// The object renderer: every entity that is not a living thing (projectiles, thrown
// items, TNT, falling blocks, crystals, orbs, item frames, minecarts, boats, display
// entities, paintings, lightning) is drawn from its synced data and the frame's clock.
// The entity pass offers each entity here first.
#pragma once

#include <vector>

#include "render/entity_pass.h"

// What one object adds to the frame: model triangles here, items, coloured triangles
// and texts through the context's lists.
struct ObjectFrame {
    const Entity& entity;
    Vec3 position;     // relative to the render origin
    EntityTime now;
    float age_ticks;   // since the entity appeared
};

// True when the entity is of a kind drawn here, also when nothing could be drawn for it.
bool entities_render_objects(EntityTextures& textures, const Entity& entity, const Vec3& position, EntityTime now,
                             const EntityRenderContext& context, std::vector<EntityVertex>& out);

// The kinds of the flat quads, item frames, minecarts and boats; false for any other.
bool entities_render_vehicles(EntityTextures& textures, const ObjectFrame& frame, const EntityRenderContext& context,
                              std::vector<EntityVertex>& out);

// The item in the stack at that synced index, if a non-empty stack is there.
std::optional<uint32_t> object_stack_item(const Entity& entity, uint8_t index);
// The light at the entity's block, raised half a block when `raised`.
std::array<float, 3> object_light(const Entity& entity, const EntityRenderContext& context, bool raised);
// Y rotation from yaw etc. as the camera-facing turn: Ry(180 - yaw) Rx(-pitch).
Mat4 object_camera_facing(const EntityRenderContext& context);
void object_item_draw(const EntityRenderContext& context, uint32_t item, DisplayContext where, const Mat4& matrix,
                      const std::array<float, 3>& light);

// The small offset a minecart of that network id is drawn at, so that carts on one
// rail do not flicker into each other.
Vec3 minecart_jitter(int32_t network_id);
// "oak" and "boat" of "oak_boat"; "bamboo" and "chest_boat" of "bamboo_chest_raft".
std::pair<std::string, std::string> boat_wood_and_kind(std::string_view type_name);
