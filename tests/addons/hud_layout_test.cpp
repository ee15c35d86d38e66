/*
 * Checks the HUD layout as text, as a saved file and as positions on screen. Parsing starts from
 * the default layout and changes only what a valid line sets, so the expected results are full
 * elements compared with ==. The placement test is separate and turns an element, a box size and a
 * window size into the top-left corner of the box.
 */
#include "addons/hud_layout.h"

#include <gtest/gtest.h>

#include "addon_scratch.h"

namespace {

// After the name come enabled, anchor x and y, offset x and y, scale and opacity. The order of the
// lines is also checked, since the written text must match this exactly.
const char* const kDefaultFile =
    "grid=true\n"
    "minimap=1,1,0,-16,16,1,1\n"
    "fps=1,0,0,12,12,1,1\n"
    "ping=1,0,0,12,38,1,1\n"
    "cps=1,0,0,12,64,1,1\n"
    "keys=1,0,1,12,-12,1,1\n"
    "effects=1,0,0,12,90,1,1\n"
    "coords=0,0,0,12,220,1,1\n"
    "compass=0,0.5,0,0,12,1,1\n"
    "armor=1,1,1,-12,-12,1,1\n"
    "clock=0,0,0,12,246,1,1\n"
    "items=0,1,1,-12,-120,1,1\n";

TEST(HudLayoutFile, TheDefaultLayoutWritesTheTwelveKnownLines) {
    EXPECT_EQ(hud_layout_file_text(hud_layout_default()), kDefaultFile);
    EXPECT_EQ(hud_layout_parse_text(kDefaultFile), hud_layout_default());
    EXPECT_EQ(hud_layout_parse_text(""), hud_layout_default());
    // One bad byte drops the whole text: the fps line before it is well formed, yet it is not
    // applied.
    EXPECT_EQ(hud_layout_parse_text("fps=0,0,0,1,1,1\n\xFF\n"), hud_layout_default()) << "not UTF-8";
}

TEST(HudLayoutFile, LinesApplyOverTheDefaults) {
    struct Case {
        const char* line;
        uint8_t element;
        HudElement expected;
    };
    const HudElement fps_default{0, 0, 12, 12, 1, 1, true};
    // A line needs six values; opacity may be left out and becomes 1, and extra pieces are
    // ignored. Anchors snap to 0, 0.5 or 1 (0.6 to 0.5, 0.2 to 0), and the other numbers are held
    // in range, so scale 9 becomes 2. A number that cannot be read, is not finite or has a space
    // before it drops the line, but a bad opacity only falls back to 1. Names are trimmed and
    // case-sensitive, and a later line for the same element wins.
    const Case cases[] = {
        {"fps=true,0,0,30,40,1.5", hud_element::kFps, {0, 0, 30, 40, 1.5f, 1, true}},
        {"fps=1, 0,0,30,40,1", hud_element::kFps, fps_default},
        {"  fps  =0,0,0,30,40,1", hud_element::kFps, {0, 0, 30, 40, 1, 1, false}},
        {"cps=1,0.6,0.2,5,5,9,0", hud_element::kCps, {0.5f, 0, 5, 5, 2, 0.2f, true}},
        {"ping=yes,0,0,12,38,1,1", hud_element::kPing, {0, 0, 12, 38, 1, 1, false}},
        {"fps=1,0,0,99999,-99999,0.1,x", hud_element::kFps, {0, 0, 4000, -4000, 0.5f, 1, true}},
        {"fps=1,0,0,nan,1,1", hud_element::kFps, fps_default},
        {"fps=1,0,0,inf,1,1", hud_element::kFps, fps_default},
        {"fps=1,0,0,1e3,1,1,1,extra,pieces", hud_element::kFps, {0, 0, 1000, 1, 1, 1, true}},
        {"fps=1,0,0,1,1", hud_element::kFps, fps_default},
        {"Minimap=0,0,0,0,0,1,1", hud_element::kMinimap, {1, 0, -16, 16, 1, 1, true}},
        {"fps=1,0,0,12,12,1,1\r\nfps=1,1,1,-5,-5,1,0.5\r\n", hud_element::kFps, {1, 1, -5, -5, 1, 0.5f, true}},
    };
    for (const Case& c : cases) {
        const HudLayout layout = hud_layout_parse_text(c.line);
        EXPECT_EQ(layout.elements[c.element], c.expected) << c.line;
    }
    EXPECT_TRUE(hud_layout_parse_text("grid= true \n").grid);
    // The default grid is on, so this shows that a value other than "true" switches it off instead
    // of being skipped.
    EXPECT_FALSE(hud_layout_parse_text("grid=TRUE\n").grid);
    EXPECT_FALSE(hud_layout_parse_text("grid=false\n").grid);
}

TEST(HudLayoutFile, ASavedLayoutLoadsBackAndAMissingFileGivesTheDefault) {
    AddonScratch scratch;
    EXPECT_EQ(hud_layout_load(scratch.path("missing.txt")), hud_layout_default());
    HudLayout layout = hud_layout_default();
    layout.grid = false;
    // 1.05, 1.35 and 0.45 have no exact float value, so equality after loading needs text that
    // reads back to the same float.
    layout.elements[hud_element::kFps] = {0.5f, 1, -30.25f, 1.05f, 1.35f, 0.45f, true};
    layout.elements[hud_element::kMinimap].enabled = false;
    hud_layout_save(layout, scratch.path("zarn-hud.txt"));
    EXPECT_EQ(hud_layout_load(scratch.path("zarn-hud.txt")), layout);
    EXPECT_NE(scratch.read("zarn-hud.txt").find("fps=1,0.5,1,-30.25,1.05,1.35,0.45\n"), std::string::npos);
    // A save into a folder that is not there fails quietly.
    hud_layout_save(layout, scratch.path("no/such/folder/zarn-hud.txt"));
}

TEST(HudPlacement, AnchorsGlueTheBoxToItsEdgeAndTheWindowHoldsIt) {
    struct Case {
        HudElement element;
        float w, h, window_w, window_h;
        UiPoint expected;
    };
    // The window scale s is 1 at 1280 x 720 and 2 at 2560 x 1440. It multiplies the offset but not
    // the given box size: 2560 - 200 - 12 * 2 = 2336. At 320 x 180 it would be 0.25 but is held at
    // 0.5, so an offset of 12 becomes 6. The result is then kept inside the window: an offset of
    // 4000 down ends at 720 - 22 = 698.
    const Case cases[] = {
        {{1, 1, -12, -12, 1, 1, true}, 100, 50, 1280, 720, {1168, 658}},
        {{1, 1, -12, -12, 1, 1, true}, 200, 100, 2560, 1440, {2336, 1316}},
        {{0.5f, 0, 0, 12, 1, 1, true}, 220, 26, 1280, 720, {530, 12}},
        {{0, 0, 12, 12, 1, 1, true}, 50, 22, 320, 180, {6, 6}},  // s held at 0.5
        {{0, 0, -4000, 4000, 1, 1, true}, 50, 22, 1280, 720, {0, 698}},
        {{1, 1, 0, 0, 1, 1, true}, 2000, 1000, 1280, 720, {0, 0}},  // larger than the window: top-left
    };
    for (const Case& c : cases) {
        const UiPoint at = hud_place(c.element, c.w, c.h, c.window_w, c.window_h);
        EXPECT_FLOAT_EQ(at.x, c.expected.x);
        EXPECT_FLOAT_EQ(at.y, c.expected.y);
    }
}

}  // namespace
