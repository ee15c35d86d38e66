// The title menu's texts on a real driver (Mesa's llvmpipe under Xvfb): a screen drawn
// whole through the interface renderer over a flat backdrop must show, around each of
// its texts, exactly the pixels of that text drawn alone where the menu's rules put it
// (same font, scale, colour and shadow, over the same backdrop). So a text moved by a
// pixel, drawn in another colour or size, or drawn over by anything else on the screen
// shows up as differing pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "menu/title_draw.h"
#include "support/gl_test_context.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/builtin_font.h"
#include "ui/primitives.h"
#include "ui/ui_renderer.h"

namespace {

constexpr uint32_t kContextWidth = 1280, kContextHeight = 720;
// Not a grey, so that a text's quarter-colour shadow never matches it by chance.
constexpr std::array<uint8_t, 3> kBackdrop{40, 70, 110};
constexpr UiColor kWhite{1, 1, 1, 1};
constexpr UiColor kGrey{0xA0 / 255.0f, 0xA0 / 255.0f, 0xA0 / 255.0f, 1};

// A font page for the printable ASCII characters, sixteen 8 x 8 cells a row, in the
// built-in capitals' shapes: capitals, digits and signs as they are, trimmed to their
// inked columns; small letters their capital without its second and fourth columns,
// narrower as in the game's own font, so that the title screen's two bottom texts
// still fit side by side at 320 units. Each glyph advances its width and one more.
constexpr uint32_t kPageColumns = 16, kPageRows = 6, kCell = 8;

struct ProbeGlyphs {
    GuiSprite page;
    BitmapFontData data;
};

ProbeGlyphs probe_font() {
    ProbeGlyphs out;
    GuiSprite& page = out.page;
    page.name = "font/ascii";
    page.width = kPageColumns * kCell;
    page.height = kPageRows * kCell;
    page.pixels.assign(page.width * page.height * 4, 0);
    out.data.page_names = {page.name};
    for (uint32_t c = 0x20; c < 0x7F; ++c) {
        const uint32_t cell_x = (c - 0x20) % kPageColumns * kCell, cell_y = (c - 0x20) / kPageColumns * kCell;
        BitmapGlyph g;
        g.u = static_cast<uint16_t>(cell_x);
        g.v = static_cast<uint16_t>(cell_y);
        g.height = kCell;
        const std::optional<int> glyph = builtin_glyph_index(c);
        if (c == ' ' || !glyph) {
            g.advance = 4;  // a space, and the characters the shapes lack, leave a gap
            out.data.glyphs[c] = g;
            continue;
        }
        const auto inked = [&](uint32_t x) {
            for (uint32_t y = 0; y < kBuiltinGlyphRows; ++y)
                if (kBuiltinGlyphs[*glyph].rows[y] & (0x10 >> x)) return true;
            return false;
        };
        // The shape's columns from its first inked one to its last, less a small letter's two.
        std::vector<uint32_t> columns;
        for (uint32_t x = 0; x < kBuiltinGlyphColumns; ++x) {
            const bool kept = !(c >= 'a' && c <= 'z') || (x != 1 && x != 3);
            if (kept && (inked(x) || !columns.empty())) columns.push_back(x);
        }
        while (!columns.empty() && !inked(columns.back())) columns.pop_back();
        for (size_t x = 0; x < columns.size(); ++x)
            for (uint32_t y = 0; y < kBuiltinGlyphRows; ++y)
                if (kBuiltinGlyphs[*glyph].rows[y] & (0x10 >> columns[x]))
                    std::fill_n(page.pixels.begin() +
                                    static_cast<std::ptrdiff_t>(((cell_y + y) * page.width + cell_x + x) * 4),
                                4, uint8_t{255});
        g.width = static_cast<uint8_t>(columns.size());
        g.advance = static_cast<float>(columns.size() + 1);
        out.data.glyphs[c] = g;
    }
    return out;
}

// A rectangle of the window counted from its top-left corner, as the interface counts.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

std::vector<uint8_t> read_region(const GlFunctions& gl, uint32_t window_height, const Region& r) {
    std::vector<uint8_t> rgba(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(r.x, static_cast<GLint>(window_height) - r.y - r.height, r.width, r.height, GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Clears to the backdrop and draws the list as the game's frame does.
void present(UiDrawList& list, const GlFunctions& gl, uint32_t width, uint32_t height) {
    gl.glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    gl.glClearColor(kBackdrop[0] / 255.0f, kBackdrop[1] / 255.0f, kBackdrop[2] / 255.0f, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ui_finish_frame(list, gl);
    ui_draw_range(list, gl, width, height, 0, INT32_MAX);
}

// One text of a screen: where the menu's rules place it, in GUI units of scale s.
struct PlacedText {
    const char* text;
    UiColor colour;
    enum class Anchor { Centred, BottomRight } anchor;
    float y_units;     // the top for a centred text; ignored for the bottom line
    bool over_panel;   // lies on the server list's 45 % black panel
};

struct TextCase {
    MenuScreen::Value screen;
    PlacedText placed;
};

const TextCase kCases[] = {
    {MenuScreen::Multiplayer{}, {"Multiplayer spelen", kWhite, PlacedText::Anchor::Centred, 13, false}},
    {MenuScreen::Multiplayer{},
     {"Nog geen servers. Klik op Server toevoegen.", kGrey, PlacedText::Anchor::Centred, 63, true}},
    {MenuScreen::Title{}, {"Niet van Mojang of Microsoft", kWhite, PlacedText::Anchor::BottomRight, 0, false}},
};

// The largest scale that keeps at least 320 x 240 units (the scale option left automatic).
float gui_scale_of(uint32_t width, uint32_t height) {
    return static_cast<float>(std::max<uint32_t>(1, std::min(width / 320, height / 240)));
}

std::string first_difference(const std::vector<uint8_t>& whole, const std::vector<uint8_t>& alone, const Region& r) {
    size_t differing = 0, first = whole.size();
    for (size_t i = 0; i < whole.size(); i += 4) {
        const auto at = static_cast<std::ptrdiff_t>(i);
        if (std::equal(whole.begin() + at, whole.begin() + at + 3, alone.begin() + at)) continue;
        ++differing;
        first = std::min(first, i);
    }
    if (differing == 0) return {};
    const size_t pixel = first / 4;
    const int x = r.x + static_cast<int>(pixel % static_cast<size_t>(r.width));
    const int y = r.y + r.height - 1 - static_cast<int>(pixel / static_cast<size_t>(r.width));
    std::ostringstream out;
    out << differing << " pixels differ; the bottom-most at (" << x << ", " << y << ") is (" << int(whole[first])
        << ", " << int(whole[first + 1]) << ", " << int(whole[first + 2]) << ") on the screen and ("
        << int(alone[first]) << ", " << int(alone[first + 1]) << ", " << int(alone[first + 2]) << ") alone";
    return out.str();
}

// Pixels of the text's own colour, exactly or within a unit of rounding.
size_t pixels_of(const std::vector<uint8_t>& rgba, const UiColor& c) {
    size_t n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        n += std::abs(rgba[i] - c.r * 255) <= 1 && std::abs(rgba[i + 1] - c.g * 255) <= 1 &&
                     std::abs(rgba[i + 2] - c.b * 255) <= 1
                 ? 1
                 : 0;
    return n;
}

TEST(TitleTextRegions, EachTextShowsAsTheSameTextDrawnAlone) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kContextWidth, kContextHeight);
    const GlFunctions& gl = context.gl;
    const ProbeGlyphs font = probe_font();
    auto made = ui_renderer_new(gl, {font.page});
    ASSERT_TRUE(made.ok()) << made.error().message;
    UiDrawList& list = *made;
    ui_set_bitmap_font(list, font.data);
    ASSERT_FALSE(ui_bitmap_font(list).glyphs.empty());

    for (const auto& size : {std::array<uint32_t, 2>{1280, 720}, std::array<uint32_t, 2>{640, 480}}) {
        const uint32_t W = size[0], H = size[1];
        const float s = gui_scale_of(W, H);
        for (const TextCase& c : kCases) {
            const PlacedText& p = c.placed;
            const std::string where = std::string(p.text) + " at " + std::to_string(W) + " x " + std::to_string(H);
            const float width = bitmap_font_text_width(ui_bitmap_font(list), p.text, s);
            const float x = p.anchor == PlacedText::Anchor::Centred ? std::round(static_cast<float>(W) / 2 - width / 2)
                                                                    : static_cast<float>(W) - 2 * s - width;
            const float y = p.anchor == PlacedText::Anchor::Centred ? std::round(p.y_units * s)
                                                                    : static_cast<float>(H) - 10 * s;
            // The glyphs' 8 rows and the shadow's one unit right and down, with two
            // units around them where nothing else of the screen may be drawn.
            const float margin = 2 * s;
            const int left = std::max(0, static_cast<int>(x - margin));
            const int top = std::max(0, static_cast<int>(y - margin));
            const int right = std::min(static_cast<int>(W), static_cast<int>(x + width + s + margin));
            const int bottom = std::min(static_cast<int>(H), static_cast<int>(y + 9 * s + margin));
            const Region region{left, top, right - left, bottom - top};
            ASSERT_GT(region.width, 0) << where;
            ASSERT_GT(region.height, 0) << where;

            TitleMenu menu;
            menu.screen = MenuScreen{c.screen};
            menu.splash = "Zarn!";
            ui_clear(list);
            title_menu_draw(menu, list, W, H, -100, -100, TitleDrawClock{});
            present(list, gl, W, H);
            const std::vector<uint8_t> whole = read_region(gl, H, region);

            ui_clear(list);
            // The server list's panel: 45 % black from 33 units down to 64 units above the bottom.
            if (p.over_panel)
                ui_fill_rect(list, 0, 33 * s, static_cast<float>(W), static_cast<float>(H) - 97 * s, {0, 0, 0, 0.45f});
            ui_draw_bitmap_text(list, x, y, s, p.colour, p.text, true);
            present(list, gl, W, H);
            const std::vector<uint8_t> alone = read_region(gl, H, region);

            // The text itself is there: the comparison is not of two empty backdrops.
            EXPECT_GT(pixels_of(alone, p.colour), static_cast<size_t>(10 * s * s)) << where;
            EXPECT_EQ(first_difference(whole, alone, region), "") << where;
        }
    }
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
