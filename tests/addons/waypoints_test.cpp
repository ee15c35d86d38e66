/*
 * Checks waypoints from one line of text up to the whole list: parsing and writing tab-separated
 * lines, loading and saving the file, and the rules for death points, default names, world
 * queries, world keys and block rounding. The line and list tests work on strings and vectors in
 * memory, while the load and save tests each use a scratch folder of their own. There one
 * Waypoints value carries the list, its path and the pending-backup flag from load to save, so the
 * order of the steps matters.
 */
#include "addons/waypoints_store.h"

#include <gtest/gtest.h>

#include <limits>

#include "addon_scratch.h"

namespace {

Waypoint point(std::string world, std::string dimension, std::string name, bool death = false) {
    Waypoint w;
    w.world = std::move(world);
    w.dimension = std::move(dimension);
    w.name = std::move(name);
    w.death = death;
    return w;
}

}  // namespace

TEST(WaypointsFile, LinesAndTheirFields) {
    struct Case {
        const char* line;
        bool kept;
        int32_t x;
        uint32_t colour;
        bool visible, death;
        const char* name;
    };
    // The fields stand in the order world, dimension, name, x, y, z, colour, visible, death. An
    // unusable colour such as "abc" or "-1" reads as 0 and keeps the line, whereas an unusable
    // coordinate drops it.
    const Case cases[] = {
        {"sp:a\tminecraft:overworld\tHuis\t1\t64\t-3\t2\t1\t0", true, 1, 2, true, false, "Huis"},
        {"w\td\t\t1\t2\t3\t0\t1\t0", true, 1, 0, true, false, ""},            // an empty name is a name
        {"w\td\tn\t 12 \t2\t3\t0\t1\t0", true, 12, 0, true, false, "n"},       // numbers are trimmed
        {"w\td\tn\t12.5\t2\t3\t0\t1\t0", false, 0, 0, false, false, ""},      // not a whole number
        {"w\td\tn\t2147483648\t2\t3\t0\t1\t0", false, 0, 0, false, false, ""},  // overflows
        {"w\td\tn\t-2147483648\t2\t3\t0\t1\t0", true, std::numeric_limits<int32_t>::min(), 0, true, false, "n"},
        {"w\td\tn\t+7\t2\t3\t9\t1\t0", true, 7, 1, true, false, "n"},          // colour modulo 8
        {"w\td\tn\t1\t2\t3\tabc\tfalse\ttrue", true, 1, 0, true, false, "n"},  // only "0" hides, only "1" marks
        {"w\td\tn\t1\t2\t3\t-1\t0\t1\textra", true, 1, 0, false, true, "n"},   // fields after the ninth ignored
        {"w\td\tn\t1\t2\t3\t0\t1", false, 0, 0, false, false, ""},             // eight fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row is parsed as a text of its own, so lossy speaks for this line alone.
        const WaypointsParse parse = waypoints_parse_text(std::string(c.line) + "\n");
        ASSERT_EQ(parse.list.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(parse.lossy, !c.kept);
        // A dropped row leaves the list empty, so there is no first element to look at.
        if (!c.kept) continue;
        const Waypoint& w = parse.list[0];
        EXPECT_EQ(w.x, c.x);
        EXPECT_EQ(w.colour, c.colour);
        EXPECT_EQ(w.visible, c.visible);
        EXPECT_EQ(w.death, c.death);
        EXPECT_EQ(w.name, c.name);
    }
}

TEST(WaypointsFile, WrittenLinesReadBackAndKeepNineFields) {
    // The name holds the characters that separate fields and lines. Each becomes one space, so the
    // tab gives one and "\r\n" gives two; left in, they would split the line when it is read back.
    Waypoint w = point("sp:wereld", "minecraft:the_nether", "met\ttab\r\nen regel");
    w.x = -5;
    w.y = 320;
    w.z = 2147483647;
    w.colour = 6;
    w.visible = false;
    w.death = true;
    const std::string line = waypoint_to_line(w);
    EXPECT_EQ(line, "sp:wereld\tminecraft:the_nether\tmet tab  en regel\t-5\t320\t2147483647\t6\t0\t1\n");
    // Carriage returns before the line feeds read the same.
    std::string crlf = line;
    // The last field now ends in "1\r", and only "1" marks a death point, so the reader has to
    // drop the carriage return first.
    crlf.insert(crlf.size() - 1, "\r");
    // Two copies in a row, with the second one checked, show that the next line starts at the
    // right place after either line ending.
    for (const std::string& text : {line + line, crlf + crlf}) {
        const WaypointsParse parse = waypoints_parse_text(text);
        ASSERT_EQ(parse.list.size(), 2u);
        EXPECT_FALSE(parse.lossy);
        EXPECT_EQ(waypoint_to_line(parse.list[1]), line);
    }
}

// A broken byte costs only its own line, and the first save keeps the file as it was.
TEST(WaypointsFile, ABadLineIsSkippedAloneAndTheOriginalKeptBeforeTheFirstSave) {
    AddonScratch scratch;
    const std::string good = "w\td\tgoed\t1\t2\t3\t0\t1\t0\n";
    // The second line holds a byte that is never valid in UTF-8, the third has only three fields.
    // Both are dropped, for different reasons.
    const std::string original = good + "w\td\tkapot\xff\t1\t2\t3\t0\t1\t0\n" + "w\td\tte kort\n";
    scratch.write("zarn-waypoints.txt", original);
    Waypoints waypoints = waypoints_load(scratch.path("zarn-waypoints.txt"));
    ASSERT_EQ(waypoints.list.size(), 1u);
    EXPECT_EQ(waypoints.list[0].name, "goed");
    // Saving writes only what was read, which would lose the two dropped lines. This flag carries
    // that from the load to the first save.
    EXPECT_TRUE(waypoints.backup_pending);

    waypoints.list.push_back(point("w", "d", "nieuw"));
    ASSERT_TRUE(waypoints_save(waypoints).ok());
    EXPECT_EQ(scratch.read("zarn-waypoints.txt.bak"), original);
    // Two are left: "goed" from the old file and "nieuw" added since.
    EXPECT_EQ(waypoints_load(scratch.path("zarn-waypoints.txt")).list.size(), 2u);

    // Later saves leave the copy alone.
    scratch.write("zarn-waypoints.txt.bak", "eerder");
    // The copy was given other content above, so a second backup would show as a changed text.
    ASSERT_TRUE(waypoints_save(waypoints).ok());
    EXPECT_EQ(scratch.read("zarn-waypoints.txt.bak"), "eerder");
}

TEST(WaypointsFile, MissingFileIsEmptyAndASaveWritesOnlyThatFile) {
    AddonScratch scratch;
    Waypoints waypoints = waypoints_load(scratch.path("zarn-waypoints.txt"));
    EXPECT_TRUE(waypoints.list.empty());
    EXPECT_FALSE(waypoints.backup_pending);
    // An empty list still makes a file, one of no bytes. Nothing was lost in loading, so no copy
    // appears beside it.
    ASSERT_TRUE(waypoints_save(waypoints).ok());
    EXPECT_EQ(scratch.read("zarn-waypoints.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(scratch.root / "zarn-waypoints.txt.bak"));
    // A failed write is an error and changes nothing in memory.
    waypoints.file = scratch.path("geen-map/zarn-waypoints.txt");
    // The folder "geen-map" does not exist, and the save has to report that while the new point
    // stays in the list.
    waypoints.list.push_back(point("w", "d", "n"));
    EXPECT_FALSE(waypoints_save(waypoints).ok());
    EXPECT_EQ(waypoints.list.size(), 1u);
}

TEST(Waypoints, DeathPointIsOnePerWorldAndLast) {
    std::vector<Waypoint> list = {point("sp:a", "minecraft:overworld", "Huis"), point("sp:b", "x", "Ander")};
    waypoints_set_death_point(list, "sp:a", "minecraft:overworld", 1, 2, 3);
    list.push_back(point("sp:a", "minecraft:overworld", "Mijn"));
    waypoints_set_death_point(list, "sp:b", "x", 0, 0, 0);
    // The list was Huis, Ander, death in a, Mijn, death in b. This call takes out the third and
    // appends the new one, so five remain, with Mijn moved up to index 2. The dimension differs
    // from the first death, yet it is replaced, as the rule goes by world.
    waypoints_set_death_point(list, "sp:a", "minecraft:the_nether", -4, 5, -6);
    ASSERT_EQ(list.size(), 5u);
    const Waypoint& last = list.back();
    EXPECT_EQ(last.name, "Laatste dood");
    EXPECT_EQ(last.dimension, "minecraft:the_nether");
    EXPECT_EQ(last.x, -4);
    EXPECT_EQ(last.colour, 1u);
    EXPECT_TRUE(last.visible && last.death);
    size_t deaths_in_a = 0;
    for (const Waypoint& w : list) deaths_in_a += w.death && w.world == "sp:a";
    EXPECT_EQ(deaths_in_a, 1u);
    EXPECT_EQ(list[2].name, "Mijn");  // the others keep their order

    // A renamed death point is still the one the next death replaces.
    list.back().name = "Daar";
    // The old point is found by its death mark and not by its name, so the count stays at five and
    // the name is the standard one again.
    waypoints_set_death_point(list, "sp:a", "minecraft:overworld", 9, 9, 9);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list.back().name, "Laatste dood");
}

TEST(Waypoints, DefaultNameAndWorldQuery) {
    std::vector<Waypoint> list = {point("sp:a", "minecraft:overworld", "1"), point("sp:a", "minecraft:the_end", "2"),
                                  point("sp:a", "minecraft:overworld", "Laatste dood", true),
                                  point("sp:b", "minecraft:overworld", "3")};
    // The two ordinary points of "sp:a" count across both dimensions and the death point does not,
    // which makes the next number 3.
    EXPECT_EQ(waypoint_default_name(list, "sp:a"), "Waypoint 3");
    EXPECT_EQ(waypoint_default_name(list, "sp:c"), "Waypoint 1");
    // The answer holds indices into the full list, death point included. World names are compared
    // with case, so "sp:A" finds nothing.
    EXPECT_EQ(waypoints_in_world(list, "sp:a", "minecraft:overworld"), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(waypoints_in_world(list, "sp:A", "minecraft:overworld"), std::vector<uint32_t>{});
}

TEST(Waypoints, WorldKeysAndBlocks) {
    // Two local worlds of the same display name live in different folders.
    EXPECT_NE(waypoints_local_world_key("Nieuwe wereld"), waypoints_local_world_key("Nieuwe wereld (1)"));
    EXPECT_EQ(waypoints_local_world_key("wereld-1"), "sp:wereld-1");
    EXPECT_EQ(waypoints_server_world_key("127.0.0.1", 25565), "mp:127.0.0.1:25565");
    // Rounding goes down and not towards zero: -0.5 lies in block -1. Values beyond the int32
    // range stop at its ends, and NaN gives 0.
    EXPECT_EQ(waypoint_block(-0.5), -1);
    EXPECT_EQ(waypoint_block(3.999), 3);
    EXPECT_EQ(waypoint_block(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(waypoint_block(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(waypoint_block(std::numeric_limits<double>::quiet_NaN()), 0);
}
