/*
 * Feeds hand-built wire bytes to the component, stack, stack list and item particle readers, and
 * compares the decoded fields, the bytes left over and the error texts with fixed expectations.
 * Component bodies are wrapped by patch_of and then stack_bytes to become whole stacks;
 * read_component and read_stack run one read and report how much input remains. The rows of
 * layout_rows serve both the exact-length and the truncation test, so a row added there is checked
 * both ways. Error messages are compared literally, so rewording one in the readers breaks these
 * tests. The last test takes its bytes and expected values from a node script.
 */
#include "net/item_stack.h"
#include "net/item_component.h"
#include "cli/event_debug_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "net/particle.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "play_test_bytes.h"
#include "support/test_paths.h"

namespace {
namespace item_stack_test {

// A sentinel after every body shows that a reader stopped exactly at its end.
constexpr uint8_t kSentinel = 0xEE;

// The stack comes back next to the result, so a test can look at the fields the component changed
// as well as at success or failure.
struct ComponentRead {
    Result<void> result;
    ItemStack stack;
    size_t left = 0;  // bytes left after the read, sentinel included
};

// The type id is passed as an argument and is not part of the bytes, because read_item_component
// expects its caller to have read it. A reader that takes exactly the body leaves 1 byte, the
// sentinel; 0 means it read too far and 2 or more that it stopped early.
ComponentRead read_component(int32_t type_id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> bytes = body;
    bytes.push_back(kSentinel);
    PacketReader reader = packet_reader(bytes);
    // The component is applied to a plain stack of item 1, so a field that differs afterwards was
    // set by the component under test.
    ComponentRead out{Result<void>{}, item_stack_of(1, 1), 0};
    out.result = read_item_component(reader, type_id, out.stack);
    out.left = reader.remaining;
    return out;
}

// A stack from its count, item and patch bytes.
TestBytes stack_bytes(int32_t count, int32_t item, const TestBytes& patch) {
    // The count comes before the item here, the reverse of a nested stack. An empty slot cannot be
    // built this way, since nothing may follow its count; the tests write a bare VarInt 0 for
    // that.
    return TestBytes{}.varint(count).varint(item).raw(patch.bytes);
}

// A patch that adds the given (type id, data) components.
TestBytes patch_of(std::initializer_list<std::pair<int32_t, TestBytes>> components) {
    TestBytes patch;
    // The header holds two counts, components added and components removed, so an empty list gives
    // the bytes 0 0. For fewer than 128 components each count is one byte, which lets a test
    // change the removed count by writing index 1.
    patch.varint(static_cast<int32_t>(components.size())).varint(0);
    // No length stands between a type id and its data, so the end of a component can only be found
    // by a reader that knows its layout.
    for (const auto& [type, data] : components) patch.varint(type).raw(data.bytes);
    return patch;
}

// The bytes left are reported for a failed read too. The reader works on the caller's bytes, so
// those must live until the call returns; a temporary passed as the argument does.
Result<ItemStack> read_stack(const TestBytes& bytes, size_t* left = nullptr) {
    PacketReader reader = packet_reader(bytes.bytes);
    Result<ItemStack> stack = packet_read_item_stack(reader);
    if (left) *left = reader.remaining;
    return stack;
}

// Network NBT for a text component that is one string tag.
TestBytes nbt_text(std::string_view text) { return TestBytes{}.nbt_string(text); }

// Every readable layout with a valid body; the reader must consume exactly the body.
struct LayoutRow {
    // Added to every assertion message, because several rows share a type id and the id alone
    // would not tell which one failed.
    const char* what;
    int32_t type_id;
    TestBytes body;
};

// A type id appears more than once where its body has branches, such as a lodestone tracker with
// and without a target or a potion with all parts absent. One row takes one path through the
// reader, so a new optional part needs a row of its own.
std::vector<LayoutRow> layout_rows() {
    // A nested stack puts the item first: item 812, count 3, then a patch with nothing added or
    // removed. Swapping the two would still parse here but would describe another stack.
    const TestBytes plain_nested = TestBytes{}.varint(812).varint(3).varint(0).varint(0);
    const TestBytes named_nested =
        TestBytes{}.varint(40).varint(1).raw(patch_of({{6, nbt_text("binnen")}, {3, TestBytes{}.varint(2)}}).bytes);
    // The custom data row shows the NBT framing: 10 opens a compound, 8 starts a string tag with
    // the name length 0 1 and the name a, then the value length 0 1 and the value b, and 0 closes
    // the compound. In the sound, banner and painting rows a leading VarInt 0 announces an inline
    // value, while a nonzero one is a reference with no inline fields behind it.
    return {
        {"custom data", 0, TestBytes{}.u8(10).u8(8).u8(0).u8(1).u8('a').u8(0).u8(1).u8('b').u8(0)},
        {"bucket entity data", 61, TestBytes{}.u8(10).u8(0)},
        {"max stack size, two-byte VarInt", 1, TestBytes{}.varint(200)},
        {"cushion colour", 121, TestBytes{}.varint(3)},
        {"last plain VarInt of the variants", 116, TestBytes{}.varint(15)},
        {"maximum damage", 2, TestBytes{}.varint(250)},
        {"damage", 3, TestBytes{}.varint(17)},
        {"unbreakable", 4, TestBytes{}},
        {"use effects", 5, TestBytes{}.boolean(true).boolean(false).f32(0.2f)},
        {"custom name", 6, nbt_text("Toverstaf")},
        {"minimum attack charge", 7, TestBytes{}.f32(0.5f)},
        {"item name", 9, nbt_text("Stok")},
        {"item model", 10, TestBytes{}.string("minecraft:stick")},
        {"lore", 11, TestBytes{}.varint(2).raw(nbt_text("een").bytes).raw(nbt_text("twee").bytes)},
        {"enchantments", 13, TestBytes{}.varint(2).varint(3).varint(2).varint(12).varint(1)},
        {"attribute modifiers, one with its own tooltip", 16,
         TestBytes{}.varint(2)
             .varint(4).string("zarn:snel").f64(0.25).varint(0).varint(1).varint(0)
             .varint(9).string("zarn:sterk").f64(-1.5).varint(2).varint(8).varint(2).raw(nbt_text("+2").bytes)},
        {"custom model data", 17,
         TestBytes{}.varint(2).f32(1.5f).f32(2).varint(3).u8(1).u8(0).u8(1).varint(2).string("a").string("bc")
             .varint(1).i32(0x123456)},
        {"tooltip display", 18, TestBytes{}.boolean(false).varint(3).varint(3).varint(11).varint(300)},
        {"creative slot lock", 20, TestBytes{}},
        {"glint override", 21, TestBytes{}.boolean(true)},
        {"waxed", 120, TestBytes{}},
        {"stored enchantments", 45, TestBytes{}.varint(1).varint(5).varint(4)},
        {"dyed colour", 47, TestBytes{}.i32(0x00FF8800)},
        {"charged projectiles", 51, TestBytes{}.varint(2).raw(plain_nested.bytes).raw(named_nested.bytes)},
        {"bundle contents, empty", 52, TestBytes{}.varint(0)},
        {"potion contents with an effect chain of three", 53,
         TestBytes{}.u8(1).varint(6).u8(1).i32(0x3366FF).varint(1)
             .varint(1).varint(1).varint(200).u8(0).u8(1).u8(1).u8(1)  // flag 1: another follows
             .varint(0).varint(400).u8(0).u8(1).u8(0).u8(1)
             .varint(2).varint(800).u8(1).u8(0).u8(0).u8(0)
             .u8(1).string("zarn")},
        {"potion contents, all absent", 53, TestBytes{}.u8(0).u8(0).varint(0).u8(0)},
        {"potion duration scale", 54, TestBytes{}.f32(1.5f)},
        {"suspicious stew effects", 55, TestBytes{}.varint(2).varint(3).varint(160).varint(9).varint(80)},
        {"writable book", 56, TestBytes{}.varint(2).string("een").u8(0).string("twee").u8(1).string("tw**")},
        {"written book", 57,
         TestBytes{}.string("Dagboek").u8(1).string("D*gboek").string("Zarn").varint(1).varint(2)
             .raw(nbt_text("Hallo").bytes).u8(0).raw(nbt_text("Daar").bytes).u8(1).raw(nbt_text("D**r").bytes)
             .boolean(true)},
        {"trim", 58, TestBytes{}.varint(3).varint(1)},
        {"entity data", 60, TestBytes{}.varint(12).u8(10).u8(0)},
        {"block entity data", 62, TestBytes{}.varint(4).u8(10).u8(0)},
        {"lodestone tracker with a target", 69, TestBytes{}.u8(1).string("minecraft:overworld").i64(12345).boolean(true)},
        {"lodestone tracker without", 69, TestBytes{}.u8(0).boolean(false)},
        {"firework explosion", 70, TestBytes{}.varint(2).varint(3).i32(1).i32(2).i32(3).varint(1).i32(4).u8(1).u8(0)},
        {"fireworks", 71,
         TestBytes{}.varint(2).varint(2).varint(0).varint(0).varint(0).u8(0).u8(0).varint(4).varint(1).i32(5).varint(0)
             .u8(1).u8(1)},
        {"complete profile", 72,
         TestBytes{}.boolean(true).i64(1).i64(2).string("Notch").varint(1).string("textures").string("e30=").u8(1)
             .string("c2ln").u8(0).u8(1).string("zarn:cape").u8(0).u8(1).u8(1)},
        {"partial profile", 72,
         TestBytes{}.boolean(false).u8(1).string("Alex").u8(1).i64(3).i64(4).varint(0).u8(0).u8(0).u8(0).u8(0)},
        {"note block sound", 73, TestBytes{}.string("minecraft:block.note_block.harp")},
        {"banner patterns, one inline", 74,
         TestBytes{}.varint(2).varint(4).varint(14).varint(0).string("zarn:streep").string("zarn.streep").varint(1)},
        {"pot decorations", 76,
         TestBytes{}.u8(1).raw(plain_nested.bytes).u8(0).u8(0).u8(1).raw(named_nested.bytes)},
        {"container", 77, TestBytes{}.varint(3).u8(1).raw(plain_nested.bytes).u8(0).u8(1).raw(named_nested.bytes)},
        {"block state", 78, TestBytes{}.varint(2).string("facing").string("north").string("lit").string("true")},
        {"bees", 79, TestBytes{}.varint(1).varint(7).u8(10).u8(0).varint(600).varint(2400)},
        {"break sound inline", 83, TestBytes{}.varint(0).string("zarn:knal").u8(1).f32(16)},
        {"break sound inline without range", 83, TestBytes{}.varint(0).string("zarn:knal").u8(0)},
        {"break sound by reference", 83, TestBytes{}.varint(41)},
        {"painting variant inline", 109,
         TestBytes{}.varint(0).varint(2).varint(1).string("zarn:schilderij").u8(1).raw(nbt_text("Titel").bytes).u8(0)},
        {"painting variant by reference reads one VarInt", 109, TestBytes{}.varint(3)},
    };
}

// Components follow each other without lengths, so a reader that is one byte off would make the
// next type id come out of the wrong place. This test pins the end of each layout for that reason.
TEST(ItemComponent, EveryLayoutConsumesExactlyItsBytes) {
    for (const LayoutRow& row : layout_rows()) {
        const ComponentRead read = read_component(row.type_id, row.body.bytes);
        // The text after the assertion is evaluated only when it fails, so error() is not called
        // on a successful result. A failure also ends the whole test, and later rows are not
        // tried.
        ASSERT_TRUE(read.result.ok()) << row.what << ": " << read.result.error().message;
        EXPECT_EQ(read.left, 1u) << row.what;
    }
}

// The reader is a pure function of the bytes, so a strict prefix of a valid body can
// never succeed: it runs out before the end.
TEST(ItemComponent, EveryTruncatedLayoutFailsCleanly) {
    // Cuts run from 0 bytes to one short of the full body. Rows with an empty body, such as
    // unbreakable, have no shorter prefix and add no checks here.
    for (const LayoutRow& row : layout_rows()) {
        for (size_t length = 0; length < row.body.bytes.size(); length++) {
            // The prefix gets a buffer of its own, so the bytes that were cut off do not lie
            // behind it, where a reader that ignored its limit could still find them.
            std::vector<uint8_t> prefix(row.body.bytes.begin(), row.body.bytes.begin() + static_cast<long>(length));
            // read_component does not fit here because its sentinel would stand in for the first
            // missing byte: the glint override cut to 0 bytes would find 0xEE where its boolean
            // belongs.
            PacketReader reader = packet_reader(prefix);
            ItemStack stack = item_stack_of(1, 1);
            const Result<void> result = read_item_component(reader, row.type_id, stack);
            ASSERT_FALSE(result.ok()) << row.what << " cut to " << length;
            // Which of the two messages appears depends on the read that ran out. Any other
            // message would mean the reader took the shortened bytes for a different fault.
            EXPECT_TRUE(result.error().message == kPacketTooShortMessage ||
                        result.error().message == kUnexpectedEofMessage)
                << row.what << " cut to " << length << ": " << result.error().message;
        }
    }
}

// Each row breaks one rule and expects the text of that rule, which shows that the right check
// stopped the read and not a later one.
TEST(ItemComponent, BrokenBodiesFailWithTheirMessage) {
    struct Row {
        const char* what;
        int32_t type_id;
        TestBytes body;
        const char* message;
    };
    // Each of these three texts is one byte over its limit: 32768 against 32767 for an item model,
    // 129 against 128 for a book title and 65 against 64 for a profile name. If a limit is raised,
    // its text must grow with it.
    const std::string long_text(32768, 'x');
    const std::string long_title(129, 't');
    const std::string long_name(65, 'n');
    // The count rows carry no elements after the count, so the count message can only appear if
    // the limit is checked before the first element is read. The unreadable ids fail on the id
    // itself, whatever the body holds; 122 is the first one after the cushion colour, 121. In the
    // last row all five bytes have the continuation bit set, and a 32-bit VarInt may not go on
    // after its fifth byte.
    const Row rows[] = {
        {"damage type is not readable", 8, TestBytes{}, "onbekend voorwerp-onderdeel 8"},
        {"can place on is not readable", 14, TestBytes{}.varint(0), "onbekend voorwerp-onderdeel 14"},
        {"food is not readable", 23, TestBytes{}, "onbekend voorwerp-onderdeel 23"},
        {"sign text is not readable", 119, TestBytes{}, "onbekend voorwerp-onderdeel 119"},
        {"first id past the table", 122, TestBytes{}, "onbekend voorwerp-onderdeel 122"},
        {"far past the table", 1000, TestBytes{}, "onbekend voorwerp-onderdeel 1000"},
        {"negative id", -1, TestBytes{}, "onbekend voorwerp-onderdeel -1"},
        {"potion given inline", 53, TestBytes{}.u8(1).varint(0), "onderdeel met een ingebouwde waarde"},
        {"trim material inline", 58, TestBytes{}.varint(0).varint(1), "onderdeel met een ingebouwde waarde"},
        {"trim pattern inline", 58, TestBytes{}.varint(4).varint(0), "onderdeel met een ingebouwde waarde"},
        {"257 lore lines", 11, TestBytes{}.varint(257), "ongeldig aantal in pakket"},
        {"negative lore count", 11, TestBytes{}.varint(-1), "ongeldig aantal in pakket"},
        {"1025 enchantments", 13, TestBytes{}.varint(1025), "ongeldig aantal in pakket"},
        {"101 writable pages", 56, TestBytes{}.varint(101), "ongeldig aantal in pakket"},
        {"17 profile properties", 72, TestBytes{}.boolean(false).u8(0).u8(0).varint(17), "ongeldig aantal in pakket"},
        {"65 banner layers", 74, TestBytes{}.varint(65), "ongeldig aantal in pakket"},
        {"257 container slots", 77, TestBytes{}.varint(257), "ongeldig aantal in pakket"},
        {"17 bees", 79, TestBytes{}.varint(17), "ongeldig aantal in pakket"},
        {"1025 charged projectiles", 51, TestBytes{}.varint(1025), "ongeldig aantal in pakket"},
        {"item model over 32767 bytes", 10, TestBytes{}.string(long_text), "tekst heeft een ongeldige lengte"},
        {"item model not UTF-8", 10, TestBytes{}.varint(2).u8(0xC3).u8(0x28), "tekst is geen geldige UTF-8"},
        {"book title over 128 bytes", 57, TestBytes{}.string(long_title), "tekst heeft een ongeldige lengte"},
        {"profile name over 64 bytes", 72, TestBytes{}.boolean(true).i64(1).i64(2).string(long_name),
         "tekst heeft een ongeldige lengte"},
        {"dyed colour cut short", 47, TestBytes{}.u8(1).u8(2), "pakket is korter dan verwacht"},
        {"custom data of an unknown tag", 0, TestBytes{}.u8(13), "onbekend NBT-type"},
        {"VarInt too long", 1, TestBytes{}.u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF), "VarInt is te lang"},
    };
    for (const Row& row : rows) {
        // The sentinel is behind these bodies too, so a row that must run out has to be short by
        // more than one byte. The dyed colour has 2 bytes, which the sentinel makes 3, still less
        // than the 4 it needs.
        const ComponentRead read = read_component(row.type_id, row.body.bytes);
        ASSERT_FALSE(read.result.ok()) << row.what;
        // A fixed-size value cut short counts as invalid data here, unlike a missing VarInt, which
        // PatchCountsAreBounded expects as UnexpectedEof.
        EXPECT_EQ(read.result.error().kind, ErrorKind::InvalidData) << row.what;
        EXPECT_EQ(read.result.error().message, row.message) << row.what;
    }
}

// Checks the fields themselves, which the layout tests do not look at: a reader could consume the
// right number of bytes there and still store the wrong value.
TEST(ItemComponent, ValuesTheStackKeeps) {
    const ComponentRead max_damage = read_component(2, TestBytes{}.varint(250).bytes);
    EXPECT_EQ(max_damage.stack.max_damage, 250);
    const ComponentRead damage = read_component(3, TestBytes{}.varint(17).bytes);
    EXPECT_EQ(damage.stack.damage, 17);
    // Damage arriving without a maximum leaves the maximum absent and not 0, so callers can tell
    // the two cases apart.
    EXPECT_FALSE(damage.stack.max_damage.has_value());
    EXPECT_TRUE(read_component(4, {}).stack.unbreakable);
    // Only the low 24 bits are a colour.
    EXPECT_EQ(read_component(47, TestBytes{}.i32(-1).bytes).stack.dyed_color, 0xFFFFFFu);
    // The top byte 0x7F is dropped and 0x123456 remains. The fuzz check depends on this masking,
    // since it aborts on any colour above 0xFFFFFF.
    EXPECT_EQ(read_component(47, TestBytes{}.i32(0x7F123456).bytes).stack.dyed_color, 0x123456u);
    const ComponentRead lore =
        read_component(11, TestBytes{}.varint(2).raw(nbt_text("§aeen").bytes).raw(nbt_text("twee").bytes).bytes);
    // Lore is kept as plain text: the formatting code in front of the first line is gone and its
    // words remain.
    EXPECT_EQ(lore.stack.lore, (std::vector<std::string>{"een", "twee"}));
    const ComponentRead writable =
        read_component(56, TestBytes{}.varint(2).string("§leen").u8(0).string("twee").u8(1).string("tw**").bytes);
    // The second page also has a filtered text, tw**, which is read past but not stored; the page
    // keeps its unfiltered text. The formatting code stays in place, unlike in lore.
    EXPECT_EQ(writable.stack.book_pages, (std::vector<std::string>{"§leen", "twee"}));  // raw strings
    EXPECT_FALSE(writable.stack.book_title.has_value());
}

TEST(ItemComponent, WrittenBookKeepsTitleAndLegacyPages) {
    // Built tag by tag because the nbt_text helper makes only a single string tag, which cannot
    // carry a colour. Each name and value has a two-byte length in front, so changing a word here
    // means changing its length as well.
    TestBytes styled_page;  // {"text": "Rood", "color": "red"}
    styled_page.u8(10).u8(8).u8(0).u8(4).raw({'t', 'e', 'x', 't'}).u8(0).u8(4).raw({'R', 'o', 'o', 'd'});
    styled_page.u8(8).u8(0).u8(5).raw({'c', 'o', 'l', 'o', 'r'}).u8(0).u8(3).raw({'r', 'e', 'd'}).u8(0);
    // The 0 after the title and after each page says that no filtered version follows. The author
    // is read but no expectation looks at it.
    const TestBytes body = TestBytes{}.string("Dagboek").u8(0).string("Zarn").varint(0).varint(2)
                               .raw(nbt_text("Hallo").bytes).u8(0).raw(styled_page.bytes).u8(0).boolean(false);
    const ComponentRead read = read_component(57, body.bytes);
    ASSERT_TRUE(read.result.ok()) << read.result.error().message;
    EXPECT_EQ(read.stack.book_title, "Dagboek");
    ASSERT_EQ(read.stack.book_pages.size(), 2u);
    EXPECT_EQ(read.stack.book_pages[0], "Hallo");
    // A styled page starts with a reset code and then the code for red, so a style from earlier
    // text does not run on into it. The unstyled page above gets no codes at all.
    EXPECT_EQ(read.stack.book_pages[1], "§r§cRood");
}

// Components fill the stack in arrival order, with the rules for names, glint and pages.
TEST(ItemStackRead, ComponentOrderRules) {
    // All fields after the patch are expected values; an empty optional means the stack must have
    // no name or title, which differs from an empty text.
    struct Row {
        const char* what;
        TestBytes patch;
        std::optional<std::string> name;
        bool glint;
        std::vector<std::string> pages;
        std::optional<std::string> title;
        std::vector<std::string> lore;
    };
    // Two pages here against one in the writable book below, so pages that were added to instead
    // of replaced would show up as three.
    const TestBytes written = TestBytes{}.string("Titel").u8(0).string("Zarn").varint(0).varint(2)
                                  .raw(nbt_text("p1").bytes).u8(0).raw(nbt_text("p2").bytes).u8(0).boolean(true);
    const TestBytes writable = TestBytes{}.varint(1).string("nieuw").u8(0);
    const TestBytes no_enchantments = TestBytes{}.varint(0);
    const TestBytes one_enchantment = TestBytes{}.varint(1).varint(1).varint(1);
    // A custom name beats an item name in either order, but a later custom name replaces an
    // earlier one. Glint follows the last component that speaks about it, so glint on followed by
    // an empty enchantment list ends as off. A writable book replaces the pages and leaves the
    // title alone, while lore lines add up. A reader that handled components in any order but that
    // of arrival would break these rows.
    const Row rows[] = {
        {"custom name then item name", patch_of({{6, nbt_text("Eigen")}, {9, nbt_text("Item")}}), "Eigen", false, {}, {}, {}},
        {"item name then custom name", patch_of({{9, nbt_text("Item")}, {6, nbt_text("Eigen")}}), "Eigen", false, {}, {}, {}},
        {"item name alone", patch_of({{9, nbt_text("Item")}}), "Item", false, {}, {}, {}},
        {"two custom names: the later wins", patch_of({{6, nbt_text("A")}, {6, nbt_text("B")}}), "B", false, {}, {}, {}},
        {"no enchantments", patch_of({{13, no_enchantments}}), {}, false, {}, {}, {}},
        {"one enchantment", patch_of({{13, one_enchantment}}), {}, true, {}, {}, {}},
        {"enchantment then glint off", patch_of({{13, one_enchantment}, {21, TestBytes{}.boolean(false)}}), {}, false, {}, {}, {}},
        {"glint off then enchantment", patch_of({{21, TestBytes{}.boolean(false)}, {45, one_enchantment}}), {}, true, {}, {}, {}},
        {"glint on then empty enchantments", patch_of({{21, TestBytes{}.boolean(true)}, {13, no_enchantments}}), {}, false, {}, {}, {}},
        {"written then writable book", patch_of({{57, written}, {56, writable}}), {}, false, {"nieuw"}, "Titel", {}},
        {"written book", patch_of({{57, written}}), {}, false, {"p1", "p2"}, "Titel", {}},
        {"lore twice accumulates",
         patch_of({{11, TestBytes{}.varint(1).raw(nbt_text("a").bytes)}, {11, TestBytes{}.varint(2).raw(nbt_text("b").bytes).raw(nbt_text("c").bytes)}}),
         {}, false, {}, {}, {"a", "b", "c"}},
    };
    for (const Row& row : rows) {
        // These rows go through the whole stack reader, because the order rules show only when
        // several components of one patch are applied to the same stack.
        const Result<ItemStack> stack = read_stack(stack_bytes(1, 5, row.patch));
        ASSERT_TRUE(stack.ok()) << row.what << ": " << stack.error().message;
        EXPECT_EQ(stack->display_name, row.name) << row.what;
        EXPECT_EQ(stack->glint, row.glint) << row.what;
        EXPECT_EQ(stack->book_pages, row.pages) << row.what;
        EXPECT_EQ(stack->book_title, row.title) << row.what;
        EXPECT_EQ(stack->lore, row.lore) << row.what;
    }
}

// A count of zero or less means an empty slot, with no item or patch after it. Negative counts are
// included because they take five bytes as a VarInt, so the reader has to consume the whole number
// and not just one byte.
TEST(ItemStackRead, EmptySlotsReadOneVarIntOnly) {
    for (int32_t count : {0, -1, -300}) {
        size_t left = 0;
        const Result<ItemStack> stack = read_stack(TestBytes{}.varint(count).u8(kSentinel).u8(kSentinel), &left);
        ASSERT_TRUE(stack.ok()) << count;
        EXPECT_TRUE(stack->empty) << count;
        // Both sentinels must be left. Reading on for an item would take them, since 0xEE has the
        // continuation bit set.
        EXPECT_EQ(left, 2u) << count;
    }
}

TEST(ItemStackRead, RawPatchIsKeptExactlyWhenNotEmpty) {
    size_t left = 0;
    // A patch of 0 0 says nothing, so it is reported as absent and not as two stored bytes.
    const Result<ItemStack> plain = read_stack(TestBytes{}.varint(64).varint(812).varint(0).varint(0).u8(kSentinel), &left);
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain->empty);
    EXPECT_EQ(plain->item_id, 812u);
    EXPECT_EQ(plain->count, 64);
    EXPECT_FALSE(plain->raw_patch.has_value());
    EXPECT_EQ(left, 1u);

    // Removing a component changes no field but is still part of what the server said.
    const Result<ItemStack> removal = read_stack(TestBytes{}.varint(1).varint(7).varint(0).varint(1).varint(4));
    ASSERT_TRUE(removal.ok());
    // The bytes mean 0 added, 1 removed, id 4. Three bytes is the least a kept patch can have, two
    // counts and one id, and the fuzz check aborts on anything shorter.
    EXPECT_EQ(removal->raw_patch, (std::vector<uint8_t>{0, 1, 4}));
    EXPECT_FALSE(removal->unbreakable);

    // Both changes below build on this copy: the two components fit in a one-byte count, so index
    // 1 is the removed count, and removed ids come after the data of all components, so appending
    // is enough.
    const TestBytes patch = patch_of({{3, TestBytes{}.varint(9)}, {6, nbt_text("Zeis")}});
    TestBytes with_removal = patch;
    with_removal.bytes[1] = 1;  // one removed id follows the components
    // Id 300 lies past the readable components and is still accepted, because a removed id has no
    // data behind it whose layout would have to be known.
    with_removal.varint(300);
    const Result<ItemStack> named = read_stack(stack_bytes(2, 900, with_removal).u8(kSentinel), &left);
    ASSERT_TRUE(named.ok());
    // The kept bytes run from the two counts to the last removed id. The stack's own count and
    // item are not part of them, nor is the sentinel.
    EXPECT_EQ(named->raw_patch, with_removal.bytes);
    EXPECT_EQ(named->damage, 9);
    EXPECT_EQ(named->display_name, "Zeis");
    EXPECT_EQ(left, 1u);
}

// The limit is 4096 for added and for removed components alike. Each count is tested at 4097 with
// the other at 0, so one check cannot cover for the other.
TEST(ItemStackRead, PatchCountsAreBounded) {
    const Result<ItemStack> added = read_stack(TestBytes{}.varint(1).varint(1).varint(4097).varint(0));
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().message, "ongeldig aantal in pakket");
    const Result<ItemStack> removed = read_stack(TestBytes{}.varint(1).varint(1).varint(0).varint(4097));
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().message, "ongeldig aantal in pakket");
    // 4096 announced removals with no bytes behind them end at the first missing one.
    const Result<ItemStack> short_removed = read_stack(TestBytes{}.varint(1).varint(1).varint(0).varint(4096));
    ASSERT_FALSE(short_removed.ok());
    // The kind matters here: running out of bytes shows that 4096 itself passed the limit, where a
    // rejected count would give InvalidData.
    EXPECT_EQ(short_removed.error().kind, ErrorKind::UnexpectedEof);
}

TEST(ItemStackRead, UnknownComponentFailsTheWholeStack) {
    // The damage component before the unknown one is valid, yet the caller gets no partial stack.
    // Without a length the unknown data cannot be stepped over, so nothing after it could be
    // placed.
    const Result<ItemStack> stack =
        read_stack(stack_bytes(1, 3, patch_of({{3, TestBytes{}.varint(5)}, {122, TestBytes{}.varint(0)}})));
    ASSERT_FALSE(stack.ok());
    EXPECT_EQ(stack.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(stack.error().message, "onbekend voorwerp-onderdeel 122");
}

// A stack holding a stack holding a stack ... through the given nesting component.
// Every level is the same bytes before and after the level inside it.
TestBytes nested_stack(int levels, int32_t kind) {
    // For two levels of kind 51 the result is 1 9, then 1 0 51 1 7 1 twice, then 0 0. Each group
    // opens the patch of the stack before it and ends with the item and count of the stack it
    // holds.
    TestBytes before = TestBytes{}.varint(1).varint(0).varint(kind);  // a patch of one component
    TestBytes after;
    switch (kind) {
    case 51:
    case 52:
        before.varint(1);  // one stack in the list
        break;
    case 76:
        // The held stack sits in the second place, so the two absent flags after it have to be
        // written once the inner stack is complete. That makes this the one kind with closing
        // bytes.
        before.u8(0).u8(1);  // the second of four optional stacks
        after.u8(0).u8(0);
        break;
    default:  // 77
        before.varint(2).u8(0).u8(1);  // an empty slot, then a stack
        break;
    }
    before.varint(7).varint(1);  // the held stack's item and count; its patch follows
    TestBytes out = TestBytes{}.varint(1).varint(9);
    for (int i = 0; i < levels; i++) out.raw(before.bytes);
    // The innermost stack gets an empty patch, which ends the chain; the closing bytes of the
    // levels around it can follow only after this.
    out.varint(0).varint(0);
    for (int i = 0; i < levels; i++) out.raw(after.bytes);
    return out;
}

TEST(ItemStackRead, NestingStopsPastTheDepthLimit) {
    // These kinds hold stacks inside a component, and each is tried separately, since a reader
    // that did not pass the depth on would escape the limit through that one kind.
    for (int32_t kind : {51, 52, 76, 77}) {
        size_t left = 0;
        // The levels count the held stacks and not the outermost one, so a chain with exactly
        // kMaxItemStackDepth stacks inside the first must still be read to its end, and one more
        // must fail.
        const Result<ItemStack> deepest = read_stack(nested_stack(kMaxItemStackDepth, kind).u8(kSentinel), &left);
        ASSERT_TRUE(deepest.ok()) << kind << ": " << deepest.error().message;
        EXPECT_EQ(left, 1u) << kind;
        const Result<ItemStack> too_deep = read_stack(nested_stack(kMaxItemStackDepth + 1, kind));
        ASSERT_FALSE(too_deep.ok()) << kind;
        EXPECT_EQ(too_deep.error().kind, ErrorKind::InvalidData);
        EXPECT_EQ(too_deep.error().message, "voorwerp is te diep genest") << kind;
    }
    // Far deeper than the limit: still an error, not an exhausted stack.
    const Result<ItemStack> hostile = read_stack(nested_stack(20000, 77));
    ASSERT_FALSE(hostile.ok());
    EXPECT_EQ(hostile.error().message, "voorwerp is te diep genest");
}

TEST(ItemStackList, SlotsInOrderWithEmptyOnes) {
    // The middle slot is the single byte 0, and the last slot has a component, so a wrong end for
    // either of the first two slots would spoil the one after it.
    const TestBytes list = TestBytes{}.varint(3).raw(stack_bytes(1, 10, patch_of({})).bytes).varint(0)
                               .raw(stack_bytes(5, 11, patch_of({{3, TestBytes{}.varint(2)}})).bytes).u8(kSentinel);
    PacketReader reader = packet_reader(list.bytes);
    const ItemStackList read = packet_read_item_stacks(reader);
    ASSERT_FALSE(read.error.has_value()) << read.error->message;
    ASSERT_EQ(read.items.size(), 3u);
    EXPECT_EQ(read.items[0].item_id, 10u);
    // An empty slot keeps its place in the list, so an index into the items is also the slot
    // number.
    EXPECT_TRUE(read.items[1].empty);
    EXPECT_EQ(read.items[2].count, 5);
    EXPECT_EQ(read.items[2].damage, 2);
    EXPECT_EQ(reader.remaining, 1u);
}

// A list differs from a single stack: it can carry an error and the items read before it at the
// same time. Callers have to look at the error, because a short list alone does not show that
// something went wrong.
TEST(ItemStackList, ErrorsKeepTheSlotsReadBeforeThem) {
    struct Row {
        const char* what;
        TestBytes bytes;
        // The number of slots that were complete before the error, empty ones included: the
        // unreadable third slot leaves 2, one real stack and one empty slot.
        size_t items;
        const char* message;
    };
    const TestBytes good = stack_bytes(1, 10, patch_of({}));
    const Row rows[] = {
        {"4097 slots", TestBytes{}.varint(4097), 0, "ongeldig aantal in pakket"},
        {"negative count", TestBytes{}.varint(-1), 0, "ongeldig aantal in pakket"},
        {"unreadable third slot",
         TestBytes{}.varint(4).raw(good.bytes).varint(0).raw(stack_bytes(1, 2, patch_of({{8, TestBytes{}}})).bytes),
         2, "onbekend voorwerp-onderdeel 8"},
        // 4096 announced slots in a few bytes: the read runs out, nothing large is reserved.
        {"count beyond the bytes", TestBytes{}.varint(4096).raw(good.bytes), 1, kUnexpectedEofMessage},
    };
    for (const Row& row : rows) {
        PacketReader reader = packet_reader(row.bytes.bytes);
        const ItemStackList read = packet_read_item_stacks(reader);
        ASSERT_TRUE(read.error.has_value()) << row.what;
        EXPECT_EQ(read.error->message, row.message) << row.what;
        EXPECT_EQ(read.items.size(), row.items) << row.what;
    }
}

// A full player inventory window: 46 slots, some empty, many with components.
TEST(ItemStackList, FullInventoryWithComponents) {
    TestBytes list;
    list.varint(46);
    for (int i = 0; i < 46; i++) {
        // Slots 3, 7 and so on up to 43 are empty, 11 of the 46. The check loop below must use the
        // same test, or it would compare values with an empty slot.
        if (i % 4 == 3) {
            list.varint(0);
            continue;
        }
        const TestBytes lore = TestBytes{}.varint(1).raw(nbt_text("regel " + std::to_string(i)).bytes);
        // The values depend on the slot number, so a mix-up between slots is noticed. From slot 28
        // on the item number reaches 128 and takes two bytes, so stacks of different lengths
        // follow each other.
        list.raw(stack_bytes(1 + i, 100 + i,
                             patch_of({{2, TestBytes{}.varint(500)}, {3, TestBytes{}.varint(i)}, {6, nbt_text("vak " + std::to_string(i))},
                                       {11, lore}, {13, TestBytes{}.varint(1).varint(2).varint(3)},
                                       {77, TestBytes{}.varint(1).u8(1).varint(5).varint(1).varint(0).varint(0)}}))
                     .bytes);
    }
    PacketReader reader = packet_reader(list.bytes);
    const ItemStackList read = packet_read_item_stacks(reader);
    ASSERT_FALSE(read.error.has_value()) << read.error->message;
    ASSERT_EQ(read.items.size(), 46u);
    // This list has no sentinel, so a complete read leaves nothing.
    EXPECT_EQ(reader.remaining, 0u);
    for (int i = 0; i < 46; i++) {
        const ItemStack& stack = read.items[static_cast<size_t>(i)];
        if (i % 4 == 3) {
            EXPECT_TRUE(stack.empty) << i;
            continue;
        }
        EXPECT_EQ(stack.item_id, static_cast<uint32_t>(100 + i));
        EXPECT_EQ(stack.count, 1 + i);
        EXPECT_EQ(stack.damage, i);
        EXPECT_EQ(stack.max_damage, 500);
        EXPECT_EQ(stack.display_name, "vak " + std::to_string(i));
        EXPECT_EQ(stack.lore, std::vector<std::string>{"regel " + std::to_string(i)});
        // Glint comes from the single enchantment, id 2 at level 3; no glint component is sent.
        EXPECT_TRUE(stack.glint);
        EXPECT_TRUE(stack.raw_patch.has_value());
    }
}

// An item particle steps over a patch with components instead of failing on it.
TEST(ItemStackParticle, ItemParticleReadsItsComponents) {
    constexpr int32_t kItemParticle = 57;
    // The particle id is followed by a stack in the nested order, item 812 and then count 1. The
    // patch has a name and a container with one absent slot.
    const TestBytes body = TestBytes{}.varint(kItemParticle).varint(812).varint(1)
                               .raw(patch_of({{6, nbt_text("vonk")}, {77, TestBytes{}.varint(1).u8(0)}}).bytes)
                               .u8(kSentinel);
    PacketReader reader = packet_reader(body.bytes);
    const Result<ParticleData> particle = particle_from_id(reader);
    ASSERT_TRUE(particle.ok()) << particle.error().message;
    EXPECT_EQ(particle->name, "item");
    EXPECT_EQ(particle_options_debug_format(particle->options), "Item(812)");
    // The printed option names only the item, so the bytes left are the proof that the rest of the
    // stack was read past.
    EXPECT_EQ(reader.remaining, 1u);

    // Component 8 has no readable layout, so the particle's end is unknown and the read must fail,
    // with the same message as for a stack.
    const TestBytes bad = TestBytes{}.varint(kItemParticle).varint(812).varint(1).raw(patch_of({{8, TestBytes{}}}).bytes);
    PacketReader bad_reader = packet_reader(bad.bytes);
    const Result<ParticleData> failed = particle_from_id(bad_reader);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "onbekend voorwerp-onderdeel 8");
}

// Writes two lowercase digits per byte, high half first and with leading zeros, so 0x0A becomes
// 0a. The result is compared as text, so the script's hex must use lowercase as well.
std::string to_hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Null becomes an absent value and not an empty text, so a stack without a name does not match one
// whose name is empty.
std::optional<std::string> optional_text(const JsonValue& value) {
    if (value.is_null()) return std::nullopt;
    return std::string(value.string_or(""));
}

std::vector<std::string> text_list(const JsonValue& value) {
    std::vector<std::string> out;
    // A value that is not an array gives an empty list, so null and an empty array both expect a
    // stack without lines.
    if (const JsonArray* list = value.as_array())
        for (const JsonValue& entry : *list) out.emplace_back(entry.string_or(""));
    return out;
}

// A fatal assertion returns from this function but not from its caller, so after a wrongly empty
// slot the calling loop goes on with the next one.
void expect_stack(const ItemStack& stack, const JsonValue& expect, const std::string& what) {
    if (expect.is_null()) {
        EXPECT_TRUE(stack.empty) << what;
        return;
    }
    ASSERT_FALSE(stack.empty) << what;
    EXPECT_EQ(stack.item_id, static_cast<uint32_t>(expect["item_id"].number_or(-1))) << what;
    // A count missing from the script's answer becomes -1, which cannot match: a count below 1 is
    // read as an empty slot, and that was ruled out above.
    EXPECT_EQ(stack.count, static_cast<int32_t>(expect["count"].number_or(-1))) << what;
    EXPECT_EQ(stack.damage, static_cast<int32_t>(expect["damage"].number_or(-1))) << what;
    if (expect["max_damage"].is_null())
        EXPECT_FALSE(stack.max_damage.has_value()) << what;
    else
        EXPECT_EQ(stack.max_damage, static_cast<int32_t>(expect["max_damage"].number_or(-1))) << what;
    EXPECT_EQ(stack.display_name, optional_text(expect["display_name"])) << what;
    EXPECT_EQ(stack.lore, text_list(expect["lore"])) << what;
    if (expect["dyed_color"].is_null())
        EXPECT_FALSE(stack.dyed_color.has_value()) << what;
    else
        EXPECT_EQ(stack.dyed_color, static_cast<uint32_t>(expect["dyed_color"].number_or(-1))) << what;
    EXPECT_EQ(stack.glint, expect["glint"].bool_or(false)) << what;
    EXPECT_EQ(stack.unbreakable, expect["unbreakable"].bool_or(false)) << what;
    EXPECT_EQ(stack.book_title, optional_text(expect["book_title"])) << what;
    EXPECT_EQ(stack.book_pages, text_list(expect["book_pages"])) << what;
    // Null expects the patch to be absent. Otherwise a missing patch is compared as (none), which
    // is not hex and so fails without the empty optional being dereferenced.
    if (expect["raw_patch"].is_null())
        EXPECT_FALSE(stack.raw_patch.has_value()) << what;
    else
        EXPECT_EQ(stack.raw_patch ? to_hex(*stack.raw_patch) : "(none)", expect["raw_patch"].string_or("")) << what;
}

// Stacks written by minecraft-protocol's own encoder (26.1 data, each component behind
// its 777 type id) must read back to the values the script gave it.
TEST(ItemStackNpm, MatchesMinecraftProtocolEncoder) {
    // The skips stand first, so node is not started on a machine where the test cannot run.
    ZARN_SKIP_ON_WINDOWS("starts node");
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    const Result<JsonValue> cases = reference_json("node " + test_source_path("/tests/tools/item_stack_npm.js") + " 2>&1");
    ASSERT_TRUE(cases.ok()) << cases.error().message;
    const JsonArray* list = cases->as_array();
    ASSERT_NE(list, nullptr);
    // Without a minimum, an empty answer from the script would let the loop below run zero times
    // and the test pass.
    EXPECT_GE(list->size(), 20u);
    for (const JsonValue& c : *list) {
        const std::string what(c["what"].string_or(""));
        // The bytes need a name of their own because the reader works on them and does not own
        // them; they must last until the list has been read.
        const std::vector<uint8_t> bytes = bytes_from_hex(c["hex"].string_or(""));
        PacketReader reader = packet_reader(bytes);
        const ItemStackList read = packet_read_item_stacks(reader);
        ASSERT_FALSE(read.error.has_value()) << what << ": " << read.error->message;
        EXPECT_EQ(reader.remaining, 0u) << what;
        const JsonArray* expect = c["expect"].as_array();
        ASSERT_NE(expect, nullptr) << what;
        // This has to end the test on a mismatch, because the loop below indexes the items by the
        // length of the expected list.
        ASSERT_EQ(read.items.size(), expect->size()) << what;
        for (size_t i = 0; i < expect->size(); i++)
            expect_stack(read.items[i], (*expect)[i], what + " slot " + std::to_string(i));
    }
}

}  // namespace item_stack_test
}  // namespace
