// A player drawn on a real driver with a skin whose every face region of the inner
// boxes is one flat colour of its own, its fronts probed (player_front_probes.h).
#include <gtest/gtest.h>

#include "render/player_front_probes.h"

namespace {
namespace entity_scene_test {

TEST(EntityScene, PlayerFrontsShowTheirOwnSkinRegions) {
    const Uuid uuid{3, 4};
    EntityTextures textures = coded_skin_textures(uuid);
    expect_player_fronts(textures, uuid);
}

}  // namespace entity_scene_test
}  // namespace
