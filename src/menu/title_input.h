// The title menu's mouse, keyboard and wheel: each input becomes one of the menu's
// actions, or edits the focused text field with the editing keys every field shares.
#pragma once

#include <cstdint>
#include <optional>

#include "menu/title_menu.h"
#include "ui/text_editor.h"

// A text field takes this many characters (code points) at most.
inline constexpr size_t kTitleFieldMaxChars = 128;

// Which text field of the screen has the keyboard: 0 for none, else a number of its own
// for each screen kind and field.
uint32_t title_field_key(const MenuScreen& screen);
// The focused field's caret as the editor left it; at the end for a field not edited yet.
TextCaret title_field_caret(const TitleMenu& menu);

// Presses the first enabled button under the pointer; the click sounds unless it
// landed on a text field or a list row.
std::optional<MenuRequest> title_menu_handle_click(TitleMenu& menu, float x, float y, uint32_t width,
                                                   uint32_t height, uint64_t now_nanos);

// Windows virtual-key codes: a focused field's editing keys (text_edit_key), then Tab,
// Enter, Escape, Up, Down and Delete.
std::optional<MenuRequest> title_menu_handle_key(TitleMenu& menu, uint32_t key, uint64_t now_nanos,
                                                 TextKeyMods mods = {}, const TextClipboard& clipboard = {});

// Puts a typed character in place of the focused field's selection. Control characters,
// surrogates and values past U+10FFFF are refused, as is anything beyond the field's limit.
void title_menu_input_char(TitleMenu& menu, char32_t code_point);

// One wheel step over a list: a positive delta scrolls up, any other down, never past
// the last full page.
void title_menu_scroll(TitleMenu& menu, float delta, uint32_t width, uint32_t height);

