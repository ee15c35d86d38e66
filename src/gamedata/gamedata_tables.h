// The built-in block and item tables: per block its sounds, hardness and movement
// factors, per item its stack size, durability, rarity and mining rules, and the block
// tags the mining rules name. Compiled into the program as text and parsed once.
//
// The process keeps one installed instance. Boot builds it complete (tags resolved from
// the client jar) and installs it; before that there is none, and readers are told so
// instead of getting a tagless copy that would stay for the whole run. A test may
// install its own and put the earlier one back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Lookups by string_view without building a string.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

struct BlockInfo {
    // break, step, place, hit, fall; empty means no event
    std::array<std::string, 5> sound_events;
    float hardness = 1.0f;  // negative: unbreakable; 0: breaks at once
    float volume = 1.0f;
    float pitch = 1.0f;
    float friction = 1.0f;
    float speed_factor = 1.0f;
    float jump_factor = 1.0f;
    bool needs_tool = false;  // drops only when mined with a correct tool
};

enum class ItemRarity : uint8_t { Common = 0, Uncommon = 1, Rare = 2, Epic = 3 };

struct ToolRule {
    std::vector<std::string> blocks;  // block ids and '#'-prefixed tag names
    std::optional<float> speed;
    std::optional<bool> correct_for_drops;
};

struct ItemInfo {
    std::vector<ToolRule> tool_rules;  // table order; empty for anything but a tool
    int32_t durability = 0;
    int32_t max_stack = 64;
    float default_speed = 1.0f;
    ItemRarity rarity = ItemRarity::Common;
};

struct GamedataTables {
    TextMap<BlockInfo> blocks;
    TextMap<ItemInfo> items;
    TextMap<TextSet> tags;  // tag name without '#' -> block ids
};

// The built-in texts.
std::string_view gamedata_block_table_text();
std::string_view gamedata_item_table_text();

// Parsing never fails: rows too short to read are skipped and unreadable numbers take
// their defaults. When skipped is given, it gets one Dutch log line per skipped row
// (empty lines are not rows and are not reported).
TextMap<BlockInfo> gamedata_parse_blocks(std::string_view text, std::vector<std::string>* skipped = nullptr);
TextMap<ItemInfo> gamedata_parse_items(std::string_view text, std::vector<std::string>* skipped = nullptr);

// Both built-in tables parsed, with no tags.
GamedataTables gamedata_init();

// Installs the instance, replacing any earlier one, and returns the one it replaced
// (null when none), for gamedata_restore. Safe from any thread. A replaced instance
// stays readable by whoever holds it: none is ever freed.
const GamedataTables* gamedata_install(GamedataTables tables);
// Puts back an instance that an install returned (or gamedata_tables gave); null
// leaves none installed.
void gamedata_restore(const GamedataTables* previous);
// The installed instance, or null before gamedata_install. Never builds one itself.
// Lock-free; an instance never changes once installed.
const GamedataTables* gamedata_tables();

// Readers' lookups; tables may be null (not installed yet).
const BlockInfo* gamedata_block(const GamedataTables* tables, std::string_view id);
const ItemInfo* gamedata_item(const GamedataTables* tables, std::string_view id);
// At least 1; 64 for an item missing from the table.
int32_t item_max_stack_size(const GamedataTables* tables, std::string_view id);
