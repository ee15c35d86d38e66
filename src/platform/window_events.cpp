#include "platform/window.h"
#include "platform/window_queue.h"

#include <array>
#include <utility>

#include "platform/clock.h"
#include "platform/event_clock.h"

namespace {

// X11 key symbols (X11/keysymdef.h values) and their Windows virtual-key codes, for
// the keys whose symbol is not already the code (letters and digits are).
constexpr std::array<std::pair<uint32_t, uint32_t>, 74> kKeysymToVk = {{
    {0xFF08, 8},    // BackSpace
    {0xFF09, 9},    // Tab
    {0xFE20, 9},    // ISO_Left_Tab (Shift+Tab)
    {0xFF0D, 13},   // Return
    {0xFF8D, 13},   // KP_Enter
    {0xFFE1, 16},   // Shift_L
    {0xFFE2, 16},   // Shift_R (the pump adds 161 after it)
    {0xFFE3, 17},   // Control_L
    {0xFFE4, 17},   // Control_R
    {0xFFE9, 18},   // Alt_L
    {0xFFEA, 18},   // Alt_R
    {0xFE03, 18},   // ISO_Level3_Shift (AltGr)
    {0xFF13, 19},   // Pause
    {0xFFE5, 20},   // Caps_Lock
    {0xFF1B, 27},   // Escape
    {0x0020, 32},   // space
    {0xFF55, 33},   // Prior (Page Up)
    {0xFF56, 34},   // Next (Page Down)
    {0xFF57, 35},   // End
    {0xFF50, 36},   // Home
    {0xFF51, 37},   // Left
    {0xFF52, 38},   // Up
    {0xFF53, 39},   // Right
    {0xFF54, 40},   // Down
    {0xFF61, 44},   // Print
    {0xFF63, 45},   // Insert
    {0xFFFF, 46},   // Delete
    {0xFFEB, 91},   // Super_L
    {0xFFEC, 92},   // Super_R
    {0xFF67, 93},   // Menu
    {0xFFB0, 96},   // KP_0 .. KP_9
    {0xFFB1, 97},
    {0xFFB2, 98},
    {0xFFB3, 99},
    {0xFFB4, 100},
    {0xFFB5, 101},
    {0xFFB6, 102},
    {0xFFB7, 103},
    {0xFFB8, 104},
    {0xFFB9, 105},
    {0xFF9E, 96},   // KP_Insert .. the keypad without Num Lock
    {0xFF9C, 97},   // KP_End
    {0xFF99, 98},   // KP_Down
    {0xFF9B, 99},   // KP_Next
    {0xFF96, 100},  // KP_Left
    {0xFF9D, 101},  // KP_Begin
    {0xFF98, 102},  // KP_Right
    {0xFF95, 103},  // KP_Home
    {0xFF97, 104},  // KP_Up
    {0xFF9A, 105},  // KP_Prior
    {0xFFAA, 106},  // KP_Multiply
    {0xFFAB, 107},  // KP_Add
    {0xFFAD, 109},  // KP_Subtract
    {0xFFAE, 110},  // KP_Decimal
    {0xFF9F, 110},  // KP_Delete
    {0xFFAF, 111},  // KP_Divide
    {0xFF7F, 144},  // Num_Lock
    {0xFF14, 145},  // Scroll_Lock
    {0x003B, 186},  // semicolon
    {0x003D, 187},  // equal
    {0x002C, 188},  // comma
    {0x002D, 189},  // minus
    {0x002E, 190},  // period
    {0x002F, 191},  // slash
    {0x0060, 192},  // grave
    {0x005B, 219},  // bracketleft
    {0x005C, 220},  // backslash
    {0x005D, 221},  // bracketright
    {0x0027, 222},  // apostrophe
    {0x003C, 226},  // less (the extra key of ISO keyboards)
    {0xFFAC, 108},  // KP_Separator
    {0xFFBD, 187},  // KP_Equal
    {0xFF6B, 3},    // Break
    {0xFF6A, 47},   // Help
}};

}  // namespace

uint32_t virtual_key_for_keysym(uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
    if (keysym >= 'A' && keysym <= 'Z') return keysym;
    if (keysym >= '0' && keysym <= '9') return keysym;
    if (keysym >= 0xFFBE && keysym <= 0xFFD5) return 112 + (keysym - 0xFFBE);  // F1 .. F24
    for (const auto& [symbol, vk] : kKeysymToVk) {
        if (symbol == keysym) return vk;
    }
    return 0;
}

std::optional<WindowEvent> char_event_for(uint32_t code_point) {
    // A Windows window sees text as UTF-16 code units, and the client takes only those
    // that are whole characters: anything beyond the basic plane arrives as two
    // surrogate halves and is dropped, so it is dropped here too.
    if (code_point < 32 || (code_point >= 127 && code_point <= 159)) return std::nullopt;
    if (code_point > 0xFFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return std::nullopt;
    return WindowEvent::plain(WindowEventTag::Char, 0, code_point);
}

namespace {
thread_local std::vector<WindowEvent> queued_events;
thread_local EventClock event_clock;
thread_local std::optional<uint32_t> system_time;
}  // namespace

void window_set_event_system_time(std::optional<uint32_t> millis) { system_time = millis; }

void window_push_event(const WindowEvent& event) {
    queued_events.push_back(event.at(event_clock_stamp(event_clock, system_time, clock_monotonic_nanos())));
}

void window_take_queued_events(GameWindow& window, std::vector<WindowEvent>& events) {
    const size_t first = events.size();
    events.insert(events.end(), queued_events.begin(), queued_events.end());
    queued_events.clear();
    for (size_t i = first; i < events.size(); ++i) {
        const WindowEvent& event = events[i];
        // A minimised window reports 0 x 0 and keeps its size; the event stays for the game.
        if (event.tag == WindowEventTag::Resize && event.a != 0 && event.b != 0) {
            window.width = event.a;
            window.height = event.b;
            if (window.mouse_grabbed) window_system_renew_clip(window);
        } else if (event.tag == WindowEventTag::Focus && event.flag == 0 && window.mouse_grabbed) {
            window.mouse_grabbed = false;
            window_system_grab_end(window);
        }
    }
}

void window_grab_mouse(GameWindow& window, bool grab) {
    // Only on a change: Windows counts cursor hides and shows.
    if (grab == window.mouse_grabbed) return;
    window.mouse_grabbed = grab;
    if (grab) {
        window_system_grab_start(window);
    } else {
        window_system_grab_end(window);
    }
}
