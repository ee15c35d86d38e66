/*
 * Turns clicks, keys, typed characters and wheel steps into changes of the menu or into an action
 * number run by title_menu_action. A click is looked up in a freshly built button list. A key goes
 * to the focused text field first, and only one the field does not use becomes an action, a focus
 * switch or a moved selection. Between events the caret lives in the menu beside the field key and
 * text it belongs to, which tell whether it still fits.
 */
#include "menu/title_input.h"

#include <algorithm>

#include "base/utf8.h"
#include "menu/title_actions.h"
#include "menu/title_layout.h"

namespace {

using S = MenuScreen;

enum : uint32_t {
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeyUp = 38,
    kKeyDown = 40,
    kKeyDelete = 46,  // on the server list, with no field to edit
};

// The field that typing goes into on this screen, with its caret, if any. The caret
// starts at the end of the text whenever the focus moved to another field.
// The focused field's text, for a screen read (const) or edited alike.
template <class Screen>
auto focused_text(Screen& screen) -> decltype(&screen.template get<S::DirectConnect>()->address) {
    if (auto* form = screen.template get<S::EditServer>()) return form->focus == 0 ? &form->name : &form->address;
    if (auto* form = screen.template get<S::DirectConnect>()) return &form->address;
    if (auto* form = screen.template get<S::CreateWorld>())
        return form->focus == 0 ? &form->settings.name : &form->settings.seed;
    return nullptr;
}

std::optional<TextEdit> focused_field(TitleMenu& menu) {
    std::string* text = focused_text(menu.screen);
    if (!text) return std::nullopt;
    const uint32_t key = title_field_key(menu.screen);
    // Comparing the text as well as the key catches a field whose contents changed outside the
    // editor, such as the same form opened again with other values; the old caret would not belong
    // to that text.
    if (key != menu.field_caret_key || *text != menu.field_caret_text) {
        menu.field_caret = {};
        menu.field_caret_key = key;
    }
    return text_edit(*text, menu.field_caret, {kTitleFieldMaxChars, true});
}

// After an edit: the caret belongs to the text as the editor left it.
void keep_caret(TitleMenu& menu, const TextEdit& field) { menu.field_caret_text = field.text; }

void switch_focus(MenuScreen& screen) {
    if (S::EditServer* form = screen.get<S::EditServer>()) form->focus = form->focus == 0 ? 1 : 0;
    if (S::CreateWorld* form = screen.get<S::CreateWorld>()) form->focus = form->focus == 0 ? 1 : 0;
}

// Needs a count of at least 1, since count - 1 would wrap at 0; move_selection checks that. With
// nothing selected, either direction picks row 0. A selection beyond the end is clamped first: 7
// in a list of 3 counts as 2, so up gives 1 and down stays at 2.
std::optional<size_t> moved_selection(std::optional<size_t> selection, size_t count, bool down) {
    if (!selection) return 0;
    const size_t at = std::min(*selection, count - 1);
    if (down) return std::min(at + 1, count - 1);
    return at == 0 ? 0 : at - 1;
}

void move_selection(TitleMenu& menu, bool down) {
    if (menu.screen.is<S::WorldSelect>() && !menu.worlds.empty()) {
        menu.world_selection = moved_selection(menu.world_selection, menu.worlds.size(), down);
    } else if (menu.screen.is<S::Multiplayer>() && !menu.servers.empty()) {
        menu.server_selection = moved_selection(menu.server_selection, menu.servers.size(), down);
    }
}

// 4, 11 and 17 are the numbers title_layout.cpp gives the matching buttons. The enabled flag is
// not consulted here, so title_menu_action also gets them with a blank address or no selection.
std::optional<uint64_t> enter_action(const MenuScreen& screen) {
    if (screen.is<S::Multiplayer>() || screen.is<S::DirectConnect>()) return 4;
    if (screen.is<S::EditServer>()) return 11;
    if (screen.is<S::WorldSelect>()) return 17;
    if (screen.is<S::CreateWorld>()) return 22;
    return std::nullopt;
}

std::optional<uint64_t> escape_action(const MenuScreen& screen) {
    if (screen.is<S::Title>() || screen.is<S::Progress>()) return std::nullopt;
    if (screen.is<S::Multiplayer>() || screen.is<S::Message>() || screen.is<S::WorldSelect>()) return 10;
    return 12;
}

bool is_field_or_row(uint64_t action) {
    return action == 13 || action == 14 || action == 15 || action == 16 || action == 29;
}

// Tab, Enter and Escape have the codes 9, 13 and 27 as characters too, so this keeps them out of
// the text if they also arrive as typed input.
bool refused_char(char32_t c) {
    return c < 32 || (c >= 127 && c <= 159) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

// A wheel step on one list: up lowers the first row, down raises it to the last page.
void scroll_list(size_t& scroll, float delta, size_t count, size_t visible) {
    if (delta > 0) {
        if (scroll > 0) --scroll;
        return;
    }
    // With 10 entries and 4 places the last first row is 6; a list that fits gives 0. The min
    // below also pulls back a scroll position that a shrunken list left too far down.
    const size_t last = count > visible ? count - visible : 0;
    scroll = std::min(scroll + 1, last);
}

}  // namespace

uint32_t title_field_key(const MenuScreen& screen) {
    // The + 1 keeps the first screen kind with focus 0 apart from 0, which means no field. Index 2
    // with focus 1 gives 3 * 256 + 1 = 769.
    const auto key = [&](uint8_t focus) { return static_cast<uint32_t>(screen.value.index() + 1) << 8 | focus; };
    if (const S::EditServer* form = screen.get<S::EditServer>()) return key(form->focus);
    if (screen.is<S::DirectConnect>()) return key(0);
    if (const S::CreateWorld* form = screen.get<S::CreateWorld>()) return key(form->focus);
    return 0;
}

TextCaret title_field_caret(const TitleMenu& menu) {
    const std::string* text = focused_text(menu.screen);
    // The same test as in focused_field, made without changing the menu, so the caret reported
    // here is the one the next key starts from.
    const bool same = text && *text == menu.field_caret_text && menu.field_caret_key == title_field_key(menu.screen);
    return same ? menu.field_caret : TextCaret{};
}

std::optional<MenuRequest> title_menu_handle_click(TitleMenu& menu, float x, float y, uint32_t width,
                                                   uint32_t height, uint64_t now_nanos) {
    for (const MenuButton& button : title_menu_layout(menu, width, height)) {
        // A disabled button is passed over rather than ending the search, so an enabled one at the
        // same point still gets the click.
        if (!button.enabled || !menu_button_contains(button, x, y)) continue;
        if (!is_field_or_row(button.action)) menu.click_sound = true;
        return title_menu_action(menu, button.action, button.argument, now_nanos);
    }
    return std::nullopt;
}

std::optional<MenuRequest> title_menu_handle_key(TitleMenu& menu, uint32_t key, uint64_t now_nanos, TextKeyMods mods,
                                                 const TextClipboard& clipboard) {
    if (std::optional<TextEdit> field = focused_field(menu)) {
        const bool edited = text_edit_key(*field, key, mods, clipboard);
        // Done even for a key the editor did not use: focused_field may just have reset the caret,
        // which counts as current only once the text is stored with it.
        keep_caret(menu, *field);
        if (edited) return std::nullopt;
    }
    std::optional<uint64_t> action;
    switch (key) {
        case kKeyTab: switch_focus(menu.screen); break;
        case kKeyEnter: action = enter_action(menu.screen); break;
        case kKeyEscape: action = escape_action(menu.screen); break;
        case kKeyUp: move_selection(menu, false); break;
        case kKeyDown: move_selection(menu, true); break;
        case kKeyDelete:
            if (menu.screen.is<S::Multiplayer>()) action = 8;
            break;
        default: break;
    }
    if (!action) return std::nullopt;
    return title_menu_action(menu, *action, 0, now_nanos);
}

void title_menu_input_char(TitleMenu& menu, char32_t code_point) {
    std::optional<TextEdit> field = focused_field(menu);
    if (!field || refused_char(code_point)) return;
    std::string typed;
    utf8_append(typed, code_point);
    text_edit_insert(*field, typed);
    keep_caret(menu, *field);
}

void title_menu_scroll(TitleMenu& menu, float delta, uint32_t width, uint32_t height) {
    const MenuUnits u = menu_units(width, height, menu.gui_scale);
    if (menu.screen.is<S::WorldSelect>()) {
        // Uses the same row count as the layout, so the scroll limit matches the rows on screen.
        scroll_list(menu.world_scroll, delta, menu.worlds.size(), visible_world_rows(u.h));
    } else if (menu.screen.is<S::Multiplayer>()) {
        scroll_list(menu.server_scroll, delta, menu.servers.size(), visible_server_rows(u.h));
    }
}
