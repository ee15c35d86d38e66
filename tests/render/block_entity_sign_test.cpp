/*
 * Puts a single sign at the origin of a scene, renders it and reads back the text runs the scene
 * collected: their strings, offsets, colours, light and transforms. Glyph widths, block, JSON data
 * and camera all have to be in place before render(), since the runs are read straight after it.
 * Runs come in a fixed order, the front's lines before the back's, and the tests index into them
 * on that basis. The cutting of lines is also tested directly, where widths can be counted by
 * hand.
 */
#include <gtest/gtest.h>

#include "render/block_entity_fixture.h"
#include "render/block_entity_sign.h"

namespace {

// Every glyph 6 units wide, as most of the game's font is, "i" 2.
BitmapGlyphMap even_glyphs() {
    BitmapGlyphMap glyphs;
    for (uint32_t c = 32; c < 127; ++c) glyphs[c].advance = 6;
    // Has to follow the loop, which would otherwise set this width back to 6.
    glyphs['i'].advance = 2;
    return glyphs;
}

BlockEntityScene sign_scene(const char* block, const char* properties, const char* data) {
    BlockEntityScene scene;
    scene.glyphs = even_glyphs();
    scene.place({0, 0, 0}, block, properties);
    // The parse result is unwrapped without a check, so the data passed in has to be valid JSON.
    scene.data[{0, 0, 0}] = json_parse(data).value();
    return scene;
}

TEST(SignText, FrontOnlySignGivesFourLinesAtTheirOffsets) {
    BlockEntityScene scene = sign_scene("oak_sign", "rotation=0",
                                        R"({"front_text":{"messages":["","Hallo","",""]},
                                            "back_text":{"messages":["","","",""]}})");
    scene.render();
    // One line with text is enough for a side to give all its lines, blank ones included, while
    // the back with four blank lines gives none: 4 runs, not 1 or 8.
    ASSERT_EQ(scene.texts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(scene.texts[i].y, float(i) * 10 - 20) << i;
    EXPECT_EQ(scene.texts[0].text, "");
    EXPECT_EQ(scene.texts[1].text, "Hallo");
    // Lines are centred on x = 0: five glyphs of 6 make 30, so the text starts half of that to the
    // left.
    EXPECT_FLOAT_EQ(scene.texts[1].x, -15.0f);
    EXPECT_TRUE(scene.vertices.empty()) << "signs add no model";
}

TEST(SignText, SidesWithoutTextAreSkipped) {
    const char* cases[] = {
        R"({"front_text":{"messages":["§c","  "]}})",   // codes and blanks only
        R"({"front_text":{"messages":"Hallo"}})",               // not an array
        R"({"front_text":"Hallo"})",                             // not an object
        R"({})",
    };
    for (const char* data : cases) {
        BlockEntityScene scene = sign_scene("oak_sign", "rotation=0", data);
        scene.render();
        EXPECT_TRUE(scene.texts.empty()) << data;
    }
    // Built without sign_scene, which would store data for the block: here the position has no
    // entry at all.
    BlockEntityScene no_data;
    no_data.place({0, 0, 0}, "oak_sign", "rotation=0");
    no_data.render();
    EXPECT_TRUE(no_data.texts.empty());
}

TEST(SignText, LinesAreCutToTheBoardWidth) {
    const BitmapGlyphMap glyphs = even_glyphs();
    struct Case {
        const char* line;
        float width;
        const char* cut;
    };
    // Width 60 ends after the "j", as 9 x 6 + 2 = 56 and the "k" would make 62. In bold, 12 x 7 =
    // 84 leaves room for the narrow "i" within 90, but a 14th letter would not fit. The codes
    // themselves take no width, yet they stay in the result.
    const Case cases[] = {
        {"abcdefghijklmnop", 90, "abcdefghijklmno"},      // 14 x 6 + 2 = 86 fits, the "p" passes
        {"abcdefghijklmnop", 60, "abcdefghij"},
        {"§labcdefghijklmnop", 90, "§labcdefghijklm"},     // 7 a glyph while bold
        {"§labcdefgh§rijklmnop", 90, "§labcdefgh§rijklmn"},   // 8 x 7, then plain: 56 + 2 + 5 x 6 = 88
        {"§Lab", 90, "§Lab"},
        {"ab§", 90, "ab"},                                // a lone sign at the end goes
        {"§#FF0000ab", 90, "§#FF0000ab"},                 // hex digits count as glyphs
    };
    for (const Case& c : cases) EXPECT_EQ(sign_line_cut(&glyphs, c.line, c.width), c.cut) << c.line;
    const BitmapGlyphMap empty;
    EXPECT_EQ(sign_line_cut(&empty, "abcdefghijklmnopqrstuvwxyz", 6), "abcdefghijklmnopqrstuvwxyz") << "no widths";
}

TEST(SignText, ColoursGlowAndOutline) {
    struct Case {
        const char* side;
        double distance;
        Rgba colour;
        bool outline;
        Rgba outline_colour;
        std::array<float, 3> light;
    };
    // The dark shade is the colour times 0.4: plain white text is drawn in it, and glowing red
    // text gets it as its outline, (1, 0, 0) becoming (0.4, 0, 0).
    const float r4 = 0.4f;
    // Glowing red has its outline at 10 blocks but not at 20, while black keeps it at 30 and takes
    // a pale outline instead of a darker black. The unknown name "mauve" falls back to black, and
    // a glow flag of 1 counts as true. Glowing text is drawn at full light, plain text with the
    // light of its surroundings.
    const Case cases[] = {
        {R"({"messages":["a"],"color":"white"})", 5, {r4, r4, r4, 1}, false, {0, 0, 0, 1}, {1.0f, 0.5f, 0.25f}},
        {R"({"messages":["a"],"color":"red","has_glowing_text":true})", 20, {1, 0, 0, 1}, false, {0, 0, 0, 1}, {1, 1, 1}},
        {R"({"messages":["a"],"color":"red","has_glowing_text":1})", 10, {1, 0, 0, 1}, true, {r4, 0, 0, 1}, {1, 1, 1}},
        {R"({"messages":["a"],"color":"mauve","has_glowing_text":true})", 30, {0, 0, 0, 1}, true,
         {240 / 255.0f, 235 / 255.0f, 204 / 255.0f, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const std::string data = std::string(R"({"front_text":)") + c.side + "}";
        BlockEntityScene scene = sign_scene("oak_sign", "rotation=0", data.c_str());
        // Moved along x only from the block's centre, so the camera is exactly the case's distance
        // away.
        scene.camera = {0.5 + c.distance, 0.5, 0.5};
        scene.render();
        ASSERT_EQ(scene.texts.size(), 1u) << c.side;
        const WorldTextRun& run = scene.texts[0];
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(run.colour[i], c.colour[i]) << c.side;
        EXPECT_EQ(run.glow, c.outline) << c.side;
        // Without an outline the glow colour is not checked, so the black in those cases is only a
        // filler.
        if (c.outline) {
            for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(run.glow_colour[i], c.outline_colour[i]) << c.side;
        }
        EXPECT_EQ(run.multiplier, c.light) << c.side;
        EXPECT_FALSE(run.background || run.see_through);
    }
}

// In a column-major matrix elements 12 to 14 are the translation, which is where the text's own
// origin lands.
Vec3 origin_of(const Mat4& m) { return {m[12], m[13], m[14]}; }

TEST(SignText, BackOfAWallSignTurnsAfterTheWallOffset) {
    BlockEntityScene scene = sign_scene("oak_wall_sign", "facing=south",
                                        R"({"front_text":{"messages":["a"]},"back_text":{"messages":["b"]}})");
    scene.render();
    ASSERT_EQ(scene.texts.size(), 2u);
    const Vec3 front = origin_of(scene.texts[0].transform), back = origin_of(scene.texts[1].transform);
    // Both sides sit on the board 0.4375 from the centre towards the wall; the back's
    // text faces the other way, its own small offset mirrored about the board.
    EXPECT_NEAR(front[2], 0.5f - 0.4375f + 0.046666667f, 1e-5f);
    // About 0.0158, against 0.1092 for the front. A half turn made before the wall offset would
    // carry the back to the far side of the block, near z = 0.8908.
    EXPECT_NEAR(back[2], 0.5f - 0.4375f - 0.046666667f, 1e-5f);
    EXPECT_NEAR(front[1], back[1], 1e-6f);
    EXPECT_LT(scene.texts[1].transform[0] * scene.texts[0].transform[0], 0.0f) << "x mirrored";
}

TEST(SignText, HangingSignsUseTheirOwnLinesAndWidth) {
    BlockEntityScene scene = sign_scene("oak_hanging_sign", "rotation=0",
                                        R"({"front_text":{"messages":["abcdefghijklmnop","","",""]}})");
    scene.render();
    ASSERT_EQ(scene.texts.size(), 4u);
    // The cut is the one for width 60, not the 90 of a standing sign, which would keep 15 letters.
    EXPECT_EQ(scene.texts[0].text, "abcdefghij");
    // Lines are 9 apart and start at -18, so the fourth sits at 9; a standing sign would have it
    // at 10.
    EXPECT_FLOAT_EQ(scene.texts[3].y, 3 * 9 - 18.0f);
}

TEST(SignText, HugeMessagesStayBounded) {
    std::string line(100 * 1024, 'w');
    const std::string data = R"({"front_text":{"messages":[")" + line + R"("]}})";
    BlockEntityScene scene = sign_scene("oak_sign", "rotation=0", data.c_str());
    scene.render();
    ASSERT_EQ(scene.texts.size(), 1u);
    // At 6 units each, 15 letters fill the 90 units of the board, so the run stays this short
    // however long the message is.
    EXPECT_LE(scene.texts[0].text.size(), 15u);
}

}  // namespace
