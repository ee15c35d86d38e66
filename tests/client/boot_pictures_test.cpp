// The pictures, font, splashes and entity kinds of the boot's mob-and-interface stage:
// the whole stage over the game-data fixture (whose generated pictures have known
// pixels), and small jars that each hold one kind of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>

#include "client/boot_put_back.h"
#include "client/boot.h"
#include "client/boot_loaders.h"
#include "client/boot_pictures.h"
#include "support/file_text.h"
#include "support/gamedata_fixture.h"
#include "support/scoped_env.h"
#include "support/test_jar.h"

namespace {

GameData boot_offline(const std::filesystem::path& dir) {
    const EnvGuard offline = env_override("ZARN_OFFLINE", "1");
    const BootPutBack put_back;
    BootProgress progress;
    return boot_load_game_data(progress, {dir, (dir / "zarn-settings.txt").string()});
}

const GuiSprite* find_sprite(const GameData& data, std::string_view name) {
    for (const GuiSprite& sprite : data.sprites)
        if (sprite.name == name) return &sprite;
    return nullptr;
}

// The RGBA of pixel (x, y) of a crack stage.
std::array<uint8_t, 4> crack_pixel(const CrackStage& stage, int x, int y) {
    const size_t at = size_t(y * 16 + x) * 4;
    return {stage[at], stage[at + 1], stage[at + 2], stage[at + 3]};
}

TEST(BootPictures, TheFixtureFillsTheStage) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const auto dir = test_scratch_dir("boot-pictures");
    for (const char* file : {"client-jar.txt", "entities.txt"})
        std::filesystem::copy_file(*gamedata_fixture_dir() / file, dir / file);
    const GameData data = boot_offline(dir);

    // Sprites: in byte order, every list and folder, the logo and the font pages; no
    // sprite of "hud_extra", and the 1 x 16 one left out.
    EXPECT_TRUE(std::is_sorted(data.sprites.begin(), data.sprites.end(),
                               [](const GuiSprite& a, const GuiSprite& b) { return a.name < b.name; }));
    for (const char* name : {"zarn/logo", "container/inventory", "container/creative_inventory/tab_items",
                             "title/minecraft", "misc/unknown_server", "misc/enchanted_glint_item", "hud/crosshair",
                             "widget/button", "mob_effect/absorption", "font/zarn_small", "font/zarn_big"})
        EXPECT_TRUE(find_sprite(data, name)) << name;
    EXPECT_FALSE(find_sprite(data, "hud/zz_thin"));
    for (const GuiSprite& sprite : data.sprites) {
        EXPECT_FALSE(sprite.name.starts_with("hud_extra")) << sprite.name;
        EXPECT_FALSE(sprite.name.starts_with("advancements/")) << sprite.name;  // a folder not listed
        EXPECT_EQ(sprite.pixels.size(), sprite.width * sprite.height * 4) << sprite.name;
    }

    // The font: 8 x 8 cells of ink width n % 9, then 16 x 16 cells at height 8 with
    // ascent 10 and ink width n % 17; the first row of code points is the first page's.
    ASSERT_EQ(data.font.page_names, (std::vector<std::string>{"font/zarn_small", "font/zarn_big"}));
    const BitmapGlyph five = data.font.glyphs.at(0x21 + 5);
    EXPECT_EQ(five.width, 5);
    EXPECT_EQ(five.advance, 6.0f);
    EXPECT_EQ(five.scale, 1.0f);
    EXPECT_EQ(five.y_offset, 0.0f);
    EXPECT_EQ(five.u, 40);
    EXPECT_EQ(five.height, 8);
    EXPECT_EQ(data.font.glyphs.at(0x21 + 10).width, 1);  // the first provider's: 10 % 9
    EXPECT_EQ(data.font.glyphs.at(0x21 + 10).page, 0);
    const BitmapGlyph wide = data.font.glyphs.at(0x4E00 + 27);
    EXPECT_EQ(wide.width, 10);
    EXPECT_EQ(wide.scale, 0.5f);
    EXPECT_EQ(wide.advance, 6.0f);
    EXPECT_EQ(wide.y_offset, 3.0f);
    EXPECT_EQ(wide.page, 1);
    EXPECT_EQ(wide.u, 11 * 16);
    EXPECT_EQ(wide.v, 16);
    EXPECT_FALSE(data.font.glyphs.contains(0x4E00 + 16));  // a U+0000 cell
    EXPECT_FALSE(data.font.glyphs.contains(0x2603));      // its page is missing
    EXPECT_EQ(data.font.glyphs.at(U' ').advance, 4.0f);   // no space provider

    // Sky and overlays: nine celestial images, crack stages 16 x 16 from 32 x 32 (every
    // second pixel) and 8 x 8 (each doubled), the npm package's own 16 x 16 after them.
    EXPECT_EQ(data.celestial.size(), 9u);
    EXPECT_EQ(data.celestial[0].width, 32u);
    EXPECT_TRUE(data.clouds);
    EXPECT_TRUE(data.weather);
    ASSERT_EQ(data.crack_stages.size(), 10u);
    EXPECT_EQ(crack_pixel(data.crack_stages[0], 5, 7), (std::array<uint8_t, 4>{10, 14, 0, 255}));
    EXPECT_EQ(crack_pixel(data.crack_stages[0], 15, 0), (std::array<uint8_t, 4>{30, 0, 0, 255}));
    EXPECT_EQ(crack_pixel(data.crack_stages[1], 5, 7), (std::array<uint8_t, 4>{2, 3, 0, 255}));
    EXPECT_EQ(crack_pixel(data.crack_stages[1], 15, 15), (std::array<uint8_t, 4>{7, 7, 0, 255}));

    // One of the two timelines reads.
    ASSERT_EQ(data.timelines.size(), 1u);
    EXPECT_TRUE(data.timelines[0].tracks.contains("visual/sky_color"));

    // Particles: the images in file-name order, the definitions by those indices.
    std::vector<std::string> names;
    {
        auto jar = boot_open_client_jar(dir);
        ASSERT_TRUE(jar.ok());
        for (const auto& [entry, _] : jar->entries)
            if (entry.starts_with("assets/minecraft/textures/particle/") && entry.ends_with(".png"))
                names.push_back(entry.substr(35, entry.size() - 39));
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(data.particle_textures.size(), names.size());
    const auto index = [&](const char* name) {
        return static_cast<uint16_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const std::map<std::string, std::vector<uint16_t>> sprites = {
        {"flame", {index("flame")}},
        {"two_of_three", {index("angry"), index("bubble")}},
        {"mixed", {index("bubble_pop_0")}},
    };
    EXPECT_EQ(data.particle_sprites, sprites);

    EXPECT_EQ(data.splashes, (std::vector<std::string>{"Zarn!", "", "Tweede regel", "\xEF\xBF\xBD kapot"}));

    // Entity kinds for ids 0, 1 and 5: the gaps unnamed with the default box.
    ASSERT_EQ(data.entities.types.size(), 6u);
    EXPECT_EQ(data.entities.types[0].name, "allay");
    EXPECT_EQ(data.entities.types[0].width, 0.35f);
    EXPECT_EQ(data.entities.types[0].height, 0.6f);
    EXPECT_EQ(data.entities.types[1].name, "player");
    EXPECT_EQ(data.entities.types[5].name, "fishing_bobber");  // the field after the name is not part of it
    EXPECT_EQ(data.entities.types[5].width, 0.25f);
    for (size_t id = 2; id <= 4; ++id) {
        EXPECT_EQ(data.entities.types[id].name, "") << id;
        EXPECT_EQ(data.entities.types[id].width, 0.6f) << id;
        EXPECT_EQ(data.entities.types[id].height, 1.8f) << id;
    }
    EXPECT_TRUE(data.log_lines.size() == 4u) << "only the block, item and mob-shape lines";
    std::filesystem::remove_all(dir);
}

// A jar with nothing but the named entries, opened through client-jar.txt.
GameData boot_with_jar(const char* name, const TestJar& jar) {
    const auto dir = test_scratch_dir(name);
    jar.write(dir / "client.jar");
    write_file_text(dir / "client-jar.txt", (dir / "client.jar").string());
    GameData data = boot_offline(dir);
    // The game keeps the jar open for textures it looks up later; Windows removes no open file.
    data.entity_textures.client_jar.reset();
    std::filesystem::remove_all(dir);
    return data;
}

TEST(BootPictures, BadFilesAreLeftOutAndShortListsStayShort) {
    const std::vector<uint8_t> not_png = {'n', 'o', 'p', 'e'};
    TestJar jar;
    jar.texture("gui/container/inventory", not_png)
        .texture("gui/sprites/hud/hotbar", test_png_filled(4, 2, 1, 2, 3))
        .texture("gui/sprites/hud/broken", not_png)
        .texture("environment/celestial/sun", test_png_filled(2, 2, 255, 0, 0))
        .texture("environment/celestial/moon/new_moon", test_png_filled(2, 2, 0, 0, 255))
        .texture("environment/rain", test_png_filled(2, 2, 0, 0, 255))
        .texture("block/destroy_stage_3", test_png_filled(1, 1, 9, 9, 9))
        .texture("particle/a", test_png_filled(2, 2, 0, 0, 0))
        .texture("particle/b", not_png)
        .add("assets/minecraft/particles/x.json", R"({"textures":["b","minecraft:a","a"]})")
        .add("assets/minecraft/particles/y.json", "{\"textures\":[\"a\xFF\"]}")
        .add("data/minecraft/timeline/bad.json", R"({"tracks":[]})")
        .add("assets/minecraft/font/include/default.json", R"({"providers":[{"type":"bitmap","file":"font/p.png","chars":["a"]}]})")
        .texture("font/p", not_png)
        .add("assets/minecraft/texts/splashes.txt", std::string(10 << 20, '\n'));
    const GameData data = boot_with_jar("boot-pictures-bad", jar);

    std::vector<std::string> names;
    for (const GuiSprite& sprite : data.sprites) names.push_back(sprite.name);
    EXPECT_EQ(names, (std::vector<std::string>{"hud/hotbar", "zarn/logo"}));
    // Two of nine celestial images, one of ten stages: lists the sky and the crack
    // overlay then refuse, rather than drawing an image in another's place.
    ASSERT_EQ(data.celestial.size(), 2u);
    EXPECT_EQ(data.celestial[1].rgba[2], 255);
    ASSERT_EQ(data.crack_stages.size(), 1u);
    EXPECT_EQ(crack_pixel(data.crack_stages[0], 15, 15), (std::array<uint8_t, 4>{9, 9, 9, 255}));
    EXPECT_FALSE(data.clouds);
    EXPECT_FALSE(data.weather);  // rain without snow
    EXPECT_TRUE(data.timelines.empty());
    EXPECT_EQ(data.particle_textures.size(), 1u);
    EXPECT_EQ(data.particle_sprites, (std::map<std::string, std::vector<uint16_t>>{{"x", {0, 0}}}));
    // The page does not decode: the font is the space alone, and no page sprite.
    EXPECT_EQ(data.font.glyphs.size(), 1u);
    EXPECT_TRUE(data.font.page_names.empty());
    EXPECT_TRUE(data.splashes.empty());  // 10 MB: not read
}

TEST(BootPictures, WithoutTheJarOnlyTheLogo) {
    const auto dir = test_scratch_dir("boot-pictures-nojar");
    write_file_text(dir / "client-jar.txt", (dir / "weg.jar").string());
    write_file_text(dir / "entities.txt", "x\tbad\n3\tzombie\r\n3\tcow\n+1\tpig\textra\nnotab\n");
    const GameData data = boot_offline(dir);
    ASSERT_EQ(data.sprites.size(), 1u);
    EXPECT_EQ(data.sprites[0].name, "zarn/logo");
    EXPECT_TRUE(data.font.glyphs.empty());
    EXPECT_TRUE(data.font.page_names.empty());
    EXPECT_TRUE(data.splashes.empty());
    EXPECT_TRUE(data.celestial.empty());
    EXPECT_TRUE(data.crack_stages.empty());
    EXPECT_TRUE(data.particle_sprites.empty());
    // The kinds do not need the jar; a later line for an id wins.
    ASSERT_EQ(data.entities.types.size(), 4u);
    EXPECT_EQ(data.entities.types[1].name, "pig");
    EXPECT_EQ(data.entities.types[3].name, "cow");
    EXPECT_EQ(data.entities.types[3].width, 0.9f);
    EXPECT_EQ(data.log_lines.size(), 4u);
    std::filesystem::remove_all(dir);
}

TEST(BootPictures, SplashLines) {
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\nb\r", {"a", "b"}},
        {"x\xC3y\n", {"x\xEF\xBF\xBDy"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(boot_split_splashes(text), lines) << text;
}

TEST(BootPictures, CrackStagesResampleByNearestNeighbour) {
    // A 3 x 5 image (width and height no divisors of 16): column x takes x * 3 / 16,
    // row y takes y * 5 / 16.
    std::vector<uint8_t> rgba;
    for (uint8_t y = 0; y < 5; ++y)
        for (uint8_t x = 0; x < 3; ++x) rgba.insert(rgba.end(), {x, y, 7, 255});
    const CrackStage stage = boot_crack_stage(PngImage{rgba, 3, 5});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(crack_pixel(stage, x, y), (std::array<uint8_t, 4>{uint8_t(x * 3 / 16), uint8_t(y * 5 / 16), 7, 255}))
                << x << ", " << y;
}

}  // namespace
