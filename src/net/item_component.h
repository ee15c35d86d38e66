// The depth-carrying forms of the component readers, shared by item_stack.cpp and
// item_component.cpp only. Everyone else uses the readers of item_stack.h, which
// start at depth 0.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "net/item_stack.h"
#include "foundation/packet_reader.h"

// depth: how many stacks enclose the stack being filled (0 for the outermost).
Result<void> read_component_patch_at(PacketReader& reader, ItemStack& stack, int depth);
Result<void> read_item_component_at(PacketReader& reader, int32_t type_id, ItemStack& stack, int depth);
