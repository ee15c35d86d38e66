/*
 * Paints the enabled HUD elements into one shared vertex list and reports the pixel box of each.
 * hud_draw_mod_elements walks the elements by index and hud_draw_kind picks a painter for each,
 * filling in sample content for the editor where an element would be empty. A painter works in
 * reference units and returns its size; the caller turns that into pixels, asks hud_place for a
 * position and shifts the vertices that were just added. Painters must therefore only append to
 * the list, since everything behind the remembered start is moved and faded together. Nothing is
 * kept between calls.
 */
#include "addons/hud_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "addons/addon_ui.h"

namespace {

constexpr UiColor kHudBoxFill = addon_ui_rgb(kAddonInk, 0.55f);
constexpr UiColor kHudValue = addon_ui_rgb(kAddonText);
constexpr UiColor kHudLabel = addon_ui_rgb(kAddonQuiet);
// A held key swaps light and dark: an almost white box with an ink mark, where a free key has a
// dark box with a light mark.
constexpr UiColor kHudKeyHeld{1, 1, 1, 0.85f};
constexpr UiColor kHudKeyHeldMark = addon_ui_rgb(kAddonInk);
constexpr UiColor kHudLime = addon_ui_rgb(kAddonLime);
constexpr UiColor kHudNorth{1.0f, 0.604f, 0.604f, 1};
constexpr float kHudMapSide = 176;

// The element's own drawing context: reference units at its origin, times m.
AddonUi hud_element_ui(UiDrawList& list, float m) {
    // The scale and origin made for 1280 by 720 are overwritten below, so the window size plays no
    // part in them; m already holds element scale times UI scale.
    AddonUi ui = addon_ui_unanchored(list, 1280, 720);
    ui.scale = m;
    ui.x0 = 0;
    ui.y0 = 0;
    return ui;
}

// Sizes the box from the measured text, so the measuring size and face must equal the drawing
// ones. A value 30 wide and a label 20 wide give 8 + 30 + 6 + 20 + 8 = 72, with the label starting
// at 44.
UiPoint hud_text_box(AddonUi& ui, std::string_view value, std::string_view label) {
    const float value_width = addon_ui_text_width(ui, 13, 0, value);
    const float label_width = addon_ui_text_width(ui, 13, 0, label);
    const float t = 8 + value_width + 6 + label_width + 8;
    addon_ui_fill_rect(ui, {0, 0, t, 22}, 6, kHudBoxFill);
    addon_ui_draw_text(ui, 8, 0, 22, 13, 0, kHudValue, value);
    addon_ui_draw_text(ui, 8 + value_width + 6, 0, 22, 13, 0, kHudLabel, label);
    return {t, 22};
}

struct KeyBox {
    float x0, y0, x1, y1;
    std::string_view letter;  // empty: the space bar
};

// Corners rather than sizes, with gaps of 4 between the keys. The order must match the held array
// in hud_keys_box, which is read with the same index.
constexpr KeyBox kHudKeys[] = {
    {36, 0, 68, 32, "W"}, {0, 36, 32, 68, "A"}, {36, 36, 68, 68, "S"}, {72, 36, 104, 68, "D"}, {0, 72, 104, 92, ""}};

UiPoint hud_keys_box(AddonUi& ui, const HudFrameInputs& in) {
    const bool held[] = {in.key_w, in.key_a, in.key_s, in.key_d, in.key_space};
    for (size_t i = 0; i < std::size(kHudKeys); ++i) {
        const KeyBox& key = kHudKeys[i];
        const UiColor mark = held[i] ? kHudKeyHeldMark : kHudValue;
        addon_ui_fill_rect(ui, {key.x0, key.y0, key.x1 - key.x0, key.y1 - key.y0}, 6, held[i] ? kHudKeyHeld : kHudBoxFill);
        if (key.letter.empty()) {
            // The bar mark is centred in its key: 30 + 44 / 2 is 52, half of 104, and 80.5 + 1.5
            // is 82, halfway between 72 and 92.
            addon_ui_fill_rect(ui, {30, 80.5f, 44, 3}, 1.5f, mark);
        } else {
            const float width = addon_ui_text_width(ui, 13, 2, key.letter);
            // Letter keys are 32 by 32, so a letter 12 wide starts 10 units in from the left edge.
            addon_ui_draw_text(ui, key.x0 + (32 - width) / 2, key.y0, 32, 13, 2, mark, key.letter);
        }
    }
    // These are the largest x1 and y1 in kHudKeys; a change to the table has to be carried over
    // here.
    return {104, 92};
}

// std::fmod keeps the sign of the value, so a negative remainder is lifted by one modulus: -30
// with 360 gives 330. A tiny negative remainder can round up to the modulus itself.
float hud_positive_modulo(float value, float modulus) {
    float r = std::fmod(value, modulus);
    if (r < 0) r += modulus;
    return r;
}

// Clockwise from north in steps of 45 degrees, the order in which hud_compass_box indexes them
// with i / 3.
constexpr std::string_view kCompassLabels[] = {"N", "NO", "O", "ZO", "Z", "ZW", "W", "NW"};

UiPoint hud_compass_box(AddonUi& ui, float yaw) {
    addon_ui_fill_rect(ui, {0, 0, 220, 26}, 7, kHudBoxFill);
    // Yaw 0 looks towards +z, which is south, while the strip counts from north; adding 180 makes
    // yaw 0 a heading of 180, the mark labelled "Z".
    const float heading = hud_positive_modulo(yaw + 180, 360);
    for (int i = 0; i < 24; ++i) {
        // The signed shortest turn from the heading to this mark, so marks across the 0/360 seam
        // stay in place. Heading 350 and mark 0 give 190 - 180 = 10, ten degrees to the right, not
        // 350 to the left.
        const float a = hud_positive_modulo(static_cast<float>(i * 15) - heading + 540, 360) - 180;
        if (std::fabs(a) > 50) continue;
        const float ratio = std::fabs(a) / 50;
        // Quadratic fade: 1 in the middle, 0.825 at 25 degrees and 0.3 at the edge of the visible
        // range.
        const float fade = 1 - 0.7f * ratio * ratio;
        // The visible 100 degrees span 196 units around the centre at 110, so marks lie between 12
        // and 208 and keep a margin inside the 220 wide box.
        const float x = a / 100 * 196 + 110;
        // Marks are 15 degrees apart, so each third one falls on a wind and gets a label; the
        // others are short ticks.
        if (i % 3 != 0) {
            addon_ui_fill_rect(ui, {x - 0.5f, 10, 1, 6}, 0.5f, UiColor{kHudLabel.r, kHudLabel.g, kHudLabel.b, 0.8f * fade});
            continue;
        }
        const std::string_view label = kCompassLabels[i / 3];
        const bool one_letter = label.size() == 1;
        const float size = one_letter ? 13.0f : 11.0f;
        const uint8_t face = one_letter ? 2 : 0;
        const UiColor base = label == "N" ? kHudNorth : kHudValue;
        const float width = addon_ui_text_width(ui, size, face, label);
        addon_ui_draw_text(ui, x - width / 2, 0, 26, size, face, UiColor{base.r, base.g, base.b, fade}, label);
    }
    addon_ui_fill_rect(ui, {109, 1, 2, 4}, 1, kHudLime);
    addon_ui_fill_rect(ui, {109, 21, 2, 4}, 1, kHudLime);
    return {220, 26};
}

UiPoint hud_clock_box(AddonUi& ui, uint32_t hour, uint32_t minute) {
    // Room for two 32-bit numbers of ten digits, the colon and the terminator, even if the inputs
    // are no real time.
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u", hour, minute);
    const float t = 8 + addon_ui_text_width(ui, 13, 0, text) + 8;
    addon_ui_fill_rect(ui, {0, 0, t, 22}, 6, kHudBoxFill);
    addon_ui_draw_text(ui, 8, 0, 22, 13, 0, kHudValue, text);
    return {t, 22};
}

UiPoint hud_minimap_box(AddonUi& ui, const HudMinimapSlot& map) {
    // The map is painted at the local origin like the other elements, so the callback has to
    // append to this same list for the later shift to carry it along. Without a callback the area
    // still counts in the size.
    if (map.draw) map.draw(*ui.list, addon_ui_pixels(ui, {0, 0, kHudMapSide, kHudMapSide}));
    if (!map.show_coords) return {kHudMapSide, kHudMapSide};
    const std::string text = hud_position_text(map.x, map.y, map.z);
    const float b = addon_ui_text_width(ui, 12, 0, text) + 16;
    // Centres the bar under the map. Text wider than 160 units makes this negative, and the bar
    // then sticks out equally on both sides while the reported width stays 176.
    const float left = (kHudMapSide - b) / 2;
    addon_ui_fill_rect(ui, {left, 182, b, 22}, 6, kHudBoxFill);
    addon_ui_draw_text(ui, left + 8, 182, 22, 12, 0, kHudValue, text);
    return {kHudMapSide, 204};
}

// The sample appears only when the editor is open and there is nothing real to show; during play
// an empty list yields no rows and the element is skipped.
std::vector<HudRow> effect_rows_shown(const HudFrameInputs& in, bool editor_open) {
    if (!in.effects.empty() || !editor_open) return hud_effect_rows(in.effects);
    const ActiveEffect sample{0, 1, 3020, 6};
    return hud_effect_rows(std::span(&sample, 1));
}

std::vector<HudRow> armour_rows_shown(const HudFrameInputs& in, bool editor_open) {
    if (!in.worn.empty() || !editor_open) return hud_item_rows(in.worn);
    const ItemStatus samples[] = {{"Helm", "132", true, 0.86f}, {"Kuras", "201", true, 0.38f},
                                  {"Houweel", "48", true, 0.03f}};
    return hud_item_rows(samples);
}

// The element's size in reference units; (0, 0) when it is skipped.
UiPoint hud_draw_kind(UiDrawList& list, float m, uint8_t kind, const HudFrameInputs& in, bool editor_open,
                     bool right_align) {
    AddonUi ui = hud_element_ui(list, m);
    switch (kind) {
        case hud_element::kMinimap:
            return in.minimap ? hud_minimap_box(ui, *in.minimap) : UiPoint{};
        case hud_element::kFps:
            return hud_text_box(ui, std::to_string(in.fps), "fps");
        case hud_element::kPing:
            if (in.ping_known) return hud_text_box(ui, std::to_string(in.ping_ms), "ms");
            // An unknown ping shows a dash in the editor so the element can still be grabbed; in
            // play the zero size makes the caller skip it.
            return editor_open ? hud_text_box(ui, "\xE2\x80\x93", "ms") : UiPoint{};
        case hud_element::kCps:
            return hud_text_box(ui, std::to_string(in.cps_left) + " | " + std::to_string(in.cps_right), "CPS");
        case hud_element::kKeys:
            return hud_keys_box(ui, in);
        case hud_element::kEffects: {
            const std::vector<HudRow> rows = effect_rows_shown(in, editor_open);
            return hud_draw_rows(list, m, rows, 13, right_align);
        }
        case hud_element::kCoords:
            return hud_text_box(ui, hud_position_text(in.position[0], in.position[1], in.position[2]),
                            hud_direction_name(in.yaw));
        case hud_element::kCompass:
            return hud_compass_box(ui, in.yaw);
        case hud_element::kArmor: {
            const std::vector<HudRow> rows = armour_rows_shown(in, editor_open);
            return hud_draw_rows(list, m, rows, 12, right_align);
        }
        case hud_element::kClock:
            return hud_clock_box(ui, in.clock_hour, in.clock_minute);
        case hud_element::kItems: {
            // The single item is passed as a span of one, so the counter shares the row painter.
            // The temporary rows live until the call has returned.
            if (in.held_count) return hud_draw_rows(list, m, hud_item_rows(std::span(&*in.held_count, 1)), 12, right_align);
            if (!editor_open) return {};
            const ItemStatus sample{"Pijl", "64", false, 0};
            return hud_draw_rows(list, m, hud_item_rows(std::span(&sample, 1)), 12, right_align);
        }
        default:
            return {};
    }
}

// Takes a vertex index, not a float index. In each vertex, floats 0 and 1 are the position and
// float 7 is the alpha. Multiplying the alpha keeps the differences within an element: a box at
// 0.55 with opacity 0.5 ends at 0.275.
void hud_move_and_fade(UiDrawList& list, size_t first_vertex, float dx, float dy, float opacity) {
    for (size_t at = first_vertex * kUiVertexFloats; at + kUiVertexFloats <= list.vertices.size(); at += kUiVertexFloats) {
        list.vertices[at] += dx;
        list.vertices[at + 1] += dy;
        if (opacity < 1) list.vertices[at + 7] *= opacity;
    }
}

// Converting a double outside the 64-bit range to an integer is undefined, so the limits are
// tested first and NaN becomes 0. The maximum rounds up to 2^63 as a double, which no longer fits,
// hence the >= test.
int64_t hud_floor_saturated(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f <= static_cast<double>(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
    if (f >= static_cast<double>(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(f);
}

}  // namespace

std::string hud_position_text(double x, double y, double z) {
    return std::to_string(hud_floor_saturated(x)) + ", " + std::to_string(hud_floor_saturated(y)) + ", " +
           std::to_string(hud_floor_saturated(z));
}

std::string_view hud_direction_name(float yaw) {
    static constexpr std::string_view kNames[] = {"Z", "ZW", "W", "NW", "N", "NO", "O", "ZO"};
    const float d = hud_positive_modulo(yaw, 360);
    // Adding half a sector centres each name on its direction: yaw 100 gives 122.5 / 45, index 2,
    // "W". Yaw 350 gives index 8, which the modulo below wraps to "Z".
    const float index = std::floor((d + 22.5f) / 45);
    // An infinite or NaN yaw leaves NaN here, which must not be cast to an integer.
    if (!std::isfinite(index)) return kNames[0];
    return kNames[static_cast<int>(index) % 8];
}

UiPoint hud_draw_rows(UiDrawList& list, float m, std::span<const HudRow> rows, float text_size, bool right_align) {
    if (rows.empty()) return {};
    AddonUi ui = hud_element_ui(list, m);
    // Widths are measured in a first pass because right alignment needs the widest row before the
    // first one is drawn.
    std::vector<float> widths(rows.size()), label_widths(rows.size());
    float widest = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        label_widths[i] = addon_ui_text_width(ui, text_size, 0, rows[i].label);
        float w = 8 + label_widths[i] + 8;
        if (!rows[i].value.empty()) w += addon_ui_text_width(ui, text_size, 0, rows[i].value) + 8;
        widths[i] = w;
        widest = std::max(widest, w);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const float f = right_align ? widest - widths[i] : 0;
        // Rows are 22 high with 4 between them. The returned height drops the gap after the last
        // row, so three rows give 74.
        const float top = 26 * static_cast<float>(i);
        addon_ui_fill_rect(ui, {f, top, widths[i], 22}, 6, kHudBoxFill);
        addon_ui_draw_text(ui, f + 8, top, 22, text_size, 0, rows[i].label_colour, rows[i].label);
        if (!rows[i].value.empty())
            addon_ui_draw_text(ui, f + 8 + label_widths[i] + 8, top, 22, text_size, 0, rows[i].value_colour,
                               rows[i].value);
    }
    return {widest, 26 * static_cast<float>(rows.size()) - 4};
}

HudHitBoxes hud_draw_mod_elements(UiDrawList& list, float window_width, float window_height,
                                  const HudFrameInputs& inputs, const HudLayout& layout, bool debug_overlay_shown,
                                  bool editor_open, const HudAllowed& allowed) {
    HudHitBoxes boxes{};
    if (debug_overlay_shown && !editor_open) return boxes;
    const float s = hud_ui_scale(window_width, window_height);
    // One index serves as element kind and as position in the layout, the allowed flags and the
    // returned boxes, so these must keep the same order.
    for (uint8_t i = 0; i < kHudElementCount; ++i) {
        const HudElement& element = layout.elements[i];
        if (!element.enabled || !allowed[i]) continue;
        // Remembers where this element begins, both for moving it and for cutting it off again if
        // it turns out to be skipped.
        const size_t first_vertex = ui_vertex_total(list);
        const float m = element.scale * s;
        const UiPoint size = hud_draw_kind(list, m, i, inputs, editor_open, element.anchor_x >= 1);
        // Written as negated comparisons so that a NaN size is skipped too.
        if (!(size.x > 0) || !(size.y > 0)) {
            // Nothing of a skipped element may stay in the list.
            list.vertices.resize(first_vertex * kUiVertexFloats);
            continue;
        }
        // Whole pixels for placing and picking: 22 units at a factor of 1.25 are 27.5 and become
        // 28.
        const float w = std::round(size.x * m), h = std::round(size.y * m);
        const UiPoint at = hud_place(element, w, h, window_width, window_height);
        hud_move_and_fade(list, first_vertex, at.x, at.y, element.opacity);
        boxes[i] = HudHitBox{true, at.x, at.y, w, h};
    }
    return boxes;
}
