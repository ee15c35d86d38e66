/*
 * Checks the settings text written for a local world's server, its operator list and the choice of
 * two free ports. The properties tests build a world, sometimes with creation options, write the
 * text and mostly read it back through the Java properties reader, so they judge what a server
 * would see and not just the bytes written. Exact text is compared where escaping or line order
 * matters. The recurring rule is that a value from a world or a user stays inside its own line and
 * cannot add or replace a key.
 */
#include "singleplayer/server_config.h"

#include <gtest/gtest.h>

#include "foundation/md5.h"
#include "platform/socket.h"
#include "singleplayer/java_properties.h"

namespace {

// The baseline that tests receive by value and alter freely. Game type 1 comes out as
// gamemode=creative.
WorldEntry existing_world() {
    WorldEntry world;
    world.folder = "Wereld";
    world.difficulty = "easy";
    world.game_type = 1;
    return world;
}

// EXPECT is used because gtest's ASSERT macros need a function returning void. If the text cannot
// be read, the empty map makes the callers' lookups yield empty strings, so they fail without a
// crash.
std::map<std::string, std::string> read_back(const std::string& text) {
    auto read = java_properties_read(text);
    EXPECT_TRUE(read.has_value());
    return read.value_or(std::map<std::string, std::string>{});
}

TEST(ServerProperties, ValuesFromOutsideComeBackIntactAndAddNoKey) {
    struct Case {
        std::string seed;
        std::string file_value;  // what the line holds after "level-seed="
        std::string read_value;  // what Java reads back
    };
    // Outer spaces go, a line feed or carriage return becomes a space, and separators and
    // backslashes gain a backslash. Characters outside ASCII become UTF-16 escapes: the emoji F0
    // 9F 98 80 is U+1F600, hence the pair D83D DE00. A byte that is not UTF-8 turns into U+FFFD.
    const Case cases[] = {
        {"  abc:def=1  ", "abc\\:def\\=1", "abc:def=1"},
        {"a\\:b", "a\\\\\\:b", "a\\:b"},
        {"one\ntwo", "one two", "one two"},
        {"cr\rserver-ip=0.0.0.0", "cr server-ip\\=0.0.0.0", "cr server-ip=0.0.0.0"},
        {"tab\tin", "tab\\u0009in", "tab\tin"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\\u00E9 \\uD83D\\uDE00", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"#hash", "#hash", "#hash"},
        {"bad\xFF", "bad\\uFFFD", "bad\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        WorldCreateOptions create;
        create.seed = c.seed;
        const std::string text = write_server_properties(25565, existing_world(), create, 8, RconSettings{25575, "ab12"});
        // The line feeds on both sides make this match a whole line, so neither a changed key nor
        // leftover text after the value can pass.
        EXPECT_NE(text.find("\nlevel-seed=" + c.file_value + "\n"), std::string::npos) << c.seed;
        auto read = read_back(text);
        EXPECT_EQ(read["level-seed"], c.read_value) << c.seed;
        EXPECT_EQ(read["server-ip"], "127.0.0.1");
        // The fixed count reveals an extra key under any name, which the lookups above would not
        // notice.
        EXPECT_EQ(read.size(), 32u) << c.seed;
    }
}

TEST(ServerProperties, DifficultyFromADownloadedWorldCannotOpenTheServer) {
    WorldEntry world = existing_world();
    world.difficulty = "hard\nserver-ip=0.0.0.0\r\nonline-mode=true";
    // Without creation options the difficulty comes from the world itself, so its text reaches the
    // writer unchanged.
    auto read = read_back(write_server_properties(1, world, std::nullopt, 8, RconSettings{2, "pw"}));
    EXPECT_EQ(read["server-ip"], "127.0.0.1");
    EXPECT_EQ(read["online-mode"], "false");
    // The two spaces before online-mode come from the carriage return and the line feed, each
    // replaced by its own space.
    EXPECT_EQ(read["difficulty"], "hard server-ip=0.0.0.0  online-mode=true");
}

TEST(ServerProperties, LinesInOrderForAnExistingWorld) {
    const std::string text = write_server_properties(40001, existing_world(), std::nullopt, 8, RconSettings{40002, "0123abcd"});
    EXPECT_TRUE(text.starts_with("#Gemaakt door Zarn voor singleplayer\nonline-mode=false\nserver-ip=127.0.0.1\n"
                                 "server-port=40001\nenable-status=true\nmax-players=8\nmotd=Zarn singleplayer\n"
                                 "gamemode=creative\ndifficulty=easy\nhardcore=false\nforce-gamemode=false\n"
                                 "view-distance=8\nsimulation-distance=8\n"));
    EXPECT_TRUE(text.ends_with("op-permission-level=4\nenable-rcon=true\nrcon.port=40002\nrcon.password=0123abcd\n"
                               "broadcast-rcon-to-ops=false\n"));
    // Without console settings, enable-rcon=false is the last line: the port, password and
    // broadcast lines are left out, not written empty.
    const std::string without_rcon = write_server_properties(1, existing_world(), std::nullopt, 8, std::nullopt);
    EXPECT_TRUE(without_rcon.ends_with("op-permission-level=4\nenable-rcon=false\n"));
}

TEST(ServerProperties, ModesAndRenderDistanceClamps) {
    struct Case {
        std::optional<uint8_t> create_mode;
        int32_t world_mode;
        const char* gamemode;
        const char* difficulty;
        const char* hardcore;
    };
    // A chosen creation mode decides over the world's own: mode 1 gives creative although the
    // world says 0. Mode 2 is survival with hardcore on, and it forces hard over the peaceful set
    // below. Without creation options the world's mode and its easy difficulty count, and the
    // unknown mode 7 falls back to survival.
    const Case cases[] = {
        {0, 0, "survival", "peaceful", "false"}, {1, 0, "creative", "peaceful", "false"},
        {2, 0, "survival", "hard", "true"},      {std::nullopt, 2, "adventure", "easy", "false"},
        {std::nullopt, 3, "spectator", "easy", "false"}, {std::nullopt, 7, "survival", "easy", "false"},
    };
    for (const Case& c : cases) {
        WorldEntry world = existing_world();
        world.game_type = c.world_mode;
        std::optional<WorldCreateOptions> create;
        if (c.create_mode) {
            create.emplace();
            create->difficulty = "peaceful";
            create->game_mode = *c.create_mode;
        }
        auto read = read_back(write_server_properties(1, world, create, 8, std::nullopt));
        EXPECT_EQ(read["gamemode"], c.gamemode);
        EXPECT_EQ(read["difficulty"], c.difficulty);
        EXPECT_EQ(read["hardcore"], c.hardcore);
    }
    // The two distances have different limits: 1 is raised to 2 for view and 5 for simulation, 40
    // is lowered to 32 and 12, and 8 passes both unchanged.
    const std::pair<uint32_t, std::pair<const char*, const char*>> clamps[] = {
        {1, {"2", "5"}}, {40, {"32", "12"}}, {8, {"8", "8"}}, {0, {"2", "5"}}};
    for (const auto& [distance, expected] : clamps) {
        auto read = read_back(write_server_properties(1, existing_world(), std::nullopt, distance, std::nullopt));
        EXPECT_EQ(read["view-distance"], expected.first) << distance;
        EXPECT_EQ(read["simulation-distance"], expected.second) << distance;
    }
}

TEST(OpsJson, OperatorOnlyWhenCommandsAreAllowed) {
    WorldEntry world = existing_world();
    EXPECT_EQ(ops_json_text(world, "Steve"), "[]");
    world.cheats = true;
    const std::string name = "St\"e\\ve";
    // The quote and backslash are dropped from the written name, which keeps the JSON intact, but
    // the UUID is still made from the name as given.
    EXPECT_EQ(ops_json_text(world, name), "[{\"uuid\":\"" + uuid_format_dashed(offline_player_uuid(name)) +
                                              "\",\"name\":\"Steve\",\"level\":4,\"bypassesPlayerLimit\":false}]");
    // Proves that the check above can tell the two apart: a UUID made from the shortened name
    // would differ.
    EXPECT_NE(uuid_format_dashed(offline_player_uuid(name)), uuid_format_dashed(offline_player_uuid("Steve")));
}

TEST(OpsJson, UuidTextIsDashedLowerHex) {
    // The cast comes before the shift because shifting a 64-bit value by 64 is undefined. The
    // upper half, 0x1234ABCD, must keep its eight leading zeros and print in lower case.
    EXPECT_EQ(uuid_format_dashed((static_cast<unsigned __int128>(0x1234ABCDull) << 64) | 0x0011223344556677ull),
              "00000000-1234-abcd-0011-223344556677");
    EXPECT_EQ(uuid_format_dashed(~static_cast<unsigned __int128>(0)), "ffffffff-ffff-ffff-ffff-ffffffffffff");
}

TEST(FreeLocalPorts, TwoDifferentPortsBothFreeAgain) {
    // Repeated because one lucky round could hide an equal pair or a port that is still held.
    for (int round = 0; round < 20; ++round) {
        auto ports = free_local_port_pair();
        ASSERT_TRUE(ports.ok()) << ports.error().message;
        EXPECT_NE(ports->first, ports->second);
        EXPECT_NE(ports->first, 0);
        // Listening here succeeds only if the function has already let go of the port it returned.
        auto again = socket_listen_loopback(ports->first);
        EXPECT_TRUE(again.ok());
    }
}

}  // namespace
