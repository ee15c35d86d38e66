// Reads arbitrary bytes as the contents of a block table cache file. The input is the
// file's body; the fuzzer puts the header with the right key, length and digest in
// front of it, so every input reaches the table reader. Nothing may crash or allocate
// beyond what the input holds, and a table that is accepted must write back to the
// same body.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "foundation/sha.h"
#include "gamedata/block_table_cache.h"
#include "support/fuzz_agree.h"

int block_table_cache_fuzz_one_input(const uint8_t* data, size_t size) {
    const BlockTableCacheKey key{42};
    const std::span<const uint8_t> body(data, size);
    std::string file = "ZARNBLK1";
    file.append(reinterpret_cast<const char*>(key.data()), key.size());
    const uint64_t length = size;
    file.append(reinterpret_cast<const char*>(&length), sizeof(length));
    const std::array<uint8_t, 20> digest = sha1_digest(body);
    file.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    file.append(reinterpret_cast<const char*>(data), size);

    Result<BlockStateTable> table =
        block_table_cache_decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), key);
    if (table) agree(block_table_cache_encode(*table, key) == file);
    return 0;
}
