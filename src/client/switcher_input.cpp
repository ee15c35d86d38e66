/*
 * Opens, moves, applies and closes the game-mode switcher. switcher_f4 opens it and has a receiver
 * pushed on the input stack, through which switcher_route then gets the window events. The open
 * flag lives in the interface state and the receiver's id in the input state, so a change of the
 * flag has to be followed by sync_switcher_receiver. A lost focus is the exception, as the stack
 * then removes the receiver itself.
 */
#include "client/switcher_input.h"

#include <optional>
#include <string>

#include "client/chat_keys.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/input_contexts.h"
#include "client/input_receivers.h"
#include "foundation/lang.h"
#include "hud/gui_scale.h"
#include "hud/hud_overlays.h"
#include "net/play_send.h"

namespace {

constexpr uint32_t kSwitcherF3 = 114, kSwitcherF4 = 115;

Routed switcher_route(FrameState& state, const WindowEvent& event, uint64_t);
bool switcher_focus_lost(FrameState& state);

// The receiver is there exactly while the switcher is open. Its flag lives with the
// interface, so a record that closes it by being replaced leaves a receiver that finds
// it closed; that receiver then passes the event and leaves.
void sync_switcher_receiver(ProcessState& process) {
    // An id of 0 means that no receiver is pushed. Both branches update the stored id through this
    // reference, so repeated calls neither push twice nor pop twice.
    uint32_t& id = process.input.switcher_receiver;
    if (process.gui.switcher_open && id == 0) {
        id = receiver_push(process.receivers,
                           InputReceiver{receiver_rank::kSwitcher, switcher_route, switcher_focus_lost});
    } else if (!process.gui.switcher_open && id != 0) {
        receiver_pop(process.receivers, id);
        id = 0;
    }
}

void switcher_close(ProcessState& process) {
    process.gui.switcher_open = false;
    sync_switcher_receiver(process);
}

void switcher_next(GuiState& gui) {
    // Wraps from the last slot to the first: with four slots, (3 + 1) % 4 is 0.
    gui.switcher_selection = static_cast<uint8_t>((gui.switcher_selection + 1) % kSwitcherSlots.size());
}

// F3's release: the selected mode is asked of the server when it is not the current one.
void switcher_apply(ProcessState& process, const ConnectionState& connection) {
    const uint8_t mode = kSwitcherSlots[process.gui.switcher_selection % kSwitcherSlots.size()].mode;
    switcher_close(process);
    // Only a request goes out; the connection's game mode is not changed here.
    if (mode != connection.game_mode && connection.play_sender)
        (void)send_change_game_mode(play_sender_of(*connection.play_sender), mode);
    // The pointer is grabbed again whether or not a mode was sent, because opening the switcher
    // let it go.
    pointer_grab_set(pointer_grab_of(process), true);
}

void switcher_follow_pointer(GuiState& gui, const InputState& input, uint32_t width, uint32_t height) {
    const uint32_t k = gui_scale_rule(width, height, gui.gui_scale);
    // The pointer is in pixels and the slots in interface units, so at scale 2 a pointer at 300 is
    // tested at 150.
    const float kf = static_cast<float>(k);
    gamemode_switcher_hover(gui, static_cast<float>(gui_units(width, k)), static_cast<float>(gui_units(height, k)),
                            input.mouse_x / kf, input.mouse_y / kf);
}

Routed switcher_route(FrameState& state, const WindowEvent& event, uint64_t) {
    ProcessState& process = *state.game;
    if (!process.gui.switcher_open) {
        sync_switcher_receiver(process);
        return Routed::Passed;
    }
    switch (event.tag) {
        case WindowEventTag::MouseMove:
            switcher_follow_pointer(process.gui, process.input, state.width, state.height);
            return Routed::Passed;
        case WindowEventTag::Key:
            // A nonzero flag is a press, 0 a release. Escape closes without sending a mode.
            if (event.flag != 0 && event.a == kVkEscape) {
                switcher_close(process);
                pointer_grab_set(pointer_grab_of(process), true);
                return Routed::Taken;
            }
            // Taken so that one press moves the selection once; passed on, it could reach
            // switcher_f4, which also moves an open switcher on.
            if (event.flag != 0 && event.a == kSwitcherF4 && process.input.f3_held) {
                switcher_next(process.gui);
                return Routed::Taken;
            }
            // The game layer hears F3's release too: it ends the combination there.
            if (event.flag == 0 && event.a == kSwitcherF3 && process.input.f3_held) switcher_apply(process, *state.game);
            return Routed::Passed;
        case WindowEventTag::LeftDown:
        case WindowEventTag::RightDown: return Routed::Taken;
        default: return Routed::Passed;
    }
}

// Clears the flag and the id by hand instead of through the sync, which would pop a receiver the
// stack is already removing. The pointer grab is left as it is.
bool switcher_focus_lost(FrameState& state) {
    ProcessState& process = *state.game;
    process.gui.switcher_open = false;
    // The stack lets the receiver go itself.
    process.input.switcher_receiver = 0;
    return true;
}

}  // namespace

uint8_t switcher_slot_of_mode(uint8_t mode) {
    for (size_t i = 0; i < kSwitcherSlots.size(); ++i)
        if (kSwitcherSlots[i].mode == mode) return static_cast<uint8_t>(i);
    // A mode that no slot holds falls back to slot 1.
    return 1;
}

uint8_t switcher_start_mode_of(const ConnectionState& connection) {
    constexpr uint8_t kCreativeMode = 1;
    // A previous mode equal to the current one counts as unknown. Without a usable one, mode 1
    // gives 0 and each other mode gives 1, so the result differs from the current mode.
    if (connection.previous_game_mode_known && connection.previous_game_mode != connection.game_mode)
        return connection.previous_game_mode;
    return connection.game_mode != kCreativeMode ? kCreativeMode : 0;
}

void switcher_f4(ProcessState& process, bool spawned, uint8_t permission_level) {
    if (process.gui.switcher_open) {
        switcher_next(process.gui);
    } else if (spawned && permission_level >= 2) {
        process.gui.switcher_selection = switcher_slot_of_mode(process.gui.switcher_start_mode);
        process.gui.switcher_open = true;
        process.gui.switcher_hover = {};
        // A key that was down at the opening no longer counts as held. F3 has its own field, which
        // stays set, as the checks in switcher_route need it.
        process.input.held_keys.fill(false);
        pointer_grab_set(pointer_grab_of(process), false);
    } else {
        const std::optional<std::string> text = lang_lookup("debug.gamemodes.error");
        chat_add_line(process, "§e§l[Debug]:§r " + text.value_or("Unable to open game mode switcher, no permission"));
    }
    sync_switcher_receiver(process);
}
