// The item table of the boot: items.txt lines, display names through the language
// table, and the whole stage over the game-data fixture with the 26.3 item list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/boot_items.h"
#include "foundation/lang.h"
#include "support/gamedata_fixture.h"
#include "support/test_jar.h"
#include "support/test_paths.h"

namespace {

// Takes the item table through its three steps: text to id lines, id lines to a table indexed by
// id, and a data folder to a finished table with names and models. pairs() turns id lines into
// plain pairs, so that a whole parse result compares in one step. Display names depend on a
// language table that is shared by the process, so the test that installs one also removes it; the
// fixture test expects none to be installed.
std::vector<std::pair<uint32_t, std::string>> pairs(const std::vector<BootIdLine>& lines) {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (const BootIdLine& line : lines) out.emplace_back(line.id, line.name);
    return out;
}

TEST(BootItemsParse, KeepsUsableLinesSortedByIdAndOneLineAnId) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<uint32_t, std::string>> expected;
    };
    const Case cases[] = {
        {"sorted by id", "2\tstone\n0\tair\n", {{0, "air"}, {2, "stone"}}},
        {"CR before LF dropped, last line without LF", "0\tair\r\n1\tgrass\r\n3\tdirt", {{0, "air"}, {1, "grass"}, {3, "dirt"}}},
        {"a plus sign is accepted", "+7\tzeven\n", {{7, "zeven"}}},
        {"bad ids and lines without TAB skipped", "-1\tmin\n7x\tx\n\tleeg\ngeen tab\n\n8\tacht\n", {{8, "acht"}}},
        {"a further TAB belongs to the name", "5\tmet\ttab\n", {{5, "met\ttab"}}},
        {"an id too large for any table", "65536\tgroot\n1\tklein\n", {{1, "klein"}}},
        // Shifting the rest by one would make every later item id wrong.
        {"a second line of one id is dropped, the smaller name stays",
         "1\tzz\n1\taa\n2\tb\n", {{1, "aa"}, {2, "b"}}},
        {"only unusable lines", "x\ty\n", {}},
    };
    // EXPECT lets the remaining rows run after a failure, and the label says which row it was.
    for (const Case& c : cases) EXPECT_EQ(pairs(boot_items_parse(c.text)), c.expected) << c.what;
}

TEST(BootItemTable, PadsUpToEachIdWithEmptyEntries) {
    const ItemTable table = boot_build_item_table(boot_items_parse("0\tair\n2\tstone\n"), nullptr, nullptr);
    // The highest id is 2, so the table has 2 + 1 entries. This is an ASSERT because the lines
    // below index up to entry 2.
    ASSERT_EQ(table.entries.size(), 3u);
    EXPECT_EQ(table.entries[0].name, "air");
    EXPECT_EQ(table.entries[1].name, "");
    EXPECT_EQ(table.entries[1].display_name, "");
    EXPECT_EQ(table.entries[2].name, "stone");
    // The filler at id 1 has an empty name and gets no key, so three entries give two names.
    EXPECT_EQ(table.by_name.size(), 2u);
    EXPECT_EQ(table.by_name.at("stone"), 2u);
    EXPECT_FALSE(table.entries[2].model);
}

TEST(BootItemTable, DisplayNamesPreferItemThenBlockTextThenTheCapitalisedName) {
    LangTable lang;
    lang["item.minecraft.acacia_boat"] = "Acaciaboot";
    lang["block.minecraft.acacia_boat"] = "niet deze";
    lang["block.minecraft.oak_door"] = "Eikenhouten deur";
    // The table is moved into the process-wide store and stays in force until it is removed below.
    lang_install_minecraft_table(std::move(lang));
    EXPECT_EQ(boot_item_display_name("acacia_boat"), "Acaciaboot");
    EXPECT_EQ(boot_item_display_name("oak_door"), "Eikenhouten deur");
    // Neither key exists for this name, so its words are split at the underscores and each gets a
    // capital.
    EXPECT_EQ(boot_item_display_name("dark_oak_door"), "Dark Oak Door");
    lang_remove_minecraft_table();
    // The name that just came from the block text now comes from its words: the lookup happens at
    // each call and keeps no earlier answer.
    EXPECT_EQ(boot_item_display_name("oak_door"), "Oak Door");
    // Doubled and trailing underscores make empty words, which add no space.
    EXPECT_EQ(boot_item_display_name("a__b_"), "A B");
}

// Each step supplies the piece that the previous call missed, so the messages also fix the order
// of the checks: items.txt, client-jar.txt, the jar, then the item lines.
TEST(BootLoadItems, EachMissingPieceHasItsReason) {
    const auto dir = test_scratch_dir("boot-items");
    EXPECT_EQ(boot_load_items(dir, nullptr).error().message, "items.txt ontbreekt");
    // The id is no number, so the file exists but yields no item. That is reported only once the
    // jar opens. The temporary stream closes at the end of the statement, before the next load
    // reads the file.
    std::ofstream(dir / "items.txt") << "x\ty\n";
    EXPECT_EQ(boot_load_items(dir, nullptr).error().message, "client-jar.txt ontbreekt");
    // The spaces and the line end around the path must be ignored: the same file leads to the jar
    // once that exists.
    std::ofstream(dir / "client-jar.txt") << "  " << (dir / "weg.jar").string() << "\n";
    EXPECT_TRUE(boot_load_items(dir, nullptr).error().message.starts_with("kan de Minecraft-jar niet openen: "));
    TestJar().add("iets", "x").write(dir / "weg.jar");
    EXPECT_EQ(boot_load_items(dir, nullptr).error().message, "items.txt is leeg");
    std::filesystem::remove_all(dir);
}

TEST(BootLoadItems, TheItemListOverTheFixtureJar) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const auto dir = test_scratch_dir("boot-items-fixture");
    std::filesystem::copy_file(*gamedata_fixture_dir() / "client-jar.txt", dir / "client-jar.txt");
    std::filesystem::copy_file(test_source_path("/tests/client/fixtures/items_26.3.txt"), dir / "items.txt");

    auto table = boot_load_items(dir, nullptr);
    ASSERT_TRUE(table.ok()) << table.error().message;
    ASSERT_EQ(table->entries.size(), 1658u);
    EXPECT_EQ(table->entries[1].name, "stone");
    EXPECT_EQ(table->by_name.at("oak_door"), 889u);
    // As many names as entries: no id is a gap and no name occurs twice.
    EXPECT_EQ(table->by_name.size(), 1658u);
    // Without a language table the names come from the words.
    EXPECT_EQ(table->entries[889].display_name, "Oak Door");
    // The fixture jar has models for most items: the entry points at its own index.
    size_t with_model = 0;
    for (size_t i = 0; i < table->entries.size(); ++i) {
        if (!table->entries[i].model) continue;
        ++with_model;
        // model is an index into models.entries and equals the item id, not a running count of the
        // models found.
        EXPECT_EQ(*table->entries[i].model, i);
        EXPECT_TRUE(table->models.entries[i].has_value());
    }
    // Without a lower bound the loop above would also pass when no item had a model.
    EXPECT_GT(with_model, 1000u);
    EXPECT_FALSE(table->entries[0].model);  // air has none
    std::filesystem::remove_all(dir);
}

}  // namespace
