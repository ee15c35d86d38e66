/*
 * Keeps one suggestion list tied to the exact line it was made for. After an edit the parse drops
 * a list whose line has changed, the query then asks for a new one, and the reply is taken if it
 * still fits the line. Tab changes the line itself, so it marks both the list and the last request
 * as belonging to the new text; without that the next parse would drop the list being stepped
 * through. A stored list has at least one item, which the code that picks the selected item relies
 * on.
 */
#include "hud/chat_suggestions.h"

#include <algorithm>

#include "base/utf8.h"

namespace {

// Moves the window no further than needed: with it at 0, selecting item 12 moves it to 3 and shows
// 3 to 12.
void window_follows(ChatSuggestions& list) {
    if (list.selected < list.window_start) list.window_start = list.selected;
    if (list.selected >= list.window_start + kChatSuggestionWindow)
        list.window_start = list.selected - (kChatSuggestionWindow - 1);
}

size_t step_wrapping(size_t at, size_t count, int delta) {
    if (count == 0) return 0;
    // Index 0 steps back to the last item. An index past the end is first brought to the count, so
    // it lands on the last item as well.
    if (delta < 0) return at == 0 ? count - 1 : std::min(at, count) - 1;
    return (at + 1) % count;
}

ChatSuggestions list_for(const ChatInput& input, std::vector<std::string> items, size_t start, size_t end) {
    ChatSuggestions list;
    list.items = std::move(items);
    // Taken from the line as it is now, so the line must already have its final text; selection,
    // window and the applied mark start afresh.
    list.made_for = input.text;
    list.start = start;
    list.end = end;
    return list;
}

}  // namespace

void chat_input_parse_command(ChatInput& input, const CommandTree& tree) {
    input.parse = command_tree_parse(tree, input.text);
    if (input.suggestions && input.suggestions->made_for != input.text) input.suggestions.reset();
    if (input.dismissed_text && *input.dismissed_text != input.text) input.dismissed_text.reset();
}

std::optional<std::pair<uint32_t, std::string>> chat_input_suggestion_query(ChatInput& input) {
    if (input.text.empty() || input.text[0] != '/' || input.dismissed_text) return std::nullopt;
    // The line is not recorded as requested here, so the request still goes out once the cursor is
    // back at the end.
    if (input.cursor != utf8_char_count(input.text)) return std::nullopt;
    if (input.text == input.last_request_text) return std::nullopt;
    input.last_request_text = input.text;
    // A new number for each request makes replies to earlier ones fail the comparison when they
    // arrive late.
    ++input.request_id;
    return std::pair{input.request_id, input.text};
}

void chat_apply_server_suggestions(ChatInput& input, const CommandSuggestions& reply) {
    if (static_cast<uint32_t>(reply.transaction_id) != input.request_id || input.text != input.last_request_text ||
        input.dismissed_text)
        return;
    // The server's numbers are its own: the range stays inside the line whatever they are.
    const uint64_t n = utf8_char_count(input.text);
    const uint64_t start = std::min<uint64_t>(reply.start, n);
    // The length is cut to n before adding, so the sum cannot overflow. With 5 characters, start 3
    // and length 9, the sum is 3 + 5 = 8 and the end becomes 5.
    const uint64_t end = std::clamp<uint64_t>(start + std::min<uint64_t>(reply.length, n), start, n);
    std::vector<std::string> items;
    // Drops a match equal to the one before it and otherwise keeps the server's order.
    for (const std::string& match : reply.matches)
        if (items.empty() || items.back() != match) items.push_back(match);
    if (items.empty()) {
        input.suggestions.reset();
        return;
    }
    input.suggestions = list_for(input, std::move(items), static_cast<size_t>(start), static_cast<size_t>(end));
}

void chat_complete_player_name(ChatInput& input, std::span<const std::string> names) {
    const size_t cursor = std::min(input.cursor, utf8_char_count(input.text));
    const size_t cursor_byte = chat_byte_offset(input.text, cursor);
    // At byte 0 there is nothing to search, and cursor_byte - 1 would wrap and search the whole
    // line.
    const size_t blank = cursor_byte == 0 ? std::string::npos : input.text.rfind(' ', cursor_byte - 1);
    const size_t word_byte = blank == std::string::npos ? 0 : blank + 1;
    // For "hi Bo" with the cursor at 5 the prefix is "bo" and characters 3..5 are replaced. Right
    // after a blank the prefix is empty and every name matches.
    const std::string prefix = chat_lower_ascii(std::string_view(input.text).substr(word_byte, cursor_byte - word_byte));
    std::vector<std::pair<std::string, std::string>> matches;  // lower-cased, as listed
    for (const std::string& name : names) {
        std::string key = chat_lower_ascii(name);
        if (key.starts_with(prefix)) matches.emplace_back(std::move(key), name);
    }
    // Without a match, a list already there stays as it is.
    if (matches.empty()) return;
    // Stable, so names differing just in letter case keep the order they were passed in.
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> items;
    for (auto& match : matches) items.push_back(std::move(match.second));
    input.suggestions =
        list_for(input, std::move(items), utf8_char_count(std::string_view(input.text).substr(0, word_byte)), cursor);
}

std::vector<std::string> chat_player_names(const EntityStore& entities) {
    std::vector<std::string> names;
    names.reserve(entities.players.size());
    for (const auto& [uuid, entry] : entities.players) {
        // Filtered before sorting, so that names which become empty or equal through the filter
        // are dropped as well.
        std::string name = chat_text_filtered(entry.name, kChatInputMaxChars);
        if (!name.empty()) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void chat_input_tab(ChatInput& input, bool shift) {
    if (!input.suggestions) return;
    ChatSuggestions& list = *input.suggestions;
    // The first Tab puts in the item already selected; stepping starts with the second.
    if (list.applied) {
        list.selected = step_wrapping(list.selected, list.items.size(), shift ? -1 : 1);
        window_follows(list);
    }
    list.applied = true;
    // The item goes in as typed text would: filtered and within the line's room, so the
    // line sent is the line shown and never holds what a server refuses.
    const size_t n = utf8_char_count(input.text);
    const size_t start = std::min(list.start, n);
    // Selects the range to be replaced, since chat_input_insert replaces the selection.
    input.anchor = start;
    input.cursor = std::clamp(list.end, start, n);
    chat_input_insert(input, list.items[std::min(list.selected, list.items.size() - 1)]);
    list.start = start;
    // Read from the cursor because the filter or the line's limit may have shortened the item.
    // "/ga" with range 1..3 and item "gamemode" becomes "/gamemode" with range 1..9, which the
    // next Tab replaces.
    list.end = input.cursor;
    list.made_for = input.text;
    input.last_request_text = input.text;
}

void chat_suggestion_cycle(ChatSuggestions& list, int delta) {
    list.selected = step_wrapping(list.selected, list.items.size(), delta);
    window_follows(list);
}

void chat_suggestion_scroll(ChatSuggestions& list, int delta) {
    // The furthest start that still fills the window: 4 for 14 items, 0 for 10 or fewer. The
    // selection stays put and may leave the window.
    const size_t last = list.items.size() > kChatSuggestionWindow ? list.items.size() - kChatSuggestionWindow : 0;
    if (delta < 0) {
        list.window_start = list.window_start > 0 ? std::min(list.window_start - 1, last) : 0;
    } else {
        list.window_start = std::min(list.window_start + 1, last);
    }
}

std::optional<std::string> chat_suggestion_ghost_text(const ChatInput& input) {
    if (!input.suggestions || input.suggestions->applied) return std::nullopt;
    const ChatSuggestions& list = *input.suggestions;
    const size_t n = utf8_char_count(input.text);
    // The rest is drawn at the line's end, so it fits there only if the cursor and the replaced
    // range both end there.
    if (input.cursor != n || input.cursor != list.end || list.start > n) return std::nullopt;
    const size_t from = chat_byte_offset(input.text, list.start);
    const std::string_view typed = std::string_view(input.text).substr(from);
    const std::string& item = list.items[std::min(list.selected, list.items.size() - 1)];
    // Compared with letter case, unlike the name search: "/gam" with "gamemode" from 1 gives
    // "emode", but "bo" with "Bob" gives nothing.
    if (item.size() <= typed.size() || !item.starts_with(typed)) return std::nullopt;
    // Drawn only, but drawn as text: no codes or controls of the server's get through.
    std::string rest = chat_text_filtered(std::string_view(item).substr(typed.size()), SIZE_MAX);
    if (rest.empty()) return std::nullopt;
    return rest;
}
