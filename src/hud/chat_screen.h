// The whole chat on screen: the received lines, and while the chat is open the input
// box with the line (a command coloured by the server's tree, scrolled sideways to keep
// the cursor in view), its selection, the grey completion, the blinking cursor, above
// it the suggestion list or the command's error and usage rows, and in bed the button
// to get up.
#pragma once

#include <optional>
#include <string>

#include "hud/chat_lines.h"
#include "ui/draw_list.h"

struct ChatScreenView {
    float scale = 1;            // GUI scale
    float width = 0, height = 0;  // the screen in GUI units
    ChatInstant now = 0;
    ChatInstant clock_origin = 0;  // the GUI clock's start, for the cursor blink
    float mouse_x = 0, mouse_y = 0;  // window pixels
};

void chat_screen_draw(ChatState& chat, UiDrawList& list, const ChatScreenView& view);

// The line as drawn in the box: coloured as a command when the parse says anything
// about it, else as typed.
std::string chat_command_display(const ChatInput& input);

// The leave-bed button in GUI units.
UiRect chat_bed_button(float width, float height);

// The label of the leave-bed button.
std::string chat_bed_button_label();

// The line under the mouse (window pixels) in a window of this size at the GUI scale
// rule for the option, codes removed.
std::optional<std::string> chat_line_at(const ChatState& chat, uint32_t width, uint32_t height, uint8_t gui_scale,
                                        float mouse_x, float mouse_y);
