// What the game does with the chat: opening it by the chat key or "/", the keys, typed
// characters, the wheel and the left button while it is open, sending a finished line,
// the per-frame suggestion request, the bed screen, and the own notices and received
// texts that become chat lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/input_contexts.h"
#include "net/command_tree.h"
#include "ui/text_editor.h"

struct ChatInput;
struct GameState;
struct InputState;
struct ProcessState;

// Ctrl and Shift as held now.
TextKeyMods game_text_key_mods(const InputState& input);

// Opens the chat with the initial text ("" or "/"): parsed, held keys released.
void chat_open(const ChatContext& c, std::string_view initial);
// A key press while the chat is open; the chat takes every key.
void chat_key(const ChatContext& c, uint32_t code);
// A typed character: into the open chat, or "/" opening it. Whether the chat took it.
bool chat_char(const ChatContext& c, char32_t typed);
// The wheel while the chat is open.
void chat_wheel(GuiState& gui, const InputState& input, float delta);
// A left press while the chat is open in bed mode, in a window of width x height
// pixels: the leave-bed button. Outside the bed the chat's lines take a press only for
// the addons, which the receiver asks.
void chat_bed_press(const ChatContext& c, uint32_t width, uint32_t height);
// Once a frame: the suggestion request for a changed command line, and the bed screen
// following whether the player sleeps.
void chat_frame(const ChatContext& c, bool sleeping);
// A line of the server or of the game itself into the chat, now.
void chat_add_line(ProcessState& process, std::string_view text);
// The server's command tree arrived: the line is checked against it from now on.
void chat_take_command_tree(CommandTree& held, ChatInput& input, CommandTree tree);
