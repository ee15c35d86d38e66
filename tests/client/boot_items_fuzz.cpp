// Reads arbitrary bytes as items.txt and builds the item table from them: nothing may
// crash, the table may not grow past the largest id a line may carry, every listed
// name must sit at its own id, and no id may hold two lines.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/boot_items.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<BootIdLine> lines = boot_items_parse(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        check(lines[i].id <= kBootMaxListId);
        if (i > 0) check(lines[i - 1].id < lines[i].id);
    }
    const ItemTable table = boot_build_item_table(lines, nullptr, nullptr);
    check(table.entries.size() <= size_t{kBootMaxListId} + 1);
    for (const BootIdLine& line : lines) check(table.entries[line.id].name == line.name);
    for (const auto& [name, index] : table.by_name) check(table.entries[index].name == name);
    return 0;
}
