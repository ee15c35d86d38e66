// The keys the player may bind: each action of the game's key table and the held
// movement keys, with the key (a Windows virtual-key code, as the window reports keys)
// that does it. Kept in the options file as "key_<name>=<code>" lines; Escape and the
// F3 combinations are fixed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class KeyAction : uint8_t {
    None,
    Forward, Back, Left, Right, Jump, Sneak, Sprint,
    Inventory, SwapHands, Drop, Chat, Screenshot, Perspective, SmoothLight, Fullscreen, Waypoint, WorldMap,
    Hotbar1, Hotbar2, Hotbar3, Hotbar4, Hotbar5, Hotbar6, Hotbar7, Hotbar8, Hotbar9,
    Count,
};
inline constexpr size_t kKeyActionCount = static_cast<size_t>(KeyAction::Count);

struct KeyBindingDefault {
    KeyAction action;
    const char* name;  // the options file's key after "key_"
    uint8_t key;
};

inline constexpr std::array<KeyBindingDefault, kKeyActionCount - 1> kKeyBindingDefaults = {{
    {KeyAction::Forward, "forward", 87},      // W
    {KeyAction::Back, "back", 83},            // S
    {KeyAction::Left, "left", 65},            // A
    {KeyAction::Right, "right", 68},          // D
    {KeyAction::Jump, "jump", 32},            // Space
    {KeyAction::Sneak, "sneak", 16},          // Shift
    {KeyAction::Sprint, "sprint", 17},        // Ctrl
    {KeyAction::Inventory, "inventory", 69},  // E
    {KeyAction::SwapHands, "swap_hands", 70}, // F
    {KeyAction::Drop, "drop", 81},            // Q
    {KeyAction::Chat, "chat", 84},            // T
    {KeyAction::Screenshot, "screenshot", 113},      // F2
    {KeyAction::Perspective, "perspective", 116},    // F5
    {KeyAction::SmoothLight, "smooth_light", 117},   // F6
    {KeyAction::Fullscreen, "fullscreen", 122},      // F11
    {KeyAction::Waypoint, "waypoint", 66},    // B
    {KeyAction::WorldMap, "world_map", 77},   // M
    {KeyAction::Hotbar1, "hotbar_1", 49},
    {KeyAction::Hotbar2, "hotbar_2", 50},
    {KeyAction::Hotbar3, "hotbar_3", 51},
    {KeyAction::Hotbar4, "hotbar_4", 52},
    {KeyAction::Hotbar5, "hotbar_5", 53},
    {KeyAction::Hotbar6, "hotbar_6", 54},
    {KeyAction::Hotbar7, "hotbar_7", 55},
    {KeyAction::Hotbar8, "hotbar_8", 56},
    {KeyAction::Hotbar9, "hotbar_9", 57},
}};

// The key of each action, by KeyAction; 0 for None.
struct KeyBindings {
    std::array<uint8_t, kKeyActionCount> key_of{};

    bool operator==(const KeyBindings&) const = default;
};

KeyBindings key_bindings_default();

// The action a key does, by key code: the lookup the game's key table makes. A key
// bound to two actions does the first of the defaults' order.
std::array<KeyAction, 256> key_bindings_actions(const KeyBindings& bindings);

// The action an options-file name (after "key_") stands for; None when it is none.
KeyAction key_action_of_name(std::string_view name);
