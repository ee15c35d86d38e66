#include "net/text_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/lang.h"
#include "foundation/nbt.h"

namespace {
namespace text_component_test {

// Expected texts write the section sign as '&' to stay readable.
std::string codes(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "\xC2\xA7";
        else out.push_back(c);
    }
    return out;
}

JsonValue parse(std::string_view json) {
    Result<JsonValue> value = json_parse(codes(json));
    EXPECT_TRUE(value.ok()) << json << ": " << value.error().message;
    return value.ok() ? std::move(value).value() : JsonValue();
}

struct Row {
    const char* json;
    const char* legacy;  // '&' stands for the section sign
    const char* plain;
};

void check_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        JsonValue component = parse(row.json);
        EXPECT_EQ(text_component_to_legacy(component), codes(row.legacy)) << row.json;
        EXPECT_EQ(text_component_to_plain(component), codes(row.plain)) << row.json;
    }
}

class TextComponent : public ::testing::Test {
protected:
    // Every test starts like the text-only client: no language table.
    void SetUp() override { lang_remove_minecraft_table(); }
    void TearDown() override { lang_remove_minecraft_table(); }
};

TEST_F(TextComponent, StylesAndTheirInheritance) {
    check_rows({
        {R"("hallo")", "hallo", "hallo"},
        {R"({"text":"a","color":"red"})", "&r&ca", "a"},
        // The String child inherits the parent's style, not its bold sibling's.
        {R"({"text":"a","extra":[{"text":"b","bold":true},"c"]})", "a&r&lb&rc", "abc"},
        // A bare list: the first element's style is the parent of the rest, but
        // only when that element is an Object.
        {R"(["",{"text":"x","color":"gold"},"y"])", "&r&6x&ry", "xy"},
        {R"([{"text":"x","color":"gold"},"y"])", "&r&6xy", "xy"},
        {R"([{"text":"x","color":"gold","extra":[{"text":"z","color":"blue"}]},"y"])", "&r&6x&r&9z&r&6y", "xzy"},
        // Equal styles share their codes; an empty run writes none.
        {R"({"text":"a","color":"red","extra":[{"text":"b","color":"red"},{"text":"","bold":true},"c"]})",
         "&r&cabc", "abc"},
        // "extra" that is not a list is one child; an Array child applies the list
        // rule within itself.
        {R"({"text":"a","extra":{"text":"b","color":"red"}})", "a&r&cb", "ab"},
        {R"({"text":"a","extra":[[{"text":"b","color":"aqua"},"c"]]})", "a&r&bbc", "abc"},
        // All flags in their fixed order after the colour.
        {R"({"text":"a","italic":1,"underlined":1,"strikethrough":1,"bold":1,"obfuscated":1,"color":"blue"})",
         "&r&9&k&l&m&n&oa", "a"},
        // Content precedence: text, then translate, then keybind; unknown keys add nothing.
        {R"({"text":"t","translate":"chat.type.text","keybind":"key.jump","hoverEvent":{"text":"x"}})", "t", "t"},
        {R"({"text":5,"keybind":"key.jump"})", "jump", ""},
        {R"({"keybind":"key.key.use"})", "use", ""},
        {R"({})", "", ""},
        {R"([])", "", ""},
        {R"([null,true,{"extra":["a"]}])", "a", "a"},
        {R"(5.0)", "5", ""},
        {R"([1,"-",-2.5,"-",0.1,"-",1e21,"-",1e-7])", "1--2.5-0.1-1000000000000000000000-0.0000001", "----"},
        // Codes a server wrote into its own text pass through; the plain form drops
        // each sign with its character (so a hex colour keeps its digits).
        {R"({"text":"&6goud &#a0b1c2hex &é"})", "&6goud &#a0b1c2hex &é", "goud a0b1c2hex "},
        {R"("einde&")", "einde&", "einde"},
    });
}

TEST_F(TextComponent, ColourValues) {
    // The parent is gold; every rejected value keeps it.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {R"("#A0b1C2")", "&r&#a0b1c2z"},
        {R"("dark_purple")", "&r&5z"},
        {R"("#A0b1C")", "&r&6z"},
        {R"("#A0b1CG")", "&r&6z"},
        {R"("A0b1C2x")", "&r&6z"},
        {R"("reset")", "&r&6z"},
        {R"("Red")", "&r&6z"},
        {R"("")", "&r&6z"},
        {R"(12)", "&r&6z"},
    };
    for (const auto& [colour, legacy] : rows) {
        std::string json = std::string(R"({"text":"","color":"gold","extra":[{"text":"z","color":)") + colour + "}]}";
        EXPECT_EQ(text_component_to_legacy(parse(json)), codes(legacy)) << colour;
    }
}

TEST_F(TextComponent, FlagValues) {
    // The parent is bold but writes nothing, so a cleared flag needs no codes.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {R"("true")", "&r&lz"}, {R"("1")", "&r&lz"},    {R"(1)", "&r&lz"},      {R"(true)", "&r&lz"},
        {R"("True")", "z"},     {R"("yes")", "z"},      {R"(0)", "z"},          {R"(false)", "z"},
        {R"(null)", "&r&lz"},   {R"([0])", "&r&lz"},    {R"({})", "&r&lz"},
    };
    for (const auto& [flag, legacy] : rows) {
        std::string json = std::string(R"({"text":"","bold":true,"extra":[{"text":"z","bold":)") + flag + "}]}";
        EXPECT_EQ(text_component_to_legacy(parse(json)), codes(legacy)) << flag;
    }
    // A NaN flag (only NBT can carry one) counts as set.
    JsonObject object;
    object.insert_or_assign("text", "z");
    object.insert_or_assign("italic", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(text_component_to_legacy(JsonValue(std::move(object))), codes("&r&oz"));
}

TEST_F(TextComponent, NumbersThatJsonCannotSpell) {
    EXPECT_EQ(text_component_to_legacy(JsonValue(std::nan(""))), "NaN");
    EXPECT_EQ(text_component_to_legacy(JsonValue(std::numeric_limits<double>::infinity())), "inf");
    EXPECT_EQ(text_component_to_legacy(JsonValue(-std::numeric_limits<double>::infinity())), "-inf");
    std::string smallest = text_component_to_legacy(JsonValue(std::numeric_limits<double>::denorm_min()));
    EXPECT_EQ(smallest.size(), 2u + 323u + 1u);
    EXPECT_EQ(smallest.back(), '5');
    EXPECT_EQ(text_component_to_legacy(JsonValue(1.7976931348623157e308)).size(), 309u);
}

TEST_F(TextComponent, BuiltinTranslations) {
    check_rows({
        {R"({"translate":"chat.type.text","with":["Steve","hoi"]})", "&r<&rSteve> &rhoi", "<Steve> hoi"},
        {R"({"translate":"multiplayer.disconnect.outdated_client","with":["26.3"]})",
         "&rDe server gebruikt een nieuwere versie (&r26.3)", "De server gebruikt een nieuwere versie (26.3)"},
        {R"({"translate":"multiplayer.disconnect.outdated_client"})",
         "&rDe server gebruikt een nieuwere versie (?)", "De server gebruikt een nieuwere versie (?)"},
        // "with" that is not a list is no arguments; arguments beyond the
        // placeholders are dropped.
        {R"({"translate":"chat.type.text","with":"x"})", "&r<?> ?", "<?> ?"},
        {R"({"translate":"multiplayer.player.left","with":["Alex","extra"]})",
         "&r&rAlex heeft de server verlaten", "Alex heeft de server verlaten"},
        {R"({"translate":"disconnect.timeout"})", "&rDe verbinding is verlopen", "De verbinding is verlopen"},
        // Unknown keys: the fallback unfilled, else the key and its arguments.
        {R"({"translate":"zarn.onbekend","fallback":"Terug %s","with":["a"]})", "&rTerug %s", "Terug %s"},
        {R"({"translate":"zarn.onbekend","with":["a",{"text":"b","color":"red"}]})",
         "&rzarn.onbekend (&ra, &r&cb)", "zarn.onbekend (a, b)"},
        {R"({"translate":"zarn.onbekend"})", "&rzarn.onbekend", "zarn.onbekend"},
        {R"({"translate":"zarn.onbekend","fallback":7})", "&rzarn.onbekend", "zarn.onbekend"},
        // The translation opens with its component's full codes; each argument
        // starts from its own reset, and its style carries into the template text
        // that follows it.
        {R"({"translate":"chat.type.text","color":"yellow","bold":1,"with":[{"text":"Steve","color":"red"},"hoi"]})",
         "&r&e&l<&r&c&lSteve> &r&e&lhoi", "<Steve> hoi"},
        // After the translation the emitted state is the component's style.
        {R"([{"translate":"chat.type.emote","color":"aqua","with":["Alex","zwaait"]},"!"])",
         "&r&b* &r&bAlex &r&bzwaait!", "* Alex zwaait!"},
        {R"({"translate":"chat.type.text","with":["a","b"],"extra":["c"]})", "&r<&ra> &rbc", "<a> bc"},
    });
}

TEST_F(TextComponent, LanguageTableComesFirst) {
    LangTable table;
    table["chat.type.text"] = "%s zegt %s";
    table["test.order"] = "%2$s voor %1$s: 100%%";
    table["test.three"] = "[%s|%s|%s]";
    table["wrap"] = "%s";
    lang_install_minecraft_table(std::move(table));
    check_rows({
        {R"({"translate":"chat.type.text","with":["Steve","hoi"]})", "&r&rSteve zegt &rhoi", "Steve zegt hoi"},
        {R"({"translate":"test.order","with":["a","b"]})", "&r&rb voor &ra: 100%", "b voor a: 100%"},
        {R"({"translate":"test.three","with":["a","b"]})", "&r[&ra|&rb|]", "[a|b|]"},
        // Nested translations meet as a double reset, which is written once.
        {R"({"translate":"wrap","with":[{"translate":"wrap","with":["X"]}]})", "&r&rX", "X"},
    });
    EXPECT_EQ(lang_lookup("wrap"), std::optional<std::string>("%s"));
    lang_remove_minecraft_table();
    EXPECT_EQ(lang_lookup("wrap"), std::nullopt);
    EXPECT_EQ(text_component_to_plain(parse(R"({"translate":"chat.type.text","with":["a","b"]})")), "<a> b");
}

TEST(TextTranslation, FormatTranslationPlaceholders) {
    const std::vector<std::string> args = {"A", "B", "C"};
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"%s-%s-%s-%s", "A-B-C-"},
        {"%d en %s", "A en B"},
        {"%2$s %1$s %s", "B A A"},      // positions do not move the counter
        {"%0$s %99$s.", "A ."},
        {"%99999999999999999999$s", "A"},  // too large for 64 bits: the first
        {"%1$d%1$x%1$\xC3\xA9!", "AAA!"},  // the letter after '$' is skipped whole
        {"%2s|%10d", "A|B"},             // widths are dropped
        {"100%% %5%", "100% %"},
        {"%.2f en %$s en %q", "%.2f en %$s en %q"},
        {"%12z", "%12z"},
        {"eind %", "eind %"},
        {"eind %42", "eind %"},
        {"eind %1$", "eind A"},
        {"\xC3\xA9%s\xE2\x82\xAC", "\xC3\xA9" "A\xE2\x82\xAC"},
    };
    for (const auto& [pattern, expected] : rows) {
        EXPECT_EQ(format_translation(pattern, args), expected) << pattern;
    }
    EXPECT_EQ(format_translation("%s%1$s", {}), "");
}

// A chain of 40 components, each the only child of the one before, either as the
// "extra" value itself or inside a one-element list. Built directly: the listed
// chain nests deeper than JSON text may.
JsonValue letter_chain(bool listed) {
    JsonValue child;
    for (int i = 39; i >= 0; i--) {
        JsonObject object;
        object.insert_or_assign("text", std::string(1, static_cast<char>('a' + i % 26)));
        if (listed) {
            JsonArray list;
            list.push_back(std::move(child));
            object.insert_or_assign("extra", JsonValue(std::move(list)));
        } else {
            object.insert_or_assign("extra", std::move(child));
        }
        child = JsonValue(std::move(object));
    }
    return child;
}

TEST_F(TextComponent, DepthStopsAfterThirtyTwoLevels) {
    std::string letters;
    for (int i = 0; i < 33; i++) letters.push_back(static_cast<char>('a' + i % 26));
    for (bool listed : {false, true}) {
        JsonValue chain = letter_chain(listed);
        EXPECT_EQ(text_component_to_legacy(chain), letters) << listed;
        // Both forms keep the same words, however the children are held.
        EXPECT_EQ(text_component_to_plain(chain), letters) << listed;
    }

    // Bare lists count each level too.
    std::string nested = std::string(40, '[') + R"("x")" + std::string(40, ']');
    EXPECT_EQ(text_component_to_legacy(parse(nested)), "");
    std::string shallow = std::string(32, '[') + R"("x")" + std::string(32, ']');
    EXPECT_EQ(text_component_to_legacy(parse(shallow)), "x");
    EXPECT_EQ(text_component_to_plain(parse(shallow)), "x");
}

std::vector<uint8_t> hex(std::string_view text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits.push_back(c);
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

TEST_F(TextComponent, NetworkNbtComponents) {
    // {text:"Hoi ", color:"gold", bold:1b, extra:[{"":"wereld"}, {text:"!", italic:1b}]}
    std::vector<uint8_t> bytes = hex(
        "0A"
        " 08 0004 74657874 0004 486F6920"
        " 08 0005 636F6C6F72 0004 676F6C64"
        " 01 0004 626F6C64 01"
        " 09 0005 6578747261 0A 00000002"
        "   08 0000 0006 776572656C64 00"
        "   08 0004 74657874 0001 21  01 0006 6974616C6963 01 00"
        " 00");
    PacketReader reader = packet_reader(bytes);
    Result<JsonValue> component = packet_read_nbt(reader);
    ASSERT_TRUE(component.ok()) << component.error().message;
    EXPECT_EQ(text_component_to_legacy(*component), codes("&r&6&lHoi wereld&r&6&l&o!"));
    EXPECT_EQ(text_component_to_plain(*component), "Hoi wereld!");

    // A bare NBT string is a component too.
    std::vector<uint8_t> text = hex("08 0002 6869");
    reader = packet_reader(text);
    EXPECT_EQ(text_component_to_legacy(*packet_read_nbt(reader)), "hi");
}

TEST_F(TextComponent, ScoreNumberFormats) {
    struct FormatRow {
        const char* bytes;
        ScoreNumberFormatKind kind;
        const char* fixed;
        size_t left;
    };
    const std::vector<FormatRow> rows = {
        {"00 08 0001 78", ScoreNumberFormatKind::Blank, "", 4},  // kind 0 reads nothing more
        {"01 0A 08 0005 636F6C6F72 0003 726564 00", ScoreNumberFormatKind::Styled, "", 0},
        {"02 0A 08 0004 74657874 0001 37 08 0005 636F6C6F72 0003 726564 00", ScoreNumberFormatKind::Fixed,
         "&r&c7", 0},
        {"03 08 0002 3130", ScoreNumberFormatKind::Fixed, "10", 0},
        {"FF FF FF FF 0F 08 0001 78", ScoreNumberFormatKind::Fixed, "x", 0},
    };
    for (const FormatRow& row : rows) {
        std::vector<uint8_t> bytes = hex(row.bytes);
        PacketReader reader = packet_reader(bytes);
        Result<ScoreNumberFormat> format = packet_read_number_format(reader);
        ASSERT_TRUE(format.ok()) << row.bytes << ": " << format.error().message;
        EXPECT_EQ(format->kind, row.kind) << row.bytes;
        EXPECT_EQ(format->fixed_text, codes(row.fixed)) << row.bytes;
        EXPECT_EQ(reader.remaining, row.left) << row.bytes;
    }
    std::vector<uint8_t> styled = hex("01 0A 08 0005 636F6C6F72 0003 726564 00");
    PacketReader reader = packet_reader(styled);
    Result<ScoreNumberFormat> format = packet_read_number_format(reader);
    ASSERT_TRUE(format.ok());
    EXPECT_EQ(format->style["color"].string_or(""), "red");

    // The readers' errors come back unchanged.
    for (const char* bad : {"02 0A 08 0004 7465", "80", "01"}) {
        std::vector<uint8_t> bytes = hex(bad);
        PacketReader bad_reader = packet_reader(bytes);
        Result<ScoreNumberFormat> failed = packet_read_number_format(bad_reader);
        ASSERT_FALSE(failed.ok()) << bad;
    }
    std::vector<uint8_t> cut = hex("02 0A 08 0004 7465");
    reader = packet_reader(cut);
    format = packet_read_number_format(reader);
    ASSERT_FALSE(format.ok());
    EXPECT_EQ(format.error().message, "pakket is korter dan verwacht");
}

}  // namespace text_component_test
}  // namespace
