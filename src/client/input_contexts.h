// What the input's handlers read and change, each a small record of references made
// from the game's state at the receiver that hands an event on, so that a handler
// reads only the parts it names and its header needs no game state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandTree;
struct ContainerClick;
struct CreativeSlotSend;
struct EntityStore;
struct GameSounds;
struct GameState;
struct GuiState;
struct InGameMenu;
struct InputState;
struct ItemTable;
struct ProcessState;
struct ServerHud;
struct SessionHandles;
struct TextClipboard;
struct WorldScreens;

// The pointer's grab: the flag the game reads and the window's call (none without a window).
struct PointerGrab {
    bool& grabbed;
    const std::function<void(bool)>& window;
};

// Grabs or frees the pointer.
void pointer_grab_set(const PointerGrab& grab, bool grabbed);

// The window's clipboard as the text fields copy and paste through it; either side is
// empty without a window.
struct ClipboardAccess {
    const std::function<std::optional<std::string>()>& get;
    const std::function<void(std::string_view)>& set;
};

// The clipboard as every text field's Ctrl+C, Ctrl+X and Ctrl+V use it.
TextClipboard text_clipboard_of(const ClipboardAccess& access);

// The open chat and what opens it: the line and its checks against the server's
// commands, the players' names Tab completes, the sends of a line, a suggestion request
// and leaving a bed, and what decides whether "/" opens it.
struct ChatContext {
    GuiState& gui;  // the chat, and the scale its bed button is laid out in
    InputState& input;
    const CommandTree& command_tree;
    const EntityStore& entities;  // the players' names, the own id
    const std::optional<SessionHandles>& play_sender;
    const GameSounds& sounds;
    ClipboardAccess clipboard;
    const WorldScreens& screens;
    const InGameMenu& in_game_menu;
    bool spawned = false;
    PointerGrab grab;
};

// The creative inventory: its screen with the interface, the stack on the pointer, the
// inventory it edits and the changes waiting for the server.
struct CreativeContext {
    GuiState& gui;
    InputState& input;
    WorldScreens& screens;
    const ItemTable& items;
    ServerHud& server_hud;  // the inventory
    std::vector<CreativeSlotSend>& sends;
    PointerGrab grab;
};

// An open container screen: its slots and the stack on the pointer, the recipe book
// and the trade list, the clicks waiting for the frame's sends and what the server
// hears at once.
struct ContainerContext {
    GuiState& gui;
    const InputState& input;
    WorldScreens& screens;
    ServerHud& server_hud;  // the recipe book and the item tags
    const ItemTable& items;
    const std::optional<SessionHandles>& play_sender;
    std::vector<ContainerClick>& clicks;
    uint8_t game_mode = 0;
    const GameSounds& sounds;
};

PointerGrab pointer_grab_of(ProcessState& process);
ClipboardAccess clipboard_access_of(const ProcessState& process);
// The game's clipboard as a text field uses it.
TextClipboard game_text_clipboard(const ProcessState& process);
ChatContext chat_context_of(GameState& game);
CreativeContext creative_context_of(GameState& game);
ContainerContext container_context_of(GameState& game);
