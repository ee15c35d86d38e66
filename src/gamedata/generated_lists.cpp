/*
 * Turns parsed JSON reports into sorted, tab-separated text with one line per block state or
 * registry entry. Both builders collect the usable entries, skip those without a numeric id, sort
 * them and join them into one string. Sorting on id and then on text or name makes the output
 * independent of the order in the report. A report without the expected structure gives an error
 * instead of a text.
 */
#include "gamedata/generated_lists.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "gamedata/block_list.h"
#include "gamedata/game_version.h"
#include "net/registry.h"

namespace {

// Fraction dropped, beyond the range the nearest end, NaN 0.
int64_t json_id(double number) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(number)) return 0;
    // The literal rounds to 2^63, the first double too large for int64_t, hence >= and not >.
    if (number >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (number <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(number);
}

void append_decimal(std::string& out, int64_t value) {
    // Enough for the longest value, 20 characters with the minus sign, so the conversion cannot
    // run out of room.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// One output line without its newline, beside the number it is sorted by.
struct StateLine {
    uint32_t key;
    std::string text;
};

}  // namespace

Result<std::string> setup_write_block_list(const JsonValue& report) {
    const JsonObject* blocks = report.as_object();
    if (!blocks) return invalid_data("blocks.json heeft een onverwachte vorm");
    std::vector<StateLine> lines;
    for (const JsonMember& block : *blocks) {
        const JsonArray* states = json_index(block.value, "states").as_array();
        if (!states) continue;
        const std::string_view name = strip_minecraft_prefix(block.key);
        for (const JsonValue& state : *states) {
            const std::optional<double> id = json_index(state, "id").as_number();
            if (!state.is_object() || !id) continue;
            StateLine line;
            const int64_t full_id = json_id(*id);
            // The key keeps the low 32 bits while the text shows the full id. Ids from 0 to
            // 4294967295 sort by value; -1 becomes 4294967295 and goes to the end.
            line.key = static_cast<uint32_t>(static_cast<uint64_t>(full_id));
            append_decimal(line.text, full_id);
            line.text += '\t';
            line.text += name;
            line.text += '\t';
            bool first = true;
            // A state without properties keeps the tab before them, so its line still has three
            // fields. With two it reads like "7<tab>name<tab>a=x,b=y", in the order of the report.
            if (const JsonObject* properties = json_index(state, "properties").as_object()) {
                for (const JsonMember& property : *properties) {
                    const std::string* value = property.value.as_string();
                    // Skipped before the comma is written, so a value that is no string leaves no
                    // empty place.
                    if (!value) continue;
                    if (!first) line.text += ',';
                    first = false;
                    line.text += property.key;
                    line.text += '=';
                    line.text += *value;
                }
            }
            lines.push_back(std::move(line));
        }
    }
    // Also reached when blocks are present but none has a usable state.
    if (lines.empty()) return invalid_data("blocks.json bevat geen blokken");
    std::stable_sort(lines.begin(), lines.end(), [](const StateLine& a, const StateLine& b) {
        return a.key != b.key ? a.key < b.key : a.text < b.text;
    });
    std::string out = block_list_header(kGameVersion) + "\n";
    size_t total = out.size();
    // The extra one per line is its newline; with the exact size reserved, appending does not
    // reallocate.
    for (const StateLine& line : lines) total += line.text.size() + 1;
    out.reserve(total);
    for (const StateLine& line : lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}

std::optional<std::pair<int64_t, std::string>> registries_entry_protocol_id(std::string_view key,
                                                                            const JsonValue& entry) {
    const std::optional<double> id = json_index(entry, "protocol_id").as_number();
    if (!id) return std::nullopt;
    return std::pair<int64_t, std::string>{json_id(*id), std::string(strip_minecraft_prefix(key))};
}

// A missing registry and one without an entries object give the same error. An entries object that
// holds nothing usable gives an empty text, not an error as in the block list.
Result<std::string> registries_read_ids(const JsonValue& registries, std::string_view registry) {
    const JsonObject* entries = json_index(json_index(registries, registry), "entries").as_object();
    if (!entries) return invalid_data("registries.json bevat geen " + std::string(registry));
    std::vector<std::pair<int64_t, std::string>> ids;
    for (const JsonMember& member : *entries)
        if (auto id = registries_entry_protocol_id(member.key, member.value)) ids.push_back(std::move(*id));
    // Pairs compare by id first and by name for equal ids.
    std::sort(ids.begin(), ids.end());
    std::string out;
    for (const auto& [id, name] : ids) {
        append_decimal(out, id);
        out += '\t';
        out += name;
        out += '\n';
    }
    return out;
}
