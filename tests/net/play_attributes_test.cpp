// Attribute values with their modifiers combined.
#include "net/play_attributes.h"

#include <gtest/gtest.h>

#include "play_test_bytes.h"

namespace {
namespace play_attributes_test {

// Operation 0 adds to the base, 1 adds a fraction of that sum, and the others multiply the total
// by 1 plus the amount. The first case gives 4 + 2 = 6, then 6 * 1.5 = 9, then 9 * 2 = 18.
struct Modifier {
    double amount;
    int32_t operation;
};

void attribute(TestBytes& b, int32_t id, double base, std::initializer_list<Modifier> modifiers) {
    b.varint(id).f64(base).varint(static_cast<int32_t>(modifiers.size()));
    for (const Modifier& m : modifiers) b.string("minecraft:zarn").f64(m.amount).varint(m.operation);
}

Result<std::vector<AttributeValueEntry>> decode(const TestBytes& b) {
    PacketReader reader = packet_reader(b.bytes);
    return decode_attributes(reader);
}

TEST(PlayAttributes, ModifiersCombineInThreeGroups) {
    struct Case {
        double base;
        std::initializer_list<Modifier> modifiers;
        double value;
    };
    // Amounts of operation 1 are summed before use, 10 * (1 + 0.5 + 0.25) = 17.5, while those of
    // operation 2 multiply one by one, 10 * 1.5 * 0.5 = 7.5.
    const Case cases[] = {
        {4.0, {{2.0, 0}, {0.5, 1}, {1.0, 2}}, 18.0},
        // Order within the packet does not matter: sums and a product.
        {4.0, {{1.0, 2}, {0.5, 1}, {2.0, 0}}, 18.0},
        {0.1, {}, 0.1},
        {10, {{0.5, 1}, {0.25, 1}}, 17.5},
        {10, {{0.5, 2}, {-0.5, 2}}, 7.5},
        // Unknown operations multiply the total like operation 2.
        {2, {{1.0, 7}, {3, 0}}, 10},
        {1, {{-1, 1}}, 0},
    };
    for (const Case& c : cases) {
        TestBytes b;
        b.varint(2);
        attribute(b, 5, c.base, c.modifiers);
        // A second attribute shows that decoding the first consumed exactly its own modifiers; one
        // byte off would spoil this id or value.
        attribute(b, 127, 1.0, {});
        Result<std::vector<AttributeValueEntry>> list = decode(b);
        ASSERT_TRUE(list) << list.error().message;
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[0].id, 5);
        EXPECT_DOUBLE_EQ((*list)[0].value, c.value) << c.base;
        EXPECT_EQ((*list)[1].id, 127);
        EXPECT_EQ((*list)[1].value, 1.0);
    }
}

TEST(PlayAttributes, Bounds) {
    TestBytes many;
    // The body ends at the count, so the expected message also shows that the count is refused
    // before an entry is read.
    many.varint(129);
    ASSERT_FALSE(decode(many));
    EXPECT_EQ(decode(many).error().message, "ongeldig aantal in pakket");
    TestBytes modifiers;
    modifiers.varint(1).varint(0).f64(1).varint(1025);
    EXPECT_EQ(decode(modifiers).error().message, "ongeldig aantal in pakket");
    TestBytes cut;
    // The single modifier has its name and amount but no operation.
    cut.varint(1).varint(0).f64(1).varint(1).string("a").f64(2);
    EXPECT_EQ(decode(cut).error().message, "failed to fill whole buffer");
    TestBytes none;
    none.varint(0);
    // The fallback list has one entry, so a failed decode cannot pass for an empty list.
    EXPECT_TRUE(decode(none).value_or({{1, 1}}).empty());
}

}  // namespace play_attributes_test
}  // namespace
