/*
 * Splices one tag into the raw NBT bytes instead of decoding and rebuilding the tree. The file is
 * read and unpacked, the insertion point is found by listing the root and then "Data", and the
 * edited copy is packed as stored gzip. Replacing the file is the last step, so a failure before
 * it touches nothing on disk.
 */
#include "singleplayer/level_dat_tag.h"

#include <string_view>

#include "foundation/inflate.h"
#include "menu/level_dat.h"
#include "platform/files.h"
#include "platform/private_files.h"
#include "singleplayer/gzip_stored.h"
#include "singleplayer/nbt_walk.h"

namespace {

constexpr std::string_view kTagName = "singleplayer_uuid";

// Without a type, a child of any type matches. The pointer refers into the listing and must not
// outlive it.
const NbtChild* child_named(const NbtCompoundListing& listing, std::string_view name, std::optional<uint8_t> type) {
    for (const NbtChild& child : listing.children)
        if (child.name == name && (!type || child.type == *type)) return &child;
    return nullptr;
}

}  // namespace

PlayerUuid player_uuid_words(unsigned __int128 value) {
    PlayerUuid words{};
    for (int i = 0; i < 4; ++i) words[static_cast<size_t>(i)] = static_cast<uint32_t>(value >> (96 - 32 * i));
    return words;
}

// Type byte, two-byte name length, 17 name bytes, four-byte count and four words: 1 + 2 + 17 + 4 +
// 16 = 40. NBT numbers are big-endian, hence the falling shifts.
std::vector<uint8_t> singleplayer_uuid_tag(const PlayerUuid& uuid) {
    std::vector<uint8_t> tag;
    tag.reserve(40);
    tag.push_back(kNbtIntArray);
    tag.push_back(0);
    tag.push_back(static_cast<uint8_t>(kTagName.size()));
    for (char c : kTagName) tag.push_back(static_cast<uint8_t>(c));
    for (uint8_t b : {0, 0, 0, 4}) tag.push_back(b);
    for (uint32_t word : uuid)
        for (int shift = 24; shift >= 0; shift -= 8) tag.push_back(static_cast<uint8_t>(word >> shift));
    return tag;
}

Result<std::optional<std::vector<uint8_t>>> level_dat_insert_uuid(std::span<const uint8_t> nbt, const PlayerUuid& uuid) {
    const Error no_data = invalid_data("level.dat heeft geen Data");
    if (nbt.size() < 3 || nbt[0] != kNbtCompound) return no_data;
    // The children start after the type byte, the two length bytes and the name: at 3 for an
    // unnamed root, at 8 for a five-letter name.
    const size_t root_children = 3 + ((size_t{nbt[1]} << 8) | nbt[2]);
    Result<NbtCompoundListing> root = nbt_list_compound(nbt, root_children);
    if (!root) return no_data;
    const NbtChild* data = child_named(*root, "Data", kNbtCompound);
    if (!data) return no_data;
    Result<NbtCompoundListing> fields = nbt_list_compound(nbt, data->payload_offset);
    if (!fields) return invalid_data("level.dat is beschadigd");
    if (child_named(*fields, "Player", std::nullopt) || child_named(*fields, kTagName, std::nullopt))
        return std::optional<std::vector<uint8_t>>();
    const std::vector<uint8_t> tag = singleplayer_uuid_tag(uuid);
    std::vector<uint8_t> edited;
    edited.reserve(nbt.size() + tag.size());
    // A compound ends with an End tag and stores no byte length or child count, so bytes can be
    // added here without adjusting any others.
    const auto at = nbt.begin() + static_cast<ptrdiff_t>(fields->end_offset);
    edited.insert(edited.end(), nbt.begin(), at);
    edited.insert(edited.end(), tag.begin(), tag.end());
    edited.insert(edited.end(), at, nbt.end());
    return std::optional(std::move(edited));
}

Result<bool> level_dat_add_singleplayer_uuid(const std::filesystem::path& world, const PlayerUuid& uuid) {
    // Regular files only, and no larger than the reader of the world list takes.
    const std::string file = TRY(file_read_capped(world / "level.dat", kLevelDatMaxBytes + (64u << 10)));
    // The unpacked size has its own limit, since a small gzip file can expand to a very large one.
    const std::vector<uint8_t> nbt =
        TRY(gzip_decompress(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), kLevelDatMaxBytes));
    const std::optional<std::vector<uint8_t>> edited = TRY(level_dat_insert_uuid(nbt, uuid));
    if (!edited) return false;
    const std::vector<uint8_t> packed = gzip_stored(*edited);
    TRY(file_replace_private(world / "level.dat", world / "level.dat.zarn-tmp",
                             std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()), Flush::Yes));
    return true;
}
