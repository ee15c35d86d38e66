/*
 * Builds small fake home folders in a scratch directory and checks what the client jar search and
 * the language file fetch find there. The jar search turns version folder names into lists of
 * numbers and compares those, so 26.03 and 26.3 are the same version and the path settles the tie.
 * The language fetch goes from an asset index to the object it lists, and accepts the object when
 * its bytes have the listed hash.
 */
#include "gamedata/game_files_search.h"

#include <gtest/gtest.h>

#include "gamedata/setup_fixture.h"
#include "platform/env.h"
#include "support/platform_skip.h"

namespace {

using namespace setup_test;

TEST(ClientJarSearch, VersionFolderNames) {
    using V = std::vector<uint32_t>;
    EXPECT_EQ(version_folder_numbers("26.3"), V({26, 3}));
    EXPECT_EQ(version_folder_numbers("26.03"), V({26, 3}));
    EXPECT_EQ(version_folder_numbers("26.3.1"), V({26, 3, 1}));
    // One bad part refuses the whole name: a suffix, an empty part, a sign or a space. 4294967296
    // is one more than a uint32_t holds, so it is refused and does not wrap to 0.
    for (const char* bad : {"26.3-rc1", "26..3", "", ".26", "26.", "4294967296.1", "+26.3", "26.3 "})
        EXPECT_EQ(version_folder_numbers(bad), std::nullopt) << bad;
}

TEST(ClientJarSearch, FindsTheExactVersionAcrossLaunchers) {
    ZARN_SKIP_ON_WINDOWS("ATLauncher and PrismLauncher are looked for in the Linux data folder here");
    const fs::path home = make_scratch("ClientJarSearch.home");
    const UserHomeDirs homes{home.string(), (home / ".local" / "share").string()};
    write_text(home / ".minecraft/versions/26.2/26.2.jar", "x");
    write_text(home / ".minecraft/versions/26.4/26.4.jar", "x");
    write_text(home / ".minecraft/versions/26.3.1/26.3.1.jar", "x");
    write_text(home / ".minecraft/versions/26.3-rc1/26.3-rc1.jar", "x");
    fs::create_directories(home / ".minecraft/versions/26.3/26.3.jar");  // a folder, not a jar
    // 26.2, 26.4 and 26.3.1 are near misses: the search wants exactly {26, 3} and settles for
    // neither a neighbour nor a longer version.
    EXPECT_EQ(find_client_jar(homes), std::nullopt);

    const fs::path prism = home / ".local/share/PrismLauncher/libraries/com/mojang/minecraft/26.03/minecraft-26.03-client.jar";
    write_text(prism, "x");
    EXPECT_EQ(find_client_jar(homes), prism);
    const fs::path atl = home / ".local/share/ATLauncher/libraries/net/minecraft/client/26.3/client-26.3.jar";
    write_text(atl, "x");
    // Equal numbers: the path that sorts first ("ATLauncher" before "PrismLauncher").
    EXPECT_EQ(find_client_jar(homes), atl);
    const std::vector<ClientJarCandidate> all = client_jar_candidates(homes);
    // The five are 26.2, both spellings of 26.3, 26.3.1 and 26.4.
    ASSERT_EQ(all.size(), 5u);  // not 26.3-rc1, nor the folder named 26.3.jar
    EXPECT_EQ(all.front().version, std::vector<uint32_t>({26, 2}));
    EXPECT_EQ(all.back().version, std::vector<uint32_t>({26, 4}));
    EXPECT_EQ(find_client_jar(UserHomeDirs{}), std::nullopt);
}

TEST(LanguageFile, IndexNamesOrderByNumber) {
    std::vector<std::string> names = {"5.json", "26.json", "19.json", "1.20.json", "1.9.json", "pre-1.json", "05.json"};
    std::sort(names.begin(), names.end(), asset_index_name_less);
    // Parts are compared as numbers, so 1.9 comes before 1.20 (9 < 20). 05 and 5 are equal as
    // numbers and fall back to text order; a name that is not a number goes last.
    EXPECT_EQ(names, (std::vector<std::string>{"1.9.json", "1.20.json", "05.json", "5.json", "19.json", "26.json",
                                               "pre-1.json"}));
}

TEST(LanguageFile, OnlyAnObjectWithItsListedHashIsCopied) {
    const fs::path scratch = make_scratch("LanguageFile.copy");
    const fs::path home = scratch / "home";
    const fs::path data = scratch / "data";
    fs::create_directories(data);
    const UserHomeDirs homes{home.string(), std::nullopt};
    EXPECT_EQ(setup_fetch_language_file(UserHomeDirs{}, data), std::nullopt);

    const fs::path store = home / ".minecraft/assets";
    const std::string good_hash = "03cfd743661f07975fa2f1220c5194cbaff48451";  // sha1 of "abc\n"
    auto index = [&](const std::string& name, const std::string& hash) {
        write_text(store / "indexes" / name,
                   R"({"objects":{"minecraft/lang/nl_nl.json":{"hash":")" + hash + R"(","size":4}}})");
    };
    // Objects sit in a folder named after the first two characters of their hash, here
    // objects/03/.
    write_text(store / "objects" / good_hash.substr(0, 2) / good_hash, "abc\n");
    // A one-character hash, a path instead of a hash, and an object whose bytes are
    // not its hash are all passed over.
    index("7.json", good_hash);
    index("8.json", "a");
    index("9.json", "../../../../secret");
    write_text(scratch / "secret", "geheim");
    const std::string wrong_hash = "0000000000000000000000000000000000000000";
    write_text(store / "objects/00" / wrong_hash, "not this");
    index("10.json", wrong_hash);
    write_text(store / "indexes/11.json", "not json");
    // Only 7.json leads to an acceptable object, so one bad index must not end the search. The
    // result is the path of the source object; the copy itself lands in data/lang.json.
    auto copied = setup_fetch_language_file(homes, data);
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, store / "objects" / good_hash.substr(0, 2) / good_hash);
    EXPECT_EQ(read_text(data / "lang.json"), "abc\n");
}

}  // namespace
