/*
 * Parses the two tab-separated texts built into the program into maps keyed by id, and keeps the
 * one set of tables that the rest of the process reads. gamedata_init runs both texts through
 * parse_rows, which cuts lines and fields and leaves the meaning of a row to the lambda of its
 * caller. The result goes to gamedata_install, which takes ownership and publishes a pointer;
 * readers fetch that pointer with gamedata_tables and hand it to the lookups. Until an install the
 * pointer is null, and the lookups answer as if the id were missing.
 */
#include "gamedata/gamedata_tables.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <mutex>

namespace {

constexpr char kBlockTable[] =
#include "data/gamedata_blocks.inc"
    ;
constexpr char kItemTable[] =
#include "data/gamedata_items.inc"
    ;

// Minimum counts, not exact ones: an item row may carry a fifth field with its mining rules.
constexpr size_t kBlockFields = 9;
constexpr size_t kItemFields = 4;
// Same order as BlockInfo::sound_events, because sound_events_of fills both by index.
constexpr std::array<std::string_view, 5> kSoundEventWords = {"break", "step", "place", "hit", "fall"};

// Gives at least one part, so parts[0] exists even for empty text; "a,,b" gives three parts, the
// middle one empty. The parts are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// A decimal number filling the whole text, with an optional leading '+' (floats as
// decimal floating-point, integers in range of T).
template <class T>
std::optional<T> parse_number(std::string_view text) {
    // from_chars takes no leading '+', so it is removed here. A second sign is refused, otherwise
    // "+-5" would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {};
    }
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping early counts as failure: "12x" is refused, and so is "1.5" for an integer.
    if (error != std::errc{} || end != text.data() + text.size()) return {};
    return value;
}
const auto parse_float = parse_number<float>;
const auto parse_i32 = parse_number<int32_t>;

// One entry per line of TAB-separated fields (lines end with LF, a CR before it is
// dropped); lines with fewer than min_fields fields are skipped, a later row replaces
// an earlier one of the same id.
template <class Info, class MakeRow>
TextMap<Info> parse_rows(std::string_view text, std::string_view table, size_t min_fields,
                         std::vector<std::string>* skipped, MakeRow&& make_row) {
    TextMap<Info> rows;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without LF takes the rest of the text; emptying the view then ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counts empty and skipped lines too, so a reported number is the 1-based line in the
        // text.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields.size() >= min_fields) {
            rows.insert_or_assign(std::string(fields[0]), make_row(fields));
        } else if (skipped && !line.empty()) {
            skipped->push_back(std::string(table) + " regel " + std::to_string(number) + " overgeslagen: " +
                               std::to_string(fields.size()) + " van de " + std::to_string(min_fields) + " velden");
        }
    }
    return rows;
}

// Without a comma the field is a sound name: "stone" gives "block.stone.break", "block.stone.step"
// and so on. With a comma it lists the events literally in table order; missing or empty parts
// stay empty, and parts after the fifth are ignored.
std::array<std::string, 5> sound_events_of(std::string_view field) {
    std::array<std::string, 5> events;
    if (field.find(',') == std::string_view::npos) {
        for (size_t i = 0; i < events.size(); ++i)
            events[i] = "block." + std::string(field) + "." + std::string(kSoundEventWords[i]);
        return events;
    }
    const std::vector<std::string_view> parts = split(field, ',');
    for (size_t i = 0; i < events.size() && i < parts.size(); ++i) events[i] = std::string(parts[i]);
    return events;
}

// Reads "blocks=speed/drops": "#a/b,c=8/1" gives the blocks "#a/b" and "c", speed 8 and drops
// true. The slash is sought after the '=', so slashes in names do no harm. The caller must have
// checked that there is an '='.
ToolRule tool_rule_of(std::string_view part) {
    const size_t equals = part.find('=');
    ToolRule rule;
    for (std::string_view entry : split(part.substr(0, equals), ',')) rule.blocks.emplace_back(entry);
    const std::string_view value = part.substr(equals + 1);
    const size_t slash = value.find('/');
    // An empty or unreadable speed stays unset, so "c=/1" decides about drops alone.
    rule.speed = parse_float(value.substr(0, slash));
    if (slash != std::string_view::npos) {
        const std::string_view drops = value.substr(slash + 1);
        // Anything but "1" or "0" leaves the value unset, which is distinct from false.
        if (drops == "1") rule.correct_for_drops = true;
        if (drops == "0") rule.correct_for_drops = false;
    }
    return rule;
}

// The first part is the default speed and the others are rules: "1;#a=8/1;b=15" gives speed 1 and
// two rules. Parts without '=' are dropped, such as the empty one after a closing ';'.
void read_tool_field(std::string_view field, ItemInfo& item) {
    const std::vector<std::string_view> parts = split(field, ';');
    item.default_speed = parse_float(parts[0]).value_or(1.0f);
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].find('=') != std::string_view::npos) item.tool_rules.push_back(tool_rule_of(parts[i]));
}

ItemRarity rarity_of(std::string_view text) {
    if (text == "uncommon") return ItemRarity::Uncommon;
    if (text == "rare") return ItemRarity::Rare;
    if (text == "epic") return ItemRarity::Epic;
    return ItemRarity::Common;
}

// Readers take the installed pointer without a lock and keep it for as long as they
// like (the game for its whole run), so an instance once installed is never freed: a
// replacement adds one. The game installs one, tests a few.
std::mutex install_mutex;
// Growing the vector moves the owning pointers, not the tables, so addresses already handed out
// stay valid.
std::vector<std::unique_ptr<const GamedataTables>> kept;  // under install_mutex
std::atomic<const GamedataTables*> installed{nullptr};

}  // namespace

// The array size includes the literal's terminating zero, which is not part of the text.
std::string_view gamedata_block_table_text() { return {kBlockTable, sizeof kBlockTable - 1}; }
std::string_view gamedata_item_table_text() { return {kItemTable, sizeof kItemTable - 1}; }

TextMap<BlockInfo> gamedata_parse_blocks(std::string_view text, std::vector<std::string>* skipped) {
    // The fixed indices are valid because parse_rows calls this with at least kBlockFields fields.
    return parse_rows<BlockInfo>(text, "bloktabel", kBlockFields, skipped, [](const std::vector<std::string_view>& fields) {
        BlockInfo info;
        info.hardness = parse_float(fields[1]).value_or(1.0f);
        info.needs_tool = fields[2] == "1";
        info.sound_events = sound_events_of(fields[3]);
        info.volume = parse_float(fields[4]).value_or(1.0f);
        info.pitch = parse_float(fields[5]).value_or(1.0f);
        info.friction = parse_float(fields[6]).value_or(1.0f);
        info.speed_factor = parse_float(fields[7]).value_or(1.0f);
        info.jump_factor = parse_float(fields[8]).value_or(1.0f);
        return info;
    });
}

TextMap<ItemInfo> gamedata_parse_items(std::string_view text, std::vector<std::string>* skipped) {
    return parse_rows<ItemInfo>(text, "itemtabel", kItemFields, skipped, [](const std::vector<std::string_view>& fields) {
        ItemInfo info;
        info.durability = parse_i32(fields[1]).value_or(0);
        info.max_stack = parse_i32(fields[2]).value_or(64);
        info.rarity = rarity_of(fields[3]);
        // The fifth field is optional, so its presence is tested before it is read.
        if (fields.size() > kItemFields && !fields[4].empty()) read_tool_field(fields[4], info);
        return info;
    });
}

// Passes no skipped list, so rows that are too short disappear here without a report.
GamedataTables gamedata_init() {
    GamedataTables tables;
    tables.blocks = gamedata_parse_blocks(gamedata_block_table_text());
    tables.items = gamedata_parse_items(gamedata_item_table_text());
    return tables;
}

const GamedataTables* gamedata_install(GamedataTables tables) {
    auto instance = std::make_unique<const GamedataTables>(std::move(tables));
    std::lock_guard lock(install_mutex);
    kept.push_back(std::move(instance));
    // The release half makes the finished tables visible to a reader that acquires the pointer;
    // the acquire half does the same for the replaced instance that is returned.
    return installed.exchange(kept.back().get(), std::memory_order_acq_rel);
}

// Needs no lock, since it leaves the kept list alone and swaps the pointer only.
void gamedata_restore(const GamedataTables* previous) { installed.store(previous, std::memory_order_release); }

const GamedataTables* gamedata_tables() { return installed.load(std::memory_order_acquire); }

// The result points into the map and lives as long as the tables do.
const BlockInfo* gamedata_block(const GamedataTables* tables, std::string_view id) {
    if (!tables) return nullptr;
    const auto found = tables->blocks.find(id);
    return found == tables->blocks.end() ? nullptr : &found->second;
}

const ItemInfo* gamedata_item(const GamedataTables* tables, std::string_view id) {
    if (!tables) return nullptr;
    const auto found = tables->items.find(id);
    return found == tables->items.end() ? nullptr : &found->second;
}

int32_t item_max_stack_size(const GamedataTables* tables, std::string_view id) {
    const ItemInfo* item = gamedata_item(tables, id);
    // A row with 0 or a negative size counts as 1. Null tables give 64 as well, through the null
    // from gamedata_item.
    return item ? std::max(item->max_stack, 1) : 64;
}
