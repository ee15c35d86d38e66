/*
 * Reads block tags from the client jar, matches tool rules against them and derives the break
 * progress per tick. The tags that item rules name are resolved up front into a map keyed by the
 * name without '#', and matching looks in that map instead of the jar. Break progress then
 * searches the held item's rules twice, once for a speed and once for the drops flag.
 */
#include "gamedata/tool_rules.h"

#include "foundation/json.h"

namespace {

constexpr std::string_view kNamespace = "minecraft:";

// The entry's text: a string, or an object's "id" string.
const std::string* tag_entry_text(const JsonValue& entry) {
    if (const std::string* text = entry.as_string()) return text;
    if (entry.is_object()) return json_index(entry, "id").as_string();
    return nullptr;
}

// Rule order decides. A matching rule that lacks the wanted value is passed over and does not end
// the search, so speed and drops may come from different rules.
const ToolRule* first_rule(const GamedataTables& tables, const ItemInfo& item, std::string_view block,
                           bool (*wanted)(const ToolRule&)) {
    for (const ToolRule& rule : item.tool_rules)
        if (wanted(rule) && gamedata_tool_rule_matches(tables, rule.blocks, block)) return &rule;
    return nullptr;
}

}  // namespace

// All levels of the recursion add to the same set, so ids reached twice are stored once and a
// nested tag that fails to load leaves the ids gathered so far in place.
void gamedata_resolve_tag(ZipArchive& jar, std::string_view name, TextSet& set, int depth) {
    if (depth > kTagMaxDepth) return;
    Result<std::string> text = zip_read_text(jar, "data/minecraft/tags/block/" + std::string(name) + ".json");
    if (!text.ok()) return;
    Result<JsonValue> document = json_parse(*text);
    if (!document.ok()) return;
    const JsonArray* values = json_index(*document, "values").as_array();
    if (!values) return;
    for (const JsonValue& entry : *values) {
        const std::string* entry_text = tag_entry_text(entry);
        if (!entry_text) continue;
        std::string_view id = *entry_text;
        if (id.starts_with('#')) {
            id.remove_prefix(1);
            // The size test keeps a bare "minecraft:" from turning into an empty tag name;
            // "#minecraft:logs" becomes "logs".
            if (id.size() > kNamespace.size() && id.starts_with(kNamespace)) id.remove_prefix(kNamespace.size());
            gamedata_resolve_tag(jar, id, set, depth + 1);
        } else {
            if (id.starts_with(kNamespace)) id.remove_prefix(kNamespace.size());
            set.emplace(id);
        }
    }
}

TextMap<TextSet> gamedata_load_tool_tags(ZipArchive& jar, const TextMap<ItemInfo>& items) {
    // Names are collected before anything is read, so a tag shared by many rules is resolved once
    // for this map.
    TextMap<TextSet> tags;
    for (const auto& [id, item] : items)
        for (const ToolRule& rule : item.tool_rules)
            for (const std::string& entry : rule.blocks)
                if (entry.starts_with('#')) tags.try_emplace(entry.substr(1));
    for (auto& [name, set] : tags) gamedata_resolve_tag(jar, name, set, 0);
    return tags;
}

bool gamedata_tool_rule_matches(const GamedataTables& tables, std::span<const std::string> entries,
                                std::string_view block) {
    for (const std::string& entry : entries) {
        if (!entry.starts_with('#')) {
            if (entry == block) return true;
            continue;
        }
        const auto tag = tables.tags.find(std::string_view(entry).substr(1));
        if (tag != tables.tags.end() && tag->second.contains(block)) return true;
    }
    return false;
}

float gamedata_break_progress(const GamedataTables& tables, std::optional<std::string_view> item,
                              std::string_view block, bool on_ground, bool submerged,
                              const MiningAttributes& attributes) {
    const BlockInfo* info = gamedata_block(&tables, block);
    if (!info) return 0.0f;
    const float hardness = info->hardness;
    if (hardness < 0.0f) return 0.0f;
    // Must return before the division by hardness at the end.
    if (hardness == 0.0f) return 1.0f;

    const ItemInfo* held = item ? gamedata_item(&tables, *item) : nullptr;
    float speed = 1.0f;
    if (held) {
        const ToolRule* fast = first_rule(tables, *held, block, [](const ToolRule& r) { return r.speed.has_value(); });
        speed = fast ? *fast->speed : held->default_speed;
    }
    // The efficiency bonus goes only to a speed already above 1, so a bare hand or an unsuited
    // tool gains nothing from it.
    if (speed > 1.0f) speed += attributes.efficiency;
    speed *= attributes.block_break_speed;
    if (submerged) speed *= attributes.submerged_mining_speed;
    if (!on_ground) speed /= 5.0f;

    float divisor = 30.0f;
    if (info->needs_tool) {
        const ToolRule* drops =
            held ? first_rule(tables, *held, block, [](const ToolRule& r) { return r.correct_for_drops.has_value(); })
                 : nullptr;
        // No rule with a drops flag counts as the wrong tool, the same as a flag of false.
        divisor = drops && *drops->correct_for_drops ? 30.0f : 100.0f;
    }
    // With hardness 1.5, a needed tool and speed 6, the right tool gives 6 / 1.5 / 30 = 0.133, or
    // 8 ticks; a bare hand gives 1 / 1.5 / 100 = 0.0067, or 150 ticks. The result is not capped
    // and can exceed 1.
    return speed / hardness / divisor;
}
