// The command suggestions of the chat line: the parse against the server's command
// tree after each edit, the requests to the server for completions, its replies,
// player-name completion on plain lines, Tab, the 10-item window and the grey rest of
// the selected item after the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hud/chat_input.h"
#include "net/command_tree.h"
#include "world/entity_store.h"

inline constexpr size_t kChatSuggestionWindow = 10;

// Renews the parse; drops a list made for another line and a dismissal of another line.
void chat_input_parse_command(ChatInput& input, const CommandTree& tree);
// The request to send now: id and line, for a changed command line with the cursor at
// its end; at most one per call.
std::optional<std::pair<uint32_t, std::string>> chat_input_suggestion_query(ChatInput& input);
// Takes the reply to the outstanding request for the current line; drops any other.
void chat_apply_server_suggestions(ChatInput& input, const CommandSuggestions& reply);
// Lists the names that complete the word before the cursor, sorted without letter case.
void chat_complete_player_name(ChatInput& input, std::span<const std::string> names);
// The names of the player list as a chat line may hold them: what the line never holds
// left out, empty and repeated names dropped, in byte order so that names equal but for
// letter case always list alike.
std::vector<std::string> chat_player_names(const EntityStore& entities);
// Puts the selected item into the line; once applied, each call moves on (back with
// Shift) and replaces the item put in before.
void chat_input_tab(ChatInput& input, bool shift);
// Moves the selection with wrap-around; the window follows it.
void chat_suggestion_cycle(ChatSuggestions& list, int delta);
// Moves the window by one item, inside the list.
void chat_suggestion_scroll(ChatSuggestions& list, int delta);
// The rest of the selected item after what was typed, while it matches exactly.
std::optional<std::string> chat_suggestion_ghost_text(const ChatInput& input);
