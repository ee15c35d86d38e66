#include "net/play_tags.h"

#include <string>
#include <utility>
#include <vector>

#include "net/namespaced_name.h"

namespace {

enum class Keep { Item, Skip };

// The ids of one tag; for a registry other than items they are read and dropped.
Result<std::vector<int32_t>> read_tag_entries(PacketReader& reader, Keep keep) {
    size_t count = TRY(packet_read_count(reader, kTagMaxEntries));
    std::vector<int32_t> ids;
    if (keep == Keep::Skip) {
        for (size_t i = 0; i < count; ++i) TRY(packet_read_varint(reader));
        return ids;
    }
    // Each id takes at least one byte, so the body bounds what is reserved.
    ids.reserve(count < reader.remaining ? count : reader.remaining);
    for (size_t i = 0; i < count; ++i) ids.push_back(TRY(packet_read_varint(reader)));
    return ids;
}

}  // namespace

Result<ItemTags> decode_update_tags(PacketReader& reader) {
    ItemTags tags;
    size_t registries = TRY(packet_read_count(reader, kTagsMaxRegistries));
    for (size_t r = 0; r < registries; ++r) {
        std::string registry = TRY(packet_read_string(reader, kTagNameMaxLength));
        Keep keep = (registry == "item" || registry == "minecraft:item") ? Keep::Item : Keep::Skip;
        size_t count = TRY(packet_read_count(reader, kTagsMaxPerRegistry));
        for (size_t t = 0; t < count; ++t) {
            std::string name = TRY(packet_read_string(reader, kTagNameMaxLength));
            std::vector<int32_t> ids = TRY(read_tag_entries(reader, keep));
            if (keep == Keep::Item)
                tags.insert_or_assign(std::string(strip_minecraft_prefix(name)), std::move(ids));
        }
    }
    return tags;
}
