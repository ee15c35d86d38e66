// Recipe displays, slot displays, id sets, recipe-book entries and the
// recipe-book-add packet: every kind from hand-built bytes, the errors, the nesting
// and id-set bounds, and packets serialized by the npm minecraft-protocol library.
#include "net/recipe_display.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "play_test_bytes.h"
#include "support/test_paths.h"

namespace {

// A compact text form of the decoded records; tests/tools/recipe_packets.js writes
// the same form from the values it serializes.
std::string describe(const SlotDisplay& display);

// A comma goes in front of every member but the first, so an empty list is "[]" and two members
// give for example "[I(5),E]".
std::string describe_list(const std::vector<SlotDisplay>& list) {
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + describe(list[i]);
    return text + "]";
}

// The letters keep a tag and a list of ids apart even when they are empty: "T()" against "N[]".
std::string describe(const IdSet& set) {
    if (const auto* tag = std::get_if<IdSet::Tag>(&set.value)) return "T(" + tag->name + ")";
    std::string text = "N[";
    const auto& ids = std::get<IdSet::Ids>(set.value).ids;
    for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
    return text + "]";
}

std::string describe(const SlotDisplay& display) {
    // There is an overload for each kind and no catch-all, so a kind added to the variant stops
    // this from compiling until it has a text form here and in the script.
    struct Visitor {
        std::string operator()(const SlotDisplay::Empty&) const { return "E"; }
        std::string operator()(const SlotDisplay::Placeholder&) const { return "P"; }
        std::string operator()(const SlotDisplay::Item& d) const { return "I(" + std::to_string(d.item_id) + ")"; }
        std::string operator()(const SlotDisplay::ItemStack& d) const {
            const ItemStack& s = *d.stack;
            // Damage, maximum damage and unbreakable appear only when set. A plain stack is
            // "S(800x3)", and a damage of 0 cannot be told from no damage at all.
            std::string text = "S(" + std::to_string(s.item_id) + "x" + std::to_string(s.count);
            if (s.damage != 0) text += " d" + std::to_string(s.damage);
            if (s.max_damage) text += " m" + std::to_string(*s.max_damage);
            if (s.unbreakable) text += " u";
            return text + ")";
        }
        // Prints the set without a mark of its own, so a display with a tag reads the same as the
        // bare set.
        std::string operator()(const SlotDisplay::IdSet& d) const { return describe(d.set); }
        std::string operator()(const SlotDisplay::Composite& d) const { return "C" + describe_list(d.members); }
        // The wire types 2, 3 and 9 all end up as W. The text shows what was kept, not which of
        // the three was sent. W2 comes from type 7, which keeps its second display, and W1 from
        // type 8, which keeps its first.
        std::string operator()(const SlotDisplay::Wrapped& d) const { return "W(" + describe(*d.inner) + ")"; }
        std::string operator()(const SlotDisplay::WrappedSecond& d) const { return "W2(" + describe(*d.inner) + ")"; }
        std::string operator()(const SlotDisplay::WrappedFirst& d) const { return "W1(" + describe(*d.inner) + ")"; }
    };
    return std::visit(Visitor{}, display.value);
}

// Shortest round-trip text of the float widened to a double, as JavaScript prints it.
std::string number_text(float value) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code of to_chars is not looked at.
    char buffer[64];
    // Widening matters: 0.35f prints as 0.3499999940395355, the number JavaScript has after
    // reading the same four bytes. Formatting the float itself would give 0.35 and differ from the
    // script.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value)).ptr;
    return std::string(buffer, end);
}

// Fields are printed in the order they have on the wire, divided by semicolons, so two displays
// swapped by the reader change the text. The script must keep the same order.
std::string describe(const RecipeDisplay& recipe) {
    struct Visitor {
        std::string operator()(const RecipeDisplay::Shapeless& r) const {
            return "shapeless(" + describe_list(r.ingredients) + ";" + describe(r.result) + ";" +
                   describe(r.station) + ")";
        }
        std::string operator()(const RecipeDisplay::Shaped& r) const {
            return "shaped(" + std::to_string(r.width) + "x" + std::to_string(r.height) + ";" +
                   describe_list(r.ingredients) + ";" + describe(r.result) + ";" + describe(r.station) + ")";
        }
        std::string operator()(const RecipeDisplay::Cooking& r) const {
            // The station comes before the time and the experience, as in the packet.
            return "cooking(" + describe(r.ingredient) + ";" + describe(r.fuel) + ";" + describe(r.result) + ";" +
                   describe(r.station) + ";" + std::to_string(r.cooking_time) + ";" +
                   number_text(r.experience) + ")";
        }
        std::string operator()(const RecipeDisplay::Stonecutting& r) const {
            return "stonecutting(" + describe(r.input) + ";" + describe(r.result) + ";" + describe(r.station) + ")";
        }
        std::string operator()(const RecipeDisplay::Smithing& r) const {
            return "smithing(" + describe(r.template_) + ";" + describe(r.base) + ";" + describe(r.addition) + ";" +
                   describe(r.result) + ";" + describe(r.station) + ")";
        }
    };
    return std::visit(Visitor{}, recipe.value);
}

std::string describe(const RecipeBookEntry& entry, uint8_t flags) {
    std::string text = "#" + std::to_string(entry.display_id) + " " + describe(entry.display);
    // A dash means no group. Group 0 is a real group and prints as "0".
    text += " g=" + (entry.group ? std::to_string(*entry.group) : std::string("-"));
    text += " c=" + std::to_string(entry.category) + " i=";
    // Absent ingredients print as a dash and a present but empty list as "[]", because the packet
    // can express both.
    if (!entry.ingredients) {
        text += "-";
    } else {
        text += "[";
        for (size_t i = 0; i < entry.ingredients->size(); ++i) text += (i ? "," : "") + describe((*entry.ingredients)[i]);
        text += "]";
    }
    return text + " f=" + std::to_string(flags);
}

// The flags belong to the entry in front of them, while replace belongs to the whole packet and is
// printed once at the end. With no entries the text starts with the space before "replace".
std::string describe(const RecipeAdditions& additions) {
    std::string text;
    for (size_t i = 0; i < additions.entries.size(); ++i) {
        if (i) text += " / ";
        text += describe(additions.entries[i].first, additions.entries[i].second);
    }
    return text + " replace=" + (additions.replace ? "true" : "false");
}

// Decodes with the reader and checks that exactly the bytes before the trailing
// marker were used, so a reader that takes too little or too much shows up.
constexpr uint8_t kMarker = 0x5a;

// The buffer with the marker is a local copy that is gone on return, so the decoded value must own
// its data. The checks are EXPECT and not ASSERT because a fatal assertion needs a function that
// returns void. After a failed decode the bytes left over are not checked, and the caller gets the
// error.
template <class Reader>
auto read_all(const TestBytes& body, Reader read) {
    std::vector<uint8_t> bytes = body.bytes;
    bytes.push_back(kMarker);
    PacketReader reader = packet_reader(bytes);
    auto result = read(reader);
    if (result.ok()) {
        EXPECT_EQ(reader.remaining, 1u) << "bytes left after the value";
        // Looking at the marker is only allowed when a byte is left; a reader that took too much
        // would otherwise have the test read past the buffer.
        if (reader.remaining == 1) {
            EXPECT_EQ(reader.position[0], kMarker);
        }
    }
    return result;
}

// No marker is added here: several cases depend on the input ending at an exact byte, and an extra
// one could be read as the missing field.
template <class Reader>
Error read_error(const TestBytes& body, Reader read) {
    PacketReader reader = packet_reader(body.bytes);
    auto result = read(reader);
    // A decode that succeeds by mistake gives this text, so the comparison in the caller fails
    // with a clear message instead of reading an error that is not there.
    if (result.ok()) return Error{ErrorKind::Other, "<no error>"};
    return result.error();
}

// Wrapping the decoders in lambdas lets one template take each of them and deduce its result type.
auto slot_reader = [](PacketReader& r) { return read_slot_display(r); };
auto recipe_reader = [](PacketReader& r) { return read_recipe_display(r); };
auto id_set_reader = [](PacketReader& r) { return read_id_set(r); };
auto add_reader = [](PacketReader& r) { return decode_recipe_book_add_packet(r); };

// Type 4 followed by the item id: the smallest display that can be recognised in the output, used
// as filler throughout the tests.
TestBytes item(int32_t id) { return TestBytes{}.varint(4).varint(id); }

// Also used for id sets and whole recipes; expected is the text that describe gives.
struct SlotCase {
    const char* name;
    TestBytes bytes;
    std::string expected;
};

TEST(RecipeSlotDisplay, EveryKindDecodesAndUsesExactlyItsBytes) {
    // In the stack with damage, the id 12 and count 1 are followed by three added and no removed
    // components: type 3 with value 5, type 2 with value 250, and type 4, which has no value. For
    // an id set the first number is 0 for a tag, or one more than the number of ids, so 3
    // announces the two ids 7 and 300. The rows that drop a display or a component type still
    // depend on those bytes being read, which the marker in read_all proves.
    const SlotCase cases[] = {
        {"empty", TestBytes{}.varint(0), "E"},
        {"any fuel", TestBytes{}.varint(1), "P"},
        {"item", item(812), "I(812)"},
        {"item with a large id", item(0x7fffffff), "I(2147483647)"},
        // Id before count, unlike a slot's stack.
        {"item stack, empty patch", TestBytes{}.varint(5).varint(800).varint(3).varint(0).varint(0), "S(800x3)"},
        {"item stack with damage, max damage, unbreakable",
         TestBytes{}.varint(5).varint(12).varint(1).varint(3).varint(0).varint(3).varint(5).varint(2).varint(250).varint(4),
         "S(12x1 d5 m250 u)"},
        {"id set as a tag", TestBytes{}.varint(6).varint(0).string("minecraft:planks"), "T(planks)"},
        {"id set as ids", TestBytes{}.varint(6).varint(3).varint(7).varint(300), "N[7,300]"},
        {"composite", TestBytes{}.varint(10).varint(3).raw(item(1).bytes).varint(0).raw(item(2).bytes),
         "C[I(1),E,I(2)]"},
        {"empty composite", TestBytes{}.varint(10).varint(0), "C[]"},
        {"composite in composite", TestBytes{}.varint(10).varint(2).varint(10).varint(1).raw(item(1).bytes).varint(1),
         "C[C[I(1)],P]"},
        {"wrapper 2", TestBytes{}.varint(2).raw(item(3).bytes), "W(I(3))"},
        {"wrapper 3 drops its component type", TestBytes{}.varint(3).raw(item(9).bytes).varint(300), "W(I(9))"},
        {"pair 9 keeps the first", TestBytes{}.varint(9).raw(item(72).bytes).raw(item(73).bytes), "W(I(72))"},
        {"pair 7 keeps the second", TestBytes{}.varint(7).raw(item(70).bytes).raw(item(71).bytes), "W2(I(71))"},
        {"pair 8 with a pattern reference",
         TestBytes{}.varint(8).raw(item(80).bytes).raw(item(81).bytes).varint(4), "W1(I(80))"},
        {"pair 8 with an inline pattern",
         TestBytes{}.varint(8).raw(item(80).bytes).raw(item(81).bytes).varint(0).string("minecraft:coast")
             .nbt_string("Kust").boolean(true),
         "W1(I(80))"},
        {"pair 8 whose displays nest",
         TestBytes{}.varint(8).varint(10).varint(1).raw(item(82).bytes).varint(2).raw(item(84).bytes).varint(1),
         "W1(C[I(82)])"},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda choice fixes what is decoded; a reader that leaves dropped fields behind
        // gives the right text and still fails here.
        auto display = read_all(c.bytes, slot_reader);
        ASSERT_TRUE(display.ok()) << display.error().message;
        EXPECT_EQ(describe(*display), c.expected);
    }
}

// The slot-display kinds numbered as in the 26.3 layout (4 item, 6 tag with an id set,
// 7 dyed_slot_demo: dye then target, 9 with_remainder: input then remainder, 10
// composite), one display of each inside a composite.
TEST(RecipeSlotDisplay, KindsNumberedAsInThe26_3Layout) {
    // Composites have no end mark, so a member that reads one byte too few or too many shifts all
    // that follow. The 3 before 11 and 12 announces two ids. Type 7 gives its second item, 31, and
    // type 9 its first, 40.
    TestBytes bytes = TestBytes{}.varint(10).varint(4)
                          .varint(6).varint(0).string("minecraft:logs")
                          .varint(6).varint(3).varint(11).varint(12)
                          .varint(7).raw(item(30).bytes).raw(item(31).bytes)
                          .varint(9).raw(item(40).bytes).raw(item(41).bytes);
    auto display = read_all(bytes, slot_reader);
    ASSERT_TRUE(display.ok()) << display.error().message;
    EXPECT_EQ(describe(*display), "C[T(logs),N[11,12],W2(I(31)),W(I(40))]");
}

TEST(RecipeSlotDisplay, ItemStackKeepsItsPatchBytes) {
    // Added 1 (damage 5), removed 1 (type 4): the patch as received.
    TestBytes patch = TestBytes{}.varint(1).varint(1).varint(3).varint(5).varint(4);
    // The stack is type, id and count, and only then the patch, so the kept bytes must start at
    // the two component counts.
    auto display = read_all(TestBytes{}.varint(5).varint(12).varint(2).raw(patch.bytes), slot_reader);
    ASSERT_TRUE(display.ok()) << display.error().message;
    const auto& stack = *std::get<SlotDisplay::ItemStack>(display->value).stack;
    EXPECT_FALSE(stack.empty);
    EXPECT_EQ(stack.damage, 5);
    ASSERT_TRUE(stack.raw_patch.has_value());
    // All five bytes are kept, the two counts included, along with the removed type that has no
    // field of its own in the stack.
    EXPECT_EQ(*stack.raw_patch, patch.bytes);

    auto plain = read_all(TestBytes{}.varint(5).varint(12).varint(2).varint(0).varint(0), slot_reader);
    ASSERT_TRUE(plain.ok());
    // Two zero counts are treated as no patch at all, so a plain stack has nothing stored rather
    // than two zero bytes.
    EXPECT_FALSE(std::get<SlotDisplay::ItemStack>(plain->value).stack->raw_patch.has_value());
}

// Holds the kind next to the message, since callers can tell bad data from a body that ends too
// early by the kind alone.
struct ErrorCase {
    const char* name;
    TestBytes bytes;
    ErrorKind kind;
    std::string message;
};

TEST(RecipeSlotDisplay, BadInputFailsWithItsMessage) {
    // A varint that is missing gives UnexpectedEof, while a missing fixed-width byte, such as the
    // one after the inline pattern, gives InvalidData with its own message. Fields that are
    // dropped are still required: pair 9 without its second display and wrapper 3 without its
    // component type both fail. The five bytes 80 all announce another byte, which is more than a
    // VarInt may have.
    const ErrorCase cases[] = {
        {"type 11", TestBytes{}.varint(11), ErrorKind::InvalidData, "onbekend soort vakje in een recept: 11"},
        {"negative type", TestBytes{}.varint(-1), ErrorKind::InvalidData, "onbekend soort vakje in een recept: -1"},
        {"largest type", TestBytes{}.varint(0x7fffffff), ErrorKind::InvalidData,
         "onbekend soort vakje in een recept: 2147483647"},
        {"unknown type inside a wrapper", TestBytes{}.varint(2).varint(12), ErrorKind::InvalidData,
         "onbekend soort vakje in een recept: 12"},
        {"composite of 257", TestBytes{}.varint(10).varint(257), ErrorKind::InvalidData, "ongeldig aantal in pakket"},
        {"composite count negative", TestBytes{}.varint(10).varint(-1), ErrorKind::InvalidData,
         "ongeldig aantal in pakket"},
        {"composite shorter than its count", TestBytes{}.varint(10).varint(3).raw(item(1).bytes), ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
        {"no type", TestBytes{}, ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"item without its id", TestBytes{}.varint(4), ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"over-long VarInt", TestBytes{}.u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x80), ErrorKind::InvalidData,
         "VarInt is te lang"},
        {"pair 9 missing its second display", TestBytes{}.varint(9).raw(item(1).bytes), ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
        {"wrapper 3 missing its component type", TestBytes{}.varint(3).raw(item(1).bytes), ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
        {"inline pattern without its decal byte",
         TestBytes{}.varint(8).raw(item(1).bytes).raw(item(2).bytes).varint(0).string("a").nbt_string("b"),
         ErrorKind::InvalidData, "pakket is korter dan verwacht"},
        {"item stack with an unknown component",
         TestBytes{}.varint(5).varint(1).varint(1).varint(1).varint(0).varint(122), ErrorKind::InvalidData,
         "onbekend voorwerp-onderdeel 122"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is compared before the kind, and both are EXPECT, so one run shows every row
        // that differs.
        Error error = read_error(c.bytes, slot_reader);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.kind, c.kind);
    }
}

// Levels of nesting, the outermost display counting as one.
TestBytes nested(int levels, int wrapper_type) {
    TestBytes b;
    // Starts at 1 because the item in the middle is a level too: three levels of type 10 become 10
    // 1 10 1 4 5, two composites of one member around item 5.
    for (int i = 1; i < levels; ++i) {
        b.varint(wrapper_type);
        if (wrapper_type == 10) b.varint(1);
        if (wrapper_type == 7) b.varint(0);  // the dropped first display of the pair
    }
    b.raw(item(5).bytes);
    // Fields that stand behind an inner display are written after the item, once per wrapper. Type
    // 3 needs a component type, type 9 its dropped second display, and type 8 a second display and
    // a pattern reference. They are the same at each level, so the order from inside to outside
    // needs no care.
    for (int i = 1; i < levels; ++i) {
        if (wrapper_type == 3) b.varint(1);
        if (wrapper_type == 9) b.varint(0);
        if (wrapper_type == 8) b.varint(0).varint(3);
    }
    return b;
}

TEST(RecipeSlotDisplay, NestingStopsAtSixtyFourLevels) {
    // The types that hold other displays. Each has its own path through the reader, and one that
    // forgot to pass the depth on would show only for its own type.
    for (int wrapper : {2, 3, 7, 8, 9, 10}) {
        SCOPED_TRACE("wrapper type " + std::to_string(wrapper));
        // The deepest tree allowed must decode and use up all its bytes; with a single level more
        // it must fail.
        auto deepest = read_all(nested(kSlotDisplayMaxDepth, wrapper), slot_reader);
        ASSERT_TRUE(deepest.ok()) << deepest.error().message;
        Error error = read_error(nested(kSlotDisplayMaxDepth + 1, wrapper), slot_reader);
        EXPECT_EQ(error.message, "vakje in een recept is te diep genest");
        EXPECT_EQ(error.kind, ErrorKind::InvalidData);
    }
    // The limit counts from the display a recipe holds, not from the recipe.
    TestBytes recipe = TestBytes{}.varint(3).raw(nested(kSlotDisplayMaxDepth, 2).bytes).varint(0).varint(0);
    EXPECT_TRUE(read_all(recipe, recipe_reader).ok());
    // One level more in the same place, the input of a stonecutting recipe, with an empty result
    // and station behind it.
    TestBytes too_deep = TestBytes{}.varint(3).raw(nested(kSlotDisplayMaxDepth + 1, 2).bytes).varint(0).varint(0);
    EXPECT_EQ(read_error(too_deep, recipe_reader).message, "vakje in een recept is te diep genest");

    // A packet of nothing but wrappers ends in an error, not in a blown stack.
    TestBytes flood;
    // A million bytes of 2, each the start of another wrapper. The depth check has to come before
    // the next recursive call, or the stack would grow with the length of the packet.
    flood.bytes.assign(1 << 20, 2);
    EXPECT_EQ(read_error(flood, slot_reader).message, "vakje in een recept is te diep genest");
}

TEST(RecipeIdSet, TagsIdsAndTheirBounds) {
    // The first number decides the form: 0 means a tag name follows, and n means n - 1 ids. Hence
    // 2 gives one id, and 1 gives an empty list. A negative number is treated like 1 and is no
    // error. Of the tags, only the exact prefix "minecraft:" is removed; a semicolon in its place
    // leaves the name whole.
    const SlotCase cases[] = {
        {"tag in the default namespace", TestBytes{}.varint(0).string("minecraft:planks"), "T(planks)"},
        {"the namespace alone", TestBytes{}.varint(0).string("minecraft:"), "T()"},
        {"another namespace", TestBytes{}.varint(0).string("other:planks"), "T(other:planks)"},
        {"almost the namespace", TestBytes{}.varint(0).string("minecraft;planks"), "T(minecraft;planks)"},
        {"one id", TestBytes{}.varint(2).varint(-4), "N[-4]"},
        {"count 1 reads nothing more", TestBytes{}.varint(1), "N[]"},
        {"negative count reads nothing more", TestBytes{}.varint(-7), "N[]"},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker matters most for the counts 1 and -7, where the reader must stop right after
        // the number.
        auto set = read_all(c.bytes, id_set_reader);
        ASSERT_TRUE(set.ok()) << set.error().message;
        EXPECT_EQ(describe(*set), c.expected);
    }

    // Around the 4096 kept ids: every id announced is read, the first 4096 kept, so the
    // next field is found where the sender put it.
    for (int32_t announced : {4095, 4096, 4097, 4098, 10000}) {
        SCOPED_TRACE("ids announced: " + std::to_string(announced));
        TestBytes b;
        // The wire holds one more than the number of ids, since 0 is taken by the tag form.
        b.varint(announced + 1);
        // Ids of one, two and three bytes are mixed: those up to 127 take one, the other small
        // ones two, and each thousandth is 70000, which takes three. Skipping the surplus ids by a
        // fixed size would therefore miss the marker.
        for (int32_t i = 0; i < announced; ++i) b.varint(i % 1000 == 999 ? 70000 : i);
        auto set = read_all(b, id_set_reader);
        ASSERT_TRUE(set.ok()) << set.error().message;
        const auto& ids = std::get<IdSet::Ids>(set->value).ids;
        // With 4097 announced, 4096 are kept and the last is read and dropped; read_all has
        // already checked that it was consumed.
        ASSERT_EQ(ids.size(), std::min<size_t>(static_cast<size_t>(announced), kIdSetMaxIds));
        // The smallest case announces 4095 ids, so both of these positions exist in each case.
        EXPECT_EQ(ids[998], 998);
        EXPECT_EQ(ids[999], 70000);
        // The last kept id follows the rule used for writing. For 10000 announced it is number
        // 4095, not 9999, which shows that the first ids were kept and not the last.
        EXPECT_EQ(ids.back(), static_cast<int32_t>(ids.size() - 1) % 1000 == 999 ? 70000 : static_cast<int32_t>(ids.size() - 1));
    }

    // A huge count with few bytes behind it fails at the end of the bytes.
    Error error = read_error(TestBytes{}.varint(0x7fffffff).varint(1).varint(2), id_set_reader);
    // Such a count is not refused for its size, because surplus ids are normally read and dropped;
    // here the third id is simply not there.
    EXPECT_EQ(error.kind, ErrorKind::UnexpectedEof);
    // A tag name announced with 40000 bytes and none behind it gives the other kind of error.
    EXPECT_EQ(read_error(TestBytes{}.varint(0).varint(40000), id_set_reader).kind, ErrorKind::InvalidData);
}

TEST(RecipeDisplayRead, EveryKindDecodes) {
    // The station of the first two recipes, an item, so that it can be told from the result before
    // it.
    TestBytes table = item(311);
    // A shaped recipe sends the length of its ingredient list separately from width and height, so
    // a size of 1x0 with an empty list is accepted. A width of -3 becomes 0 and is no error. A
    // negative cooking time is kept as it is, and so is a negative experience. In the smithing row
    // five different items check the order of all five displays.
    const SlotCase cases[] = {
        {"shapeless", TestBytes{}.varint(0).varint(2).raw(item(5).bytes).varint(0).raw(item(40).bytes).raw(table.bytes),
         "shapeless([I(5),E];I(40);I(311))"},
        {"shaped", TestBytes{}.varint(1).varint(2).varint(1).varint(2).raw(item(1).bytes).varint(1).raw(item(2).bytes)
             .raw(table.bytes),
         "shaped(2x1;[I(1),P];I(2);I(311))"},
        {"shaped with width -3", TestBytes{}.varint(1).varint(-3).varint(2).varint(0).raw(item(1).bytes).varint(0),
         "shaped(0x2;[];I(1);E)"},
        {"shaped with height 0", TestBytes{}.varint(1).varint(1).varint(0).varint(0).raw(item(1).bytes).varint(0),
         "shaped(1x0;[];I(1);E)"},
        {"cooking", TestBytes{}.varint(2).raw(item(9).bytes).varint(1).raw(item(10).bytes).raw(item(200).bytes)
             .varint(200).f32(0.35f),
         "cooking(I(9);P;I(10);I(200);200;" + number_text(0.35f) + ")"},
        {"cooking with a negative time", TestBytes{}.varint(2).varint(0).varint(0).varint(0).varint(0).varint(-5)
             .f32(-1.5f),
         "cooking(E;E;E;E;-5;-1.5)"},
        {"stonecutting", TestBytes{}.varint(3).raw(item(1).bytes).raw(item(2).bytes).raw(item(3).bytes),
         "stonecutting(I(1);I(2);I(3))"},
        {"smithing", TestBytes{}.varint(4).raw(item(1).bytes).raw(item(2).bytes).raw(item(3).bytes)
             .raw(item(4).bytes).raw(item(5).bytes),
         "smithing(I(1);I(2);I(3);I(4);I(5))"},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Width, height and the other plain numbers are varints while the experience is four
        // bytes, so a mix-up between the two would also leave the marker in the wrong place.
        auto recipe = read_all(c.bytes, recipe_reader);
        ASSERT_TRUE(recipe.ok()) << recipe.error().message;
        EXPECT_EQ(describe(*recipe), c.expected);
    }
}

TEST(RecipeDisplayRead, BadInputFailsWithItsMessage) {
    // The cooking row stops after two of the four bytes of its experience. The last row has an
    // empty input and result, so the unknown type 11 is met in the third display: an error from
    // deep inside comes out with its own message, not one about the recipe.
    const ErrorCase cases[] = {
        {"type 5", TestBytes{}.varint(5), ErrorKind::InvalidData, "onbekend soort recept: 5"},
        {"negative type", TestBytes{}.varint(-2), ErrorKind::InvalidData, "onbekend soort recept: -2"},
        {"ingredient list of 257", TestBytes{}.varint(0).varint(257), ErrorKind::InvalidData,
         "ongeldig aantal in pakket"},
        {"cooking without its experience", TestBytes{}.varint(2).varint(0).varint(0).varint(0).varint(0).varint(1)
             .u8(0).u8(0),
         ErrorKind::InvalidData, "pakket is korter dan verwacht"},
        {"bad slot in the station", TestBytes{}.varint(3).varint(0).varint(0).varint(11), ErrorKind::InvalidData,
         "onbekend soort vakje in een recept: 11"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Error error = read_error(c.bytes, recipe_reader);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.kind, c.kind);
    }
}

TEST(RecipeDisplayRead, CopiesAreDeep) {
    // The three displays cover three ways of holding something else: a wrapper around an item, a
    // stack (7, count 1) and a composite with a wrapper inside.
    TestBytes bytes = TestBytes{}.varint(3).varint(2).raw(item(1).bytes).varint(5).varint(7).varint(1).varint(0).varint(0)
                          .varint(10).varint(1).varint(2).raw(item(3).bytes);
    auto recipe = read_all(bytes, recipe_reader);
    ASSERT_TRUE(recipe.ok()) << recipe.error().message;
    RecipeDisplay copy = *recipe;
    auto& stone = std::get<RecipeDisplay::Stonecutting>(copy.value);
    // Changes the copy through the wrapper's pointer and then through the stack's. If either were
    // shared with the original, the original would change along with it.
    std::get<SlotDisplay::Item>(std::get<SlotDisplay::Wrapped>(stone.input.value).inner->value).item_id = 99;
    std::get<SlotDisplay::ItemStack>(stone.result.value).stack->count = 64;
    // The original must still show item 1 and count 1. Its text is taken after the changes, so
    // this is the line that proves the copy is separate.
    EXPECT_EQ(describe(*recipe), "stonecutting(W(I(1));S(7x1);C[W(I(3))])");
    EXPECT_EQ(describe(copy), "stonecutting(W(I(99));S(7x64);C[W(I(3))])");
    RecipeDisplay assigned;
    // Assigns to an object that already exists, which uses the assignment operator and not the
    // copy constructor tested above.
    assigned = copy;
    EXPECT_EQ(describe(assigned), describe(copy));
}

// A short recipe with an empty input and station; the result item is what identifies the entry in
// the output.
TestBytes stonecutting(int32_t result) {
    return TestBytes{}.varint(3).varint(0).raw(item(result).bytes).varint(0);
}

TEST(RecipeBookAdd, EntriesFlagsAndReplace) {
    TestBytes b;
    // An entry is display id, recipe, group, category, an ingredients flag with an optional list,
    // and then its own flags byte. The group is sent one higher than its value, with 0 for none: 1
    // becomes group 0, and the smallest int32_t wraps around to 2147483647. That smallest value is
    // written as -2147483647 - 1 because 2147483648 does not fit in an int.
    b.varint(3);
    // Group absent, no ingredients.
    b.varint(10).raw(stonecutting(1).bytes).varint(0).varint(4).u8(0).u8(3);
    // Group 1 on the wire is group 0; ingredients of a tag and ids.
    b.varint(11).raw(stonecutting(2).bytes).varint(1).varint(0).u8(1).varint(2).varint(0).string("minecraft:logs")
        .varint(3).varint(8).varint(9).u8(1);
    // Any non-zero byte means ingredients follow; an empty list.
    b.varint(-1).raw(stonecutting(3).bytes).varint(-2147483647 - 1).varint(12).u8(7).varint(0).u8(0xff);
    b.u8(2);  // replace: any non-zero byte
    auto additions = read_all(b, add_reader);
    ASSERT_TRUE(additions.ok()) << additions.error().message;
    EXPECT_EQ(describe(*additions),
              "#10 stonecutting(E;I(1);E) g=- c=4 i=- f=3 / "
              "#11 stonecutting(E;I(2);E) g=0 c=0 i=[T(logs),N[8,9]] f=1 / "
              "#-1 stonecutting(E;I(3);E) g=2147483647 c=12 i=[] f=255 replace=true");

    // The shortest valid packet: no entries, and the replace byte must still be there.
    auto none = read_all(TestBytes{}.varint(0).u8(0), add_reader);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->entries.empty());
    EXPECT_FALSE(none->replace);
}

TEST(RecipeBookAdd, BadInputFailsWithItsMessage) {
    // An entry without its flags byte, so a case can leave that byte out or add it with u8(0).
    TestBytes entry = TestBytes{}.varint(10).raw(stonecutting(1).bytes).varint(0).varint(4).u8(0);
    // 65536 entries pass the count check and fail on the first display id, while 65537 are refused
    // at once. In the last row the zero completes the first entry; 11 is then the id of the second
    // and 9 its unknown recipe type. One bad entry fails the whole packet, without returning the
    // entries before it.
    const ErrorCase cases[] = {
        {"65537 entries", TestBytes{}.varint(65537), ErrorKind::InvalidData, "ongeldig aantal in pakket"},
        {"65536 entries with nothing behind", TestBytes{}.varint(65536), ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
        {"missing flags byte", TestBytes{}.varint(1).raw(entry.bytes), ErrorKind::InvalidData,
         "pakket is korter dan verwacht"},
        {"missing replace byte", TestBytes{}.varint(1).raw(entry.bytes).u8(0), ErrorKind::InvalidData,
         "pakket is korter dan verwacht"},
        {"missing ingredients flag", TestBytes{}.varint(1).varint(10).raw(stonecutting(1).bytes).varint(0).varint(4),
         ErrorKind::InvalidData, "pakket is korter dan verwacht"},
        {"257 ingredient sets",
         TestBytes{}.varint(1).varint(10).raw(stonecutting(1).bytes).varint(0).varint(4).u8(1).varint(257),
         ErrorKind::InvalidData, "ongeldig aantal in pakket"},
        {"bad display in the second entry",
         TestBytes{}.varint(2).raw(entry.bytes).u8(0).varint(11).varint(9), ErrorKind::InvalidData,
         "onbekend soort recept: 9"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty group in these rows is a real varint of 0, so the error comes from the field
        // that the row names.
        Error error = read_error(c.bytes, add_reader);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.kind, c.kind);
    }
}

// ---- packets serialized by the npm minecraft-protocol library ----

TEST(RecipeNpmPeer, SerializedPacketsDecodeToTheSameValues) {
    ZARN_SKIP_ON_WINDOWS("starts node");
    // Without the installed packages the test is skipped, not failed, so the rest of the suite
    // runs on a machine that lacks them.
    if (!std::filesystem::exists(test_source_path("/tests/peers/node_modules/minecraft-protocol"))) {
        GTEST_SKIP() << "tests/peers/node_modules is missing; run `npm ci` in tests/peers";
    }
    const ReferenceRun run = reference_run("node '" + test_source_path("/tests/tools/recipe_packets.js") + "'");
    // Checked before parsing: after a failed run the output need not be JSON, and the parse error
    // would hide the cause.
    ASSERT_EQ(run.status, 0) << "recipe_packets.js failed";
    auto cases = json_parse(run.output);
    ASSERT_TRUE(cases.ok()) << cases.error().message;
    const auto* list = cases->as_array();
    ASSERT_NE(list, nullptr);
    size_t added = 0, ghosts = 0;
    for (const JsonValue& c : *list) {
        // These lookups are dereferenced without a test, so the script must give each case the
        // strings name, packet, hex and expect.
        const std::string name = *json_get(c, "name")->as_string();
        const std::string packet = *json_get(c, "packet")->as_string();
        SCOPED_TRACE(name);
        std::vector<uint8_t> body = bytes_from_hex(*json_get(c, "hex")->as_string());
        PacketReader reader = packet_reader(body);
        std::string decoded;
        // Any other packet name is taken for a ghost recipe, so a new kind of packet in the script
        // needs a branch of its own.
        if (packet == "recipe_book_add") {
            auto additions = decode_recipe_book_add_packet(reader);
            ASSERT_TRUE(additions.ok()) << additions.error().message;
            decoded = describe(*additions);
            ++added;
        } else {
            // The container id comes first in this packet, and the script's text starts with it as
            // well, followed by a space.
            auto container = packet_read_varint(reader);
            ASSERT_TRUE(container.ok());
            auto display = read_recipe_display(reader);
            ASSERT_TRUE(display.ok()) << display.error().message;
            decoded = std::to_string(*container) + " " + describe(*display);
            ++ghosts;
        }
        // No marker is added to these bodies, so a decoder that uses exactly its bytes leaves
        // none.
        EXPECT_EQ(reader.remaining, 0u);
        EXPECT_EQ(decoded, *json_get(c, "expect")->as_string());
    }
    // The loop passes without checking anything if the script returns no cases, and these minimums
    // also make sure that both kinds of packet were decoded.
    EXPECT_GE(added, 2u);
    EXPECT_GE(ghosts, 5u);
}

}  // namespace
