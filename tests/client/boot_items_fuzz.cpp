// Reads arbitrary bytes as items.txt and builds the item table from them: nothing may
// crash, the table may not grow past the largest id a line may carry, every listed
// name must sit at its own id, and no id may hold two lines.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_agree.h"
#include "client/boot_items.h"

int boot_items_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<BootIdLine> lines = boot_items_parse(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        agree(lines[i].id <= kBootMaxListId);
        if (i > 0) agree(lines[i - 1].id < lines[i].id);
    }
    const ItemTable table = boot_build_item_table(lines, nullptr, nullptr);
    agree(table.entries.size() <= size_t{kBootMaxListId} + 1);
    for (const BootIdLine& line : lines) agree(table.entries[line.id].name == line.name);
    for (const auto& [name, index] : table.by_name) agree(table.entries[index].name == name);
    return 0;
}
