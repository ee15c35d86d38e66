#include "client/input_routing.h"

#include "client/addon_contexts.h"
#include "client/chat_keys.h"
#include "client/container_apply.h"
#include "client/container_input.h"
#include "client/creative_input.h"
#include "client/frame_loop.h"
#include "client/game_keys.h"
#include "client/game_state.h"
#include "client/input_contexts.h"
#include "client/session_contexts.h"
#include "client/switcher_input.h"
#include "client/world_buttons.h"
#include "client/world_input_contexts.h"
#include "menu/title_input.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"
#include "hud/world_screens.h"

bool game_screens_open(const GuiState& gui, const WorldScreens& screens) {
    return gui.chat.open || world_screen_open(screens);
}

namespace {

// 0 left, 1 right, 2 middle.
uint8_t mouse_button_of(const WindowEvent& event) {
    return event.tag == WindowEventTag::LeftDown ? 0 : event.tag == WindowEventTag::RightDown ? 1 : 2;
}

// The menu's input works on the window as drawn this frame, at the game's instant.
MenuPointer menu_pointer(const FrameState& state, const ProcessState& process) {
    return MenuPointer{process.input.mouse_x, process.input.mouse_y, state.width, state.height, process.now_nanos};
}

// A menu result for the end of the input: an option's change, returning, leaving or
// respawning; nothing for 255.
void queue_menu_result(FrameState& state, MenuResult result) {
    if (result.code != kMenuNothing) state.pending_ui_actions.push_back(UiAction{result.code, result.arg});
}


// The character after the key that opened a text field is not typed into it.
void typed_char(InputState& input) {
    if (input.swallow_next_char) input.swallow_next_char = false;
}

// The in-game menu's page: everything while it is open. Escape goes back a page, a
// left press and a wheel turn go to its widgets, and a release lets go of a slider.
Routed in_game_menu_receiver(FrameState& state, const WindowEvent& event, uint64_t) {
    ProcessState& process = *state.game;
    InGameMenu& menu = *process.in_game_menu;
    if (!menu.open()) return Routed::Passed;
    switch (event.tag) {
        case WindowEventTag::RawMouse: return Routed::Passed;  // the look is the grab's to allow
        case WindowEventTag::MouseMove:
            // The held slider follows the mouse even off its track; the pages' hover
            // needs the interface drawn again. Every layer below hears the move too.
            queue_menu_result(state, menu_drag_slider(menu, state.options, menu_pointer(state, process)));
            return Routed::Passed;
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kVkEscape) queue_menu_result(state, MenuResult{menu_go_back(menu), 0});
            break;
        case WindowEventTag::LeftDown:
            queue_menu_result(state, menu_handle_click(menu, state.options, menu_pointer(state, process)));
            if (menu.click_sound) {
                menu.click_sound = false;
                sound_play_click(process.sounds);
            }
            break;
        case WindowEventTag::Wheel:
            queue_menu_result(state, menu_scroll_slider(menu, state.options, menu_pointer(state, process), event.fa()));
            break;
        case WindowEventTag::LeftUp:
        case WindowEventTag::RightUp:
            menu.held_slider = kNoSlider;
            process.input.attack_held = false;
            break;
        default:
            break;
    }
    return Routed::Taken;
}

bool in_game_menu_focus_lost(FrameState& state) {
    state.game->in_game_menu->held_slider = kNoSlider;
    return false;
}

// Outside a world: the title menu takes the keys, typed characters, left clicks and
// wheel steps; F11 works there as everywhere. What its actions ask of the game waits
// for the end of the input, and a click that should sound sounds at once.
Routed title_receiver(FrameState& state, const WindowEvent& event, uint64_t at_nanos) {
    if (state.game->in_game || event.tag == WindowEventTag::MouseMove || event.tag == WindowEventTag::RawMouse)
        return Routed::Passed;
    ProcessState& process = *state.game;
    TitleMenu& menu = *process.title_menu;
    std::optional<MenuRequest> request;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag == 0) break;
            if (event.a == kVkF11) {
                state.options.fullscreen = !state.options.fullscreen;
                state.pending_ui_actions.push_back(UiAction::setting(setting_id::kFullscreen));
            } else {
                request = title_menu_handle_key(menu, event.a, at_nanos, game_text_key_mods(process.input),
                                                game_text_clipboard(process));
            }
            break;
        case WindowEventTag::Char: title_menu_input_char(menu, static_cast<char32_t>(event.a)); break;
        case WindowEventTag::LeftDown:
            request = title_menu_handle_click(menu, process.input.mouse_x, process.input.mouse_y, state.width,
                                              state.height, at_nanos);
            break;
        case WindowEventTag::Wheel: title_menu_scroll(menu, event.fa(), state.width, state.height); break;
        default: break;
    }
    if (menu.click_sound) {
        menu.click_sound = false;
        sound_play_click(process.sounds);
    }
    if (request) menu_request_queue(process.menu_requests, std::move(*request));
    return Routed::Taken;
}

// The screens over the world, each its own receiver, the chat above a container above
// the creative screen: a screen passes everything while it is closed, so none needs a
// push when it opens or a pop when a new world closes it. The releases reach the world
// unless a screen's own drag ends, and typed text the game layer's "/" when no screen
// takes it.

// The open chat has the keys, the wheel and the typed text; of the presses only the
// left one on its bed button or a line to copy. The others go on to the screens under
// it, or to the world.
Routed chat_receiver(FrameState& state, const WindowEvent& event, uint64_t) {
    GameState& game = *state.game;
    if (!game.gui.chat.open) return Routed::Passed;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0) chat_key(chat_context_of(game), event.a);
            return Routed::Taken;
        case WindowEventTag::Char:
            if (!chat_char(chat_context_of(game), static_cast<char32_t>(event.a))) typed_char(game.input);
            return Routed::Taken;
        case WindowEventTag::LeftDown:
            if (game.gui.chat.bed_mode) {
                chat_bed_press(chat_context_of(game), state.width, state.height);
                return Routed::Taken;
            }
            // Outside the bed the chat's lines take a press only for the addons.
            return addon_input_run(state, game,
                                   [](const AddonInputContext& c) {
                                       for (auto hook : addon_hooks().chat_press)
                                           if (hook(c)) return true;
                                       return false;
                                   })
                       ? Routed::Taken
                       : Routed::Passed;
        case WindowEventTag::Wheel:
            chat_wheel(game.gui, game.input, event.fa());
            return Routed::Taken;
        default: return Routed::Passed;
    }
}

// An open container screen holds every button, but acts on one only with the chat
// closed; the keys, the text and the wheel come here only then.
Routed container_receiver(FrameState& state, const WindowEvent& event, uint64_t at_nanos) {
    GameState& game = *state.game;
    if (!game.screens->container) return Routed::Passed;
    const bool chat_open = game.gui.chat.open;
    switch (event.tag) {
        case WindowEventTag::MouseMove:
            container_mouse_move(container_context_of(game), state.width, state.height);
            return Routed::Passed;
        case WindowEventTag::Key:
            if (event.flag != 0 &&
                container_key(container_context_of(game), state.width, state.height, event.a) == ContainerClose::Close)
                container_close_from_player(screen_records_of(game));
            return Routed::Taken;
        case WindowEventTag::Char:
            return container_char(game.gui, *game.screens, static_cast<char32_t>(event.a)) ? Routed::Taken
                                                                                             : Routed::Passed;
        case WindowEventTag::LeftDown:
        case WindowEventTag::RightDown:
        case WindowEventTag::MiddleDown:
            if (!chat_open && container_press(container_context_of(game), state.width, state.height,
                                              mouse_button_of(event), at_nanos) == ContainerClose::Close)
                container_close_from_player(screen_records_of(game));
            return Routed::Taken;
        case WindowEventTag::LeftUp:
        case WindowEventTag::RightUp:
            if (chat_open) return Routed::Passed;
            // A release that ends a spread over slots or a scroller drag is the
            // screen's, not the world's.
            if (event.tag == WindowEventTag::LeftUp && container_left_release(*game.screens)) {
                game.input.attack_held = false;
                return Routed::Taken;
            }
            if (container_release(container_context_of(game), at_nanos)) {
                game.input.attack_held = false;
                game.input.use_started = false;
                return Routed::Taken;
            }
            return Routed::Passed;
        case WindowEventTag::Wheel:
            container_wheel(*game.screens, event.fa());
            return Routed::Taken;
        default: return Routed::Passed;
    }
}

// The creative screen, under a container screen: its presses do not wait for a closed
// chat, its keys and text come here only then.
Routed creative_receiver(FrameState& state, const WindowEvent& event, uint64_t) {
    GameState& game = *state.game;
    if (!game.screens->creative_open) return Routed::Passed;
    if (event.tag == WindowEventTag::MouseMove) {
        creative_mouse_move(game.gui, game.input, state.width, state.height);
        return Routed::Passed;
    }
    if (game.screens->container) return Routed::Passed;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0) creative_key(creative_context_of(game), state.width, state.height, event.a);
            return Routed::Taken;
        case WindowEventTag::Char:
            creative_char(creative_context_of(game), static_cast<char32_t>(event.a));
            return Routed::Taken;
        case WindowEventTag::LeftDown:
        case WindowEventTag::RightDown:
        case WindowEventTag::MiddleDown:
            creative_press(creative_context_of(game), state.width, state.height, mouse_button_of(event));
            return Routed::Taken;
        case WindowEventTag::LeftUp:
            creative_left_release(game.gui, game.input);
            return Routed::Passed;
        case WindowEventTag::Wheel:
            creative_wheel(game.gui, event.fa());
            return Routed::Taken;
        default: return Routed::Passed;
    }
}

// The top of the stack, above every page: the addons' keys that work whatever is open
// (Right Shift and the mod menu); everything else passes.
constexpr uint8_t kAddonKeysRank = 255;
Routed addon_keys_receiver(FrameState& state, const WindowEvent& event, uint64_t) {
    if (event.tag != WindowEventTag::Key || event.flag == 0) return Routed::Passed;
    const bool taken = addon_input_run(state, *state.game, [&](const AddonInputContext& c) {
        for (auto hook : addon_hooks().key_down)
            if (hook(c, event.a)) return true;
        return false;
    });
    return taken ? Routed::Taken : Routed::Passed;
}

// The bottom of the stack: the key table, the world's buttons, the hotbar wheel and
// the mouse look. The raw motion turns the camera while the mouse is grabbed, whatever
// lies over the world: a screen that frees the pointer releases the grab.
Routed game_layer_receiver(FrameState& state, const WindowEvent& event, uint64_t at_nanos) {
    GameState& game = *state.game;
    switch (event.tag) {
        case WindowEventTag::Key: game_key(state, event.a, event.flag != 0, at_nanos); break;
        case WindowEventTag::LeftDown: world_left_press(game, at_nanos); break;
        case WindowEventTag::RightDown: world_right_press(world_interaction_of(game), at_nanos); break;
        case WindowEventTag::LeftUp: world_left_release(world_interaction_of(game)); break;
        case WindowEventTag::RightUp: world_right_release(world_interaction_of(game)); break;
        case WindowEventTag::MiddleDown: world_middle_press(world_interaction_of(game)); break;
        case WindowEventTag::Wheel: world_wheel(game, event.fa()); break;
        case WindowEventTag::Char:
            if (!chat_char(chat_context_of(game), static_cast<char32_t>(event.a))) typed_char(game.input);
            break;
        case WindowEventTag::RawMouse:
            if (game.mouse_grabbed) mouse_look(game, state.options, event.fa(), event.fb());
            break;
        default: break;
    }
    return Routed::Taken;
}

// The game layer lets go of the held keys and the F3 combination; with nothing over
// the world it pauses: the game menu opens and the mouse goes free. It hears the loss
// last, after every page and screen has closed what closes then.
bool game_layer_focus_lost(FrameState& state) {
    ProcessState& process = *state.game;
    const WorldState& world = *state.game;
    process.input.held_keys.fill(false);
    process.input.f3_held = false;
    if (world.spawned && !process.in_game_menu->open() && !game_screens_open(process.gui, *world.screens)) {
        *process.in_game_menu = in_game_menu_game_page(std::move(*process.in_game_menu));
        pointer_grab_set(pointer_grab_of(process), false);
    }
    return false;
}

// The top of the stack: what every receiver below reads of the input as of its event,
// Ctrl and Shift and the pointer's position. A key's release that happens while
// another window has the focus never arrives, so the loss of focus lets go of both
// keys, as of every held key.
Routed input_state_receiver(FrameState& state, const WindowEvent& event, uint64_t) {
    InputState& input = state.game->input;
    if (event.tag == WindowEventTag::MouseMove) {
        input.mouse_x = event.fa(), input.mouse_y = event.fb();
    } else if (event.tag == WindowEventTag::Key) {
        if (event.a == kVkCtrl) input.ctrl_held = event.flag != 0;
        if (event.a == kVkShift) input.shift_held = event.flag != 0;
    }
    return Routed::Passed;
}

bool input_state_focus_lost(FrameState& state) {
    state.game->input.ctrl_held = state.game->input.shift_held = false;
    return false;
}

void focus_lost(FrameState& state, GameState& game) {
    state.focused = false;
    addon_input_run(state, game, [](const AddonInputContext& c) {
        for (auto hook : addon_hooks().focus_lost) hook(c);
        return false;
    });
    receivers_focus_lost(game.receivers, state);
}

}  // namespace

void input_frame_begin(FrameState& state, FrameIo& io) {
    if (GameState* game = state.game) {
        const FrameBeginContext context = addon_frame_begin_context(*game);
        for (auto hook : addon_hooks().frame_begin) hook(context);
    }
    state.events.clear();
    io.pump_events(state.events);
    if (GameState* game = state.game) game->gui.switcher_start_mode = switcher_start_mode_of(*game);
}

bool input_route_event(FrameState& state, const WindowEvent& event, uint64_t at_nanos) {
    GameState* game = state.game;
    switch (event.tag) {
        case WindowEventTag::Close:
            return false;
        case WindowEventTag::Resize:
            break;
        case WindowEventTag::Focus:
            if (event.flag != 0) {
                state.focused = true;
            } else if (game) {
                focus_lost(state, *game);
            } else {
                state.focused = false;
            }
            break;
        case WindowEventTag::Key:
            if (game) {
                receivers_route(game->receivers, state, event, at_nanos);
            } else if (event.flag != 0 && event.a == kVkF11) {
                // A menu-only run: the title layer alone.
                state.options.fullscreen = !state.options.fullscreen;
                state.pending_ui_actions.push_back(UiAction::setting(setting_id::kFullscreen));
            }
            break;
        case WindowEventTag::RawMouse:
        case WindowEventTag::LeftDown:
        case WindowEventTag::LeftUp:
        case WindowEventTag::RightDown:
        case WindowEventTag::RightUp:
        case WindowEventTag::MiddleDown:
        case WindowEventTag::Wheel:
        case WindowEventTag::Char:
        // Every receiver hears a move and passes it on: the pages, the menu, the game's
        // screens and the game-mode switcher each follow the pointer.
        case WindowEventTag::MouseMove:
            if (game) receivers_route(game->receivers, state, event, at_nanos);
            break;
    }
    return true;
}

bool input_drain_events(FrameState& state, uint64_t now_nanos) {
    for (const WindowEvent& event : state.events)
        if (!input_route_event(state, event, event.time_nanos != 0 ? event.time_nanos : now_nanos)) return false;
    return true;
}

ReceiverStack input_resident_receivers() {
    ReceiverStack stack;
    receiver_push(stack, InputReceiver{kAddonKeysRank, addon_keys_receiver, nullptr});
    receiver_push(stack, InputReceiver{receiver_rank::kGameLayer, game_layer_receiver, game_layer_focus_lost});
    receiver_push(stack, InputReceiver{receiver_rank::kCreativeScreen, creative_receiver, nullptr});
    receiver_push(stack, InputReceiver{receiver_rank::kContainerScreen, container_receiver, nullptr});
    receiver_push(stack, InputReceiver{receiver_rank::kChat, chat_receiver, nullptr});
    receiver_push(stack, InputReceiver{receiver_rank::kTitle, title_receiver, nullptr});
    receiver_push(stack, InputReceiver{receiver_rank::kInGameMenu, in_game_menu_receiver, in_game_menu_focus_lost});
    // Of equal rank with the addons' keys and pushed later, so above them.
    receiver_push(stack, InputReceiver{kAddonKeysRank, input_state_receiver, input_state_focus_lost});
    return stack;
}
