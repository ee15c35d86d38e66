// The received chat: the stored lines with their arrival times, repeats merged and
// mentions of the own name marked; the layer that draws the newest of them over the
// world, fading by age while the chat is closed; and the hit test that finds the line
// under the mouse in what was drawn last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hud/chat_input.h"
#include "ui/draw_list.h"

using ChatInstant = uint64_t;  // monotonic nanoseconds

inline constexpr size_t kChatLinesMax = 100;
inline constexpr float kChatWidth = 320;      // where stored lines wrap
inline constexpr float kChatBoxRight = 328;   // the backgrounds' right edge

struct ChatLine {
    std::string display;  // time prefix, line, and " §7x<count>" once merged
    std::string text;     // the line as received
    ChatInstant received = 0;  // the last arrival
    uint32_t count = 1;
    bool highlight = false;
};

struct ChatHitRange {
    float top = 0, bottom = 0;  // GUI units
    size_t index = 0;           // into the stored lines
};

// Everything of the chat the interface keeps for the whole run.
struct ChatState {
    ChatInput input;
    std::vector<ChatLine> lines;  // oldest first, at most 100
    std::optional<std::string> highlight_name;
    bool timestamps = false;
    bool merge = false;
    std::vector<ChatHitRange> hit_ranges;  // of the last drawing
    size_t scroll = 0;                     // newest display lines skipped while open
    bool open = false;
    bool bed_mode = false;                 // opened because the player sleeps
};

// The wall-clock hour and minute for a time stamp.
struct ChatClockTime {
    int hour = 0;
    int minute = 0;
};

// Adds a received text as one line per line feed (a CR before it goes too).
void chat_add_message(ChatState& chat, std::string_view text, ChatInstant now, ChatClockTime wall);

// Opacity of a line of this age while the chat is closed: full for 9 s, then fading;
// 0 once it is no longer drawn.
float chat_line_opacity(ChatInstant received, ChatInstant now);

// Draws the newest lines in GUI units scaled by `scale`, H the screen height in GUI
// units, and records where each display line went.
void chat_lines_draw(ChatState& chat, UiDrawList& list, float scale, float height, ChatInstant now);

// The text of the line under the mouse (GUI units), codes removed.
std::optional<std::string> chat_line_at_gui(const ChatState& chat, float x, float y);

