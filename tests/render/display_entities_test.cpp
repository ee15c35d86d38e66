// Display entities: the transformation and billboard of their synced data, their
// light, the items of item and block displays, and the line layout of text displays.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "object_fixture.h"
#include "render/display_entities.h"

namespace {

const std::string kSign = "\xC2\xA7";

// Every glyph six pixels wide, the space four.
BitmapGlyphMap six_wide_font() {
    BitmapGlyphMap font;
    for (char32_t c = 'a'; c <= 'z'; ++c) font[uint32_t(c)] = BitmapGlyph{1, 0, 6, 0, 0, 0, 5, 8};
    font[uint32_t(' ')] = BitmapGlyph{1, 0, 4, 0, 0, 0, 0, 0};
    font[uint32_t('?')] = BitmapGlyph{1, 0, 6, 0, 0, 0, 5, 8};
    return font;
}

std::vector<std::string> layout_texts(std::string_view text, int32_t width) {
    std::vector<std::string> out;
    for (const TextDisplayLine& line : text_display_layout(six_wide_font(), text, width)) out.push_back(line.text);
    return out;
}

EntityDataValue data_text(std::string text) { return EntityDataValue{EntityDataValue::Text{std::move(text)}}; }
EntityDataValue data_quaternion(float x, float y, float z, float w) {
    return EntityDataValue{EntityDataValue::Quaternion{x, y, z, w}};
}

TEST(DisplayEntities, TextBreaksAtLineFeedsAndWrapsWords) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(layout_texts("a\n\nb", 200), (Lines{"a", "", "b"}));
    EXPECT_EQ(layout_texts("ab cd ef", 1), (Lines{"ab", "cd", "ef"}));
    // "ab cd" is 6 + 6 + 4 + 6 + 6 = 28 wide: it fits exactly, one more pixel does not.
    EXPECT_EQ(layout_texts("ab cd ef", 28), (Lines{"ab cd", "ef"}));
    EXPECT_EQ(layout_texts("ab cd ef", 27), (Lines{"ab", "cd", "ef"}));
    // Two spaces make an empty word, kept in the line.
    EXPECT_EQ(layout_texts("ab  cd", 200), (Lines{"ab  cd"}));
    // Codes carry over a wrap inside a paragraph, never into the next paragraph.
    EXPECT_EQ(layout_texts(kSign + "cab cd\nef", 1), (Lines{kSign + "cab", kSign + "ccd", "ef"}));
}

TEST(DisplayEntities, TheRunningMeasureMatchesMeasuringEachCandidateWhole) {
    const BitmapGlyphMap font = six_wide_font();
    // Bold, resets and a "#" colour whose six characters run over a space.
    const std::string text = "ab " + kSign + "lcd ef " + kSign + "rgh " + kSign + "#12 345 ij kl " + kSign +
                             "l" + kSign + "#zzzzzz mn op";
    for (int32_t width : {1, 20, 30, 40, 60, 200}) {
        for (const TextDisplayLine& line : text_display_layout(font, text, width))
            EXPECT_FLOAT_EQ(line.width, font_measure_text(font, line.text)) << width << " " << line.text;
    }
}

TEST(DisplayEntities, TextRunsCarryTheBackdropFlagsAndAlignment) {
    ObjectFixture f;
    const BitmapGlyphMap font = six_wide_font();
    f.context.font = &font;
    f.make("text_display");
    f.set(23, data_text("a\n\nbbb"));
    ASSERT_TRUE(f.draw());
    ASSERT_EQ(f.texts.size(), 3u);
    const float widest = 18;
    EXPECT_TRUE(f.texts[0].background);
    EXPECT_FALSE(f.texts[1].background);
    EXPECT_EQ(f.texts[0].rect, (std::array<float, 4>{-1, -1, widest, 29}));
    EXPECT_FLOAT_EQ(f.texts[0].x, widest / 2 - 3);
    EXPECT_FLOAT_EQ(f.texts[2].y, 20);
    EXPECT_FLOAT_EQ(f.texts[0].background_colour[3], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(f.texts[0].colour[3], 1);

    struct Case {
        int32_t flags;
        float x;
        bool see_through, shadow;
    };
    for (const Case& c : {Case{8, 0, false, false}, Case{16, widest - 6, false, false}, Case{24, 0, false, false},
                          Case{3, widest / 2 - 3, true, true}}) {
        f.set(27, data_int(c.flags));
        f.draw();
        EXPECT_FLOAT_EQ(f.texts[0].x, c.x) << c.flags;
        EXPECT_EQ(f.texts[0].see_through, c.see_through);
        EXPECT_EQ(f.texts[0].shadow, c.shadow);
    }
    // A clear background shows no backdrop; flag 4 brings the default one back.
    f.set(27, data_int(0));
    f.set(25, data_int(0x00FF0000));
    f.set(26, data_int(0x1FF));
    f.draw();
    EXPECT_FALSE(f.texts[0].background);
    EXPECT_FLOAT_EQ(f.texts[0].colour[3], 1);
    f.set(27, data_int(4));
    f.draw();
    EXPECT_TRUE(f.texts[0].background);
    // Without a font nothing is laid out.
    f.context.font = nullptr;
    f.draw();
    EXPECT_TRUE(f.texts.empty());
}

TEST(DisplayEntities, TransformationBillboardAndLight) {
    ObjectFixture f;
    f.make("block_display");
    f.entity.body_yaw = 90;
    f.set(23, EntityDataValue{EntityDataValue::BlockState{1}});
    // A zero quaternion is no turn: only the place, the yaw and the half-block lift.
    f.set(13, data_quaternion(0, 0, 0, 0));
    ASSERT_TRUE(f.draw({1, 2, 3}));
    ASSERT_EQ(f.items.size(), 1u);
    const Mat4& m = f.items[0].matrix;
    EXPECT_NEAR(m[0], 0, 1e-6f);   // x turned onto +z by yaw 90 (Ry(-90))
    EXPECT_NEAR(m[2], 1, 1e-6f);
    // The half-block lift turns with it: +x becomes +z, +z becomes -x.
    EXPECT_NEAR(m[12], 1 - 0.5f, 1e-6f);
    EXPECT_NEAR(m[13], 2.5f, 1e-6f);
    EXPECT_NEAR(m[14], 3 + 0.5f, 1e-6f);
    EXPECT_EQ(f.items[0].item_id, 18u);
    EXPECT_EQ(f.items[0].context, kNoDisplayTransform);

    // Billboard "center" faces the camera; 5 is as fixed.
    f.context.camera_yaw = 180;
    f.set(15, data_int(3));
    f.draw();
    EXPECT_NEAR(f.items[0].matrix[0], 1, 1e-6f);
    f.set(15, data_int(5));
    f.draw();
    EXPECT_NEAR(f.items[0].matrix[0], 0, 1e-6f);

    // Brightness of its own: block 15, sky 15 picks lightmap cell 255; -1 uses the world's.
    Lightmap lightmap;
    lightmap.cells[255] = {0.9f, 0.8f, 0.7f};
    f.context.lightmap = &lightmap;
    f.set(16, data_int(15 << 4 | 15 << 20));
    f.draw();
    EXPECT_FLOAT_EQ(f.items[0].light[0], 0.9f);
    f.set(16, data_int(-1));
    f.draw();
    EXPECT_FLOAT_EQ(f.items[0].light[0], 0.5f);

    // Item displays: context 6 and 0 both draw without a transform, 1 and 2 alike.
    f.make("item_display");
    f.set(23, data_item(10));
    for (const auto& [value, context] : {std::pair{0, kNoDisplayTransform}, {6, kNoDisplayTransform},
                                         {1, DisplayContext::ThirdPersonRightHand},
                                         {2, DisplayContext::ThirdPersonRightHand}, {8, DisplayContext::Fixed}}) {
        f.set(24, data_int(value));
        f.draw();
        ASSERT_EQ(f.items.size(), 1u);
        EXPECT_EQ(f.items[0].context, context) << value;
    }
}

TEST(DisplayEntities, BadDataDrawsNothingAndStaysBounded) {
    ObjectFixture f;
    const BitmapGlyphMap font = six_wide_font();
    f.context.font = &font;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    f.make("block_display");
    f.set(23, EntityDataValue{EntityDataValue::BlockState{1}});
    for (const EntityDataValue& bad : {data_quaternion(nan, 0, 0, 1), data_quaternion(inf, inf, 0, 1)}) {
        f.set(14, bad);
        f.draw();
        EXPECT_TRUE(f.items.empty());
    }
    f.entity.data.erase(14);
    f.set(12, EntityDataValue{EntityDataValue::Vector3{nan, 1, inf}});
    f.draw();
    EXPECT_TRUE(f.items.empty());
    f.entity.data.erase(12);
    f.set(16, data_int(-2));  // every bit set: the brightest cell, not a crash
    f.draw();
    EXPECT_EQ(f.items.size(), 1u);

    // 100,000 characters in 50,000 words, at both extremes of the line width.
    std::string long_text;
    for (int i = 0; i < 50'000; ++i) long_text += "a ";
    f.make("text_display");
    f.set(23, data_text(long_text));
    f.set(24, data_int(1));
    f.draw();
    EXPECT_EQ(f.texts.size(), 50'001u);  // the last, empty word has a line of its own
    f.set(24, data_int(std::numeric_limits<int32_t>::max()));
    f.draw();
    EXPECT_EQ(f.texts.size(), 1u);
    f.set(24, data_int(std::numeric_limits<int32_t>::min()));
    f.draw();
    EXPECT_EQ(f.texts.size(), 50'001u);
    f.make("text_display", {nan, 0, 0});
    f.draw({nan, 0, 0});
    EXPECT_TRUE(f.texts.empty());
}

}  // namespace
