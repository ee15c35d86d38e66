/*
 * Draws the pause, options and death pages into a draw list without changing the menu. menu_draw
 * computes the frame and the widgets once and passes them down. The death page has its own painter
 * and returns early; the other pages get a blur marker and a veil, then a title or the list frame,
 * then their widgets. Fills are added before the texts and widgets that lie on them. Widget
 * rectangles are already in window pixels, while other positions are GUI units that must be
 * multiplied by the scale s.
 */
#include <algorithm>
#include <cmath>

#include "hud/widgets.h"
#include "menu/in_game_menu.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kIngameWhite{1, 1, 1, 1};
constexpr UiColor kVeil{0, 0, 0, 0x40 / 255.0f};
constexpr UiColor kListBackground{0, 0, 0, 0x70 / 255.0f};
constexpr UiColor kEdgeLight{1, 1, 1, 0.2f};
constexpr UiColor kEdgeDark{0, 0, 0, 0.75f};
constexpr UiColor kHeaderYellow{1, 1, 0.33f, 1};
constexpr UiColor kInfoGrey{0.627f, 0.627f, 0.627f, 1};
constexpr UiColor kIconDisabled{0.63f, 0.63f, 0.63f, 1};
constexpr UiColor kScrollTrack{0, 0, 0, 1};
constexpr UiColor kScrollThumb{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1};
constexpr UiColor kScrollThumbLight{0xC0 / 255.0f, 0xC0 / 255.0f, 0xC0 / 255.0f, 1};
constexpr UiColor kBareTrack{0, 0, 0, 0.9f};
constexpr UiColor kBareHandle{0.65f, 0.65f, 0.65f, 1};

// Centred on the window with its left edge on a whole pixel.
void text_centred(UiDrawList& list, float window_width, float y, float scale, UiColor color, std::string_view text) {
    const float w = bitmap_font_text_width(ui_bitmap_font(list), text, scale);
    ui_draw_bitmap_text(list, std::round(window_width / 2 - w / 2), y, scale, color, text, true);
}

bool pointer_in(const MenuWidget& w, const MenuPointer& p) {
    // The right and bottom edges are excluded, so a pointer on the border of two touching widgets
    // lights only one.
    return p.x >= w.x && p.x < w.x + w.w && p.y >= w.y && p.y < w.y + w.h;
}

void draw_slider(UiDrawList& list, const MenuWidget& w, float s, bool lit) {
    const UiRect rect{w.x, w.y, w.w, w.h};
    const float p = std::clamp(w.slider.value_or(0.0f), 0.0f, 1.0f);
    // The handle is 8 GUI units wide and travels over the rest of the track. At scale 2, a slider
    // of 300 pixels leaves 284, so position 0.5 puts the handle's left edge 142 pixels in.
    const float handle_x = w.x + p * (w.w - 8 * s);
    // The result for the track decides for both parts: when it is false, track and handle are both
    // plain rectangles, so a handle sprite never lies on a bare track.
    if (ui_draw_sprite_nine_slice(list, lit ? "widget/slider_highlighted" : "widget/slider", rect, s, {1, 1, 1, 1},
                                  kIngameWhite)) {
        ui_draw_sprite_nine_slice(list, lit ? "widget/slider_handle_highlighted" : "widget/slider_handle",
                                  UiRect{handle_x, w.y, 8 * s, w.h}, s, {2, 2, 2, 3}, kIngameWhite);
    } else {
        ui_fill_rect(list, w.x, w.y, w.w, w.h, kBareTrack);
        ui_fill_rect(list, handle_x, w.y, 8 * s, w.h, lit ? kIngameWhite : kBareHandle);
    }
    const float tw = bitmap_font_text_width(ui_bitmap_font(list), w.label, s);
    ui_draw_bitmap_text(list, std::round(w.x + w.w / 2 - tw / 2), std::round(w.y + (w.h - 8 * s) / 2), s,
                        kIngameWhite, w.label, true);
}

void draw_widget(UiDrawList& list, const InGameMenu& menu, const MenuWidget& w, float s, const MenuPointer& p) {
    // A held slider stays lit when the mouse slips off it during a drag. kNoSlider is tested first
    // because it is no MenuAction.
    const bool held = menu.held_slider != kNoSlider &&
                      menu_same_control(w.action, w.arg, static_cast<MenuAction>(menu.held_slider), menu.held_slider_arg);
    const bool lit = (w.enabled && pointer_in(w, p)) || held;
    if (w.slider) {
        draw_slider(list, w, s, lit);
    } else {
        ui_draw_button(list, UiRect{w.x, w.y, w.w, w.h}, s, w.label, lit, w.enabled);
    }
    if (w.icon) {
        // The icon is 15 units square and centred over the widget, on top of whatever the button
        // drew.
        const float side = 15 * s;
        ui_draw_sprite_region(list, *w.icon, UiRect{0, 0, 15, 15},
                              UiRect{w.x + (w.w - side) / 2, w.y + (w.h - side) / 2, side, side},
                              w.enabled ? kIngameWhite : kIconDisabled);
    }
}

void draw_death(UiDrawList& list, const InGameMenu& menu, const MenuWidgets& built, float s, const MenuPointer& p) {
    const float width = static_cast<float>(p.width), height = static_cast<float>(p.height);
    // Dark red at the top, lighter and more opaque towards the bottom.
    for (int j = 0; j < 32; ++j) {
        // The colour is taken at the middle of each band, so t runs from 1/64 to 63/64 and the
        // alpha from 97 to 159 out of 255.
        const float t = (static_cast<float>(j) + 0.5f) / 32;
        // Both edges use the same rounding, so one band ends exactly where the next begins. At
        // height 1080 the first covers 0 to 33 and the second 33 to 67; overlapping translucent
        // bands would show as darker lines.
        const float top = std::floor(height * static_cast<float>(j) / 32);
        const float bottom = std::floor(height * static_cast<float>(j + 1) / 32);
        ui_fill_rect(list, 0, top, width, bottom - top,
                     UiColor{(80 + 48 * t) / 255, 48 * t / 255, 48 * t / 255, (96 + 64 * t) / 255});
    }
    text_centred(list, width, std::round(60 * s), 2 * s, kIngameWhite,
                 menu_translate_owned("deathScreen.title", "Je bent doodgegaan!"));
    if (!menu.death_message.empty()) text_centred(list, width, std::round(85 * s), s, kIngameWhite, menu.death_message);
    // The literal is split before "e" because e is a hex digit and would otherwise be read as part
    // of the escape.
    text_centred(list, width, std::round(100 * s), s, kIngameWhite,
                 menu_translate_owned("deathScreen.score", "Score") + ": \xc2\xa7" "e" + std::to_string(menu.score));
    for (const MenuWidget& w : built.widgets)
        ui_draw_button(list, UiRect{w.x, w.y, w.w, w.h}, s, w.label, w.enabled && pointer_in(w, p), w.enabled);
}

void draw_list_frame(UiDrawList& list, const InGameMenu& menu, const MenuWidgets& built, const MenuFrame& f,
                     float width) {
    // h is in GUI units here, unlike width, which is in pixels.
    const float s = f.scale, h = f.gui_height;
    // The list fills 33 to h - 33. The dark edges touch it and the light ones lie outside them,
    // mirrored at top and bottom.
    ui_fill_rect(list, 0, 33 * s, width, (h - 66) * s, kListBackground);
    ui_fill_rect(list, 0, 31 * s, width, s, kEdgeLight);
    ui_fill_rect(list, 0, 32 * s, width, s, kEdgeDark);
    ui_fill_rect(list, 0, (h - 33) * s, width, s, kEdgeDark);
    ui_fill_rect(list, 0, (h - 32) * s, width, s, kEdgeLight);
    text_centred(list, width, std::round(12 * s), s, kIngameWhite, menu_page_title(menu.page));
    for (const MenuHeader& header : built.headers) {
        const float y = header.y * s;
        // A header counts as 9 units high and is drawn whole or not at all, so none sticks out
        // over the edges of the list.
        if (y < 33 * s || y + 9 * s > (h - 33) * s) continue;
        text_centred(list, width, std::round(y), s, kHeaderYellow, "\xc2\xa7l" + header.text);
    }
    // A list longer than its frame shows a scrollbar beside the rows, so the rows below
    // the edge are known to be there: the thumb's share of the track is the share shown.
    const float largest = menu_list_largest_scroll(menu.page, h);
    // This test also keeps the division by largest below from dividing by zero.
    if (largest > 0) {
        // With h = 270 the track is 204; if 100 units do not fit, the thumb is floor(204 * 204 /
        // 304) = 136. At scroll 50 it starts at 33 + 68 * 0.5 = 67. A very long list still gets a
        // thumb of 32.
        const float track = h - 66, thumb = std::max(std::floor(track * track / (track + largest)), 32.0f);
        const float x = std::round((f.cx + 160) * s), top = 33 + (track - thumb) * std::clamp(menu.scroll / largest, 0.0f, 1.0f);
        ui_fill_rect(list, x, 33 * s, 6 * s, track * s, kScrollTrack);
        ui_fill_rect(list, x, std::round(top * s), 6 * s, thumb * s, kScrollThumb);
        // One unit narrower and shorter than the fill beneath, which leaves a darker rim at the
        // right and the bottom.
        ui_fill_rect(list, x, std::round(top * s), 5 * s, (thumb - 1) * s, kScrollThumbLight);
    }
}

}  // namespace

// These are the same five pages for which menu_draw pushes its blur marker; a new page has to be
// considered in both places.
bool menu_wants_blur(const InGameMenu& menu) {
    switch (menu.page) {
        case InGamePage::GameMenu:
        case InGamePage::Options:
        case InGamePage::Video:
        case InGamePage::Sound:
        case InGamePage::Controls: return true;
        default: return false;
    }
}

void menu_draw(const InGameMenu& menu, UiDrawList& list, const GameOptions& options, const MenuPointer& pointer) {
    // The Disconnected page counts as open, yet nothing is drawn for it here.
    if (!menu.open() || menu.page == InGamePage::Disconnected) return;
    const MenuFrame f = menu_frame_for(pointer.width, pointer.height, options.gui_scale);
    const MenuWidgets built = menu_build_widgets(menu, options, pointer.width, pointer.height, pointer.now_nanos);
    const float width = static_cast<float>(pointer.width), height = static_cast<float>(pointer.height);
    const float s = f.scale;
    if (menu.page == InGamePage::DeathScreen) {
        draw_death(list, menu, built, s, pointer);
        return;
    }
    ui_push_marker(list, UiMarkerKind::Blur);
    ui_fill_rect(list, 0, 0, width, height, kVeil);
    // The list pages get their title inside draw_list_frame; the other two place it here, at 40 or
    // 12 units.
    if (menu.page == InGamePage::Video || menu.page == InGamePage::Sound || menu.page == InGamePage::Controls) {
        draw_list_frame(list, menu, built, f, width);
    } else if (menu.page == InGamePage::GameMenu) {
        text_centred(list, width, std::round(40 * s), s, kIngameWhite, menu_page_title(menu.page));
    } else if (menu.page == InGamePage::Options) {
        text_centred(list, width, std::round(12 * s), s, kIngameWhite, menu_page_title(menu.page));
    }
    for (const MenuWidget& w : built.widgets) draw_widget(list, menu, w, s, pointer);
    if (menu.page == InGamePage::GameMenu && !menu.info_line.empty())
        text_centred(list, width, std::round(height - 14 * s), s, kInfoGrey, menu.info_line);
}
