#include "foundation/lang.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Lang, SelectedCodeDefaultsToEnglish) {
    EXPECT_EQ(lang_selected_code(), "en_us");
    lang_set_selected_code("nl_nl");
    EXPECT_EQ(lang_selected_code(), "nl_nl");
    lang_set_selected_code("en_us");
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
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(lang_lookup("b"), std::optional<std::string>("x"));
    EXPECT_EQ(lang_lookup("c"), std::nullopt);
    lang_remove_minecraft_table();
    EXPECT_EQ(lang_lookup("b"), std::nullopt);
}

}  // namespace
