// Reads arbitrary bytes as the body of an item models cache file, behind a header
// with the right key, length and digest, so every input reaches the models' reader.
// Nothing may crash or allocate beyond what the input holds, and models that are
// accepted must write back to the same file.
#include <cstdint>
#include <span>
#include <string>

#include "gamedata/item_models_cache.h"
#include "support/fuzz_agree.h"

int item_models_cache_fuzz_one_input(const uint8_t* data, size_t size) {
    const CacheKey key{42};
    const char magic[8] = {'Z', 'A', 'R', 'N', 'I', 'T', 'M', '1'};
    const std::string file = cache_file_wrap(magic, key, std::string_view(reinterpret_cast<const char*>(data), size));
    Result<ItemModels> models =
        item_models_cache_decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), key);
    if (models) agree(item_models_cache_encode(*models, key) == file);
    return 0;
}
