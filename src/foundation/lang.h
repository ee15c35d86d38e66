// The process-wide language state: the selected language code (what the client
// information tells the server) and the Minecraft language table that translation
// keys resolve through. The game's boot installs both; the text-only client never
// does, so it runs with "en_us" and no table, and every lookup finds nothing. Each
// setter returns what it replaced, so whoever changes one for a while (a test) can
// put it back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct LangKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// Minecraft's translation texts by key, as in the game's language files.
using LangTable = std::unordered_map<std::string, std::string, LangKeyHash, std::equal_to<>>;

// "en_us" until something selects another language.
std::string lang_selected_code();
std::string lang_set_selected_code(std::string code);

std::shared_ptr<const LangTable> lang_install_minecraft_table(LangTable table);
// Any table (one an install returned), or null for none.
std::shared_ptr<const LangTable> lang_put_minecraft_table(std::shared_ptr<const LangTable> table);
// Back to the state before installation; the game never needs it, tests do.
void lang_remove_minecraft_table();

// The table's text for the key, or nothing when the key or the table is absent.
// Safe from any thread; a lookup holds a lock only long enough to take a reference
// to the table.
std::optional<std::string> lang_lookup(std::string_view key);
