/*
 * Runs the waypoint dialog on a WaypointEditor that the caller keeps. One of the two open
 * functions fills it; the key, character and click functions then change the name and colour, and
 * a Save, Delete or Cancel closes it and is returned as an action. Closing clears only the open
 * flag, so waypoint_editor_apply can still read the edited values; it has to run before the editor
 * is opened again. Drawing changes nothing in the editor. The click areas and the drawn boxes are
 * separate numbers in the same layout, so move them together.
 */
#include "addons/waypoints_editor.h"

#include <algorithm>
#include <optional>

#include "addons/addon_ui.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "ui/primitives.h"

namespace {

// The name without Unicode white space at either end.
std::string waypoint_trimmed_name(std::string_view name) {
    // Both passes go forward because UTF-8 characters are decoded from their first byte. The
    // second remembers the end of the last character that is not white space, so inner blanks
    // stay: "  a b " starts at 2, ends at 5 and gives "a b". A blank name gives an empty string.
    // Both loops rely on utf8_decode returning a length above zero.
    size_t begin = 0, end = name.size();
    while (begin < end) {
        const Utf8Char c = utf8_decode(name, begin);
        if (!utf8_is_white_space(c.code_point)) break;
        begin += c.length;
    }
    size_t last_kept = begin;
    for (size_t i = begin; i < end;) {
        const Utf8Char c = utf8_decode(name, i);
        i += c.length;
        if (!utf8_is_white_space(c.code_point)) last_kept = i;
    }
    return std::string(name.substr(begin, last_kept - begin));
}

// The visible flag is left out on purpose of the comparison: a waypoint shown or hidden since the
// editor opened still counts as the same one.
bool waypoint_same(const Waypoint& a, const Waypoint& b) {
    return a.world == b.world && a.dimension == b.dimension && a.name == b.name && a.colour == b.colour &&
           a.x == b.x && a.y == b.y && a.z == b.z && a.death == b.death;
}

// The edited waypoint in the list now: at its old place when it is still there, else
// the first equal one; none when it is gone.
std::optional<size_t> waypoint_editor_find(const WaypointEditor& editor, const std::vector<Waypoint>& list) {
    // Trying the old place first picks the opened waypoint among equal ones. The bound check is
    // needed because the list may have become shorter; if an entry before it went away, a waypoint
    // opened at 4 is found at 3 by the loop.
    if (editor.index < list.size() && waypoint_same(list[editor.index], editor.original)) return editor.index;
    for (size_t i = 0; i < list.size(); ++i)
        if (waypoint_same(list[i], editor.original)) return i;
    return std::nullopt;
}

// Keys and typed characters both edit through this, so the same length limit holds for them. The
// open functions store a name without applying it.
TextEdit name_edit(WaypointEditor& editor) {
    return text_edit(editor.name, editor.name_caret, {kWaypointNameMaxChars, true});
}

}  // namespace

// The reset drops whatever the last use left behind: existing becomes false, the colour 0 and the
// original empty. The name is taken by value, so it survives the reset wherever it came from.
void waypoint_editor_open_new(WaypointEditor& editor, int32_t x, int32_t y, int32_t z, std::string name) {
    editor = {};
    editor.name = std::move(name);
    editor.name_caret = {};
    editor.x = x;
    editor.y = y;
    editor.z = z;
    editor.open = true;
}

// Keeps a full copy of the waypoint for finding it again later. The argument must not be
// editor.original itself, as the reset on the next line would empty it before it is copied.
void waypoint_editor_open_existing(WaypointEditor& editor, uint32_t index, const Waypoint& waypoint) {
    editor = {};
    editor.existing = true;
    editor.index = index;
    editor.original = waypoint;
    editor.name = waypoint.name;
    editor.name_caret = {};
    // Brings a stored colour into the range of the eight swatches: 11 becomes 3. Saving writes the
    // reduced number back.
    editor.colour = waypoint.colour % 8;
    editor.x = waypoint.x;
    editor.y = waypoint.y;
    editor.z = waypoint.z;
    editor.open = true;
}

// Keys with a meaning for the dialog are taken first and the rest go to the shared text editor, as
// does Backspace without Ctrl. Nothing is stored here: a Save takes effect when the caller passes
// it to waypoint_editor_apply.
WaypointEditorAction waypoint_editor_key(WaypointEditor& editor, uint32_t key, TextKeyMods mods,
                                         const TextClipboard& clipboard) {
    switch (key) {
        case 8:
            if (mods.ctrl) {
                editor.name.clear();
                editor.name_caret = {};
                return WaypointEditorAction::None;
            }
            break;
        case 13:
            // The trimmed name is tested, so a name of blanks counts as empty; Enter then does
            // nothing and the dialog stays open.
            if (waypoint_trimmed_name(editor.name).empty()) return WaypointEditorAction::None;
            editor.open = false;
            return WaypointEditorAction::Save;
        case 27:
            editor.open = false;
            return WaypointEditorAction::Cancel;
        default: break;
    }
    text_edit_key(name_edit(editor), key, mods, clipboard);
    return WaypointEditorAction::None;
}

void waypoint_editor_input_char(WaypointEditor& editor, char32_t c) {
    // Control characters are dropped, so an Enter or Backspace that also arrives as a character
    // (0x0D, 0x08) adds nothing to the name. Surrogates and values above 0x10FFFF have no valid
    // UTF-8 form.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
    std::string typed;
    utf8_append(typed, c);
    text_edit_insert(name_edit(editor), typed);
}

WaypointEditorAction waypoint_editor_handle_click(WaypointEditor& editor, float width, float height, float mouse_x,
                                                  float mouse_y) {
    const UiPoint p = addon_ui_mouse_in_layout(width, height, mouse_x, mouse_y);
    // Swatches are 30 wide and 40 apart: x = 575 falls in number 3, which spans 570 to 600. A
    // click in a gap goes on to the checks below, where it does nothing inside the panel and
    // cancels outside it.
    if (p.y >= 382 && p.y < 412)
        for (uint32_t i = 0; i < 8; ++i)
            if (p.x >= 450 + 40.0f * i && p.x < 480 + 40.0f * i) {
                editor.colour = i;
                return WaypointEditorAction::None;
            }
    const bool on_buttons = p.y >= 452 && p.y < 490;
    if (on_buttons && p.x >= 720 && p.x < 830) {
        if (waypoint_trimmed_name(editor.name).empty()) return WaypointEditorAction::None;
        editor.open = false;
        return WaypointEditorAction::Save;
    }
    // A click outside the panel counts as "Annuleren", so what was typed is dropped.
    if ((on_buttons && p.x >= 600 && p.x < 710) || !addon_ui_inside(p, 430, 210, 850, 510)) {
        editor.open = false;
        return WaypointEditorAction::Cancel;
    }
    // For a new waypoint this area has no button and a click there falls through to None.
    if (editor.existing && on_buttons && p.x >= 450 && p.x < 560) {
        editor.open = false;
        return WaypointEditorAction::Delete;
    }
    return WaypointEditorAction::None;
}

// Carries out an action the key or click function returned. It does not test for a blank name
// itself; those two return Save only when something is left after trimming.
bool waypoint_editor_apply(WaypointEditorAction action, const WaypointEditor& editor, Waypoints& waypoints,
                           std::string_view world, std::string_view dimension) {
    std::vector<Waypoint>& list = waypoints.list;
    const std::optional<size_t> at = editor.existing ? waypoint_editor_find(editor, list) : std::nullopt;
    if (action == WaypointEditorAction::Save) {
        // Only the name and colour are overwritten, so the position, the visibility and the death
        // mark in the list stay as they are now.
        if (at) {
            list[*at].name = waypoint_trimmed_name(editor.name);
            list[*at].colour = editor.colour % 8;
        } else {
            // New, or edited and gone meanwhile: what the player typed is kept.
            Waypoint w;
            // A waypoint that has gone returns to the world and dimension it had when opened, even
            // if the player is elsewhere by now; a new one takes the current ones.
            w.world = std::string(editor.existing ? std::string_view(editor.original.world) : world);
            w.dimension = std::string(editor.existing ? std::string_view(editor.original.dimension) : dimension);
            w.name = waypoint_trimmed_name(editor.name);
            w.colour = editor.colour % 8;
            w.x = editor.x;
            w.y = editor.y;
            w.z = editor.z;
            list.push_back(std::move(w));
        }
    } else if (action == WaypointEditorAction::Delete && at) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
    } else {
        // Reached by None, by Cancel and by a Delete whose waypoint is already gone; the file is
        // not written then.
        return false;
    }
    (void)waypoints_save(waypoints);
    // Speaks of the list alone: the result of writing the file is dropped.
    return true;
}

// Paints from back to front: the veil, the shadow, the panel, then its contents. What is drawn
// later covers what came before, so the order matters.
void waypoint_editor_draw(const WaypointEditor& editor, UiDrawList& list, float width, float height, float mouse_x,
                          float mouse_y) {
    AddonUi ui = addon_ui_for_window(list, width, height);
    const UiPoint mouse = addon_ui_to_layout(ui, mouse_x, mouse_y);
    const UiColor light = addon_ui_colour(0xFFEEF0F3), muted = addon_ui_colour(0xFFA3A9B4);
    const UiColor edge = addon_ui_colour(0xFF2E323B);
    ui_push_marker_raw(list, 0);
    // The veil uses the window's own size instead of layout units, so it also covers what lies
    // outside the layout frame.
    ui_fill_rect(list, 0, 0, width, height, addon_ui_colour(0x800C0D10));
    addon_ui_fill_rect(ui, {426, 220, 428, 310}, 20, addon_ui_colour(0x40000000));
    addon_ui_bordered_rect(ui, {430, 210, 420, 300}, 16, edge, addon_ui_colour(0xFF15171C));
    addon_ui_fill_rect(ui, {450, 230, 36, 36}, 10, addon_ui_colour(0xFF20232A));
    addon_ui_draw_icon(ui, 459, 239, 18, 0xF004, waypoint_palette(editor.colour));
    addon_ui_draw_text_top(ui, 498, 228, 17, 1, light, editor.existing ? "Waypoint bewerken" : "Nieuw waypoint");
    addon_ui_draw_text_top(ui, 498, 251, 12, 0, muted,
                           std::to_string(editor.x) + ", " + std::to_string(editor.y) + ", " + std::to_string(editor.z));
    addon_ui_draw_text_top(ui, 450, 284, 12, 0, muted, "Naam");
    addon_ui_bordered_rect(ui, {450, 306, 380, 38}, 10, addon_ui_colour(0xB3C6F35E), addon_ui_colour(0xFF0C0D10));
    const std::string shown = addon_ui_fit_text(ui, 14, 0, editor.name, 352);
    // The caret and the selection where the editor has them; a name cut short to fit
    // keeps the caret after its shown end.
    const size_t length = utf8_char_count(editor.name);
    // Caret positions count characters, not bytes. They are held to the name's length so that they
    // cannot point past its end.
    const size_t cursor = std::min(editor.name_caret.cursor, length), anchor = std::min(editor.name_caret.anchor, length);
    // Turns a character position into a distance from the text's start. The prefix is cut at a
    // byte offset, since a character may take several bytes: position 2 in "één" is byte 4. For a
    // shortened name every position gives the shown end, so a selection there has no width.
    const auto x_at = [&](size_t chars) {
        if (shown != editor.name) return addon_ui_text_width(ui, 14, 0, shown);
        return addon_ui_text_width(ui, 14, 0, std::string_view(editor.name).substr(0, text_byte_offset(editor.name, chars)));
    };
    if (cursor != anchor) {
        // The anchor may lie on either side of the cursor; ordering the two keeps the width from
        // being negative.
        const float from = x_at(std::min(cursor, anchor)), to = x_at(std::max(cursor, anchor));
        addon_ui_fill_rect(ui, {462 + from, 315, to - from, 20}, 0, addon_ui_colour(0x80C6F35E));
    }
    addon_ui_draw_text(ui, 462, 306, 38, 14, 0, light, shown);
    addon_ui_vertical_line(ui, 463 + x_at(cursor), 316, 334, addon_ui_colour(0xFFC6F35E));
    addon_ui_draw_text_top(ui, 450, 360, 12, 0, muted, "Kleur");
    for (uint32_t i = 0; i < 8; ++i) {
        const float x = 450 + 40.0f * i;
        // The frame of the chosen colour is 36 wide around a swatch of 30, which leaves 3 on each
        // side. It has to be drawn first, or it would cover the swatch.
        if (i == editor.colour % 8)
            addon_ui_bordered_rect(ui, {x - 3, 379, 36, 36}, 10, light, addon_ui_colour(0xFF15171C));
        addon_ui_fill_rect(ui, {x, 382, 30, 30}, 8, waypoint_palette(i));
    }
    const auto hovered = [&](float left, float right) { return addon_ui_inside(mouse, left, 452, right, 490); };
    addon_ui_bordered_rect(ui, {600, 452, 110, 38}, 10, edge,
                           addon_ui_colour(hovered(600, 710) ? 0xFF20232A : 0xFF1A1D23));
    // Centres a text in a button, all of which are 110 wide: a text of 60 starts 25 from the left
    // edge.
    const auto centred = [&](float left, float size, uint8_t face, UiColor colour, std::string_view text) {
        const float w = addon_ui_text_width(ui, size, face, text);
        addon_ui_draw_text(ui, left + (110 - w) / 2, 452, 38, size, face, colour, text);
    };
    centred(600, 13, 0, light, "Annuleren");
    addon_ui_fill_rect(ui, {720, 452, 110, 38}, 10, addon_ui_colour(hovered(720, 830) ? 0xFFD9FF80 : 0xFFC6F35E));
    centred(720, 13, 1, addon_ui_colour(0xFF0C0D10), "Opslaan");
    // The same condition as in the click function, so the button shows exactly when it can be
    // clicked.
    if (editor.existing) {
        addon_ui_fill_rect(ui, {450, 452, 110, 38}, 10, addon_ui_colour(hovered(450, 560) ? 0xFF4D2B30 : 0xFF3A2326));
        centred(450, 13, 1, addon_ui_colour(0xFFFFB4B4), "Verwijderen");
    }
}
