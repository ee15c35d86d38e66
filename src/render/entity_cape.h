// A player's cape: the cape image of its profile or cosmetics on the cape model, hung
// from the posed body and swung back by the player's motion, lifted clear of a
// chestplate and left off when the player hides it or wears an elytra.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/entity_textures.h"
#include "render/entity_wear.h"
#include "render/model_render.h"
#include "render/pose_map.h"
#include "world/entity_store.h"

// How far a cape sits from a worn chestplate, in blocks of the model matrix.
inline constexpr std::array<float, 3> kCapeChestplateShift{0, -0.053125f, 0.06875f};

// The cape's swing in degrees: a about x (6 when still), b about z, c about y (180 when still).
struct CapeSwing {
    float a = 6, b = 0, c = 180;
};

// From the motion since the previous position, the body's yaw (degrees) and the walk
// cycle; every angle stays bounded whatever the positions.
CapeSwing cape_swing(const Vec3d& previous, const Vec3d& position, float body_yaw, float walk_position,
                     float walk_bob);

// The part rotation (radians about x, y, z, applied z, y, x like every part) that
// turns the cape as Rx(a) Rz(b) Ry(c) does.
Vec3 cape_part_rotation(const CapeSwing& swing);

// Whether the player shows a cape at all: its skin parts allow one and its chest
// slot holds no elytra.
bool player_wants_cape(const Entity& entity, const ItemNameLookup& item_name);

// Draws the cape of a player whose body was posed by `body_pose`, under the player's
// model matrix; nothing without a cape image or the cape model.
void cape_render(const EntityTextures& textures, const Entity& entity, const ItemNameLookup& item_name,
                 const PoseMap& body_pose, const WornModel& worn, std::vector<EntityVertex>& out);
