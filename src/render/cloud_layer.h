// The cloud layer: 12 x 12 block cells, 4 blocks thick, read from the clouds image
// tiled over the whole world and drifting slowly along x. The mesh covers a disc of
// cells around the camera and is rebuilt only when the camera's cell or its place
// above, below or inside the layer changes; otherwise a frame is one draw.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/math.h"
#include "render/sky_pass.h"

struct WorldRenderer;

inline constexpr double kCloudCell = 12.0;
inline constexpr float kCloudThickness = 4.0f;

// One entry per whole RGBA pixel (a trailing partial pixel is ignored): true where
// the alpha byte is above 9.
std::vector<bool> cloud_mask_from_image(std::span<const uint8_t> pixels);

// Takes the clouds image into the sky: a size of 0 or bytes that do not cover the
// size leave no mask, and so no clouds.
void sky_set_clouds(SkyResources& sky, const SkyImage& clouds);

// Where the layer lies for this camera: the mesh key and the translation that puts
// the mesh's cell corner in place relative to the camera block.
struct CloudPlacement {
    CloudMeshKey key;
    std::array<float, 3> translation{};
};
CloudPlacement cloud_placement(uint64_t width, uint64_t height, const std::array<double, 3>& camera,
                               const std::array<int64_t, 3>& camera_block, float cloud_height,
                               double animation_ticks);

// The cells within the disc of `cloud_range` around the key's cell, as triangles in the
// sky vertex format, relative to that cell's lower corner. Only the faces the camera
// can see are built. The mask must hold width x height entries.
void cloud_mesh_build(const std::vector<bool>& mask, uint64_t width, uint64_t height, const CloudMeshKey& key,
                      float cloud_range, std::vector<float>& out);

// The clouds of the frame around the renderer's camera position, when they are on, the
// camera is not in a fluid, the sky has a mask, the cloud colour is visible and the
// dimension has a sky. Depth writes stay on, so later geometry is hidden behind them.
void cloud_layer_draw(WorldRenderer& renderer, const Mat4& view_proj, const std::array<int64_t, 3>& camera_block);
