// The merchant-offers packet's list of trades. A trade's costs are not full item
// stacks: an item, a count and a bare list of components the offered stack must
// match, with no removed components.
#pragma once

#include <cstddef>
#include <vector>

#include "base/error.h"
#include "net/item_stack.h"
#include "foundation/packet_reader.h"
#include "net/play_types.h"

inline constexpr size_t kMerchantMaxOffers = 1024;
inline constexpr size_t kTradeItemMaxComponents = 4096;

// Reads from just after the window id; the session reads the fields after the list.
Result<std::vector<MerchantOffer>> decode_merchant_offers(PacketReader& reader);

// One cost of an offer: item id, count and the components it must carry.
Result<ItemStack> read_trade_item(PacketReader& reader);
