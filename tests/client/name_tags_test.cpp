// Name tags: which entities carry one and what it says, how far they are seen, and
// the faint see-through copy under the full one.
#include <gtest/gtest.h>

#include <cmath>

#include "client/name_tags.h"

namespace {

const std::string kSection = "\xC2\xA7";

struct TagScene {
    EntityStore store;
    NameTagFrame frame;
    Scoreboard board;
    BitmapGlyphMap font;
    std::vector<WorldTextRun> out;

    TagScene() {
        font[uint32_t('?')] = BitmapGlyph{1, 0, 6, 0, 0, 0, 5, 8};
        frame.font = &font;
        frame.scoreboard = &board;
        frame.origin = {0, 60, 0};
        frame.camera = {0.5, 61.6, 0.5};
        frame.light_at = [](int32_t, int32_t y, int32_t) { return std::array<float, 3>{float(y) / 100, 0, 0}; };
    }

    Entity& add(int32_t id, const std::string& type, Vec3d pos) {
        Entity& e = store.entities[id];
        e.id = id;
        e.type_name = type;
        e.pos = pos;
        e.height = 1.8f;
        return e;
    }

    size_t layout() {
        out.clear();
        name_tags_layout(store, frame, out);
        return out.size();
    }
};

EntityDataValue name_value(std::string text) {
    return EntityDataValue{EntityDataValue::OptionalText{std::move(text)}};
}

TEST(NameTags, NamedMobsShowTheirNameOnlyWhenVisibleAndPlayersTheirTeamName) {
    TagScene s;
    Entity& mob = s.add(1, "zombie", {3, 60, 0});
    mob.data[2] = name_value("Bob");
    EXPECT_EQ(s.layout(), 0u);
    mob.data[3] = EntityDataValue{EntityDataValue::Boolean{true}};
    ASSERT_EQ(s.layout(), 2u);
    EXPECT_EQ(s.out[0].text, "Bob");
    EXPECT_EQ(s.out[0].x, -0.5f * 18);

    TagScene p;
    Entity& player = p.add(2, "player", {3, 60, 0});
    player.name = "Alex";
    scoreboard_apply(p.board, {ScoreboardEvent::Team{"red", 0, TeamParams{"[R] ", "", 12}, {"Alex"}}});
    ASSERT_EQ(p.layout(), 2u);
    EXPECT_EQ(p.out[1].text, scoreboard_team_name(p.board, "Alex", "Alex"));
    EXPECT_NE(p.out[1].text.find("[R] "), std::string::npos);
    // Without a name, no tag; the local player and the dying never get one.
    player.name.reset();
    EXPECT_EQ(p.layout(), 0u);
    player.name = "Alex";
    p.store.local_player_id = 2;
    EXPECT_EQ(p.layout(), 0u);
    p.store.local_player_id.reset();
    player.died_at = 1;
    EXPECT_EQ(p.layout(), 0u);
}

TEST(NameTags, StandingTagsShowThroughWallsFaintlyCrouchingOnesDoNot) {
    TagScene s;
    Entity& player = s.add(2, "player", {3.5, 60, 0.5});
    player.name = "Alex";
    ASSERT_EQ(s.layout(), 2u);
    EXPECT_TRUE(s.out[0].see_through);
    EXPECT_FLOAT_EQ(s.out[0].colour[3], 0.125f);
    EXPECT_TRUE(s.out[0].background);
    EXPECT_FALSE(s.out[1].see_through);
    EXPECT_FLOAT_EQ(s.out[1].colour[3], 1);
    EXPECT_FALSE(s.out[1].background);
    // Over the head: 1.8 + 0.5 above the feet, relative to the origin; lit at the head's block.
    EXPECT_FLOAT_EQ(s.out[1].transform[12], 3.5f);
    EXPECT_FLOAT_EQ(s.out[1].transform[13], 2.3f);
    EXPECT_FLOAT_EQ(s.out[1].multiplier[0], 0.61f);

    player.data[6] = EntityDataValue{EntityDataValue::Pose{5}};
    ASSERT_EQ(s.layout(), 1u);
    EXPECT_FALSE(s.out[0].see_through);
    EXPECT_FLOAT_EQ(s.out[0].colour[3], 0.125f);
    EXPECT_TRUE(s.out[0].background);
}

TEST(NameTags, FarAndNaNPositionsHaveNoTag) {
    for (const auto& [x, shown] : {std::pair{64.0, true}, {64.5, false}, {double(NAN), false}}) {
        TagScene s;
        s.frame.camera = {0, 60, 0};
        Entity& player = s.add(2, "player", {x, 60, 0});
        player.name = "Alex";
        EXPECT_EQ(s.layout(), shown ? 2u : 0u) << x;
    }
}

}  // namespace
