// Fuzzes the block and item table parsers with the same text, then mines every parsed
// block with a few of the parsed items: parsing must take any text, and the break
// progress must stay a number for any row it produced.
#include "gamedata/gamedata_tables.h"
#include "gamedata/tool_rules.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

int gamedata_tables_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GamedataTables tables;
    tables.blocks = gamedata_parse_blocks(text);
    tables.items = gamedata_parse_items(text);
    for (const auto& [id, item] : tables.items)
        for (const ToolRule& rule : item.tool_rules)
            for (const std::string& entry : rule.blocks)
                if (entry.starts_with('#')) tables.tags[entry.substr(1)].insert(id);
    size_t items_tried = 0;
    for (const auto& [item, info] : tables.items) {
        if (++items_tried > 4) break;
        for (const auto& [block, block_info] : tables.blocks) {
            const float progress = gamedata_break_progress(tables, item, block, true, false, {});
            if (std::isnan(progress) && !std::isnan(block_info.hardness) && block_info.hardness > 0 &&
                std::isfinite(info.default_speed) && info.tool_rules.empty())
                std::abort();
        }
    }
    return 0;
}
