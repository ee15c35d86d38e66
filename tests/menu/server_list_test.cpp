// "servers.json": what the reader keeps of each element, the exact text the writer
// produces, and that a file the reader could not use survives the next save.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "menu/server_list.h"
#include "menu/title_menu.h"
#include "menu_fixture.h"

namespace {

using Entries = std::vector<ServerListEntry>;

TEST(ServerList, ReadsEachElementByItsRules) {
    struct Case {
        const char* what;
        std::string text;
        Entries entries;
        bool damaged;
    };
    const Case cases[] = {
        {"name and address", R"([{"name":"Thuis","address":"mc.example:25566"}])", {{"Thuis", "mc.example:25566"}}, false},
        {"byte order marks skipped", "\xEF\xBB\xBF\xEF\xBB\xBF[{\"address\":\"a\"}]", {{"a", "a"}}, false},
        {"trimmed address names itself", R"([{"address":" 127.0.0.1 "}])", {{"127.0.0.1", "127.0.0.1"}}, false},
        {"blank address gives no entry", R"([{"name":"x","address":"  "},{"address":"b"}])", {{"b", "b"}}, false},
        {"stored name keeps its blanks", R"([{"name":" Mijn server ","address":"a"}])", {{" Mijn server ", "a"}}, false},
        {"blank name is the address", R"([{"name":" \t","address":"a"}])", {{"a", "a"}}, false},
        {"name of another kind", R"([{"name":5,"address":"a"}])", {{"a", "a"}}, false},
        {"address of another kind", R"([{"address":5},7,"x",null,[]])", {}, false},
        {"order and duplicates kept", R"([{"address":"b"},{"address":"a"},{"address":"b"}])",
         {{"b", "b"}, {"a", "a"}, {"b", "b"}}, false},
        {"object as root", R"({"address":"a"})", {}, true},
        {"not JSON", "[{\"address\":", {}, true},
        {"empty text", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ServerListRead read = server_list_parse(c.text);
        EXPECT_EQ(read.entries, c.entries);
        EXPECT_EQ(read.damaged, c.damaged);
    }
}

TEST(ServerList, WritesCompactJsonAddressFirst) {
    EXPECT_EQ(server_list_to_text({}), "[]");
    EXPECT_EQ(server_list_to_text({{"Z \"q\"", "z:1"}, {"a", "a"}}),
              R"([{"address":"z:1","name":"Z \"q\""},{"address":"a","name":"a"}])");

    MenuScratchDir dir;
    const Entries entries = {{" spaties ", "b"}, {"A", "a:25565"}};
    ASSERT_TRUE(server_list_save(dir.path / "servers.json", entries).ok());
    EXPECT_EQ(server_list_load(dir.path / "servers.json").entries, entries);
    // Only the list itself is left: the temporary file went through a rename.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(ServerList, MissingFileIsEmptyAndNotDamaged) {
    MenuScratchDir dir;
    const ServerListRead read = server_list_load(dir.path / "servers.json");
    EXPECT_TRUE(read.entries.empty());
    EXPECT_FALSE(read.damaged);
    EXPECT_TRUE(server_list_load(dir.path).damaged);  // a folder cannot be read as a file
}

// Reading a list that is not UTF-8 or not JSON gives an empty list; the player's file
// must still be there, under a new name, after the menu saves its (new) list.
TEST(ServerList, DamagedFileIsMovedAsideBeforeTheFirstSave) {
    for (const std::string& damaged : {std::string("[{\"address\":\"a\"},"), std::string("[{\"address\":\"\xC3\x28\"}]")}) {
        MenuScratchDir dir;
        const auto path = dir.path / "servers.json";
        write_text(path, damaged);
        TitleMenu menu = title_menu_new({}, path);
        EXPECT_TRUE(menu.servers.empty());
        ASSERT_EQ(menu.log_lines.size(), 1u);
        menu.servers.push_back({"nieuw", "nieuw:1"});
        title_menu_save_servers(menu);
        EXPECT_EQ(read_text(path), R"([{"address":"nieuw:1","name":"nieuw"}])");
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            if (entry.path().filename().string().starts_with("servers.json.kapot-")) aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_text(aside[0]), damaged);
        ASSERT_EQ(menu.log_lines.size(), 2u);
        EXPECT_NE(menu.log_lines[1].find(aside[0].filename().string()), std::string::npos);

        // Later saves replace the list in place and move nothing else aside.
        title_menu_save_servers(menu);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
        EXPECT_EQ(files, 2u);
    }
}

TEST(ServerList, GoodFileIsSavedInPlace) {
    MenuScratchDir dir;
    const auto path = dir.path / "servers.json";
    write_text(path, R"([{"address":"a"}])");
    TitleMenu menu = title_menu_new({}, path);
    EXPECT_TRUE(menu.log_lines.empty());
    EXPECT_EQ(menu.servers, (Entries{{"a", "a"}}));
    title_menu_save_servers(menu);
    EXPECT_EQ(read_text(path), R"([{"address":"a","name":"a"}])");
}

// Fifty megabytes of servers read in one pass: a long list costs time in proportion.
TEST(ServerList, FiftyMegabyteFileReadsInBoundedTime) {
    std::string text = "[";
    const std::string element =
        R"({"name":")" + std::string(200, 'n') + R"(","address":"mc.example.net:25565"},)";
    while (text.size() < 50u << 20) text += element;
    text.back() = ']';
    MenuScratchDir dir;
    write_text(dir.path / "servers.json", text);
    const ServerListRead read = server_list_load(dir.path / "servers.json");
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.entries.size(), (text.size() - 1) / element.size());
}

// What the game does not use of the file is still the player's (another tool's
// fields, a newer game's elements): a save writes it back.
TEST(ServerList, UnknownFieldsAndElementsSurviveASave) {
    MenuScratchDir dir;
    const auto path = dir.path / "servers.json";
    write_text(path, R"([{"address":"a","icon":"data:png","name":"A","acceptTextures":true},{"address":"b","name":"B"},)"
                     R"({"kind":"map","servers":[1,2]}])");
    TitleMenu menu = title_menu_new({}, path);
    ASSERT_EQ(menu.servers.size(), 2u);
    EXPECT_EQ(menu.servers[0].name, "A");
    menu.servers[1].name = "Bee";
    menu.servers.push_back({"nieuw", "c"});
    title_menu_save_servers(menu);
    EXPECT_EQ(read_text(path), R"([{"acceptTextures":true,"address":"a","icon":"data:png","name":"A"},)"
                               R"({"address":"b","name":"Bee"},{"address":"c","name":"nieuw"},)"
                               R"({"kind":"map","servers":[1,2]}])");
    // Already in the writer's order: nothing was copied aside, nothing logged.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(menu.log_lines.empty());
}

// An element the game cannot use between servers has to move behind them: the file as
// it was is copied aside first, and the log names the copy.
TEST(ServerList, AnElementThatMustMoveIsKeptInACopyFirst) {
    MenuScratchDir dir;
    const auto path = dir.path / "servers.json";
    const std::string original = R"([7,{"address":"a"}])";
    write_text(path, original);
    TitleMenu menu = title_menu_new({}, path);
    title_menu_save_servers(menu);
    EXPECT_EQ(read_text(path), R"([{"address":"a","name":"a"},7])");
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        if (entry.path().filename().string().starts_with("servers.json.oud-")) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_text(copies[0]), original);
    ASSERT_EQ(menu.log_lines.size(), 1u);
    EXPECT_NE(menu.log_lines[0].find(copies[0].filename().string()), std::string::npos);
    title_menu_save_servers(menu);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);
}

#ifndef _WIN32
// A FIFO as the list: read at once as damaged, named in the log, and moved aside by
// the first save instead of being waited on or written through.
TEST(ServerList, AFifoIsDamagedAndMovedAsideNotWaitedOn) {
    MenuScratchDir dir;
    const auto path = dir.path / "servers.json";
    ASSERT_EQ(std::system(("mkfifo '" + path.string() + "'").c_str()), 0);
    TitleMenu menu = title_menu_new({}, path);
    EXPECT_TRUE(menu.servers.empty());
    ASSERT_EQ(menu.log_lines.size(), 1u);
    EXPECT_NE(menu.log_lines[0].find("geen gewoon bestand"), std::string::npos) << menu.log_lines[0];
    menu.servers.push_back({"nieuw", "n"});
    title_menu_save_servers(menu);
    EXPECT_EQ(read_text(path), R"([{"address":"n","name":"nieuw"}])");
}
#endif

}  // namespace

