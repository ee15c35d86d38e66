/*
 * Turns tab-separated block lines into the per-state lists of a block state table, and formats
 * such lines as text again. A whole text goes through block_list_parse to block_list_parse_line,
 * which drops a line whose id cannot be read. The surviving lines go to block_table_apply_lines,
 * which sizes the lists by the largest id and fills them using the label, fluid and see-through
 * rules defined here. Nothing is kept between calls; the table passed in is the one thing changed.
 */
#include "gamedata/block_list.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace {

// An optional '+' then digits only, no overflow.
std::optional<uint32_t> parse_u32(std::string_view text) {
    // At most one sign is removed: "+5" reads as 5, while "++5" still fails in from_chars. A lone
    // "+" leaves nothing and is refused by the next check.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, or "12a" would pass as 12. A value above 4294967295
    // sets ec.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<BlockListLine> block_list_parse_line(std::string_view line) {
    const size_t tab = line.find('\t');
    // A line without a tab, an empty one included, has no name field and is skipped.
    if (tab == std::string_view::npos) return std::nullopt;
    // from_chars would take a '-' sign; only digits after an optional '+' are ids.
    const std::string_view id_text = line.substr(0, tab);
    if (id_text.find('-') != std::string_view::npos) return std::nullopt;
    const auto id = parse_u32(id_text);
    if (!id) return std::nullopt;
    BlockListLine parsed;
    parsed.id = *id;
    std::string_view rest = line.substr(tab + 1);
    const size_t name_end = rest.find('\t');
    // Without a second tab name_end is npos, so substr takes the whole rest as the name and the
    // entry is returned with no properties.
    parsed.name = std::string(rest.substr(0, name_end));
    if (name_end == std::string_view::npos) return parsed;
    rest.remove_prefix(name_end + 1);
    // A further tab ends the property field; what follows it is ignored.
    rest = rest.substr(0, rest.find('\t'));
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        const size_t equals = piece.find('=');
        // A piece without '=' is dropped, which also covers an empty property field. The first '='
        // splits the piece, so "a=b=c" gives the key "a" and the value "b=c".
        if (equals != std::string_view::npos)
            parsed.properties.push_back({std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return parsed;
}

std::vector<BlockListLine> block_list_parse(std::string_view text) {
    std::vector<BlockListLine> lines;
    bool header = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without an LF this is the last line, and the emptied text ends the loop. A final LF
        // leaves nothing behind it, so it adds no empty line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (header) {
            header = false;
            continue;
        }
        if (auto parsed = block_list_parse_line(line)) lines.push_back(std::move(*parsed));
    }
    return lines;
}

std::string block_list_header(std::string_view version) {
    return std::string(kBlockListHeaderWord) + " " + std::to_string(kBlockListFormat) + " " + std::string(version);
}

std::string block_list_format_line(const BlockListLine& line) {
    return std::to_string(line.id) + "\t" + line.name + "\t" + block_properties_text(line.properties);
}

std::string client_jar_path_parse(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

size_t block_list_state_count(std::span<const BlockListLine> lines) {
    // Needed because the result below is at least 1.
    if (lines.empty()) return 0;
    uint32_t largest = 0;
    for (const BlockListLine& line : lines) largest = std::max(largest, line.id);
    // Capped before the 1 is added: ids 0, 7 and 3 give 8 states, and an id of 4294967295 gives
    // 65535 instead of wrapping to 0.
    return static_cast<size_t>(std::min(largest, kMaxBlockStateId)) + 1;
}

std::optional<uint8_t> block_property_u8(std::string_view text) {
    if (text.find('-') != std::string_view::npos) return std::nullopt;
    const auto value = parse_u32(text);
    // Checked before the cast, which would turn 256 into 0.
    if (!value || *value > 255) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

std::optional<std::string_view> block_property_find(std::span<const BlockProperty> properties,
                                                    std::string_view key) {
    // The result is a view into the property's own string, so it holds only while the properties
    // live unchanged.
    for (const BlockProperty& property : properties)
        if (property.key == key) return std::string_view(property.value);
    return std::nullopt;
}

std::string block_properties_text(std::span<const BlockProperty> properties) {
    std::string text;
    for (const BlockProperty& property : properties) {
        // Empty only before the first pair, since each pair adds at least its '='.
        if (!text.empty()) text += ',';
        text += property.key;
        text += '=';
        text += property.value;
    }
    return text;
}

std::string block_state_label(std::string_view name, std::span<const BlockProperty> properties) {
    std::string label(name);
    // Runs before the properties are added, so underscores in keys and values stay: "oak_log" with
    // axis=y becomes "oak log axis:y".
    std::replace(label.begin(), label.end(), '_', ' ');
    for (const BlockProperty& property : properties) {
        if (property.key == "waterlogged") continue;
        label += ' ';
        label += property.key;
        label += ':';
        label += property.value;
    }
    return label;
}

uint8_t block_fluid_byte(std::string_view name, std::span<const BlockProperty> properties) {
    const auto level_text = block_property_find(properties, "level");
    // A missing or unreadable level counts as 0, which by_level turns into the full amount.
    const int level = level_text ? block_property_u8(*level_text).value_or(0) : 0;
    auto by_level = [level](int full) {
        // Higher levels hold less: from a full amount of 8, level 3 leaves 5 and level 7 leaves 1.
        // From level 8 on the amount is full again, with the falling flag set.
        if (level == 0) return full;
        if (level < 8) return full - level;
        return full | kFluidFalling;
    };
    if (name == "water") return static_cast<uint8_t>(by_level(kFluidWater | 8));
    if (name == "lava") return static_cast<uint8_t>(by_level(kFluidLava | 8));
    if (name == "kelp" || name == "kelp_plant" || name == "seagrass" || name == "tall_seagrass" ||
        name == "bubble_column")
        return kFluidWater | 8;
    for (const BlockProperty& property : properties)
        if (property.key == "waterlogged" && property.value == "true") return kFluidWater | 8;
    return 0;
}

bool block_is_see_through(std::string_view name) {
    return name.ends_with("leaves") || name.ends_with("glass") || name == "ice" || name == "frosted_ice" ||
           name == "slime_block" || name == "honey_block";
}

void block_table_apply_lines(BlockStateTable& table, std::span<const BlockListLine> lines) {
    const size_t count = block_list_state_count(lines);
    table.states.assign(count, StateInfo{});
    table.state_block.assign(count, 0);
    table.state_properties.assign(count, std::string{});
    table.state_labels.assign(count, std::string{});
    table.state_fluid.assign(count, 0);
    table.state_see_through.assign(count, 0);
    table.state_leaves.assign(count, 0);
    table.state_particle.assign(count, ParticleTexture{});
    // Shape 1 is the full cube that block_table_add_base_entries puts in place when the shape list
    // is empty.
    table.state_outline_shape.assign(count, 1);
    table.state_model_choices.assign(count, {});
    table.state_rotation_set.assign(count, 0);
    table.block_names.clear();
    block_table_add_base_entries(table);
    std::unordered_map<std::string, uint16_t, FxStringHash, std::equal_to<>> block_index;
    for (const BlockListLine& line : lines) {
        // The count is capped, so an id above 0xfffe has no slot and would be written past the end
        // of the lists.
        if (line.id >= count) continue;
        // The size is read before the name is pushed, so it is the index the name is about to get.
        // A name seen before keeps its first index.
        auto [entry, added] = block_index.try_emplace(line.name, static_cast<uint16_t>(table.block_names.size()));
        if (added) table.block_names.push_back(line.name);
        table.state_block[line.id] = entry->second;
        table.state_properties[line.id] = block_properties_text(line.properties);
        table.state_labels[line.id] = block_state_label(line.name, line.properties);
        table.state_fluid[line.id] = block_fluid_byte(line.name, line.properties);
        table.state_see_through[line.id] = block_is_see_through(line.name) ? 1 : 0;
    }
}
