// The boot's small readers: id lines of items.txt and entities.txt, texture-name
// lookups, jar textures, missing asset files and the timeline search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/boot_loaders.h"
#include "support/platform_skip.h"
#include "support/test_jar.h"

namespace {

// Feeds each small reader valid input next to input that it must refuse. The readers report
// failure through an empty optional or an unchanged list, so a bad file costs only itself. The jar
// tests write a small jar, open it with zip_open and pass it to the reader. Each test that needs
// files makes its own scratch folder and removes it at the end. The timeline reader alone carries
// a position from call to call, which the caller holds.
TEST(BootParseIdLine, AcceptsPlainDigitsAndRefusesEverythingElse) {
    struct Case {
        const char* id;
        std::optional<uint32_t> expected;
    };
    // 65535 is the highest id accepted. 4294967296 would wrap to 0 in 32 bits and
    // 18446744073709551616 would do so in 64, so a careless conversion would take both for id 0.
    // The row of zeros ending in 1 shows that the value is limited, not the number of digits.
    const Case cases[] = {
        {"0", 0},        {"+12", 12},      {"0007", 7},        {"65535", 65535},
        {"", {}},        {"+", {}},        {"-", {}},          {"-3", {}},
        {"12a", {}},     {" 1", {}},       {"++1", {}},        {"1 ", {}},
        // Padding a table up to the id would take memory without end: refused like
        // an unparsable id, well below the 64-bit overflow.
        {"65536", {}},   {"4294967296", {}}, {"18446744073709551615", {}}, {"18446744073709551616", {}},
        {"000000000000000000000000000001", 1},
    };
    for (const Case& c : cases) {
        const auto parsed = boot_parse_id_line(c.id, " naam\tmet tab ");
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << '"' << c.id << '"';
        // The ASSERT above made both sides agree, so past this line c.expected holds a value too
        // and may be dereferenced.
        if (!parsed) continue;
        EXPECT_EQ(parsed->id, *c.expected) << c.id;
        EXPECT_EQ(parsed->name, " naam\tmet tab ");  // untrimmed
    }
}

TEST(BootLookupId, DropsOneNamespaceOnly) {
    // The empty key makes the bare prefix "minecraft:" findable: what is left after the prefix is
    // looked up even when it is empty.
    const std::unordered_map<std::string, uint16_t> ids = {{"flash", 4}, {"", 9}};
    EXPECT_EQ(boot_lookup_id(ids, "flash"), 4);
    EXPECT_EQ(boot_lookup_id(ids, "minecraft:flash"), 4);
    EXPECT_EQ(boot_lookup_id(ids, "minecraft:"), 9);
    // Taking off one prefix leaves "minecraft:flash", which is no key.
    EXPECT_EQ(boot_lookup_id(ids, "minecraft:minecraft:flash"), std::nullopt);
    EXPECT_EQ(boot_lookup_id(ids, "other:flash"), std::nullopt);
    EXPECT_EQ(boot_lookup_id(ids, "Flash"), std::nullopt);
}

TEST(BootTextures, JarTexturesNeedTwoPixelsOfWidthAndADecodableEntry) {
    const auto dir = test_scratch_dir("boot-textures");
    {  // the jar is closed before its folder goes: Windows keeps an open file
        TestJar jar_files;
        // One pixel wide but 64 high: the width alone makes it unfit.
        jar_files.texture("gui/smal", test_png_filled(1, 64, 1, 2, 3))
            .texture("gui/klein", test_png_filled(2, 2, 10, 20, 30))
            .add("assets/minecraft/textures/gui/kapot.png", "geen png")
            .texture("environment/clouds", test_png_filled(4, 2, 5, 5, 5));
        auto jar = zip_open(jar_files.write(dir / "client.jar").string());
        ASSERT_TRUE(jar.ok());

        std::vector<GuiSprite> sprites;
        // Of these four calls the first three add nothing: too narrow, not decodable, not in the
        // jar. None of them may leave a half-filled sprite behind.
        boot_load_jar_texture(sprites, *jar, "smal", "assets/minecraft/textures/gui/smal.png");
        boot_load_jar_texture(sprites, *jar, "kapot", "assets/minecraft/textures/gui/kapot.png");
        boot_load_jar_texture(sprites, *jar, "weg", "assets/minecraft/textures/gui/weg.png");
        // The sprite takes the name passed in, "hud/klein", and not the one in the jar path.
        boot_load_jar_texture(sprites, *jar, "hud/klein", "assets/minecraft/textures/gui/klein.png");
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0].name, "hud/klein");
        EXPECT_EQ(sprites[0].width, 2u);
        EXPECT_EQ(sprites[0].height, 2u);
        // Four RGBA pixels of 2 x 2 make 16 bytes; the alpha of 255 follows each colour.
        EXPECT_EQ(sprites[0].pixels, (std::vector<uint8_t>{10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255}));

        // The name is a path below the textures folder without ".png"; the reader adds both.
        EXPECT_TRUE(boot_load_texture_by_name(*jar, "gui/klein"));
        EXPECT_FALSE(boot_load_texture_by_name(*jar, "gui/kapot"));
        // Here the name is relative to the environment folder, so "clouds" finds
        // environment/clouds.
        const auto clouds = boot_load_environment_texture(*jar, "clouds");
        ASSERT_TRUE(clouds);
        EXPECT_EQ(clouds->width, 4u);
        EXPECT_FALSE(boot_load_environment_texture(*jar, "rain"));
    }
    std::filesystem::remove_all(dir);
}

TEST(BootAssetFiles, OnlyRegularFilesArePresentAndPanoramaFacesReadFromDisk) {
    ZARN_SKIP_ON_WINDOWS("makes a symbolic link");
    const auto assets = test_scratch_dir("boot-assets");
    const auto background = assets / "minecraft/textures/gui/title/background";
    // A folder with the name of a picture: the path exists, yet it must count as missing.
    std::filesystem::create_directories(background / "panorama_1.png");  // a folder
    const std::vector<uint8_t> png = test_png_filled(3, 2, 9, 8, 7);
    std::ofstream(background / "panorama_0.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The link points at a picture that decodes, but a link is no regular file, so it is reported
    // as missing as well.
    std::filesystem::create_symlink(background / "panorama_0.png", background / "panorama_2.png");

    const std::string_view names[] = {
        "minecraft/textures/gui/title/background/panorama_0.png",
        "minecraft/textures/gui/title/background/panorama_1.png",
        "minecraft/textures/gui/title/background/panorama_2.png",
        "minecraft/textures/gui/title/background/panorama_3.png",
    };
    // The missing names come back in the order in which they were asked for.
    EXPECT_EQ(boot_missing_asset_files(assets, names),
              (std::vector<std::string>{std::string(names[1]), std::string(names[2]), std::string(names[3])}));

    // The face number selects panorama_0.png in the background folder below the assets folder.
    const auto face = boot_load_panorama_face(assets, 0);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->width, 3u);
    EXPECT_FALSE(boot_load_panorama_face(assets, 1));  // a folder
    EXPECT_FALSE(boot_load_panorama_face(assets, 3));
    std::filesystem::remove_all(assets);
}

TEST(BootTimelines, SkipsPathsThatDoNotReadParseOrConvert) {
    const auto dir = test_scratch_dir("boot-timelines");
    {  // the jar is closed before its folder goes: Windows keeps an open file
        TestJar jar_files;
        jar_files.add("t/a.json", "{ kapot")
            .add("t/b.json", R"({"period_ticks":24000,"tracks":{}})")
            .add("t/c.json", R"({"tracks":[]})")
            .add("t/d.json", R"({"clock":"minecraft:the_end","tracks":{}})");
        auto jar = zip_open(jar_files.write(dir / "client.jar").string());
        ASSERT_TRUE(jar.ok());
        const std::vector<std::string> paths = {"t/a.json", "t/b.json", "t/weg.json", "t/c.json", "t/d.json"};
        // The reader moves this index past each path it tries, so that the next call goes on after
        // the last hit.
        size_t next = 0;
        auto first = boot_read_timeline_file(paths, next, *jar);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->period_ticks, 24000);
        // a.json does not parse and b.json at index 1 converts, so the search goes on at 2.
        EXPECT_EQ(next, 2u);
        auto second = boot_read_timeline_file(paths, next, *jar);
        ASSERT_TRUE(second);
        // This call passes the missing path and c.json, whose tracks are an array and not an
        // object. The clock loses its "minecraft:" prefix.
        EXPECT_EQ(second->clock, "the_end");
        // The index is already at the end: the call finds nothing and leaves it there.
        EXPECT_FALSE(boot_read_timeline_file(paths, next, *jar));
        EXPECT_EQ(next, paths.size());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
