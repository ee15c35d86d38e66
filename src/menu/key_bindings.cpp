/*
 * Converts between actions, keys and options-file names, with kKeyBindingDefaults as the table
 * behind each lookup.
 */
#include "menu/key_bindings.h"

KeyBindings key_bindings_default() {
    KeyBindings bindings;
    for (const KeyBindingDefault& d : kKeyBindingDefaults) bindings.key_of[static_cast<size_t>(d.action)] = d.key;
    return bindings;
}

std::array<KeyAction, 256> key_bindings_actions(const KeyBindings& bindings) {
    std::array<KeyAction, 256> actions{};
    // Walked backwards so the earliest default is written last and keeps a shared key.
    for (auto d = kKeyBindingDefaults.rbegin(); d != kKeyBindingDefaults.rend(); ++d) {
        const uint8_t key = bindings.key_of[static_cast<size_t>(d->action)];
        // Key 0 is skipped, so entry 0 stays None.
        if (key != 0) actions[key] = d->action;
    }
    return actions;
}

KeyAction key_action_of_name(std::string_view name) {
    for (const KeyBindingDefault& d : kKeyBindingDefaults)
        if (name == d.name) return d.action;
    return KeyAction::None;
}
