/*
 * Covers the shared drawing helpers of the addon pages: mapping a 1280 by 720 layout onto a
 * window, shortening text to a width, and drawing a switch. An AddonUi is made from a draw list
 * and a window size, and carries the scale, origin and border the other helpers use. Text fitting
 * is compared with a slow search that measures each shorter form, so a faster method in the helper
 * must still choose the same string.
 */
#include "addons/addon_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "addon_test_list.h"
#include "base/utf8.h"
#include "support/ui_quads.h"

TEST(AddonUiLayout, ScaleOriginAndBorder) {
    struct Case {
        float w, h;
        float scale, x0, y0, border;
    };
    // The scale is the smaller of w / 1280 and h / 720, but at least 0.5, and the layout is
    // centred. For 640 by 480 that is 0.5, leaving (480 - 360) / 2 = 60 above. For 400 by 300 the
    // floor of 0.5 makes the layout 640 by 360, larger than the window, so the origin turns
    // negative: -120 and -30. The border is a whole number of pixels, 2 at scale 1.5 and 1 at 0.5.
    const Case cases[] = {
        {1280, 720, 1, 0, 0, 1}, {2560, 1440, 2, 0, 0, 2}, {1920, 1080, 1.5f, 0, 0, 2},
        {640, 480, 0.5f, 0, 60, 1}, {400, 300, 0.5f, -120, -30, 1}, {1600, 720, 1, 160, 0, 1},
    };
    for (const Case& c : cases) {
        UiDrawList list = addon_test_list();
        const AddonUi ui = addon_ui_for_window(list, c.w, c.h);
        EXPECT_FLOAT_EQ(ui.scale, c.scale) << c.w;
        EXPECT_FLOAT_EQ(ui.x0, c.x0) << c.w;
        EXPECT_FLOAT_EQ(ui.y0, c.y0) << c.w;
        EXPECT_FLOAT_EQ(ui.border, c.border) << c.w;
    }
    // A size that is not a number must give a usable scale, here 1.
    EXPECT_FLOAT_EQ(addon_ui_scale(1280, NAN), 1);
}

TEST(AddonUiLayout, RectanglesMeetWithoutGapsAndTheMouseMapsBack) {
    UiDrawList list = addon_test_list();
    const AddonUi ui = addon_ui_for_window(list, 1000, 700);  // s = 0.78125
    // Both rectangles share the layout edge 10.3 + 33.3 = 43.6. It has to land on the same pixel
    // edge from either side, or a seam or overlap would show at fractional scales.
    const UiRect left = addon_ui_pixels(ui, {10.3f, 5, 33.3f, 10});
    const UiRect right = addon_ui_pixels(ui, {43.6f, 5, 20, 10});
    EXPECT_FLOAT_EQ(left.x + left.width, right.x);
    const UiPoint p = addon_ui_to_layout(ui, ui.x0 + 640 * ui.scale, ui.y0 + 360 * ui.scale);
    EXPECT_FLOAT_EQ(p.x, 640);
    EXPECT_FLOAT_EQ(p.y, 360);
    // The left and top edges count as inside and the right edge does not, so two areas side by
    // side never both claim a point.
    EXPECT_TRUE(addon_ui_inside({140, 64}, 140, 64, 1140, 656));
    EXPECT_FALSE(addon_ui_inside({1140, 64}, 140, 64, 1140, 656));
}

TEST(AddonUiText, FittingEndsInAnEllipsisWithoutABlank) {
    UiDrawList list = addon_test_list();
    AddonUi ui = addon_ui_for_window(list, 1280, 720);
    const std::string text = "Radar, grotweergave, mobs en items";
    EXPECT_EQ(addon_ui_fit_text(ui, 12, 0, text, 10000), text);
    const float full = addon_ui_text_width(ui, 12, 0, text);
    bool saw_blank_cut = false;
    // Starts just below the full width, so the whole text never fits and each result is a
    // shortened one.
    for (float width = full - 1; width > 0; width -= 3) {
        const std::string fitted = addon_ui_fit_text(ui, 12, 0, text, width);
        // Empty means that not even the ellipsis fits, and narrower widths cannot do better.
        if (fitted.empty()) break;
        ASSERT_TRUE(fitted.ends_with("\xE2\x80\xA6")) << fitted;
        EXPECT_FALSE(fitted.ends_with(" \xE2\x80\xA6")) << fitted;
        EXPECT_LE(addon_ui_text_width(ui, 12, 0, fitted), width);
        // Some widths cut the text right after a blank: that blank must be gone.
        const size_t kept = fitted.size() - 3;
        if (kept < text.size() && text[kept] == ' ') saw_blank_cut = true;
    }
    // Without this the check for a blank before the ellipsis could pass because no width ever cut
    // there.
    EXPECT_TRUE(saw_blank_cut);
    EXPECT_EQ(addon_ui_fit_text(ui, 12, 0, text, 0.5f), "");
}

// The plain search the fitting must agree with: every shorter form, longest first,
// measured whole.
std::string fit_by_measuring_every_form(AddonUi& ui, float size, uint8_t face, std::string_view text, float max_width) {
    if (addon_ui_text_width(ui, size, face, text) <= max_width) return std::string(text);
    std::vector<size_t> ends;
    // Collects the start of each character, so a cut never falls inside a multi-byte one. The full
    // length is left out because the whole text has already failed.
    for (size_t at = 0; at < text.size(); at += utf8_char_length(text, at)) ends.push_back(at);
    for (size_t n = ends.size(); n-- > 0;) {
        std::string candidate(text.substr(0, ends[n]));
        while (!candidate.empty() && (candidate.back() == ' ' || candidate.back() == '\t')) candidate.pop_back();
        candidate += "\xE2\x80\xA6";
        if (addon_ui_text_width(ui, size, face, candidate) <= max_width) return candidate;
    }
    return {};
}

TEST(AddonUiText, FittingChoosesWhatMeasuringEveryShorterFormChooses) {
    const std::string texts[] = {
        "Radar, grotweergave, mobs en items",
        "Zoom \t  met het wiel,   tot 50\xC3\x97 dichterbij",   // blanks, a tab, a multi-byte sign
        "\xC3\xA9\xC3\xA9n \xE2\x88\x82 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 emoji",
        "kapot \xC3 midden\xE2\x80 en \xFF\xFE eind\xF0\x9F",  // broken sequences
        "\xC2\xA7lvet \xC2\xA7rgewoon \xC2\xA7" "ckleur",             // formatting codes
        "    ",
    };
    // These widths give scales of 1, 1.5 and 0.78125; the 16:9 height keeps both ratios equal.
    // Fractional scales matter because text widths may round differently there.
    for (const float window_width : {1280.0f, 1920.0f, 1000.0f}) {
        UiDrawList list = addon_test_list();
        AddonUi ui = addon_ui_for_window(list, window_width, window_width * 9 / 16);
        for (const std::string& text : texts) {
            for (const uint8_t face : {uint8_t{0}, uint8_t{1}}) {
                const float full = addon_ui_text_width(ui, 12, face, text);
                // Runs from a width where the text fits to just below zero, where neither search
                // may return an ellipsis.
                for (float width = full + 1; width > -1; width -= 0.75f) {
                    ASSERT_EQ(addon_ui_fit_text(ui, 12, face, text, width),
                              fit_by_measuring_every_form(ui, 12, face, text, width))
                        << text << " at " << width << ", window " << window_width << ", face " << int{face};
                }
            }
        }
    }
}

TEST(AddonUiWidgets, LockedSwitchThatIsOnShowsTheDarkKnobOnTheRight) {
    UiDrawList list = addon_test_list();
    AddonUi ui = addon_ui_for_window(list, 1280, 720);
    addon_ui_draw_toggle(ui, 100, 200, true, true);
    const std::vector<UiQuadBox> boxes = ui_quad_boxes(list);
    // The track is drawn first and the knob over it, so the order of the boxes tells them apart.
    ASSERT_EQ(boxes.size(), 2u);
    const UiColor track = addon_ui_colour(0xFF20232A), knob = addon_ui_colour(0xFF0C0D10);
    EXPECT_FLOAT_EQ(boxes[0].rgba[0], track.r);
    EXPECT_FLOAT_EQ(boxes[1].rgba[2], knob.b);
    // The knob's centre at x + 28 (quads reach half a pixel past the shape).
    EXPECT_FLOAT_EQ((boxes[1].x + boxes[1].right) / 2, 128);
}
