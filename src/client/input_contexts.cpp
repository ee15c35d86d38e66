/*
 * Builds the small records through which input handlers reach the game's state. They mostly hold
 * references, so a handler's write lands in the game itself and a record must not outlive that
 * state.
 */
#include "client/input_contexts.h"

#include "client/game_state.h"
#include "ui/text_editor.h"

void pointer_grab_set(const PointerGrab& grab, bool grabbed) {
    // The reference member lets this write reach the game's flag through a const record, and the
    // flag changes even without a window.
    grab.grabbed = grabbed;
    if (grab.window) grab.window(grabbed);
}

TextClipboard text_clipboard_of(const ClipboardAccess& access) {
    TextClipboard clipboard;
    // Captures the function that the record refers to, not the record, so the clipboard still
    // works after a temporary ClipboardAccess is gone.
    if (access.set) clipboard.set = [&set = access.set](const std::string& text) { set(text); };
    if (access.get) clipboard.get = [&get = access.get] { return get(); };
    return clipboard;
}

PointerGrab pointer_grab_of(ProcessState& process) { return PointerGrab{process.mouse_grabbed, process.grab_mouse}; }

ClipboardAccess clipboard_access_of(const ProcessState& process) {
    return ClipboardAccess{process.clipboard_get, process.clipboard_set};
}

TextClipboard game_text_clipboard(const ProcessState& process) { return text_clipboard_of(clipboard_access_of(process)); }

ChatContext chat_context_of(GameState& game) {
    // The spawned flag is copied, so a context kept for later would hold an old value.
    return ChatContext{game.gui,     game.input,           game.command_tree,     game.entities,
                       game.play_sender, game.sounds,      clipboard_access_of(game), *game.screens,
                       *game.in_game_menu, game.spawned,   pointer_grab_of(game)};
}

CreativeContext creative_context_of(GameState& game) {
    return CreativeContext{game.gui,         game.input,          *game.screens,      *game.items,
                           *game.server_hud, game.creative_sends, pointer_grab_of(game)};
}

ContainerContext container_context_of(GameState& game) {
    return ContainerContext{game.gui,      game.input,     *game.screens,  *game.server_hud, *game.items,
                            game.play_sender, game.container_clicks, game.game_mode, game.sounds};
}
