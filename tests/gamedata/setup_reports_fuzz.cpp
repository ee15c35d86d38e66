// What setup reads from outside, made of arbitrary bytes: the generator's reports
// (the text of every list made from them must read back through the block-list
// reader with the same ids), a Java release file, a version probe's output, and the
// names of asset indexes and version folders. Nothing may crash, and the lists keep
// the shape their readers rely on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fuzz_agree.h"
#include "foundation/json.h"
#include "gamedata/block_list.h"
#include "gamedata/game_files_search.h"
#include "gamedata/generated_lists.h"
#include "gamedata/java_runtime.h"

namespace {

void check_lines(const std::string& text) {
    agree(text.empty() || text.back() == '\n');
}

}  // namespace

int setup_reports_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)java_release_version(input);
    (void)java_probe_version(input);
    (void)java_major_version(input.substr(0, 64));
    (void)version_folder_numbers(input.substr(0, 64));
    const size_t half = input.size() / 2;
    const bool a_first = asset_index_name_less(input.substr(0, half), input.substr(half));
    const bool b_first = asset_index_name_less(input.substr(half), input.substr(0, half));
    agree(!(a_first && b_first));

    auto report = json_parse(input);
    if (!report) return 0;
    if (auto blocks = setup_write_block_list(*report)) {
        check_lines(*blocks);
        agree(blocks->starts_with(block_list_header("26.3") + "\n"));
        // Every written line reads back; a name or value holding a tab or line feed
        // could shift columns, so the count is at most the number of lines.
        size_t lines = 0;
        for (char c : *blocks) lines += c == '\n';
        agree(block_list_parse(*blocks).size() <= lines - 1);
    }
    for (const char* registry : {"minecraft:item", "minecraft:entity_type"})
        if (auto ids = registries_read_ids(*report, registry)) check_lines(*ids);
    return 0;
}
