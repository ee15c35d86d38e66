/*
 * Draws the dragon fight's result panel and its title lettering from values the caller has already
 * worked out. Both divide the window by ui.scale so that centring uses the whole window: 1920 x
 * 1080 at scale 1.5 gives 1280 x 720. No state is kept between frames: opacity, slide, letter
 * spacing and underline follow from the alpha or age passed in, and nothing is drawn unless the
 * opacity is above zero.
 */
#include <algorithm>
#include <cmath>

#include "addons/addon_ui.h"
#include "addons/dragonfight_view.h"
#include "base/utf8.h"
#include "ui/own_texts.h"

namespace {

constexpr uint8_t kFaceRegular = 0, kFaceSemibold = 1, kFaceBold = 2;

UiColor rgb255(float r, float g, float b, float a) { return UiColor{r / 255, g / 255, b / 255, a}; }

std::string two_digits(uint64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Centred on the card horizontally, the text's top at y.
void card_text(AddonUi& ui, float card_x, float card_width, float y, float size, uint8_t face, UiColor colour,
               std::string_view text) {
    const float width = addon_ui_text_width(ui, size, face, text);
    addon_ui_draw_text_top(ui, card_x + (card_width - width) / 2, y, size, face, colour, text);
}

}  // namespace

std::string dragonfight_time_text(uint64_t seconds) {
    // Minutes are padded only once there are hours: 65 gives "1:05", 3725 gives "1:02:05".
    if (seconds < 3600) return std::to_string(seconds / 60) + ":" + two_digits(seconds % 60);
    return std::to_string(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60);
}

void dragonfight_draw_hud(UiDrawList& list, float width, float height, const DragonFightCardResult& result) {
    const float a = result.alpha;
    if (!(a > 0)) return;
    AddonUi ui = addon_ui_unanchored(list, width, height);
    const float layout_width = width / ui.scale, layout_height = height / ui.scale;
    const std::string_view title = own_text("dragon.defeated", "Draak verslagen");
    const std::string time = dragonfight_time_text(result.seconds);
    const std::string crystals = std::to_string(result.crystals_destroyed) + " " +
                                 std::string(own_text("dragon.crystals_destroyed", "kristallen kapot"));
    const float cw = std::max(addon_ui_text_width(ui, 22, kFaceBold, title) + 60, 300.0f);
    const float x = (layout_width - cw) / 2;
    // The panel slides down 12 units as it fades in and back up as it fades out, since alpha alone
    // drives the offset.
    const float y = 0.24f * layout_height - 12 * (1 - a);
    addon_ui_fill_rect(ui, {x, y, cw, 112}, 14, rgb255(21, 23, 28, 0.92f * a));
    addon_ui_fill_rect(ui, {x + cw / 2 - 28, y + 12, 56, 3}, 1.5f, rgb255(198, 243, 94, a));
    card_text(ui, x, cw, y + 26, 22, kFaceBold, rgb255(238, 240, 243, a), title);
    card_text(ui, x, cw, y + 54, 28, kFaceSemibold, rgb255(198, 243, 94, a), time);
    card_text(ui, x, cw, y + 90, 12, kFaceRegular, rgb255(163, 169, 180, a), crystals);
}

void dragonfight_draw_title_card(UiDrawList& list, float width, float height, float age, bool respawn) {
    // A respawn card starts a quarter second late, so its 5.25 s end at age 5.5, the limit after
    // which dragonfight_advance drops it.
    const float t = respawn ? age - 0.25f : age;
    if (!(t > 0)) return;
    const float duration = respawn ? 5.25f : 3.5f;
    // Fades in over 0.45 s and out over the last 0.9 s; without respawn, t = 3.05 gives (3.5 -
    // 3.05) / 0.9 = 0.5.
    const float a = std::min(std::min(t / 0.45f, 1.0f), std::clamp((duration - t) / 0.9f, 0.0f, 1.0f));
    if (!(a > 0)) return;
    AddonUi ui = addon_ui_unanchored(list, width, height);
    const float layout_width = width / ui.scale, layout_height = height / ui.scale;
    addon_ui_solid_rect(ui, {0, 0.3f * layout_height - 58, layout_width, 120}, UiColor{0, 0, 0, 0.32f * a});

    const std::string_view title = own_text("dragon.title", "DE ENDERDRAAK");
    const float size = respawn ? 50.0f : 40.0f;
    const float closing = 1 - std::min(t / 1.4f, 1.0f);
    // The letters start 34 units apart and close to 4 by t = 1.4; the cube puts most of that
    // early, leaving 7.75 at t = 0.7.
    const float gap = 4 + 30 * closing * closing * closing;
    std::vector<std::string_view> letters;
    for (size_t at = 0; at < title.size();) {
        // At least one byte is taken, so the loop advances even if the decoder reports length 0.
        // The pieces are views into title, not copies.
        const size_t length = std::max<size_t>(utf8_decode(title, at).length, 1);
        letters.push_back(title.substr(at, length));
        at += length;
    }
    std::vector<float> widths;
    float total = 0;
    for (std::string_view letter : letters) {
        widths.push_back(addon_ui_text_width(ui, size, kFaceBold, letter));
        total += widths.back();
    }
    // Without the check, size() - 1 would wrap to a huge count for an empty title.
    if (!letters.empty()) total += gap * static_cast<float>(letters.size() - 1);
    float x = (layout_width - total) / 2;
    const float y = 0.3f * layout_height - 0.62f * size;
    const UiColor glow{0.82f, 0.55f, 1.0f, 0.35f * a}, face{1.0f, 0.97f, 1.0f, a};
    constexpr float kOffsets[4][2] = {{-1.5f, 0}, {1.5f, 0}, {0, -1.5f}, {0, 1.5f}};
    for (size_t i = 0; i < letters.size(); ++i) {
        for (const auto& offset : kOffsets)
            addon_ui_draw_text_top(ui, x + offset[0], y + offset[1], size, kFaceBold, glow, letters[i]);
        addon_ui_draw_text_top(ui, x, y, size, kFaceBold, face, letters[i]);
        x += widths[i] + gap;
    }

    const float u = std::clamp((t - 0.2f) / 0.9f, 0.0f, 1.0f);
    const float rest = 1 - u;
    // The underline grows from the middle between t = 0.2 and 1.1, fastest at first: u = 0.5
    // already gives 420 * 0.875 = 367.5.
    const float length = 420 * (1 - rest * rest * rest);
    if (length > 1)
        addon_ui_fill_rect(ui, {layout_width / 2 - length / 2, 0.3f * layout_height + 0.55f * size, length, 2}, 1,
                           UiColor{0.85f, 0.6f, 1.0f, 0.9f * a});
    // The subtitle fades in from t = 0.6 to 1.2; the factor a makes it fade out with the rest of
    // the card.
    const float b = std::clamp((t - 0.6f) / 0.6f, 0.0f, 1.0f) * a;
    if (b > 0) {
        const std::string_view subtitle = own_text("dragon.subtitle", "Hoeder van de End");
        const float sub_width = addon_ui_text_width(ui, 15, kFaceSemibold, subtitle);
        addon_ui_draw_text_top(ui, (layout_width - sub_width) / 2, 0.3f * layout_height + 0.55f * size + 12, 15,
                               kFaceSemibold, UiColor{0.86f, 0.72f, 1.0f, b}, subtitle);
    }
}
