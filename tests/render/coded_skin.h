// A skin whose every face region of the six inner boxes is one flat colour of its
// own, so a probe of a drawn face tells which region the face was textured from.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/png.h"
#include "render/entity_textures.h"
#include "render/player_models.h"

struct SkinBox {
    int u, v, w, h, d;
};
// The inner boxes of a wide skin: head, body, right arm, left arm, right leg, left leg.
constexpr SkinBox kBoxes[] = {{0, 0, 8, 8, 8},   {16, 16, 8, 12, 4}, {40, 16, 4, 12, 4},
                              {32, 48, 4, 12, 4}, {0, 16, 4, 12, 4},  {16, 48, 4, 12, 4}};

inline std::array<uint8_t, 3> face_colour(int box, int face) {
    return {uint8_t(30 + box * 40), uint8_t(20 + face * 40), uint8_t(230 - box * 15 - face * 10)};
}

// Each box's six faces in the skin layout: -y, +y, -x, -z (front), +x, +z.
inline PngImage coded_skin() {
    PngImage skin{std::vector<uint8_t>(64 * 64 * 4, 0), 64, 64};
    for (int b = 0; b < 6; ++b) {
        const auto [U, V, w, h, d] = kBoxes[b];
        const int regions[6][4] = {{U + d, V, w, d},         {U + d + w, V, w, d},     {U, V + d, d, h},
                                   {U + d, V + d, w, h},     {U + d + w, V + d, d, h}, {U + 2 * d + w, V + d, w, h}};
        for (int f = 0; f < 6; ++f) {
            const auto [x0, y0, rw, rh] = regions[f];
            const std::array<uint8_t, 3> c = face_colour(b, f);
            for (int y = y0; y < y0 + rh; ++y)
                for (int x = x0; x < x0 + rw; ++x) {
                    uint8_t* px = &skin.rgba[size_t(y * 64 + x) * 4];
                    px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
                }
        }
    }
    return skin;
}

// Entity textures with both player models and the coded skin installed, wide, for `uuid`.
inline EntityTextures coded_skin_textures(const Uuid& uuid) {
    EntityTextures textures = entity_textures_new();
    textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    textures.slim_model = 0;
    textures.wide_model = 1;
    player_skin_install(textures, uuid, coded_skin(), false);
    return textures;
}
