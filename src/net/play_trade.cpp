/*
 * Decodes a merchant's trade list with one reader moving forward through the body, so the reads
 * must stay in wire order. Costs go through read_trade_item, while results are full item stacks. A
 * failed read at any depth returns its error in place of the whole list.
 */
#include "net/play_trade.h"

#include <utility>

#include "net/item_component.h"

namespace {

Result<MerchantOffer> read_offer(PacketReader& reader) {
    MerchantOffer offer;
    offer.cost = TRY(read_trade_item(reader));
    offer.result = TRY(packet_read_item_stack(reader));
    // The second cost comes after the result, behind a presence byte; zero leaves it empty.
    if (TRY(packet_read_u8(reader)) != 0) offer.second_cost = TRY(read_trade_item(reader));
    offer.out_of_stock = TRY(packet_read_u8(reader)) != 0;
    offer.uses = TRY(packet_read_i32(reader));
    offer.max_uses = TRY(packet_read_i32(reader));
    offer.experience = TRY(packet_read_i32(reader));
    offer.special_price = TRY(packet_read_i32(reader));
    offer.price_multiplier = TRY(packet_read_f32(reader));
    offer.demand = TRY(packet_read_i32(reader));
    return offer;
}

}  // namespace

Result<ItemStack> read_trade_item(PacketReader& reader) {
    int32_t item_id = TRY(packet_read_varint(reader));
    int32_t count = TRY(packet_read_varint(reader));
    ItemStack stack = item_stack_of(static_cast<uint32_t>(item_id), count);
    size_t components = TRY(packet_read_count(reader, kTradeItemMaxComponents));
    for (size_t i = 0; i < components; ++i) {
        int32_t type_id = TRY(packet_read_varint(reader));
        // No length is read here, so a component that fails cannot be skipped and ends the decode.
        TRY(read_item_component(reader, type_id, stack));
    }
    return stack;
}

Result<std::vector<MerchantOffer>> decode_merchant_offers(PacketReader& reader) {
    size_t count = TRY(packet_read_count(reader, kMerchantMaxOffers));
    std::vector<MerchantOffer> offers;
    // An offer takes dozens of bytes; reserving by the count alone would let a short
    // body claim the whole maximum.
    offers.reserve(count < reader.remaining / 16 ? count : reader.remaining / 16);
    // The reservation is no limit: 320 bytes left and a count of 1000 reserve 20 places, and the
    // vector grows if more offers are read.
    for (size_t i = 0; i < count; ++i) offers.push_back(TRY(read_offer(reader)));
    return offers;
}
