// The update-attributes packet's list, each attribute's base value combined with its
// modifiers the way the game combines them.
#pragma once

#include <cstddef>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/play_types.h"

inline constexpr size_t kAttributesMax = 128;
inline constexpr size_t kAttributeModifiersMax = 1024;
inline constexpr size_t kAttributeModifierIdMaxLength = 32767;

// Reads from just after the entity id. Attributes in wire order.
Result<std::vector<AttributeValueEntry>> decode_attributes(PacketReader& reader);
