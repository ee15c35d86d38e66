// The two generated lists the block state table is built from: "blocks.txt" (one line
// per block state: id, block name, properties) and "client-jar.txt" (the path of the
// client jar). The rules that derive a state's label, fluid byte and see-through flag
// from its line live here too, so every builder of a table applies them alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/block_state_table.h"

inline constexpr std::string_view kBlockListHeaderWord = "tovi-blocks";
inline constexpr int kBlockListFormat = 1;

struct BlockProperty {
    std::string key;
    std::string value;
    friend bool operator==(const BlockProperty&, const BlockProperty&) = default;
};

struct BlockListLine {
    uint32_t id = 0;
    std::string name;  // without "minecraft:"
    std::vector<BlockProperty> properties;  // file order
    friend bool operator==(const BlockListLine&, const BlockListLine&) = default;
};

// One data line (without its line end); none for a line to skip.
std::optional<BlockListLine> block_list_parse_line(std::string_view line);

// The data lines of a whole "blocks.txt": the header line is skipped unread, every
// other line parsed; a CR before an LF is tolerated.
std::vector<BlockListLine> block_list_parse(std::string_view text);

// The header line "tovi-blocks 1 {version}".
std::string block_list_header(std::string_view version);

// One data line as setup writes it, without its line end.
std::string block_list_format_line(const BlockListLine& line);

// The client jar's path from "client-jar.txt": the text trimmed at both ends.
std::string client_jar_path_parse(std::string_view text);

// The number of states a table built from these lines holds: the largest id, capped
// at 0xfffe, plus one (0 without lines).
size_t block_list_state_count(std::span<const BlockListLine> lines);

// An unsigned 8-bit decimal property value: an optional '+', then digits only, at most
// 255; anything else is none.
std::optional<uint8_t> block_property_u8(std::string_view text);

// The value of the first property with the key, or none.
std::optional<std::string_view> block_property_find(std::span<const BlockProperty> properties,
                                                    std::string_view key);

// "key=value" pairs joined by commas, in order.
std::string block_properties_text(std::span<const BlockProperty> properties);

// The block name with blanks for underscores, then "key:value" for every property
// but waterlogged, all joined by single blanks.
std::string block_state_label(std::string_view name, std::span<const BlockProperty> properties);

// The fluid byte of a state of the block: water and lava by their level, the always
// submerged plants, and any waterlogged=true state.
uint8_t block_fluid_byte(std::string_view name, std::span<const BlockProperty> properties);

// Leaves, glass, ice, slime and honey: blocks the mesher looks through.
bool block_is_see_through(std::string_view name);

// Sizes every per-state list for these lines and fills what the lines alone decide:
// the block of each state, its property text, label, fluid byte and see-through flag.
// Later lines for the same id replace earlier ones; names keep their first place.
// Also sets the white layer 0 and the empty and full-cube shapes, with every outline
// shape the full cube.
void block_table_apply_lines(BlockStateTable& table, std::span<const BlockListLine> lines);
