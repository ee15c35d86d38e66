// The item icons in the particle sprite list: after the particle images, each item
// texture once, and each item's sprite number pointing at its icon's copy.
#include "client/particle_item_sprites.h"

#include <gtest/gtest.h>

namespace {

PngImage image_of(uint8_t red) { return PngImage{{red, 0, 0, 255}, 1, 1}; }

ItemModelEntry layered(uint32_t texture) {
    ItemModelEntry entry;
    entry.layers.push_back(ItemLayer{texture});
    entry.layers.push_back(ItemLayer{texture + 1});
    return entry;
}

TEST(ParticleItemSprites, EachItemPointsAtItsIconAfterTheParticleImages) {
    ItemTable items;
    items.models.textures = {image_of(10), image_of(11), image_of(12)};
    ItemModelEntry quads;
    quads.kind = ItemModelKind::Quads;
    quads.quads.push_back(ItemQuad{{}, {}, 2});
    ItemModelEntry entity;
    entity.kind = ItemModelKind::Entity;
    ItemModelEntry bare_layers;
    items.models.entries = {layered(1), quads, entity, std::nullopt, layered(7), bare_layers, layered(0)};
    items.entries.resize(7);
    items.by_name = {{"snowball", 4}, {"slime_ball", 6}};

    const std::vector<PngImage> particles = {image_of(1), image_of(2), image_of(3)};
    const std::vector<PngImage> list = particle_sprite_list(particles, items.models.textures);
    ASSERT_EQ(list.size(), 6u);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(static_cast<size_t>(list[i].rgba[0]), i < 3 ? i + 1 : i + 7) << i;

    ParticleSystem system = particles_new({});
    particles_take_item_sprites(system, items, particles.size());
    // A layered item's first layer, a modelled one's first quad; an entity-drawn item,
    // one without a model or layers and one naming a texture that is not there have none.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {{1, 4}, {1, 5}, {0, 0}, {0, 0},
                                                                 {0, 0}, {0, 0}, {1, 3}};
    ASSERT_EQ(system.item_sprites.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(system.item_sprites[i].present, expected[i].first) << i;
        EXPECT_EQ(system.item_sprites[i].sprite, expected[i].second) << i;
    }
    // The plain item particles find their items; a missing "cobweb" stays unknown.
    EXPECT_EQ(system.item_model_index.at("snowball"), 4u);
    EXPECT_EQ(system.item_model_index.at("slime_ball"), 6u);
    EXPECT_FALSE(system.item_model_index.contains("cobweb"));
}

TEST(ParticleItemSprites, ItemTexturesPastTheLastSpriteNumberAreLeftOut) {
    ItemTable items;
    items.models.textures = {image_of(10), image_of(11)};
    items.models.entries = {layered(0), layered(1)};
    const std::vector<PngImage> particles(65535, PngImage{});
    const std::vector<PngImage> list = particle_sprite_list(particles, items.models.textures);
    ASSERT_EQ(list.size(), 65536u);
    EXPECT_EQ(list.back().rgba[0], 10);
    ParticleSystem system = particles_new({});
    particles_take_item_sprites(system, items, particles.size());
    EXPECT_EQ(system.item_sprites[0].present, 1);
    EXPECT_EQ(system.item_sprites[0].sprite, 65535);
    EXPECT_EQ(system.item_sprites[1].present, 0);
}

}  // namespace
