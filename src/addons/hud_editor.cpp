/*
 * Turns mouse, wheel and key input into edits of a HUD layout, and draws the editing overlay. Two
 * coordinate systems meet here: element boxes and drags of elements are in window pixels, while
 * the bar, list and property panel sit in a 1280 by 720 reference frame. A left press goes through
 * the overlay parts in a fixed order and may store a drag in the editor; mouse moves then apply
 * that drag and the release ends it. Most edits copy the whole layout onto the undo stack before
 * touching it. The drawing half repeats the geometry of the hit tests, so the two have to be
 * changed together.
 */
#include "addons/hud_editor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "addons/addon_ui.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kEdBackdrop = addon_ui_rgb(kAddonInk, 0.45f);
constexpr UiColor kEdGridLine{1, 1, 1, 0.06f};
constexpr UiColor kEdLime = addon_ui_rgb(kAddonLime);
constexpr UiColor kEdCentreLine = addon_ui_rgb(kAddonLime, 0.55f);
constexpr UiColor kEdWhite = addon_ui_rgb(kAddonText);
constexpr UiColor kEdGrey = addon_ui_rgb(kAddonQuiet);
constexpr UiColor kEdDim = addon_ui_rgb(kAddonDim);
constexpr UiColor kEdDash{1, 1, 1, 0.5f};
constexpr UiColor kEdShadow{0, 0, 0, 0.22f};
constexpr UiColor kEdPanelBorder = addon_ui_rgb(kAddonPanelBorder);
constexpr UiColor kEdPanelFill = addon_ui_rgb(kAddonPanel);
constexpr UiColor kEdButton = addon_ui_rgb(kAddonButton);
constexpr UiColor kEdButtonHover = addon_ui_rgb(kAddonPanelBorder);
constexpr UiColor kEdDoneHover{0.85f, 1.0f, 0.5f, 1};
constexpr UiColor kEdDoneText = addon_ui_rgb(kAddonInk);
constexpr UiColor kEdRowHover = addon_ui_rgb(kAddonButton, 0.6f);
constexpr UiColor kEdLinkHover{0.89f, 1.0f, 0.63f, 1};
constexpr UiColor kEdHintBar = addon_ui_rgb(kAddonInk, 0.7f);
constexpr UiColor kEdHintText{0.84f, 0.85f, 0.87f, 1};

// Reference units, used by both press_top_bar and ed_draw_top_bar, so moving a button here moves
// its picture and its hit area alike.
constexpr float kBarTop = 12, kBarBottom = 60, kButtonTop = 19, kButtonBottom = 53;
constexpr float kAddLeft = 554, kAddRight = 658, kGridLeft = 664, kGridRight = 698, kUndoLeft = 704,
                kUndoRight = 738, kDoneLeft = 758, kDoneRight = 826;
constexpr float kPanelWidth = 264;
constexpr uint32_t kKeyEscape = 27, kKeyDelete = 46, kKeyG = 71, kKeyZ = 90;

// The scale and the top-left corner, in window pixels, of the reference frame centred in the
// window.
struct EditorFrame {
    float s = 1, ox = 0, oy = 0;
};

// Flooring keeps the corner on whole pixels. With a scale of 1 in a 1600 by 900 window the frame
// starts at (160, 90).
EditorFrame ed_frame(float width, float height) {
    const float s = hud_ui_scale(width, height);
    return {s, std::floor((width - 1280 * s) / 2), std::floor((height - 720 * s) / 2)};
}

// Half-open: the low edge counts and the high edge does not, so two ranges that touch cannot both
// claim a point.
bool ed_within(float v, float low, float high) { return v >= low && v < high; }

// Rounds to steps of 0.05: 1.03 gives 20.6 twentieths, rounded to 21, so 1.05.
float step_twentieth(float v) { return std::round(v * 20) / 20; }

// Indices in ascending order. The position in this vector is the row number, and press_list and
// draw_list_panel both rely on it to pair a row with its element.
std::vector<uint8_t> listed_elements(const HudEditor& editor) {
    std::vector<uint8_t> out;
    for (uint8_t i = 0; i < kHudElementCount; ++i)
        if (editor.listed[i]) out.push_back(i);
    return out;
}

// The topmost shown box under the mouse, with a 4-pixel margin.
std::optional<uint8_t> ed_box_under(const HudEditor& editor, float mx, float my) {
    // Counts down so that the highest index wins where boxes overlap. Testing before decrementing
    // lets the unsigned index stop at 0 without wrapping.
    for (size_t i = kHudElementCount; i-- > 0;) {
        const HudHitBox& b = editor.boxes[i];
        if (b.shown && b.x - 4 <= mx && mx < b.x + b.width + 4 && b.y - 4 <= my && my < b.y + b.height + 4)
            return static_cast<uint8_t>(i);
    }
    return std::nullopt;
}

// Maps the mouse onto the track, which starts 116 units into the panel and is 86 long. Size runs
// from 0.5 to 2 and opacity from 0.2 to 1, so a slider cannot make an element fully transparent.
// At panel.x + 159 the fraction is 0.5, which gives size 1.25 or opacity 0.6.
void ed_set_slider(HudEditor& editor, HudLayout& layout, float vx, const UiRect& panel) {
    HudElement& element = layout.elements[editor.drag.element];
    // The clamp holds the value at an end when the mouse is beyond the track, as happens during a
    // drag.
    const float t = std::clamp((vx - (panel.x + 116)) / 86, 0.0f, 1.0f);
    if (editor.drag.slider == 0) {
        element.scale = step_twentieth(1.5f * t + 0.5f);
    } else {
        element.opacity = step_twentieth(0.8f * t + 0.2f);
    }
}

HudEditorAction press_top_bar(HudEditor& editor, HudLayout& layout, UiPoint v) {
    if (!ed_within(v.y, kButtonTop, kButtonBottom)) return HudEditorAction::None;
    if (ed_within(v.x, kAddLeft, kAddRight)) {
        // List visibility belongs to the editor and not to the layout, so there is no change to
        // report.
        editor.list_hidden = !editor.list_hidden;
        return HudEditorAction::None;
    }
    if (ed_within(v.x, kGridLeft, kGridRight)) {
        // The grid flag is part of the layout, hence Changed.
        layout.grid = !layout.grid;
        return HudEditorAction::Changed;
    }
    if (ed_within(v.x, kUndoLeft, kUndoRight))
        return hud_editor_undo(editor, layout) ? HudEditorAction::Changed : HudEditorAction::None;
    if (ed_within(v.x, kDoneLeft, kDoneRight)) {
        editor.open = false;
        return HudEditorAction::Done;
    }
    return HudEditorAction::None;
}

// Rows start at y 132, are 30 high and repeat every 32, so the two units between rows hit nothing.
// A press at y 170 misses row 0 (132 to 162) and lands in row 1 (164 to 194). The right end of a
// row, from x 324, toggles the element; the rest of the row enables and selects it.
HudEditorAction press_list(HudEditor& editor, HudLayout& layout, UiPoint v, const std::vector<uint8_t>& listed) {
    if (!ed_within(v.x, 150, 350)) return HudEditorAction::None;
    for (size_t j = 0; j < listed.size(); ++j) {
        const float top = 132 + 32 * static_cast<float>(j);
        if (!ed_within(v.y, top, top + 30)) continue;
        const uint8_t i = listed[j];
        hud_editor_push_undo(editor, layout);
        HudElement& element = layout.elements[i];
        if (v.x >= 324) {
            const bool was_enabled = element.enabled;
            element.enabled = !element.enabled;
            // A hidden element must not stay selected. Enabling through the toggle leaves the
            // selection as it was.
            if (was_enabled && editor.selection == i) editor.selection.reset();
        } else {
            element.enabled = true;
            editor.selection = i;
        }
        return HudEditorAction::Changed;
    }
    return HudEditorAction::None;
}

// Starts a resize when the press is on a handle of the selected element, and returns whether it
// did, so that the caller can go on to the boxes.
bool press_corner(HudEditor& editor, HudLayout& layout, float s, float mx, float my) {
    if (!editor.selection) return false;
    const uint8_t i = *editor.selection;
    const HudHitBox& b = editor.boxes[i];
    if (!b.shown) return false;
    // The handles lie outside the box by the same margin as the outline, and each accepts presses
    // up to 8 scaled pixels away on either axis.
    const float a = 4 * s;
    const UiPoint corners[4] = {{b.x - a, b.y - a},
                                {b.x + b.width + a, b.y - a},
                                {b.x - a, b.y + b.height + a},
                                {b.x + b.width + a, b.y + b.height + a}};
    for (size_t c = 0; c < 4; ++c) {
        if (std::fabs(mx - corners[c].x) > 8 * s || std::fabs(my - corners[c].y) > 8 * s) continue;
        // The corner order makes index 3 - c the diagonal opposite: top-left 0 pairs with
        // bottom-right 3, top-right 1 with bottom-left 2.
        const UiPoint fixed = corners[3 - c];
        hud_editor_push_undo(editor, layout);
        HudDrag drag;
        drag.kind = HudDragKind::Resize;
        drag.element = i;
        drag.fixed_x = fixed.x;
        drag.fixed_y = fixed.y;
        // hud_editor_mouse_move divides by this distance, so it is kept at 1 or more even for a
        // tiny box.
        drag.start_distance = std::max(std::hypot(mx - fixed.x, my - fixed.y), 1.0f);
        drag.start_scale = layout.elements[i].scale;
        editor.drag = drag;
        return true;
    }
    return false;
}

// Works on the box's centre but returns its top or left edge. With scale 1, a window of 1280 and a
// size of 100, an edge at 586 puts the centre at 636, within 6 of 640, so the result is 590.
float ed_snap_centre(float at, float size, float window, float s) {
    return std::fabs(at + size / 2 - window / 2) < 6 * s ? window / 2 - size / 2 : at;
}

// Splits the window into thirds. In a width of 1200, a centre below 400 anchors to the near edge,
// one above 800 to the far edge, and one between, both bounds included, to the middle.
float ed_anchor_for(float centre, float window) {
    if (centre < window / 3) return 0;
    if (centre > 2 * window / 3) return 1;
    return 0.5f;
}

// Places the dragged box at the mouse, keeps it inside the window, then rewrites the position as
// an anchor plus an offset in reference units, so that it can be worked out again for another
// window size.
void ed_move_to(HudEditor& editor, HudLayout& layout, float width, float height, float mx, float my) {
    HudDrag& drag = editor.drag;
    // Tells hud_editor_left_release that this was a real move, so the undo entry stays and the
    // layout is saved.
    drag.moved = true;
    const float s = hud_ui_scale(width, height);
    const float w = drag.width, h = drag.height;
    // A box larger than the window would give a negative limit, and std::clamp requires the upper
    // bound not to lie below the lower one.
    const float max_x = std::max(width - w, 0.0f), max_y = std::max(height - h, 0.0f);
    float x = std::clamp(mx - drag.grab_x, 0.0f, max_x);
    float y = std::clamp(my - drag.grab_y, 0.0f, max_y);
    if (layout.grid) {
        // Half the spacing of the lines hud_editor_draw_grid draws, so a box can also settle
        // midway between two lines.
        const float cell = 8 * s;
        x = ed_snap_centre(std::round(x / cell) * cell, w, width, s);
        y = ed_snap_centre(std::round(y / cell) * cell, h, height, s);
        // Rounding to a cell can push the box out again: with scale 1 and a limit of 1181, x 1181
        // rounds to 1184 and has to be brought back.
        x = std::clamp(x, 0.0f, max_x);
        y = std::clamp(y, 0.0f, max_y);
    }
    HudElement& element = layout.elements[drag.element];
    element.anchor_x = ed_anchor_for(x + w / 2, width);
    element.anchor_y = ed_anchor_for(y + h / 2, height);
    // The offset runs from the anchor point of the window to the same point of the box. At scale 1
    // in a 1280 window, a box 100 wide at x 1170 gets anchor 1 and offset 1170 + 100 - 1280 = -10.
    // Because the anchor is chosen first, crossing into another third changes both numbers but
    // does not make the box jump.
    element.offset_x = (x + element.anchor_x * w - element.anchor_x * width) / s;
    element.offset_y = (y + element.anchor_y * h - element.anchor_y * height) / s;
    // Outlines, hit tests and the panel position read this box, so they follow the drag at once.
    editor.boxes[drag.element] = HudHitBox{true, x, y, w, h};
}

}  // namespace

// The drag is cleared so that a mouse move cannot continue an earlier one. The undo history and
// the list's visibility carry over.
void hud_editor_open(HudEditor& editor, bool select_minimap) {
    editor.open = true;
    editor.drag = HudDrag{};
    if (select_minimap) editor.selection = hud_element::kMinimap;
}

// Call this before changing the layout, since the entry is the state to return to. Beyond the
// limit the oldest entry, at the front, is dropped.
void hud_editor_push_undo(HudEditor& editor, const HudLayout& layout) {
    editor.undo.push_back(layout);
    if (editor.undo.size() > kHudUndoLimit) editor.undo.erase(editor.undo.begin());
}

// The replaced layout is not kept, so an undo cannot itself be undone. Selection and boxes are
// left alone.
bool hud_editor_undo(HudEditor& editor, HudLayout& layout) {
    if (editor.undo.empty()) return false;
    layout = editor.undo.back();
    editor.undo.pop_back();
    return true;
}

std::optional<UiRect> hud_editor_panel_rect(const HudEditor& editor, float window_width, float window_height) {
    if (!editor.selection) return std::nullopt;
    const HudHitBox& b = editor.boxes[*editor.selection];
    if (!b.shown) return std::nullopt;
    const EditorFrame f = ed_frame(window_width, window_height);
    // The minimap's panel is 30 units taller to make room for its settings link.
    const float ph = *editor.selection == hud_element::kMinimap ? 146.0f : 116.0f;
    const float bx = (b.x - f.ox) / f.s, by = (b.y - f.oy) / f.s, bw = b.width / f.s, bh = b.height / f.s;
    // Goes 12 units below the box, or above it when the bottom would pass 664, just short of the
    // hint bar at 672. A box at y 600 with height 40 gives 652, and 652 + 116 is 768, so the panel
    // moves up to 600 - 12 - 116 = 472.
    float py = by + bh + 12;
    if (py + ph > 664) py = by - 12 - ph;
    // For a box centred in the right half the right edges line up, so the panel extends towards
    // the middle of the screen.
    float px = bx + bw / 2 > 640 ? bx + bw - kPanelWidth : bx;
    // The limits leave 8 units at the sides (1008 + 264 = 1272) and at the bottom, and 72 keeps
    // the panel below the top bar.
    px = std::clamp(px, 8.0f, 1008.0f);
    py = std::clamp(py, 72.0f, 712 - ph);
    return UiRect{px, py, kPanelWidth, ph};
}

// Tests bar, list, panel, handles and boxes in that order, so overlay parts win over the elements
// beneath them. A press on an empty spot of the bar, list or panel still ends here and does not
// reach an element. The first three use v in reference units, the last two the raw window pixels.
HudEditorAction hud_editor_left_press(HudEditor& editor, HudLayout& layout, float window_width, float window_height,
                                      float mouse_x, float mouse_y) {
    const UiPoint v = addon_ui_mouse_in_layout(window_width, window_height, mouse_x, mouse_y);
    if (ed_within(v.x, 448, 832) && ed_within(v.y, kBarTop, kBarBottom)) return press_top_bar(editor, layout, v);
    if (!editor.list_hidden) {
        const std::vector<uint8_t> listed = listed_elements(editor);
        // The same rectangle as the panel in draw_list_panel: top 96, height 44 plus 32 for each
        // row.
        if (ed_within(v.x, 140, 360) && ed_within(v.y, 96, 140 + 32 * static_cast<float>(listed.size())))
            return press_list(editor, layout, v, listed);
    }
    if (const std::optional<UiRect> panel = hud_editor_panel_rect(editor, window_width, window_height)) {
        const float px = panel->x, py = panel->y, ph = panel->height;
        if (ed_within(v.x, px, px + kPanelWidth) && ed_within(v.y, py, py + ph)) {
            // Reaches 8 units past both ends of the drawn track (116 to 202), so the extreme
            // values are easy to hit.
            const bool on_track = v.x >= px + 108 && v.x <= px + 210;
            if (on_track && (ed_within(v.y, py + 44, py + 72) || ed_within(v.y, py + 72, py + 100))) {
                // Pushed once at the press and not on later moves, so a whole slider drag is
                // undone in one step.
                hud_editor_push_undo(editor, layout);
                HudDrag drag;
                drag.kind = HudDragKind::Slider;
                drag.element = *editor.selection;
                drag.slider = ed_within(v.y, py + 44, py + 72) ? 0 : 1;
                editor.drag = drag;
                // Applies the value straight away, so a click on the track works without any
                // movement.
                ed_set_slider(editor, layout, v.x, *panel);
                return HudEditorAction::Changed;
            }
            if (*editor.selection == hud_element::kMinimap && ed_within(v.x, px + 14, px + 144) &&
                ed_within(v.y, py + ph - 32, py + ph - 14))
                return HudEditorAction::MinimapSettings;
            return HudEditorAction::None;
        }
    }
    const float s = hud_ui_scale(window_width, window_height);
    // Handles come before boxes because their areas overlap the selected box and may cover a
    // neighbour. The result is None as nothing has changed yet; the release reports the save.
    if (press_corner(editor, layout, s, mouse_x, mouse_y)) return HudEditorAction::None;
    if (const std::optional<uint8_t> hit = ed_box_under(editor, mouse_x, mouse_y)) {
        const HudHitBox& b = editor.boxes[*hit];
        editor.selection = *hit;
        hud_editor_push_undo(editor, layout);
        HudDrag drag;
        drag.kind = HudDragKind::Move;
        drag.element = *hit;
        // Remembering where the box was grabbed keeps that spot under the mouse, so the box does
        // not jump on the first move.
        drag.grab_x = mouse_x - b.x;
        drag.grab_y = mouse_y - b.y;
        drag.width = b.width;
        drag.height = b.height;
        editor.drag = drag;
        return HudEditorAction::None;
    }
    editor.selection.reset();
    return HudEditorAction::None;
}

bool hud_editor_left_release(HudEditor& editor) {
    // Copied first, because the next line resets the drag that the tests below still need.
    const HudDrag drag = editor.drag;
    editor.drag = HudDrag{};
    if (drag.kind == HudDragKind::None) return false;
    if (drag.kind == HudDragKind::Move && !drag.moved) {
        if (!editor.undo.empty()) editor.undo.pop_back();
        return false;
    }
    return true;
}

bool hud_editor_mouse_move(HudEditor& editor, HudLayout& layout, float window_width, float window_height,
                           float mouse_x, float mouse_y) {
    HudDrag& drag = editor.drag;
    switch (drag.kind) {
        case HudDragKind::None:
            return false;
        case HudDragKind::Move:
            ed_move_to(editor, layout, window_width, window_height, mouse_x, mouse_y);
            return true;
        case HudDragKind::Resize: {
            // Scale grows in proportion to the distance from the fixed corner. Starting 200 pixels
            // away at scale 1, a mouse 260 pixels away gives 1.3. The start values stay those of
            // the press, so rounding errors do not build up over a drag.
            const float distance = std::hypot(mouse_x - drag.fixed_x, mouse_y - drag.fixed_y);
            layout.elements[drag.element].scale =
                std::clamp(step_twentieth(distance * drag.start_scale / drag.start_distance), 0.5f, 2.0f);
            return true;
        }
        case HudDragKind::Slider: {
            const std::optional<UiRect> panel = hud_editor_panel_rect(editor, window_width, window_height);
            // Without a selected, shown box there is no track to measure against, so the move is
            // ignored while the drag stays active.
            if (!panel) return false;
            ed_set_slider(editor, layout, addon_ui_mouse_in_layout(window_width, window_height, mouse_x, mouse_y).x,
                       *panel);
            return true;
        }
    }
    return false;
}

// Hides the element under the mouse, whether or not it is selected. A row in the element list can
// enable it again.
bool hud_editor_right_press(HudEditor& editor, HudLayout& layout, float mouse_x, float mouse_y) {
    const std::optional<uint8_t> hit = ed_box_under(editor, mouse_x, mouse_y);
    if (!hit) return false;
    hud_editor_push_undo(editor, layout);
    layout.elements[*hit].enabled = false;
    if (editor.selection == *hit) editor.selection.reset();
    return true;
}

bool hud_editor_scroll_scale(HudEditor& editor, HudLayout& layout, float mouse_x, float mouse_y, float wheel) {
    // Written as two negated comparisons so that NaN is turned away along with zero.
    if (!(wheel > 0) && !(wheel < 0)) return false;
    const std::optional<uint8_t> hit = ed_box_under(editor, mouse_x, mouse_y);
    if (!hit) return false;
    HudElement& element = layout.elements[*hit];
    // Just the sign of the wheel counts: each call moves the scale by 0.1, however large the wheel
    // value is.
    const float scale = std::clamp(step_twentieth(element.scale + (wheel > 0 ? 0.1f : -0.1f)), 0.5f, 2.0f);
    // At a limit the clamp returns the old scale, and leaving here keeps undo entries that change
    // nothing off the stack.
    if (scale == element.scale) return false;
    hud_editor_push_undo(editor, layout);
    layout.elements[*hit].scale = scale;
    return true;
}

// The result holds changed first and leave second. Escape closes the editor and reports leave,
// without touching the layout or the undo stack.
HudEditorKeyResult hud_editor_key(HudEditor& editor, HudLayout& layout, uint32_t virtual_key, bool ctrl) {
    switch (virtual_key) {
        case kKeyEscape:
            editor.open = false;
            return {false, true};
        case kKeyDelete: {
            const std::optional<uint8_t> selected = editor.selection;
            // Cleared before the test, as a hidden element must not stay selected; the copy above
            // still says which one to hide.
            editor.selection.reset();
            if (!selected) return {};
            hud_editor_push_undo(editor, layout);
            layout.elements[*selected].enabled = false;
            return {true, false};
        }
        case kKeyG:
            layout.grid = !layout.grid;
            return {true, false};
        case kKeyZ:
            // The short circuit means that Z without Ctrl does not touch the undo stack.
            return {ctrl && hud_editor_undo(editor, layout), false};
        default:
            return {};
    }
}

void hud_editor_focus_lost(HudEditor& editor) {
    editor.open = false;
    (void)hud_editor_left_release(editor);
}

void hud_editor_draw_grid(UiDrawList& list, float window_width, float window_height, bool grid) {
    ui_fill_rect(list, 0, 0, window_width, window_height, kEdBackdrop);
    if (grid) {
        const float cell = 16 * hud_ui_scale(window_width, window_height);
        // Each line is placed from its own index and then rounded, so with a fractional cell the
        // rounding error does not add up across the window.
        for (float k = 0; k * cell < window_width; ++k)
            ui_fill_rect(list, std::round(k * cell), 0, 1, window_height, kEdGridLine);
        for (float k = 0; k * cell < window_height; ++k)
            ui_fill_rect(list, 0, std::round(k * cell), window_width, 1, kEdGridLine);
    }
    // Drawn whether the grid is on or off.
    ui_fill_rect(list, std::round(window_width / 2), 0, 1, window_height, kEdCentreLine);
}

namespace {

// Draws a dashed line along x when across is set, else along y, with at as its fixed coordinate
// and t as its thickness. The pitch must be above zero or the loop would not end; the caller
// passes at least 4. Nothing is drawn when from is not below to, as with a very small box.
void ed_draw_dashes(UiDrawList& list, float from, float to, float dash, float pitch, bool across, float at, float t) {
    for (float v = from; v < to; v += pitch) {
        // Shortens the last dash so that it stops at the end of the line.
        const float length = std::min(dash, to - v);
        if (across) {
            ui_fill_rect(list, v, at, length, t, kEdDash);
        } else {
            ui_fill_rect(list, at, v, t, length, kEdDash);
        }
    }
}

void ed_draw_outlines(const HudEditor& editor, UiDrawList& list, float width, float height) {
    const float s = hud_ui_scale(width, height);
    const float m = std::round(4 * s);
    for (size_t i = 0; i < kHudElementCount; ++i) {
        const HudHitBox& b = editor.boxes[i];
        if (!b.shown) continue;
        const UiRect outline{b.x - m, b.y - m, b.width + 2 * m, b.height + 2 * m};
        // The selected element gets a solid ring with four corner handles; the other shown
        // elements get dashed edges.
        if (editor.selection == i) {
            if (!(outline.width > 0 && outline.height > 0)) continue;
            ui_draw_rounded_ring(list, outline, std::round(10 * s), std::min(50.0f, std::max(std::round(2 * s), 2.0f)),
                                 kEdLime);
            const float side = std::round(10 * s);
            const float right = outline.x + outline.width, bottom = outline.y + outline.height;
            for (const UiPoint corner : {UiPoint{outline.x, outline.y}, UiPoint{right, outline.y},
                                         UiPoint{outline.x, bottom}, UiPoint{right, bottom}}) {
                const float cx = corner.x - s, cy = corner.y - s;
                ui_draw_rounded_rect(list, {cx - side / 2, cy - side / 2, side, side}, std::round(3 * s), kEdLime);
            }
            continue;
        }
        const float t = std::round(std::max(std::min(width / 1280, height / 720), 1.0f));
        // Dash and gap are each at least 2 pixels, so the pattern survives small scales. At scale
        // 1 the dash is 4 and the gap 3, a pitch of 7.
        const float dash = std::max(std::round(4 * s), 2.0f);
        const float pitch = std::max(std::round(3 * s), 2.0f) + dash;
        // Keeps the dashes away from the corners, so the horizontal and vertical edges do not
        // meet.
        const float inset = std::round(8 * s);
        const float left = outline.x, top = outline.y, right = outline.x + outline.width,
                    bottom = outline.y + outline.height;
        ed_draw_dashes(list, left + inset, right - inset, dash, pitch, true, top, t);
        ed_draw_dashes(list, left + inset, right - inset, dash, pitch, true, bottom - t, t);
        ed_draw_dashes(list, top + inset, bottom - inset, dash, pitch, false, left, t);
        ed_draw_dashes(list, top + inset, bottom - inset, dash, pitch, false, right - t, t);
    }
}

void ed_draw_top_bar(const HudEditor& editor, const HudLayout& layout, AddonUi& ui, UiPoint v) {
    addon_ui_fill_rect(ui, {444, 22, 392, 58}, 18, kEdShadow);
    addon_ui_bordered_rect(ui, {448, kBarTop, 384, kBarBottom - kBarTop}, 12, kEdPanelBorder, kEdPanelFill);
    addon_ui_draw_text(ui, 462, kBarTop, kBarBottom - kBarTop, 14, 1, kEdWhite, "HUD-editor");
    const float band = kButtonBottom - kButtonTop;
    // The same half-open test as press_top_bar, so a button lights up exactly where a press would
    // hit it.
    const auto hovered = [&](float left, float right) {
        return ed_within(v.y, kButtonTop, kButtonBottom) && ed_within(v.x, left, right);
    };
    addon_ui_fill_rect(ui, {kAddLeft, kButtonTop, kAddRight - kAddLeft, band}, 8,
                       hovered(kAddLeft, kAddRight) ? kEdButtonHover : kEdButton);
    addon_ui_draw_icon(ui, 564, 29, 14, 0xF011, kEdWhite);
    addon_ui_draw_text(ui, 584, kButtonTop, band, 13, 0, kEdWhite, "Toevoegen");
    addon_ui_fill_rect(ui, {kGridLeft, kButtonTop, kGridRight - kGridLeft, band}, 8,
                       hovered(kGridLeft, kGridRight) ? kEdButtonHover : kEdButton);
    addon_ui_draw_icon(ui, 674, 29, 14, 0xF013, layout.grid ? kEdLime : kEdWhite);
    // With nothing to undo the icon is dimmed and the button ignores hovering, matching a press
    // that would do nothing.
    const bool can_undo = !editor.undo.empty();
    addon_ui_fill_rect(ui, {kUndoLeft, kButtonTop, kUndoRight - kUndoLeft, band}, 8,
                       can_undo && hovered(kUndoLeft, kUndoRight) ? kEdButtonHover : kEdButton);
    addon_ui_draw_icon(ui, 714, 29, 14, 0xF012, can_undo ? kEdWhite : kEdDim);
    addon_ui_fill_rect(ui, {kDoneLeft, kButtonTop, kDoneRight - kDoneLeft, band}, 8,
                       hovered(kDoneLeft, kDoneRight) ? kEdDoneHover : kEdLime);
    const float done_width = addon_ui_text_width(ui, 13, 2, "Klaar");
    addon_ui_draw_text(ui, kDoneLeft + (kDoneRight - kDoneLeft - done_width) / 2, kButtonTop, band, 13, 2, kEdDoneText,
                       "Klaar");
}

// Row positions and widths repeat those in press_list; change them in both places.
void draw_list_panel(const HudEditor& editor, const HudLayout& layout, AddonUi& ui, UiPoint v) {
    const std::vector<uint8_t> listed = listed_elements(editor);
    const float n = static_cast<float>(listed.size());
    addon_ui_fill_rect(ui, {136, 106, 228, 48 + 32 * n}, 18, kEdShadow);
    addon_ui_bordered_rect(ui, {140, 96, 220, 44 + 32 * n}, 12, kEdPanelBorder, kEdPanelFill);
    addon_ui_draw_text_top(ui, 158, 110, 11, 2, kEdDim, "ELEMENTEN");
    for (size_t j = 0; j < listed.size(); ++j) {
        const uint8_t i = listed[j];
        const float y = 132 + 32 * static_cast<float>(j);
        const bool enabled = layout.elements[i].enabled;
        const bool selected = editor.selection == i;
        UiColor label = enabled ? kEdWhite : kEdDim;
        uint8_t face = 0;
        // Selection takes precedence over hovering, and its lime label also replaces the dimmed
        // colour of a disabled element.
        if (selected) {
            addon_ui_fill_rect(ui, {150, y, 200, 30}, 7, kEdButton);
            label = kEdLime;
            face = 1;
        } else if (ed_within(v.x, 150, 350) && ed_within(v.y, y, y + 30)) {
            addon_ui_fill_rect(ui, {150, y, 200, 30}, 7, kEdRowHover);
        }
        addon_ui_draw_text(ui, 158, y, 30, 13, face, label, kHudElements[i].label);
        // The dot shows whether the element is enabled, and lies inside the part of the row, from
        // x 324, that toggles it.
        ui_draw_rounded_rect(*ui.list, addon_ui_pixels(ui, {334, y + 11, 8, 8}), std::round(4 * ui.scale),
                             enabled ? kEdLime : kEdPanelBorder);
    }
}

// The first index is horizontal and the second vertical, so anchors (1, 0) give "rechtsboven".
std::string_view ed_anchor_name(const HudElement& e) {
    static constexpr std::string_view kNames[3][3] = {{"linksboven", "links", "linksonder"},
                                                      {"midden boven", "midden", "midden onder"},
                                                      {"rechtsboven", "rechts", "rechtsonder"}};
    // Ranges instead of exact comparisons, so an anchor that is not precisely 0, 0.5 or 1 still
    // gets a name.
    const auto index = [](float anchor) { return anchor < 0.25f ? 0 : anchor > 0.75f ? 2 : 1; };
    return kNames[index(e.anchor_x)][index(e.anchor_y)];
}

// Rounds before the cast, which would otherwise cut a product just under 115 down to 114.
std::string ed_percent_text(float value) { return std::to_string(static_cast<int>(std::round(100 * value))) + "%"; }

// Needs a selection, as it is dereferenced unchecked. hud_editor_draw ensures this by calling it
// just when hud_editor_panel_rect returned a rectangle.
void draw_property_panel(const HudEditor& editor, const HudLayout& layout, AddonUi& ui, UiPoint v, const UiRect& p) {
    const uint8_t i = *editor.selection;
    const HudElement& e = layout.elements[i];
    const float px = p.x, py = p.y, ph = p.height;
    addon_ui_fill_rect(ui, {px - 4, py + 10, 272, ph + 10}, 18, kEdShadow);
    addon_ui_bordered_rect(ui, {px, py, kPanelWidth, ph}, 12, kEdPanelBorder, kEdPanelFill);
    addon_ui_draw_text_top(ui, px + 14, py + 14, 14, 1, kEdWhite, kHudElements[i].label);
    const std::string_view anchor = ed_anchor_name(e);
    // Subtracting the text width aligns the name to the right at 250, which is 14 units inside the
    // panel's edge.
    addon_ui_draw_text_top(ui, px + 250 - addon_ui_text_width(ui, 12, 0, anchor), py + 16, 12, 0, kEdGrey, anchor);
    const AddonLayout frame{ui.scale, ui.x0, ui.y0};
    // The fractions invert the formulas in ed_set_slider: size 1.25 gives (1.25 - 0.5) / 1.5 =
    // 0.5. A new range must be entered in both places.
    const struct {
        std::string_view name;
        float band_top;
        float value;
        float fraction;
    } rows[] = {{"Grootte", py + 46, e.scale, (e.scale - 0.5f) / 1.5f},
                {"Dekking", py + 74, e.opacity, (e.opacity - 0.2f) / 0.8f}};
    for (const auto& row : rows) {
        addon_ui_draw_text(ui, px + 14, row.band_top, 24, 13, 0, kEdGrey, row.name);
        ui_draw_flat_slider(*ui.list, frame, {px + 116, row.band_top + 4, 86, 16}, row.fraction);
        const std::string percent = ed_percent_text(row.value);
        addon_ui_draw_text(ui, px + 250 - addon_ui_text_width(ui, 12, 0, percent), row.band_top, 24, 12, 0, kEdWhite,
                           percent);
    }
    if (i == hud_element::kMinimap) {
        // The same rectangle that hud_editor_left_press tests for the settings link.
        const bool hover = ed_within(v.x, px + 14, px + 144) && ed_within(v.y, py + ph - 32, py + ph - 14);
        addon_ui_draw_text(ui, px + 14, py + ph - 32, 18, 13, 0, hover ? kEdLinkHover : kEdLime, "Alle instellingen");
    }
}

}  // namespace

void hud_editor_draw(const HudEditor& editor, const HudLayout& layout, UiDrawList& list, float window_width,
                     float window_height, float mouse_x, float mouse_y) {
    // Outlines go first, in window pixels, so the bar, list and panel cover them in line with the
    // order in which presses are tested.
    ed_draw_outlines(editor, list, window_width, window_height);
    AddonUi ui = addon_ui_for_window(list, window_width, window_height);
    const UiPoint v = addon_ui_to_layout(ui, mouse_x, mouse_y);
    ed_draw_top_bar(editor, layout, ui, v);
    if (!editor.list_hidden) draw_list_panel(editor, layout, ui, v);
    if (const std::optional<UiRect> panel = hud_editor_panel_rect(editor, window_width, window_height))
        draw_property_panel(editor, layout, ui, v, *panel);
    addon_ui_fill_rect(ui, {390, 672, 500, 32}, 8, kEdHintBar);
    // The escapes are the two UTF-8 bytes of a middle dot. A hex escape takes in every hex digit
    // that follows, so the space after each one also ends it.
    const std::string_view hint =
        "Slepen om te verplaatsen \xC2\xB7 hoeken om te schalen \xC2\xB7 Esc om op te slaan";
    const float hint_width = addon_ui_text_width(ui, 12, 0, hint);
    addon_ui_draw_text(ui, 390 + (500 - hint_width) / 2, 672, 32, 12, 0, kEdHintText, hint);
}
