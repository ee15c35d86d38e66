// Merchant offers: the bare costs, the optional second cost and the fields after.
#include "net/play_trade.h"

#include <gtest/gtest.h>

#include "play_test_bytes.h"

namespace {
namespace play_trade_test {

// Component type numbers as a cost carries them: kDamage is followed by a varint, kCustomName by
// an NBT string.
constexpr int32_t kDamage = 3;
constexpr int32_t kCustomName = 6;

Result<std::vector<MerchantOffer>> decode(const TestBytes& b) {
    PacketReader reader = packet_reader(b.bytes);
    return decode_merchant_offers(reader);
}

// Writes the 25 bytes that end an offer: out of stock, uses, maximum uses, experience, special
// price, price multiplier and demand. The integers all differ, so two swapped fields show up in
// the checks.
void offer_tail(TestBytes& b) {
    b.u8(1).i32(3).i32(12).i32(5).i32(-2).f32(0.05f).i32(9);
}

TEST(PlayTrade, OffersWithAndWithoutSecondCost) {
    TestBytes b;
    // A cost is item id, count, number of components and then the components; there is no count of
    // removed ones, unlike in a result.
    b.varint(2);
    // Cost: 12 of item 812, damage 5 and a name; result: one plain item 900; second cost 64 of item 7.
    b.varint(812).varint(12).varint(2).varint(kDamage).varint(5).varint(kCustomName).nbt_string("Prijs");
    // The result has its count before its id, then the numbers of added and removed components,
    // both zero.
    b.varint(1).varint(900).varint(0).varint(0);
    // The byte 1 announces a second cost, which has the same layout as the first.
    b.u8(1).varint(7).varint(64).varint(0);
    offer_tail(b);
    b.varint(1).varint(1).varint(0);
    b.varint(2).varint(2).varint(0).varint(0);
    // A zero byte in place of the second cost; the tail follows directly.
    b.u8(0);
    b.u8(0).i32(0).i32(1).i32(0).i32(0).f32(0).i32(-1);
    // Four one-byte fields behind the last offer. The decoder must stop before them, which is why
    // four bytes have to remain.
    b.varint(3).varint(10).u8(1).u8(1);  // read by the session
    PacketReader reader = packet_reader(b.bytes);
    Result<std::vector<MerchantOffer>> offers = decode_merchant_offers(reader);
    ASSERT_TRUE(offers) << offers.error().message;
    EXPECT_EQ(reader.remaining, 4u);
    ASSERT_EQ(offers->size(), 2u);
    const MerchantOffer& first = (*offers)[0];
    EXPECT_FALSE(first.cost.empty);
    EXPECT_EQ(first.cost.item_id, 812u);
    EXPECT_EQ(first.cost.count, 12);
    EXPECT_EQ(first.cost.damage, 5);
    EXPECT_EQ(first.cost.display_name, "Prijs");
    EXPECT_EQ(first.result.item_id, 900u);
    EXPECT_EQ(first.result.count, 1);
    ASSERT_TRUE(first.second_cost);
    EXPECT_EQ(first.second_cost->item_id, 7u);
    EXPECT_EQ(first.second_cost->count, 64);
    EXPECT_TRUE(first.out_of_stock);
    EXPECT_EQ(first.uses, 3);
    EXPECT_EQ(first.max_uses, 12);
    EXPECT_EQ(first.experience, 5);
    EXPECT_EQ(first.special_price, -2);
    // Exact comparison works because the float travels as its bit pattern and no arithmetic is
    // done on it.
    EXPECT_EQ(first.price_multiplier, 0.05f);
    EXPECT_EQ(first.demand, 9);
    const MerchantOffer& second = (*offers)[1];
    EXPECT_FALSE(second.second_cost);
    EXPECT_FALSE(second.out_of_stock);
    EXPECT_EQ(second.demand, -1);
}

TEST(PlayTrade, ACostWithoutComponentsIsAPlainStack) {
    TestBytes b;
    b.varint(44).varint(3).varint(0);
    PacketReader reader = packet_reader(b.bytes);
    Result<ItemStack> cost = read_trade_item(reader);
    ASSERT_TRUE(cost) << cost.error().message;
    EXPECT_EQ(cost->item_id, 44u);
    EXPECT_EQ(cost->count, 3);
    EXPECT_FALSE(cost->empty);
    // Absent, not empty: no name and no patch are stored when the cost lists zero components.
    EXPECT_FALSE(cost->display_name);
    EXPECT_FALSE(cost->raw_patch);
}

TEST(PlayTrade, Errors) {
    struct Case {
        const char* what;
        TestBytes body;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"offer count", TestBytes().varint(1025), "ongeldig aantal in pakket"});
    // The three ones are offer count, item id and item count; 4097 is then the component count of
    // the first cost.
    cases.push_back({"component count", TestBytes().varint(1).varint(1).varint(1).varint(4097), "ongeldig aantal in pakket"});
    // One component of type 122. Its length cannot be known, so the decoder cannot step over it
    // and reports the number.
    cases.push_back({"unknown component", TestBytes().varint(1).varint(1).varint(1).varint(1).varint(122),
                     "onbekend voorwerp-onderdeel 122"});
    cases.push_back({"missing result", TestBytes().varint(1).varint(1).varint(1).varint(0), "failed to fill whole buffer"});
    // Both flag bytes are there, for no second cost and not out of stock, and the first integer of
    // the tail is missing. Fixed-width fields that run out give this message, while a missing
    // varint gives the one above.
    cases.push_back({"missing tail",
                     TestBytes().varint(1).varint(1).varint(1).varint(0).varint(1).varint(2).varint(0).varint(0).u8(0).u8(0),
                     "pakket is korter dan verwacht"});
    // The maximum offer count with one offer behind it: an error, no huge list.
    cases.push_back({"count past the body", TestBytes().varint(1024).varint(1).varint(1).varint(0), "failed to fill whole buffer"});
    for (const Case& c : cases) {
        Result<std::vector<MerchantOffer>> offers = decode(c.body);
        ASSERT_FALSE(offers) << c.what;
        EXPECT_EQ(offers.error().message, c.message) << c.what;
    }
}

}  // namespace play_trade_test
}  // namespace
