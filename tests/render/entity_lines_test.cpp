// Leashes and fishing lines: where each end sits (by the mob's kind, the holder's
// kind and crouch, the rod's hand and the view), the leash's alternating shade with
// each end's own light, and lines with bad ends (too far, no holder, NaN) left out or
// bounded.
#include "render/entity_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {
namespace entity_lines_test {

constexpr EntityTime kNow = 5'000'000'000;

struct LineWorld {
    EntityStore store;
    EntityRenderContext context;
    std::map<uint32_t, std::string> names{{1, "fishing_rod"}, {2, "stick"}};

    LineWorld() {
        store.clock = [] { return kNow; };
        context.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; };
        context.item_name = [this](uint32_t id) { return names.count(id) ? names.at(id) : std::string(); };
    }

    Entity& add(int32_t id, const char* type, Vec3d at, float width = 0.6f, float height = 0.85f) {
        Entity& e = store.entities[id];
        e.id = id;
        e.type_name = type;
        e.pos = e.prev_pos = at;
        e.width = width;
        e.height = height;
        e.spawned_at = kNow;
        return e;
    }

    std::vector<EntityVertex> draw() {
        std::vector<EntityVertex> out;
        entity_lines_render(store, context, out);
        return out;
    }
};

Vec3 midpoint(const EntityVertex& a, const EntityVertex& b) {
    return {(a.position[0] + b.position[0]) / 2, (a.position[1] + b.position[1]) / 2,
            (a.position[2] + b.position[2]) / 2};
}

void expect_near(const Vec3& got, const Vec3& want, const char* what) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " axis " << i;
}

bool all_finite(const std::vector<EntityVertex>& out) {
    for (const EntityVertex& v : out)
        for (float c : v.position)
            if (!std::isfinite(c)) return false;
    return true;
}

TEST(EntityLines, LeashEndsSitWhereTheKindsSay) {
    struct Case {
        const char* what;
        const char* mob;
        float mob_yaw;
        const char* holder;
        float holder_yaw;
        bool crouching;
        Vec3 mob_end, holder_end;  // relative to each one's position
    };
    // The wolf (0.6 x 0.85, eye 0.7225) at yaw 90: phi = -90 degrees, 0.4 x 0.6 to -x.
    const float wolf_eye = 0.85f * 0.85f;
    const Case cases[] = {
        {"wolf to a standing player", "wolf", 90, "player", 0, false, {-0.24f, 0.6f * wolf_eye, 0}, {-0.22f, 0.8f, 0.07f}},
        {"wolf to a crouching player", "wolf", 90, "player", 0, true, {-0.24f, 0.6f * wolf_eye, 0}, {-0.22f, 0.5f, -0.2f}},
        {"happy ghast at its own position", "happy_ghast", 30, "leash_knot", 0, false, {0, 0, 0}, {0, 0.2f, 0}},
        {"a cow to a fence post of another kind", "cow", 0, "boat", 0, false, {0, wolf_eye, 0.24f}, {0, 0.7f * wolf_eye, 0}},
        // A player turned by 90 degrees: psi = -90, sin -1, cos 0.
        {"a player turned", "bee", 0, "player", 90, false, {0, 0.5f * wolf_eye, 0.12f}, {-0.07f, 0.8f, -0.22f}},
    };
    for (const Case& c : cases) {
        LineWorld w;
        const Vec3d mob_at{3, 64, -2}, holder_at{6, 65, 1};
        Entity& mob = w.add(1, c.mob, mob_at);
        mob.body_yaw = c.mob_yaw;
        mob.leash_holder = 2;
        Entity& holder = w.add(2, c.holder, holder_at);
        holder.body_yaw = c.holder_yaw;
        if (c.crouching) holder.data[6] = EntityDataValue{EntityDataValue::Pose{5}};
        const std::vector<EntityVertex> out = w.draw();
        ASSERT_EQ(out.size(), kLeashVertices) << c.what;
        // The first two vertices are the mob end's pair, the last two the holder end's,
        // each pair centred 0.025 above its end.
        Vec3 first = midpoint(out[0], out[1]), last = midpoint(out[574], out[575]);
        first[1] -= 0.025f, last[1] -= 0.025f;
        expect_near(first, {3 + c.mob_end[0], 64 + c.mob_end[1], -2 + c.mob_end[2]}, c.what);
        expect_near(last, {6 + c.holder_end[0], 65 + c.holder_end[1], 1 + c.holder_end[2]}, c.what);
    }
}

TEST(EntityLines, LeashShadesAlternateAndTakeEachEndsLight) {
    LineWorld w;
    w.add(1, "pig", {0, 0, 0}).leash_holder = 2;
    w.add(2, "leash_knot", {24, 0, 0});
    // Dark at the mob's block, full light at the knot's.
    w.context.light_at = [](int32_t x, int32_t, int32_t) {
        return x >= 20 ? std::array<float, 3>{1, 1, 1} : std::array<float, 3>{0.5f, 0.5f, 0.5f};
    };
    const std::vector<EntityVertex> out = w.draw();
    ASSERT_EQ(out.size(), kLeashVertices);
    const auto rgb = [](const EntityVertex& v) {
        return std::array<uint32_t, 4>{v.colour & 0xFF, v.colour >> 8 & 0xFF, v.colour >> 16 & 0xFF, v.colour >> 24};
    };
    const auto rope = [](float f) {
        return std::array<uint32_t, 4>{uint32_t(f * 0.5f * 255), uint32_t(f * 0.4f * 255), uint32_t(f * 0.3f * 255), 255};
    };
    // Ribbon 0: point 0 (vertices 0, 1) is dark and at half light; point 1 (vertex 2) full shade.
    EXPECT_EQ(rgb(out[0]), rope(0.7f * 0.5f));
    EXPECT_EQ(rgb(out[2]), rope(1.0f * (0.5f + 0.5f / 24)));
    // Ribbon 1 ends at point 24 in full light; 24 is even, so not its dark parity.
    EXPECT_EQ(rgb(out[575]), rope(1.0f));
    EXPECT_EQ(rgb(out[288]), rope(1.0f * 0.5f)) << "ribbon 1 starts light where ribbon 0 starts dark";
    for (const EntityVertex& v : out) {
        EXPECT_EQ(v.layer, 0.0f);
        EXPECT_FLOAT_EQ(v.u, 0.001953125f);
    }
}

TEST(EntityLines, BadLeashesAreLeftOutOrBounded) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    {
        LineWorld w;  // 161 blocks away, its holder right here
        w.add(1, "wolf", {161, 0, 0}).leash_holder = 2;
        w.add(2, "player", {1, 0, 0});
        EXPECT_TRUE(w.draw().empty());
    }
    {
        LineWorld w;  // a removed holder
        w.add(1, "wolf", {1, 0, 0}).leash_holder = 2;
        EXPECT_TRUE(w.draw().empty());
    }
    {
        LineWorld w;  // a holder straight above keeps a finite width
        w.add(1, "wolf", {0, 0, 0}, 0).leash_holder = 2;
        w.add(2, "leash_knot", {0, 5, 0});
        const std::vector<EntityVertex> out = w.draw();
        EXPECT_EQ(out.size(), kLeashVertices);
        EXPECT_TRUE(all_finite(out));
    }
    {
        LineWorld w;  // a leash to itself is one short line, no more
        w.add(1, "wolf", {0, 0, 0}).leash_holder = 1;
        const std::vector<EntityVertex> out = w.draw();
        EXPECT_EQ(out.size(), kLeashVertices);
        EXPECT_TRUE(all_finite(out));
    }
    for (const double bad : {kNaN, 1e300, -std::numeric_limits<double>::infinity()}) {
        LineWorld w;
        w.add(1, "wolf", {0, bad, 0}).leash_holder = 2;
        w.add(2, "player", {1, 0, 0});
        w.add(3, "fishing_bobber", {2, 0, bad}).spawn_data = 2;
        EXPECT_TRUE(w.draw().empty()) << bad;
    }
    {
        LineWorld w;  // not-a-number turns and sizes
        Entity& wolf = w.add(1, "wolf", {0, 0, 0}, float(kNaN), float(kNaN));
        wolf.leash_holder = 2;
        wolf.body_yaw = float(kNaN);
        w.add(2, "player", {1, 0, 0}).body_yaw = float(kNaN);
        w.add(3, "fishing_bobber", {2, 0, 0}).spawn_data = 2;
        EXPECT_TRUE(all_finite(w.draw()));
    }
}

TEST(EntityLines, FishingLineRunsFromTheRodHandToTheBobber) {
    for (const bool rod_in_main : {true, false}) {
        LineWorld w;
        Entity& owner = w.add(2, "player", {0, 64, 0});
        owner.body_yaw = 0;
        owner.equipment[0].empty = false;
        owner.equipment[0].item_id = rod_in_main ? 1 : 2;
        w.add(3, "fishing_bobber", {1, 60, 8}).spawn_data = 2;
        w.context.eye = {0, 80, -10};  // off to the side, so no segment is seen end-on
        const std::vector<EntityVertex> out = w.draw();
        ASSERT_EQ(out.size(), kFishingLineMaxVertices);
        const float j = rod_in_main ? 1.0f : -1.0f;
        // Yaw 0: sin 0, cos 1; the start is beside the owner's shoulder on the rod's side.
        const Vec3 start{-j * 0.35f, 64 + 1.62f - 0.45f, 0.8f};
        expect_near(midpoint(out[0], out[1]), start, rod_in_main ? "rod in the main hand" : "rod in the off hand");
        // The last segment's far corners straddle the bobber's point, 0.25 up.
        expect_near(midpoint(out[184], out[185]), {1, 60.25f, 8}, "bobber end");
        // Halfway along the line sags to 3/8 of the drop.
        const Vec3 half = midpoint(out[8 * 12], out[8 * 12 + 1]);
        EXPECT_NEAR(half[1], start[1] + (60.25f - start[1]) * 0.375f, 1e-3);
        for (const EntityVertex& v : out) EXPECT_EQ(v.colour, 0xFF000000u);
    }
}

TEST(EntityLines, OwnFishingLineStartsByTheViewInFirstPerson) {
    for (const bool rod_in_main : {true, false}) {
        LineWorld w;
        w.store.local_player_id = 2;
        Entity& owner = w.add(2, "player", {0, 64, 0});
        owner.equipment[0].empty = !rod_in_main;
        owner.equipment[0].item_id = 1;
        w.add(3, "fishing_bobber", {3, 60, 12}).spawn_data = 2;
        w.context.eye = {0, 65.62f, 0};
        w.context.camera_yaw = 0;
        w.context.camera_pitch = 0;
        w.context.fov = 70;
        w.context.aspect = 16.0f / 9.0f;
        const std::vector<EntityVertex> out = w.draw();
        ASSERT_FALSE(out.empty());
        const Vec3 start = midpoint(out[0], out[1]);
        // Facing +z, right is -x: the main hand's line starts right of the view, the off hand's left.
        if (rod_in_main)
            EXPECT_LT(start[0], 0.0f);
        else
            EXPECT_GT(start[0], 0.0f);
        EXPECT_LT(start[1], 65.62f);  // a little below the centre
        EXPECT_GT(start[2], 0.0f);    // in front of the eye

        // In third person the same owner's line starts at the shoulder again.
        w.context.show_local_player = true;
        const Vec3 shoulder = midpoint(w.draw()[0], w.draw()[1]);
        EXPECT_NEAR(shoulder[2], 0.8f, 1e-4);
    }
}

}  // namespace entity_lines_test
}  // namespace
