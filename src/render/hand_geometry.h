// The first-person hand on the CPU: where the arm or the held item sits in view space
// (equip, swing, use, sway and the view bobbing the camera shares), and the triangles
// of an item model: block-model quads as they are, a flat sprite item as a plate 1/16
// thick whose sides follow its solid pixels. The same item triangles serve the items
// that entities hold or drop.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/math.h"
#include "foundation/png.h"
#include "gamedata/item_models.h"

// What the frame knows of the hand's motion.
struct HandPose {
    float use_time_left = 0;      // ticks of the use still to run, less the partial tick, plus 1
    uint8_t use_animation = 255;  // 255 not using; 0, 1 eat, drink; 2 bow; 3 spear; 4 any other use
    int32_t use_duration = 0;     // ticks the item's use lasts
    float swing = 0;              // attack swing 0..1
    float hand_height = 1;        // 1: fully raised
    float bob_phase = 0;          // the negated walked distance
    float bob_amount = 0;         // 0 with view bobbing off
    float trail_pitch = 0, trail_yaw = 0;  // the camera angles the hand trails behind, degrees
};

inline constexpr uint8_t kHandNotUsing = 255;

// An item model as the mesher takes it. Kind -1: nothing held; 0 flat sprite layers;
// 1 block-model quads; 2 an entity model (drawn by the model renderer, not here).
struct HeldItemModel {
    int32_t kind = -1;
    DisplayTransform transform;
    std::span<const ItemLayer> layers;
    std::span<const ItemQuad> quads;
};

HeldItemModel held_item_model_from(const ItemModelTransform& answer);

// Which pixels of a sprite's 16 x 16 version are solid, index row * 16 + column.
using SpriteMask = std::array<bool, 256>;

// Floats per hand vertex: position (3), uv (2), texture layer (1), RGBA (4).
inline constexpr size_t kHandVertexFloats = 10;

// The image resampled by nearest neighbour to 16 x 16 RGBA8, and its mask (alpha 26
// or more). An empty or malformed image gives a clear layer and an empty mask.
struct SpriteLayer {
    std::array<uint8_t, 16 * 16 * 4> rgba{};
    SpriteMask mask{};
};
SpriteLayer sprite_layer_from_image(const PngImage& image);

// The camera's bobbing matrix for a walked distance and a bob strength.
Mat4 view_bobbing_matrix(float phase, float amount);

// The hand's own projection: 70 degrees vertically whatever the game's field of view,
// near 0.05, far 100; a zero width or height counts as 1.
Mat4 hand_projection(uint32_t width, uint32_t height);

// The view-space matrix of the bare arm (`bare_arm`) or of the held item. Values that
// are not finite count as 0; the swing and the hand height are held to 0..1.
Mat4 hand_pose_matrix(const HandPose& pose, float pitch, float yaw, bool bare_arm);

// matrix * the display transform, the model's 0..1 cube centred on the origin first.
Mat4 display_transform_matrix(const Mat4& matrix, const DisplayTransform& transform);

// One quad as two triangles, shaded by its facing between the two fixed lights.
void item_model_emit_quad(std::vector<float>& vertices, const Mat4& matrix,
                          const std::array<std::array<float, 3>, 4>& corners,
                          const std::array<std::array<float, 2>, 4>& uvs, uint32_t texture,
                          const std::array<float, 3>& colour);

// Appends the item's triangles placed by `matrix` (its display transform applied
// here) and lit by `light`. Kinds other than 0 and 1 add nothing; a texture without a
// mask gets its two flat faces only.
void item_model_mesh(std::vector<float>& vertices, std::span<const SpriteMask> masks, const Mat4& matrix,
                     const HeldItemModel& model, const std::array<float, 3>& light);

// Light as the model program takes it: each channel x 255 held to 0..255, alpha 255.
std::array<uint8_t, 4> hand_light_bytes(const std::array<float, 3>& light);
