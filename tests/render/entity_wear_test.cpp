// Armour worn by humanoids: materials from item names, the textures and model layers
// each piece resolves to (babies, slim players, leather with its dye and overlay), and
// the pieces drawn through the entity pass with their own texture layers.
#include "render/entity_wear.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "render/entity_pass.h"

namespace {

// The material is what precedes the piece suffix, with some names mapped to another texture:
// golden to gold, turtle to turtle_scute. A null entry means the item is not humanoid armour,
// which covers an unknown material, an empty one as in "_helmet", and armour for animals.
TEST(EntityWear, MaterialsComeFromTheItemName) {
    const std::pair<const char*, const char*> cases[] = {
        {"golden_boots", "gold"},        {"turtle_helmet", "turtle_scute"}, {"iron_leggings", "iron"},
        {"leather_chestplate", "leather"}, {"chainmail_boots", "chainmail"}, {"netherite_helmet", "netherite"},
        {"copper_chestplate", "copper"}, {"wolf_armor", nullptr},           {"carved_pumpkin", nullptr},
        {"diamond_horse_armor", nullptr}, {"wooden_helmet", nullptr},       {"_helmet", nullptr},
        {"", nullptr},                    {"elytra", nullptr}};
    for (const auto& [name, material] : cases) {
        const std::optional<std::string_view> got = armor_layer_texture(name);
        if (material)
            EXPECT_EQ(got, std::optional<std::string_view>(material)) << name;
        else
            EXPECT_FALSE(got) << name;
    }
}

// Textures are listed in drawing order, so the overlay must come second to land on top of the
// tinted leather. A given dye replaces the default colour, and gold ignores it.
TEST(EntityWear, LeatherIsTintedWithItsOverlayOnTop) {
    const std::vector<ArmourTexture> undyed = armour_piece_textures("humanoid", "leather", std::nullopt);
    ASSERT_EQ(undyed.size(), 2u);
    EXPECT_EQ(undyed[0].path, "entity/equipment/humanoid/leather");
    EXPECT_TRUE(undyed[0].tinted);
    EXPECT_EQ(undyed[0].colour, 0xA06540u);
    EXPECT_EQ(undyed[1].path, "entity/equipment/humanoid/leather_overlay");
    EXPECT_FALSE(undyed[1].tinted);
    EXPECT_EQ(armour_piece_textures("humanoid_baby", "leather", 0x123456)[0].colour, 0x123456u);
    const std::vector<ArmourTexture> gold = armour_piece_textures("humanoid", "gold", 0x123456);
    ASSERT_EQ(gold.size(), 1u);
    EXPECT_EQ(gold[0].path, "entity/equipment/humanoid/gold");
    EXPECT_FALSE(gold[0].tinted);

    // Tinted: channel / 255 x light x 255; untinted: light x 255; the overlay word added.
    const ArmourTexture tinted{"x", true, 0xA06540};
    // The channels are cut down to whole numbers, so 0x65 at half light gives 50, not 50.5. The
    // expected values repeat the same order of operations to truncate alike.
    const uint32_t c = armour_colour(tinted, {1, 0.5f, 0.25f}, 0xFF000000u);
    EXPECT_EQ(c & 0xFF, 0xA0u);
    EXPECT_EQ(c >> 8 & 0xFF, uint32_t(float(0x65) / 255 * 0.5f * 255));
    EXPECT_EQ(c >> 16 & 0xFF, uint32_t(float(0x40) / 255 * 0.25f * 255));
    EXPECT_EQ(c >> 24, 0xFFu);
    // Light is clamped to 0..1 first: 2 becomes 255, -1 becomes 0 and 0.5 becomes 127, or 0x7F.
    // Red sits in the low byte, hence 0x7F00FF, and the zero overlay word leaves the top byte at
    // 0.
    EXPECT_EQ(armour_colour(ArmourTexture{"x", false, 0}, {2, -1, 0.5f}, 0), 0x7F00FFu);
}

// The part after "#" is swapped for the piece, or appended when the name has none. The result is
// empty when no such model layer exists, so a creeper cannot wear a helmet.
TEST(EntityWear, PieceModelsSitBesideTheEntitysOwn) {
    EXPECT_EQ(armour_model_name("zombie_baby#main", "leggings"), "zombie_baby#leggings");
    EXPECT_EQ(armour_model_name("player_slim#main", "helmet"), "player_slim#helmet");
    EXPECT_EQ(armour_model_name("player", "boots"), "player#boots");
    // No slim cape layer: the plain player's, with every trailing "_slim" dropped.
    EXPECT_EQ(armour_model_name("player_slim_slim#main", "cape"), "player#cape");
    EXPECT_FALSE(armour_model_name("creeper#main", "helmet"));
    EXPECT_FALSE(armour_model_name("", "helmet"));
}

// The empty flag has to be cleared along with setting id and count, as a default stack stands for
// a bare slot.
ItemStack stack_of(uint32_t item) {
    ItemStack stack;
    stack.empty = false;
    stack.item_id = item;
    stack.count = 1;
    return stack;
}

// Holds a single zombie in full white light, so any difference between colour channels comes from
// a tint. item_name is left unset on purpose; a case that wants armour recognised assigns it from
// names.
struct WornZombie {
    EntityStore store;
    EntityTextures textures = entity_textures_new();
    EntityRenderContext context;
    std::map<uint32_t, std::string> names{{1, "iron_helmet"}, {2, "iron_leggings"}, {3, "wolf_armor"},
                                          {4, "leather_boots"}};

    WornZombie() {
        store.clock = [] { return EntityTime{5'000'000'000}; };
        context.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; };
    }

    // Always entity 1, and a baby only when index 16 holds a true Boolean. The caller fills the
    // equipment slots.
    Entity& zombie(bool baby) {
        Entity& e = store.entities[1];
        e.id = 1;
        e.type_name = "zombie";
        e.uuid = Uuid{1, 1};
        e.spawned_at = 4'000'000'000;
        if (baby) e.data[16] = EntityDataValue{EntityDataValue::Boolean{true}};
        return e;
    }

    // The zombie's own texture as layer 1; each armour path its own layer from 10 on.
    std::map<float, std::string> draw(const std::vector<std::string>& armour_paths, std::vector<EntityVertex>& out) {
        out.clear();
        // The first pass runs without textures and serves to make the renderer record in the cache
        // each path it asks for. Those entries are then pointed at layer 1, and the armour paths
        // get their own layers afterwards, so the order matters: reversed, armour would be sent to
        // layer 1 too.
        entities_render(textures, store, context, out);
        for (auto& [path, ref] : textures.texture_cache) ref = EntityTextureRef{1, {0.25f, 0.25f}};
        std::map<float, std::string> layers;
        for (size_t i = 0; i < armour_paths.size(); ++i) {
            // Paths are planted even if the first pass never asked for them, so a case can turn on
            // item names later and still find them.
            textures.texture_cache[armour_paths[i]] = EntityTextureRef{float(10 + i), {0.25f, 0.25f}};
            layers[float(10 + i)] = armour_paths[i];
        }
        out.clear();
        entities_render(textures, store, context, out);
        return layers;
    }
};

// Vertices on layers outside the map, such as the zombie's own layer 1, are ignored.
std::set<std::string> drawn_paths(const std::map<float, std::string>& layers, const std::vector<EntityVertex>& out) {
    std::set<std::string> paths;
    for (const EntityVertex& v : out)
        if (const auto it = layers.find(v.layer); it != layers.end()) paths.insert(it->second);
    return paths;
}

TEST(EntityWear, BabyZombieWearsBabyTexturesAndItsOwnLeggingsLayer) {
    WornZombie w;
    Entity& z = w.zombie(true);
    // Slot 5 is the head and slot 3 the legs; the boots case below uses slot 2.
    z.equipment[5] = stack_of(1);
    z.equipment[3] = stack_of(2);
    // Position in the list sets the layer: baby iron is 10, leggings 11 and adult iron 12. The
    // last is there to prove that a baby does not fall back to the adult texture.
    const std::vector<std::string> paths{"entity/equipment/humanoid_baby/iron", "entity/equipment/humanoid_leggings/iron",
                                         "entity/equipment/humanoid/iron"};
    std::vector<EntityVertex> out;
    // Without item names nothing is worn.
    const auto layers = w.draw(paths, out);
    EXPECT_TRUE(drawn_paths(layers, out).empty());
    // The vertex count of the unarmoured zombie, compared again at the end to show that nothing
    // extra was drawn.
    const size_t bare = out.size();
    ASSERT_GT(bare, 0u);

    // An id without a name yields an empty string, which matches no material. The lambda refers to
    // w, so it must not outlive the fixture.
    w.context.item_name = [&w](uint32_t id) { return w.names.count(id) ? w.names.at(id) : std::string(); };
    out.clear();
    entities_render(w.textures, w.store, w.context, out);
    EXPECT_EQ(drawn_paths(layers, out),
              (std::set<std::string>{"entity/equipment/humanoid_baby/iron", "entity/equipment/humanoid_leggings/iron"}));
    const ModelLayer* helmet = model_layer_get("zombie_baby#helmet");
    ASSERT_NE(helmet, nullptr);
    size_t helmet_vertices = 0;
    for (const EntityVertex& v : out) helmet_vertices += v.layer == 10;
    EXPECT_GT(helmet_vertices, 0u);

    // A wolf's armour in the head slot is no helmet: nothing more is drawn.
    z.equipment[3] = ItemStack{};
    z.equipment[5] = stack_of(3);
    out.clear();
    entities_render(w.textures, w.store, w.context, out);
    EXPECT_EQ(out.size(), bare);
}

TEST(EntityWear, UndyedLeatherBootsGetTheirTintAndTheOverlay) {
    WornZombie w;
    Entity& z = w.zombie(false);
    z.equipment[2] = stack_of(4);
    // Set before draw, so the first pass already asks for the leather paths; draw then moves them
    // from layer 1 to 10 and 11.
    w.context.item_name = [&w](uint32_t id) { return w.names.count(id) ? w.names.at(id) : std::string(); };
    std::vector<EntityVertex> out;
    const auto layers =
        w.draw({"entity/equipment/humanoid/leather", "entity/equipment/humanoid/leather_overlay"}, out);
    EXPECT_EQ(drawn_paths(layers, out).size(), 2u);
    // One matching vertex is enough for each flag. The undyed leather has 0xA0 > 0x65 > 0x40,
    // while the overlay has no tint and stays grey in white light; r > 0 keeps a black vertex from
    // passing as plain.
    bool tinted = false, plain = false;
    for (const EntityVertex& v : out) {
        // The tinted layer's brightest face keeps the dye's order of channels: red > green > blue.
        const uint32_t r = v.colour & 0xFF, g = v.colour >> 8 & 0xFF, b = v.colour >> 16 & 0xFF;
        if (v.layer == 10) tinted = tinted || (r > g && g > b);
        if (v.layer == 11) plain = plain || (r == g && g == b && r > 0);
    }
    EXPECT_TRUE(tinted);
    EXPECT_TRUE(plain);
}

}  // namespace
