// The update-tags packet, in play and in the configuration phase: every registry's
// tags are read through, only the item tags are kept.
#pragma once

#include <cstddef>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/play_types.h"

inline constexpr size_t kTagsMaxRegistries = 1024;
inline constexpr size_t kTagsMaxPerRegistry = 65536;
inline constexpr size_t kTagMaxEntries = 65536;
inline constexpr size_t kTagNameMaxLength = 32767;

// Item tags by name without "minecraft:"; a later tag of the same name replaces an
// earlier one. On error nothing is returned.
Result<ItemTags> decode_update_tags(PacketReader& reader);
