/*
 * Parses a blank-separated text table built into the program and turns its rows into entity types.
 * Both builders share one row walker: one gathers the rows in a map and looks up each requested
 * name, the other copies the rows out in table order. Row names stay views into the table text
 * until an EntityType is made, so that text must outlive the call.
 */
#include "world/entity_types.h"

#include <charconv>
#include <unordered_map>

namespace {

const char kSizeTable[] =
#include "data/entity_sizes.inc"
    ;

struct SizeRow {
    std::string_view name;
    float width = 0;
    float height = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The next blank-separated field of the line, advancing past it.
std::string_view next_field(std::string_view& line) {
    size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !is_blank(line[end])) ++end;
    std::string_view field = line.substr(start, end - start);
    line.remove_prefix(end);
    return field;
}

bool read_float(std::string_view text, float& out) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The number must fill the whole field: "0.6x" is refused, not read as 0.6.
    return error == std::errc() && end == text.data() + text.size();
}

template <class Visit>
void for_each_row(std::string_view table, Visit&& visit) {
    while (!table.empty()) {
        size_t newline = table.find('\n');
        std::string_view line = table.substr(0, newline);
        // A last line without a newline takes the rest of the table, which ends the loop.
        table.remove_prefix(newline == std::string_view::npos ? table.size() : newline + 1);
        SizeRow row;
        row.name = next_field(line);
        if (row.name.empty()) continue;
        // The width must be read first, since each next_field call moves the line on. Fields after
        // the height are ignored.
        if (!read_float(next_field(line), row.width) || !read_float(next_field(line), row.height)) continue;
        visit(row);
    }
}

}  // namespace

// The 1 taken off is the literal's closing NUL, which would otherwise join the last field.
std::string_view entity_size_table_text() { return {kSizeTable, sizeof kSizeTable - 1}; }

std::vector<EntityType> entity_types_build(std::span<const std::string> names,
                                           std::string_view size_table) {
    std::unordered_map<std::string_view, SizeRow> sizes;
    for_each_row(size_table, [&](const SizeRow& row) { sizes[row.name] = row; });
    std::vector<EntityType> types;
    types.reserve(names.size());
    for (const std::string& name : names) {
        EntityType type{name};
        if (auto found = sizes.find(name); found != sizes.end() && !name.empty()) {
            type.width = found->second.width;
            type.height = found->second.height;
        }
        types.push_back(std::move(type));
    }
    return types;
}

std::vector<EntityType> entity_types_builtin() {
    std::vector<EntityType> types;
    for_each_row(entity_size_table_text(), [&](const SizeRow& row) {
        types.push_back({std::string(row.name), row.width, row.height});
    });
    return types;
}
