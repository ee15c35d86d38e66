// What the game thread keeps of the keyboard and the mouse between window events:
// held keys, the modifier flags and the pointer (kept by the receiver on top of the
// stack, so every receiver reads them as of its event), the buttons held in the world,
// and the F3 combination. Written by the receivers, read by the tick.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct InputState {
    std::array<bool, 256> held_keys{};  // by Windows virtual-key code
    bool ctrl_held = false;             // code 17
    bool shift_held = false;            // code 16
    bool swallow_next_char = false;     // a key opened a text field: its letter is not typed into it
    float mouse_x = 0, mouse_y = 0;     // the last MouseMove, client pixels
    bool attack_held = false;           // left button held in the world
    bool use_started = false;           // right button held in the world
    bool f3_held = false;
    bool f3_combo_used = false;
    uint32_t switcher_receiver = 0;     // the open game-mode switcher's on the receiver stack; 0 while closed
    std::optional<uint64_t> last_jump_press;  // monotonic nanoseconds
    bool screenshot_requested = false;
};
