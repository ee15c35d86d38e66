// The item data components of a stack's patch. The protocol gives no length for a
// component, so every component type must be understood just to step over it; the
// few values the interface shows are kept in the stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/item_types.h"

inline constexpr size_t kMaxPatchComponentCount = 4096;  // each of the two patch counts
// Containers, bundles and charged projectiles hold stacks inside their components;
// the outermost stack is depth 0 and a stack deeper than this fails the read.
inline constexpr int kMaxItemStackDepth = 64;
// Component type ids 0 to kItemComponentTypeCount - 1 exist; not all are readable.
inline constexpr int32_t kItemComponentTypeCount = 122;

inline constexpr const char* kItemStackTooDeepMessage = "voorwerp is te diep genest";
inline constexpr const char* kInlineRegistryValueMessage = "onderdeel met een ingebouwde waarde";
inline constexpr const char* kUnknownItemComponentPrefix = "onbekend voorwerp-onderdeel ";

// A component patch (added count, removed count, the added components, the removed
// type ids) applied to the given stack in wire order. The first error ends the read;
// the stack may then hold part of the patch and should be dropped.
Result<void> read_component_patch(PacketReader& reader, ItemStack& stack);

// The data of one component whose type id the caller has already read. It consumes
// exactly the component's bytes, so the reader's position before and after gives the
// component's length. Unreadable type ids fail with "onbekend voorwerp-onderdeel N".
Result<void> read_item_component(PacketReader& reader, int32_t type_id, ItemStack& stack);
