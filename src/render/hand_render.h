// Draws the first-person hand over the finished world image: the bare arm of the
// player's skin when nothing is held, else the held item, with the hand's own
// projection and a cleared depth buffer so the world never cuts into it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/png.h"
#include "render/hand_geometry.h"
#include "render/model_store.h"
#include "render/world_renderer.h"

// Builds the renderer's hand program, buffers and the texture array of the item
// sprites (one layer each, up to the driver's limit). A program that does not build
// leaves the hand resources absent: flat and block items are then not drawn in hand,
// the bare arm and entity-model items still are.
void hand_renderer_new(WorldRenderer& renderer, std::span<const PngImage> sprites);

// Draws the list with the hand program and `proj`, then empties it (keeping its room).
void textured_batch_flush(HandResources& hand, const GlFunctions& gl, std::vector<float>& vertices, const Mat4& proj);

struct HandFrame {
    HandPose pose;
    float pitch = 0, yaw = 0;  // the camera's, degrees
    HeldItemModel item;
    // For an entity-model item: its model, texture layer and extent (none: not drawn).
    const ModelLayer* item_model = nullptr;
    float item_layer = 0;
    std::array<float, 2> item_extent{1, 1};
    const ModelLayer* player = nullptr;  // wide or slim, as the skin is
    float skin_layer = 0;
    // The skin's share of its layer as the model's texture size sees it: 1 for the skin
    // models, which are fitted to the whole layer.
    std::array<float, 2> skin_extent{1, 1};
    std::array<float, 3> light{1, 1, 1};  // the lightmap colour at the camera's block
    uint32_t width = 1, height = 1;
};

void hand_render(WorldRenderer& renderer, const HandFrame& frame);

// The bare arm's triangles in view space, lit by the frame's light: the player model's
// right arm and its sleeve. Nothing without a player model or one without a right arm.
void hand_bare_arm_mesh(const HandFrame& frame, std::vector<EntityVertex>& out);
