// Any servers.json text reads without a crash into entries whose addresses are
// trimmed and not blank, and the written list reads back as the same entries.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/terminal_text.h"
#include "menu/server_list.h"

int server_list_fuzz_one_input(const uint8_t* data, size_t size) {
    const ServerListRead read = server_list_parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const ServerListEntry& entry : read.entries) {
        if (entry.address.empty() || trim_white_space(entry.address) != entry.address) std::abort();
        if (trim_white_space(entry.name).empty()) std::abort();
    }
    const ServerListRead again = server_list_parse(server_list_to_text(read.entries));
    if (again.damaged || again.entries != read.entries) std::abort();
    return 0;
}
