// The store reader on any text: loading never fails, and a loaded store saved and
// loaded again is the same store (what the launcher writes, it reads back whole).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/store.h"

int store_load_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const LauncherStore first = store_parse(text).store;
    const std::string saved = store_to_text(first);
    const ParsedStore again = store_parse(saved);
    if (!again.readable || !(again.store == first)) std::abort();
    if (store_to_text(again.store) != saved) std::abort();
    return 0;
}
