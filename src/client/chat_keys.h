// What the game does with the chat: opening it by the chat key or "/", the keys, typed
// characters, the wheel and the left button while it is open, sending a finished line,
// the per-frame suggestion request, the bed screen, and the own notices and received
// texts that become chat lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/command_tree.h"
#include "ui/text_editor.h"

struct FrameState;
struct GameState;

// The game's clipboard as every text field's Ctrl+C, Ctrl+X and Ctrl+V use it.
TextClipboard game_text_clipboard(GameState& game);
// Ctrl and Shift as held now.
TextKeyMods game_text_key_mods(const GameState& game);

// Opens the chat with the initial text ("" or "/"): parsed, held keys released.
void chat_open(GameState& game, std::string_view initial);
// A key press while the chat is open; the chat takes every key.
void chat_key(FrameState& state, GameState& game, uint32_t code);
// A typed character: into the open chat, or "/" opening it. Whether the chat took it.
bool chat_char(GameState& game, char32_t c);
// The wheel while the chat is open.
void chat_wheel(GameState& game, float delta);
// A left press while the chat is open; false when the press goes on to the world.
bool chat_left_press(FrameState& state, GameState& game);
// Once a frame: the suggestion request for a changed command line, and the bed screen
// following whether the player sleeps.
void chat_frame(GameState& game, bool sleeping);
// A line of the server or of the game itself into the chat, now.
void chat_add_line(GameState& game, std::string_view text);
// The server's command tree arrived: the line is checked against it from now on.
void chat_take_command_tree(GameState& game, CommandTree tree);
