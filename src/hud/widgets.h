// The small widgets the in-game screens and the menus share: a one-line text field, a
// button, a tooltip box and a centred text. Rectangles are window pixels; the scale (the
// GUI scale) sizes borders, insets and text. Missing sprites fall back to rectangles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/draw_list.h"
#include "ui/text_editor.h"

// The frame, the end of the text that fits, and when focused the selection behind the
// text and the caret while visible: "_" after the text at its end, a bar inside it.
void ui_draw_text_field(UiDrawList& list, const UiRect& rect, float scale, std::string_view text, bool focused,
                        bool caret_visible, TextCaret caret = {});

// Returns the label's drawn width.
float ui_draw_button(UiDrawList& list, const UiRect& rect, float scale, std::string_view label, bool hovered,
                     bool enabled);

// The lines in a box beside the mouse, kept inside the window: flipped to the left of
// the mouse near the right edge and moved up near the bottom edge. Nothing for no lines.
void ui_draw_tooltip(UiDrawList& list, float mouse_x, float mouse_y, float scale, float window_width,
                     float window_height, const std::vector<std::string>& lines);

// Returns the drawn width.
float ui_draw_text_centered(UiDrawList& list, float centre_x, float y, float scale, UiColor color,
                            std::string_view text);
