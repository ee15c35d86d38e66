/*
 * Checks the process-wide language state: the selected code and the installed Minecraft table that
 * lookups read. The tests share that state, so they put back or remove what they set; leaving it
 * changed would alter what later tests see. The last test also reads from three threads while the
 * main thread swaps tables.
 */
#include "foundation/lang.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Must find the code untouched: an earlier test in this process that left another code behind
// would make the first line fail.
TEST(Lang, SelectedCodeDefaultsToEnglish) {
    EXPECT_EQ(lang_selected_code(), "en_us");
    lang_set_selected_code("nl_nl");
    EXPECT_EQ(lang_selected_code(), "nl_nl");
    lang_set_selected_code("en_us");
}

// Each setter hands back what it replaced, so a test can put the process back.
TEST(Lang, SettersReturnWhatTheyReplaced) {
    const std::string code = lang_set_selected_code("nl_nl");
    EXPECT_EQ(lang_set_selected_code("fr_fr"), "nl_nl");
    EXPECT_EQ(lang_set_selected_code(code), "fr_fr");
    EXPECT_EQ(lang_selected_code(), code);

    const std::shared_ptr<const LangTable> before = lang_install_minecraft_table(LangTable{{"a", "een"}});
    const std::shared_ptr<const LangTable> first = lang_install_minecraft_table(LangTable{{"a", "twee"}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lang_lookup("a"), "twee");
    EXPECT_EQ(lang_put_minecraft_table(first)->at("a"), "twee");
    EXPECT_EQ(lang_lookup("a"), "een");
    // Compares pointers, so the very table that was put in must come back, not an equal copy.
    // before is null when no table had been installed.
    EXPECT_EQ(lang_put_minecraft_table(before), first);
    EXPECT_EQ(lang_lookup("a"), before ? std::optional<std::string>(before->at("a")) : std::nullopt);
}

// Lookups running while tables are swapped must only ever see a whole table; under
// the sanitizers this also catches a table freed while still being read.
TEST(Lang, LookupsDuringInstallationSeeWholeTables) {
    lang_remove_minecraft_table();
    EXPECT_EQ(lang_lookup("block.minecraft.stone"), std::nullopt);

    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; r++) {
        readers.emplace_back([&] {
            while (!done) {
                std::optional<std::string> first = lang_lookup("a");
                std::optional<std::string> second = lang_lookup("b");
                // A table's "a" is 64 copies of one letter, so another length or a second letter
                // means a mix of tables. No value at all is fine before the first install.
                if (first && (first->size() != 64 || first->find_first_not_of(first->front()) != std::string::npos)) {
                    torn++;
                }
                (void)second;
            }
        });
    }
    for (int round = 0; round < 300; round++) {
        LangTable table;
        table["a"] = std::string(64, static_cast<char>('a' + round % 26));
        table["b"] = "x";
        lang_install_minecraft_table(std::move(table));
    }
    // Must come before the joins, since the readers loop until it is set.
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(lang_lookup("b"), std::optional<std::string>("x"));
    EXPECT_EQ(lang_lookup("c"), std::nullopt);
    lang_remove_minecraft_table();
    EXPECT_EQ(lang_lookup("b"), std::nullopt);
}

}  // namespace
