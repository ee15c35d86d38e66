// The local player's first-person hand: the running item use and the arm swing that
// the mouse buttons start and the 20 Hz tick counts down, and the equip animation.
#pragma once

#include <cstdint>

enum class ItemUseKind : uint8_t { Eat = 0, Drink = 1, Bow = 2, Trident = 3, Hold = 4, None = 255 };

struct HandState {
    int32_t use_duration = 0;   // ticks of the running use
    int32_t use_remaining = 0;  // ticks left
    ItemUseKind use_kind = ItemUseKind::None;
    int32_t swing_progress = 0;  // ticks into the swing; -1: the swing starts with the next tick
    bool swinging = false;
    // The item the hand shows, which lags the selected slot by the equip animation.
    bool shown_present = false;
    uint32_t shown_item = 0;
    float equip_height = 1.0f, previous_equip_height = 1.0f;  // 1: fully raised
    bool initialised = false;
    float attack_animation = 0, previous_attack_animation = 0;  // swing progress / 6
};

// Starts the arm swing unless one has just started (progress 0 to 2): a swing that
// is restarted every tick would never show.
inline void arm_swing_start(HandState& hand) {
    if (hand.swinging && hand.swing_progress >= 0 && hand.swing_progress <= 2) return;
    hand.swing_progress = -1;
    hand.swinging = true;
}
