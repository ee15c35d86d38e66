/*
 * Builds the item table from items.txt and the client jar. The text is parsed into lines sorted by
 * id with one line per id, and the table is filled so that an entry's index is its item id. Models
 * are then loaded for the names in that same order, through the cache when its location is known,
 * and a name lookup is added last.
 */
#include "client/boot_items.h"

#include <algorithm>

#include "foundation/lang.h"
#include "gamedata/block_list.h"
#include "gamedata/item_models.h"
#include "gamedata/item_models_cache.h"
#include "gamedata/items.h"
#include "platform/files.h"

std::vector<BootIdLine> boot_items_parse(std::string_view text) {
    std::vector<BootIdLine> lines = boot_read_id_lines(text, BootNameField::Rest);
    // Equal ids are ordered by name so that the result does not depend on the file's order: for id
    // 5 with names b and a, the line with a comes first and is the one kept below.
    std::sort(lines.begin(), lines.end(), [](const BootIdLine& a, const BootIdLine& b) {
        return a.id != b.id ? a.id < b.id : a.name < b.name;
    });
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const BootIdLine& a, const BootIdLine& b) { return a.id == b.id; }),
                lines.end());
    return lines;
}

// The item text wins over the block text, and a name with neither gets its own words, joined by
// spaces.
std::string boot_item_display_name(std::string_view name) {
    const std::string key(name);
    if (auto text = lang_lookup("item.minecraft." + key)) return std::move(*text);
    if (auto text = lang_lookup("block.minecraft." + key)) return std::move(*text);
    std::string joined;
    for (const std::string& word : capitalize_split_word(name)) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return joined;
}

ItemTable boot_build_item_table(const std::vector<BootIdLine>& lines, ZipArchive* jar, const PngImage* grass_colormap,
                                const ItemModelsCacheAt* cache) {
    ItemTable table;
    for (const BootIdLine& line : lines) {
        // Fills gaps with nameless entries so index and id agree: after id 0 the size is 1, and id
        // 3 first grows it to 3, then lands at index 3. This relies on the lines being sorted
        // without duplicate ids.
        if (table.entries.size() < line.id) table.entries.resize(line.id);
        table.entries.push_back(ItemEntry{line.name, boot_item_display_name(line.name), std::nullopt});
    }
    if (jar) {
        std::vector<std::string> names;
        names.reserve(table.entries.size());
        // Gaps pass along their empty names, because dropping them would shift every later model
        // away from its item.
        for (const ItemEntry& entry : table.entries) names.push_back(entry.name);
        table.models = cache ? item_models_load_cached(cache->data_folder, cache->jar_path, names, *jar, grass_colormap)
                             : assets_load_item_models(names, *jar, grass_colormap);
        // The two lists may differ in length, so only indices present in both are read.
        const size_t shared = std::min(table.models.entries.size(), table.entries.size());
        for (size_t i = 0; i < shared; ++i) {
            if (table.models.entries[i]) table.entries[i].model = static_cast<uint16_t>(i);
        }
    }
    for (size_t i = 0; i < table.entries.size(); ++i) {
        if (!table.entries[i].name.empty()) table.by_name.emplace(table.entries[i].name, static_cast<uint32_t>(i));
    }
    return table;
}

Result<ItemTable> boot_load_items(const std::filesystem::path& data_folder, const PngImage* grass_colormap) {
    auto text = file_read_all(data_folder / "items.txt");
    if (!text) return other_error("items.txt ontbreekt");
    ZipArchive jar = TRY(boot_open_client_jar(data_folder));
    const std::vector<BootIdLine> lines = boot_items_parse(*text);
    if (lines.empty()) return other_error("items.txt is leeg");
    // Without this file there is no jar path for the cache, so the models are loaded directly
    // instead of the whole stage failing.
    Result<std::string> jar_list = file_read_all(data_folder / "client-jar.txt");
    if (!jar_list) return boot_build_item_table(lines, &jar, grass_colormap);
    const ItemModelsCacheAt cache{data_folder, client_jar_path_parse(*jar_list)};
    return boot_build_item_table(lines, &jar, grass_colormap, &cache);
    // The jar closes as it goes out of scope; later stages open their own.
}
