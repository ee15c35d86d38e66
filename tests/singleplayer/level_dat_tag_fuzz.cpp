// The level.dat edit on any decompressed bytes, and the stored-block writer on the
// result: an edit adds exactly the 40-byte tag and changes nothing else; a refusal
// gives nothing; the written file reads back to the edited bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "foundation/inflate.h"
#include "singleplayer/gzip_stored.h"
#include "singleplayer/level_dat_tag.h"

int level_dat_tag_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> nbt(data, size);
    const PlayerUuid uuid = {0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10};
    Result<std::optional<std::vector<uint8_t>>> edited = level_dat_insert_uuid(nbt, uuid);
    if (!edited || !*edited) return 0;
    const std::vector<uint8_t>& out = **edited;
    if (out.size() != size + 40) std::abort();
    // The tag sits at some place no later than where input and output first part,
    // with the input unchanged before and after it.
    const size_t parted = static_cast<size_t>(std::mismatch(nbt.begin(), nbt.end(), out.begin()).first - nbt.begin());
    const std::vector<uint8_t> tag = singleplayer_uuid_tag(uuid);
    bool found = false;
    for (size_t p = parted + 1; p-- > 0 && p + 40 >= parted && !found;) {
        const auto place = out.begin() + static_cast<ptrdiff_t>(p);
        found = std::equal(tag.begin(), tag.end(), place) &&
                std::equal(nbt.begin() + static_cast<ptrdiff_t>(p), nbt.end(), place + 40);
    }
    if (!found) std::abort();
    Result<std::vector<uint8_t>> back = gzip_decompress(gzip_stored(out));
    if (!back || *back != out) std::abort();
    return 0;
}
