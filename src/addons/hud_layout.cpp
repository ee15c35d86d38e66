/*
 * Turns the HUD layout into file text and back, and turns one element's placement into a pixel
 * position. Parsing starts from the built-in table and lets each well-formed line overwrite one
 * element, so a file that names only some elements leaves the rest at their defaults. Numbers are
 * snapped or clamped on the way in, and the writer puts the fields out in the order the parser
 * reads them: enabled, two anchors, two offsets, scale, opacity. Placement then combines those
 * values with the window's scale and the size of the element's box.
 */
#include "addons/hud_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "addons/addon_settings.h"
#include "addons/key_value_lines.h"
#include "base/terminal_text.h"
#include "base/utf8.h"
#include "foundation/settings_file.h"
#include "platform/file_write.h"
#include "platform/files.h"

// The order must agree with the indices in hud_element, because a layout stores its elements by
// position. The file finds them by id instead, so renaming an id makes lines saved under the old
// one go unmatched.
const std::array<HudElementInfo, kHudElementCount> kHudElements = {{
    {"minimap", "Minimap", 1, 0, -16, 16, true},
    {"fps", "Fps", 0, 0, 12, 12, true},
    {"ping", "Ping", 0, 0, 12, 38, true},
    {"cps", "CPS", 0, 0, 12, 64, true},
    {"keys", "Toetsaanslagen", 0, 1, 12, -12, true},
    {"effects", "Effecten", 0, 0, 12, 90, true},
    {"coords", "Co\xC3\xB6rdinaten", 0, 0, 12, 220, false},
    {"compass", "Richting", 0.5f, 0, 0, 12, false},
    {"armor", "Uitrusting", 1, 1, -12, -12, true},
    {"clock", "Klok", 0, 0, 12, 246, false},
    {"items", "Voorwerpteller", 1, 1, -12, -120, false},
}};

namespace {

constexpr float kHudOffsetLimit = 4000;

// Infinities and NaN are refused: a placement must stay a number.
std::optional<float> hud_parse_number(std::string_view text) {
    // An exponent too large for a float passes the number grammar: "1e99" comes back as infinity
    // and is turned away here, before clamping could make it look like a normal limit.
    const std::optional<float> value = key_value_number(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

float hud_snap_anchor(float value) {
    if (value < 0.25f) return 0;
    if (value > 0.75f) return 1;
    return 0.5f;
}

// Gives at least one piece, even for empty text, and keeps empty ones: "1,,2" yields three. The
// pieces are views into the value, so they last only as long as its text.
std::vector<std::string_view> hud_split_pieces(std::string_view value) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const size_t comma = value.find(',');
        pieces.push_back(value.substr(0, comma));
        if (comma == std::string_view::npos) return pieces;
        value.remove_prefix(comma + 1);
    }
}

void apply_element_line(HudElement& element, std::string_view value) {
    const std::vector<std::string_view> pieces = hud_split_pieces(value);
    // Six pieces are the enabled mark and five numbers; a seventh is the opacity, and further ones
    // are ignored.
    if (pieces.size() < 6) return;
    float numbers[5];
    // All five numbers are read before the element is touched, so a bad one cannot leave it half
    // updated.
    for (size_t i = 0; i < 5; ++i) {
        const std::optional<float> number = hud_parse_number(pieces[i + 1]);
        if (!number) return;
        numbers[i] = *number;
    }
    // Without a readable seventh piece the opacity becomes 1, whatever the element held before;
    // unlike the other numbers, a bad one does not reject the line.
    float opacity = 1;
    if (pieces.size() >= 7)
        if (const std::optional<float> number = hud_parse_number(pieces[6])) opacity = *number;
    element.enabled = pieces[0] == "1" || pieces[0] == "true";
    element.anchor_x = hud_snap_anchor(numbers[0]);
    element.anchor_y = hud_snap_anchor(numbers[1]);
    element.offset_x = std::clamp(numbers[2], -kHudOffsetLimit, kHudOffsetLimit);
    element.offset_y = std::clamp(numbers[3], -kHudOffsetLimit, kHudOffsetLimit);
    element.scale = std::clamp(numbers[4], 0.5f, 2.0f);
    element.opacity = std::clamp(opacity, 0.2f, 1.0f);
}

}  // namespace

HudLayout hud_layout_default() {
    HudLayout layout;
    for (size_t i = 0; i < kHudElementCount; ++i) {
        const HudElementInfo& info = kHudElements[i];
        layout.elements[i] = HudElement{info.anchor_x, info.anchor_y, info.offset_x, info.offset_y, 1, 1,
                                        info.on_by_default};
    }
    layout.grid = true;
    return layout;
}

HudLayout hud_layout_parse_text(std::string_view text) {
    HudLayout layout = hud_layout_default();
    if (!text_is_utf8(text)) return layout;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line feed; taking the whole remainder then empties the text
        // and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim_white_space(line.substr(0, equals));
        const std::string_view value = line.substr(equals + 1);
        if (key == "grid") {
            layout.grid = trim_white_space(value) == "true";
            continue;
        }
        // An unknown key matches no id and is passed over. When a key appears twice, the later
        // well-formed line wins.
        for (size_t i = 0; i < kHudElementCount; ++i)
            if (key == kHudElements[i].id) apply_element_line(layout.elements[i], value);
    }
    return layout;
}

HudLayout hud_layout_load(const std::string& path) {
    const std::string text = settings_file_read(path_from_utf8(path));
    return text.empty() ? hud_layout_default() : hud_layout_parse_text(text);
}

std::string hud_layout_file_text(const HudLayout& layout) {
    std::string out = layout.grid ? "grid=true\n" : "grid=false\n";
    for (size_t i = 0; i < kHudElementCount; ++i) {
        const HudElement& e = layout.elements[i];
        out += kHudElements[i].id;
        out += e.enabled ? "=1" : "=0";
        // A default fps element gives the numbers 0, 0, 12, 12, 1, 1 after its enabled mark.
        // Changing this order means changing apply_element_line with it.
        for (const float value : {e.anchor_x, e.anchor_y, e.offset_x, e.offset_y, e.scale, e.opacity}) {
            out += ',';
            out += setting_value_text(value);
        }
        out += '\n';
    }
    return out;
}

void hud_layout_save(const HudLayout& layout, const std::string& path) {
    // A failed write keeps the layout in memory; the editor's next change writes again.
    (void)settings_file_write(path_from_utf8(path), hud_layout_file_text(layout));
}

float hud_ui_scale(float window_width, float window_height) {
    // The tighter side decides: 1920 x 1080 gives 1.5, 1920 x 720 gives 1, and 640 x 300 would
    // give about 0.42 but is held at 0.5.
    return std::max(0.5f, std::min(window_width / 1280.0f, window_height / 720.0f));
}

UiPoint hud_place(const HudElement& element, float box_width, float box_height, float window_width,
                  float window_height) {
    const float s = hud_ui_scale(window_width, window_height);
    // Only the offset is scaled, as the box is already in pixels. With the armour defaults, a 200
    // x 100 box in a 1920 x 1080 window lands at x = 1920 - 18 - 200 = 1702 and y = 1080 - 18 -
    // 100 = 962.
    const float x = element.anchor_x * window_width + element.offset_x * s - element.anchor_x * box_width;
    const float y = element.anchor_y * window_height + element.offset_y * s - element.anchor_y * box_height;
    // The inner maximum keeps the upper bound from dropping below zero for an oversized box, since
    // std::clamp requires its bounds in order.
    return {std::round(std::clamp(x, 0.0f, std::max(window_width - box_width, 0.0f))),
            std::round(std::clamp(y, 0.0f, std::max(window_height - box_height, 0.0f)))};
}
