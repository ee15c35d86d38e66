// The item table of the boot: items.txt read into one entry per item protocol id,
// each with its display name in the installed language and its item model.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "client/boot_loaders.h"
#include "client/game_data.h"

// The usable lines of items.txt sorted by id, one line for each id: a line without a
// TAB or with an unusable id is skipped, and of two lines with one id the one with the
// smaller name stays (a second would push every later item off its protocol id).
std::vector<BootIdLine> boot_items_parse(std::string_view text);

// The display name: the language table's item text, else its block text, else the
// name's words capitalised ("acacia_boat" gives "Acacia Boat").
std::string boot_item_display_name(std::string_view name);

// Where the item models' cache file lives: the data folder, and the jar's path as its
// "client-jar.txt" names it.
struct ItemModelsCacheAt {
    std::filesystem::path data_folder;
    std::string jar_path;
};

// Entries padded with empty ones up to each id; models from the jar when one is given,
// through the cache file when `cache` says where it is.
ItemTable boot_build_item_table(const std::vector<BootIdLine>& lines, ZipArchive* jar,
                                const PngImage* grass_colormap, const ItemModelsCacheAt* cache = nullptr);

// Stage 620 from the data folder; the error is the reason for the log line.
Result<ItemTable> boot_load_items(const std::filesystem::path& data_folder, const PngImage* grass_colormap);
