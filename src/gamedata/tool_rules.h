// Which tool mines which block how fast: block tags from the client jar, the matching
// of tool rules, and the break progress per game tick.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/zip.h"
#include "gamedata/gamedata_tables.h"

// Nested tags deeper than this below the outermost one are not read, which also ends
// reference cycles.
inline constexpr int kTagMaxDepth = 8;

// Adds the block ids of the jar's block tag name (no '#', no namespace) to set, nested
// tags included. Missing or malformed tag files add nothing.
void gamedata_resolve_tag(ZipArchive& jar, std::string_view name, TextSet& set, int depth = 0);

// Every tag named by a tool rule of the items, each resolved from the jar into its own
// set; a tag whose file is missing still gets an (empty) entry.
TextMap<TextSet> gamedata_load_tool_tags(ZipArchive& jar, const TextMap<ItemInfo>& items);

// What boot installs: both built-in tables, with the tool tags resolved from the client
// jar when one is open (else no tags). Rows the parsers skip are added to log as
// Dutch lines.
GamedataTables gamedata_build(ZipArchive* jar, std::vector<std::string>* log = nullptr);

// Whether a rule's entries name the block, directly or through a tag. Without any tags
// in the tables only plain ids can match.
bool gamedata_tool_rule_matches(const GamedataTables& tables, std::span<const std::string> entries,
                                std::string_view block);

// The three mining attributes of the local player, as the server last sent them.
struct MiningAttributes {
    float efficiency = 0.0f;               // added to a tool speed above 1
    float block_break_speed = 1.0f;        // multiplies every speed
    float submerged_mining_speed = 0.2f;   // multiplies the speed while the eyes are in water
    friend bool operator==(const MiningAttributes&, const MiningAttributes&) = default;
};

// The fraction of the block broken in one tick (20 a second); 0 for an unbreakable
// block or one missing from the table, 1 for one of hardness 0. item is the held
// item's id, none for an empty hand.
float gamedata_break_progress(const GamedataTables& tables, std::optional<std::string_view> item,
                              std::string_view block, bool on_ground, bool submerged,
                              const MiningAttributes& attributes);
