// The update-tags decoder: which registry counts, names, replacement and bounds.
#include "net/play_tags.h"

#include <gtest/gtest.h>

#include "play_test_bytes.h"

namespace {
namespace play_tags_test {

// The reader is local to this helper, so a test that calls it sees the decoded map or the error,
// but not how many bytes were left over.
Result<ItemTags> decode(const TestBytes& b) {
    PacketReader reader = packet_reader(b.bytes);
    return decode_update_tags(reader);
}

TEST(PlayTags, KeepsOnlyItemTagsUnderTheirShortNames) {
    TestBytes b;
    b.varint(4);
    // A registry whose tags are not kept still has to be read to its end, because the next
    // registry name starts right behind its last id.
    b.string("minecraft:block").varint(1).string("minecraft:logs").varint(2).varint(1).varint(2);
    // The registry name counts as the item registry without its namespace too. Its planks list
    // {13} is replaced by the later one, so the result holds {300, -1} and not {13, 300, -1}.
    b.string("item").varint(2).string("minecraft:planks").varint(1).varint(13);
    b.string("zarn:wol").varint(3).varint(1).varint(2).varint(3);
    b.string("minecraft:item").varint(2).string("minecraft:planks").varint(2).varint(300).varint(-1);
    // A tag name that is nothing but the default namespace becomes the empty key, and a tag
    // without ids is kept with an empty list.
    b.string("minecraft:").varint(0);
    b.string("minecraft:fluid").varint(1).string("minecraft:water").varint(1).varint(70000);
    Result<ItemTags> tags = decode(b);
    ASSERT_TRUE(tags) << tags.error().message;
    ItemTags expected{{"planks", {300, -1}}, {"zarn:wol", {1, 2, 3}}, {"", {}}};
    EXPECT_EQ(tags.value(), expected);
}

TEST(PlayTags, NoItemRegistryGivesAnEmptyMap) {
    TestBytes b;
    // A decode that finds no item registry succeeds with an empty map; it is not an error.
    b.varint(1).string("minecraft:block").varint(1).string("logs").varint(1).varint(9);
    Result<ItemTags> tags = decode(b);
    ASSERT_TRUE(tags);
    EXPECT_TRUE(tags->empty());
}

TEST(PlayTags, BoundsAndTruncation) {
    struct Case {
        const char* what;
        TestBytes body;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"registries", TestBytes().varint(1025), "ongeldig aantal in pakket"});
    cases.push_back({"tags", TestBytes().varint(1).string("item").varint(65537), "ongeldig aantal in pakket"});
    cases.push_back({"entries", TestBytes().varint(1).string("item").varint(1).string("a").varint(65537),
                     "ongeldig aantal in pakket"});
    // The bounds also hold in a registry whose tags are dropped, so skipping does not bypass the
    // count check.
    cases.push_back({"entries of another registry",
                     TestBytes().varint(1).string("block").varint(1).string("a").varint(65537),
                     "ongeldig aantal in pakket"});
    // 65536 passes the count check, as the different message shows: the first id is read and the
    // second is where the bytes run out.
    cases.push_back({"ids cut short", TestBytes().varint(1).string("item").varint(1).string("a").varint(65536).varint(1),
                     "failed to fill whole buffer"});
    cases.push_back({"registry missing", TestBytes().varint(2).string("item").varint(0), "failed to fill whole buffer"});
    for (const Case& c : cases) {
        Result<ItemTags> tags = decode(c.body);
        ASSERT_FALSE(tags) << c.what;
        EXPECT_EQ(tags.error().message, c.message) << c.what;
        EXPECT_EQ(tags.error().kind == ErrorKind::InvalidData || tags.error().kind == ErrorKind::UnexpectedEof, true);
    }
}

}  // namespace play_tags_test
}  // namespace
