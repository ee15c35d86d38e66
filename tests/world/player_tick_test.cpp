/*
 * Runs the player movement tick by tick in small worlds and compares the resulting state with
 * hand-worked numbers. A scenario places blocks and a resting player, run feeds the same input for
 * some ticks, and the check looks at the state after the last one. Many expectations depend on the
 * order inside a tick: the move uses the velocity first, then gravity and friction change it for
 * the next tick. Further tests cover double-tap sprinting, eye height, the sine helpers,
 * non-finite input and ground that is not loaded.
 */
#include "world/player_tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "physics_world.h"
#include "world/player_travel.h"

namespace {
namespace player_tick_test {
using namespace physics_world;

// A resting player on the stone floor at y 1, after a tick of standing still.
PlayerState resting(double x = 0.5, double y = 1, double z = 0.5) {
    PlayerState p;
    p.x = x, p.y = y, p.z = z;
    p.on_ground = true;
    // About -0.0784, which a tick of standing still leaves behind, so the start is already steady.
    // The factor is a float widened to double; a plain double 0.98 would differ in the last digits
    // and break the exact comparisons.
    p.vy = (0 - 0.08) * double(0.98f);
    p.food_level = 20;
    return p;
}

struct Scenario {
    std::string name;
    std::function<void(Fixture&, PlayerState&)> setup;
    MovementInput input;
    int ticks;
    std::function<void(const PlayerState&)> check;
};

// Builds a new context for each tick, because p.y changes and the context carries the feet height.
// The held sneak input doubles as the descending flag, which the scaffolding scenarios need.
// Passing p.yaw back in keeps the player facing the same way.
void run(Fixture& f, PlayerState& p, const MovementInput& input, int ticks) {
    for (int i = 0; i < ticks; ++i) player_physics_tick(p, input, p.yaw, 0, f.context(p.y, input.sneak));
}

const double kFloat042 = double(0.42f);

TEST(PlayerTick, Scenarios) {
    MovementInput none, walk, jump, sneak_walk_x, sprint_walk, sneak, walk_jump;
    walk.forward = 1;
    jump.jump = true;
    sneak_walk_x.sideways = -1;  // facing +z, the left is +x
    sneak_walk_x.sneak = true;
    sprint_walk.forward = 1;
    sprint_walk.sprint = true;
    sneak.sneak = true;
    walk_jump.forward = 1;
    walk_jump.jump = true;
    const auto floor = [](Fixture& f, PlayerState&) { f.cells.floor_y = 0; };

    const std::vector<Scenario> scenarios = {
        {"standing still keeps the ground and ends each tick at -0.08 x 0.98", floor, none, 3,
         [](const PlayerState& p) {
             EXPECT_EQ(p.y, 1.0);
             EXPECT_TRUE(p.on_ground);
             EXPECT_EQ(p.vy, (0 - 0.08) * double(0.98f));
         }},
        {"walking: one tick of ground acceleration, then friction", floor, walk, 1,
         [](const PlayerState& p) {
             // The tick moves by the full 0.98 x 0.1 = 0.098, to z 0.598; after the move the
             // velocity is cut by 0.6 x 0.91 = 0.546 to about 0.0535.
             const double step = double(0.98f) * double(0.1f);
             EXPECT_DOUBLE_EQ(p.z, 0.5 + step);
             EXPECT_DOUBLE_EQ(p.vz, step * double(0.6f * 0.91f));
             EXPECT_FALSE(p.sprinting);
             EXPECT_EQ(p.sprint_trigger_time, 7);
         }},
        {"sprinting walks faster", floor, sprint_walk, 1,
         [](const PlayerState& p) {
             EXPECT_TRUE(p.sprinting);
             EXPECT_DOUBLE_EQ(p.z, 0.5 + double(0.98f) * double(0.13f));
         }},
        {"sneaking at an edge does not fall",
         [](Fixture& f, PlayerState&) { f.cells.set(0, 0, 0, Stone); }, sneak_walk_x, 60,
         [](const PlayerState& p) {
             EXPECT_EQ(p.y, 1.0);
             // The stone ends at x 1 and the box reaches 0.3 to each side, so support is lost past
             // 1.3. The lower bound shows that the player did walk up to the edge.
             EXPECT_LE(p.x, 1.3);
             EXPECT_GT(p.x, 1.2);
         }},
        {"jumping", floor, jump, 1, [](const PlayerState& p) {
             // The whole 0.42 is moved before gravity applies, giving y 1.42; what is left for the
             // next tick is (0.42 - 0.08) x 0.98 = 0.3332.
             EXPECT_EQ(p.y, 1 + kFloat042);
             EXPECT_EQ(p.no_jump_delay, 10);
             EXPECT_DOUBLE_EQ(p.vy, (kFloat042 - 0.08) * double(0.98f));
         }},
        {"jumping on honey has half the power",
         [](Fixture& f, PlayerState&) { f.cells.floor_y = 0, f.cells.set(0, 0, 0, Honey); }, jump, 1,
         [](const PlayerState& p) { EXPECT_EQ(p.y, 1 + double(0.42f * 0.5f)); }},
        {"a half slab is stepped onto by exactly 0.5",
         [](Fixture& f, PlayerState&) { f.cells.floor_y = 0, f.cells.fill(-1, 1, 1, 1, 1, 20, Slab); }, walk, 12,
         [](const PlayerState& p) {
             EXPECT_EQ(p.y, 1.5);
             EXPECT_GT(p.z, 1.0);
         }},
        {"a full block is not stepped onto",
         [](Fixture& f, PlayerState&) { f.cells.floor_y = 0, f.cells.set(0, 1, 1, Stone); }, walk, 12,
         [](const PlayerState& p) {
             EXPECT_EQ(p.y, 1.0);
             // The front of the box stops at z 1, the near side of the stone, which leaves the
             // centre 0.3 before it at 0.7.
             EXPECT_DOUBLE_EQ(p.z, 1 - double(0.3f));
             EXPECT_TRUE(p.horizontal_collision);
         }},
        {"a fence is not stepped onto",
         [](Fixture& f, PlayerState&) { f.cells.floor_y = 0, f.cells.set(0, 1, 1, Fence); }, walk, 12,
         [](const PlayerState& p) { EXPECT_EQ(p.y, 1.0); }},
        {"ice keeps 0.98 x 0.91 of the slide per tick",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = 0, f.cells.set(0, 0, 0, Ice);
             p.vz = 0.05;
         },
         none, 1,
         [](const PlayerState& p) { EXPECT_DOUBLE_EQ(p.vz, 0.05 * double(0.98f * 0.91f)); }},
        {"slime bounces a fall",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = -1, f.cells.set(0, 0, 0, Slime);
             // Falling 0.5 from 1.3 would end at 0.8, below the slime's top at 1, so the landing
             // happens within this one tick. Turned round, 0.5 less gravity and drag is about
             // 0.41, well above the 0.2 checked.
             p.y = 1.3, p.vy = -0.5, p.on_ground = false;
         },
         none, 1, [](const PlayerState& p) {
             EXPECT_EQ(p.y, 1.0);
             EXPECT_GT(p.vy, 0.2);
         }},
        {"slime does not bounce a sneaking player",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = -1, f.cells.set(0, 0, 0, Slime);
             p.y = 1.3, p.vy = -0.5, p.on_ground = false;
         },
         sneak, 1, [](const PlayerState& p) { EXPECT_LT(p.vy, 0.0); }},
        {"cobweb scales the move and clears the velocity",
         [](Fixture& f, PlayerState& p) {
             f.cells.set(0, 1, 0, Cobweb);
             p.on_ground = false, p.vy = 0;
         },
         none, 2, [](const PlayerState& p) {
             // The first tick moves nothing, as the velocity is 0, and ends at -0.0784. The second
             // moves by a twentieth of that, to y 0.99608, and clears the velocity; gravity then
             // gives -0.0784 again, where without the clearing it would have grown to about
             // -0.155.
             EXPECT_DOUBLE_EQ(p.y, 1 + (0 - 0.08) * double(0.98f) * 0.05);
             EXPECT_DOUBLE_EQ(p.vy, -0.08 * double(0.98f));
         }},
        {"scaffolding carries a player on its top",
         [](Fixture& f, PlayerState&) { f.cells.set(0, 0, 0, Scaffolding); }, none, 5,
         [](const PlayerState& p) {
             EXPECT_EQ(p.y, 1.0);
             EXPECT_TRUE(p.on_ground);
         }},
        {"scaffolding lets a sneaking player down",
         [](Fixture& f, PlayerState&) { f.cells.set(0, 0, 0, Scaffolding); }, sneak, 5,
         [](const PlayerState& p) { EXPECT_LT(p.y, 1.0); }},
        {"a ladder is climbed by walking into it",
         [](Fixture& f, PlayerState&) {
             f.cells.floor_y = 0;
             // The ladder's plate begins at z 13/16 = 0.8125 and the front of the box is at 0.8,
             // so walking towards +z presses against it almost at once.
             f.cells.fill(0, 1, 0, 0, 4, 0, Ladder);
         },
         walk, 6, [](const PlayerState& p) { EXPECT_GT(p.y, 1.5); }},
        {"vines hold a fall to 0.15 a tick",
         [](Fixture& f, PlayerState&) { f.cells.fill(0, -10, 0, 0, 1, 0, Vine); }, none, 6,
         [](const PlayerState& p) {
             // The first tick falls by the resting 0.0784 and the other five by 0.15, so y ends
             // near 0.1716, between the bounds 0.1 and 0.25.
             EXPECT_GE(p.y, 1 - 6 * double(0.15f) - 1e-12);
             EXPECT_LT(p.y, 1 - 5 * double(0.15f));
         }},
        {"deep water: jump swims up by 0.04 a tick",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = -1;
             f.cells.fill(-1, 0, -1, 1, 3, 1, Water);
             p.on_ground = false, p.vy = 0;
         },
         jump, 1, [](const PlayerState& p) {
             EXPECT_TRUE(p.in_water);
             // The 0.04 from the jump key is first slowed to 0.032 by the water, then 0.005 is
             // taken off for sinking, which leaves 0.027.
             EXPECT_DOUBLE_EQ(p.vy, double(0.04f) * double(0.8f) - 0.005);
         }},
        {"shallow water at the edge: a normal jump",
         [](Fixture& f, PlayerState&) {
             f.cells.floor_y = 0;
             f.cells.set(0, 1, 0, WaterLevel3);  // 5/9 high, but below the box only 0.4 counts
         },
         jump, 1, [](const PlayerState& p) {
             EXPECT_TRUE(p.in_water);
             EXPECT_LE(p.water_height, 0.4 + 0.2);
         }},
        {"deep lava: sinks at 0.02 a tick",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = -5;
             f.cells.fill(-1, 0, -1, 1, 3, 1, Lava);
             p.on_ground = false, p.vy = 0;
         },
         none, 1, [](const PlayerState& p) {
             EXPECT_TRUE(p.in_lava);
             EXPECT_DOUBLE_EQ(p.vy, -0.02);
         }},
        {"flying in creative rises with jump",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = 0;
             p.flying = p.may_fly = true, p.y = 5, p.vy = 0, p.on_ground = false;
         },
         jump, 1, [](const PlayerState& p) {
             EXPECT_DOUBLE_EQ(p.y, 5.15);
             EXPECT_DOUBLE_EQ(p.vy, 0.15 * 0.6);
             EXPECT_TRUE(p.flying);
         }},
        {"landing while flying switches flying off",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = 0;
             p.flying = p.may_fly = true;
         },
         sneak, 1, [](const PlayerState& p) {
             EXPECT_FALSE(p.flying);
             EXPECT_TRUE(p.abilities_changed);
         }},
        {"a server position inside a block is pushed to the nearest free side",
         [](Fixture& f, PlayerState& p) {
             f.cells.floor_y = 0;
             f.cells.fill(0, 1, 0, 0, 2, 0, Stone);
             // The two stones fill the cells the body covers. At x 0.05 the west side is 0.05
             // away, against 0.95 to the east and 0.5 to north and south, so the push is -0.1 in
             // x, cut to about -0.0546 by ground friction.
             p.x = 0.05, p.z = 0.5;
         },
         none, 1, [](const PlayerState& p) { EXPECT_DOUBLE_EQ(p.vx, -0.1 * double(0.6f * 0.91f)); }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        Fixture f;
        PlayerState p = resting();
        s.setup(f, p);
        run(f, p, s.input, s.ticks);
        s.check(p);
    }
}

TEST(PlayerTick, DoubleTapStartsSprintAndSneakResetsIt) {
    Fixture f;
    f.cells.floor_y = 0;
    PlayerState p = resting();
    MovementInput walk, none, sneak;
    walk.forward = 1;
    sneak.sneak = true;
    run(f, p, walk, 1);
    run(f, p, none, 2);
    EXPECT_FALSE(p.sprinting);
    // This second press, two idle ticks after the first, still falls into the double-tap window.
    // For q below, one sneaking tick in the gap closes it.
    run(f, p, walk, 1);
    EXPECT_TRUE(p.sprinting);

    PlayerState q = resting();
    run(f, q, walk, 1);
    run(f, q, sneak, 1);
    run(f, q, walk, 1);
    EXPECT_FALSE(q.sprinting);
}

TEST(PlayerTick, EyeHeightFollowsPose) {
    Fixture f;
    f.cells.floor_y = 0;
    PlayerState p = resting();
    MovementInput sneak;
    sneak.sneak = true;
    run(f, p, sneak, 2);
    EXPECT_EQ(p.pose, 1);
    // Each tick covers half of the remaining way: 1.62 to 1.445, then to 1.3575, which is three
    // quarters of the drop to 1.27.
    EXPECT_DOUBLE_EQ(p.eye_height, 1.62 + (1.27 - 1.62) * 0.75);
    const EyePosition eye = player_eye_position(p, 0.5);
    EXPECT_DOUBLE_EQ(eye.y, 1 + p.prev_eye_height + (p.eye_height - p.prev_eye_height) * 0.5);
}

TEST(PlayerTick, TableSine) {
    EXPECT_EQ(table_sin(0), 0.0f);
    EXPECT_NEAR(table_sin(90), 1.0f, 1e-6);
    EXPECT_NEAR(table_cos(0), 1.0f, 1e-6);
    EXPECT_NEAR(table_sin(-90), -1.0f, 1e-6);
    // Converting NaN or infinity to an integer is undefined in C++, so neither may reach a table
    // index as it is.
    EXPECT_EQ(table_sin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_TRUE(std::isfinite(table_sin(std::numeric_limits<float>::infinity())));
}

// Values a broken server could send: every tick must end, and leave finite values or
// hold the player where it was.
TEST(PlayerTick, BrokenValuesFromTheServer) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(PlayerState&)> set;
    };
    const std::vector<Case> cases = {
        {"NaN velocity", [&](PlayerState& p) { p.vx = nan, p.vy = nan, p.vz = nan; }},
        {"infinite velocity", [&](PlayerState& p) { p.vx = inf, p.vy = -inf, p.vz = inf; }},
        {"huge velocity", [&](PlayerState& p) { p.vx = 1e300, p.vy = -1e300, p.vz = -1e300; }},
        {"huge position", [&](PlayerState& p) { p.x = 1e300, p.y = 1e300, p.z = -1e300; }},
        {"infinite position", [&](PlayerState& p) { p.x = inf; }},
        {"NaN position", [&](PlayerState& p) { p.y = nan; }},
        {"teleported into stone", [&](PlayerState& p) { p.y = -3.5; }},
        {"huge velocity while sneaking at an edge", [&](PlayerState& p) { p.vx = 1e300, p.sneak_held = true; }},
        {"NaN fall distance and eye height", [&](PlayerState& p) { p.fall_distance = nan, p.eye_height = nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.cells.floor_y = 0;
        f.cells.unloaded_chunks.insert({5, 5});
        PlayerState p = resting();
        c.set(p);
        // Taken before the ticks: a position that starts out non-finite may stay so, while
        // velocity, fall distance and eye height must be finite in every case. 1e300 counts as
        // known, so it has to be brought within the limits.
        const bool position_known = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        MovementInput sneak_walk;
        sneak_walk.sneak = true;
        sneak_walk.forward = 1;
        run(f, p, sneak_walk, 5);
        EXPECT_TRUE(std::isfinite(p.vx) && std::isfinite(p.vy) && std::isfinite(p.vz));
        EXPECT_TRUE(std::isfinite(p.fall_distance) && std::isfinite(p.eye_height));
        if (position_known) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_LE(std::abs(p.x), kMaxPlayerCoordinate);
            EXPECT_LE(std::abs(p.y), kMaxPlayerHeight);
        }
    }
}

TEST(PlayerTick, UnloadedGroundHoldsThePlayer) {
    Fixture f;
    f.cells.unloaded_chunks.insert({0, 0});
    PlayerState p = resting(8.5, 1, 8.5);
    // Off the ground and with the resting downward velocity, the player would sink at once if
    // missing cells counted as air. At 8.5 the whole box lies inside chunk 0, which spans 0 to 15.
    p.on_ground = false;
    run(f, p, MovementInput{}, 3);
    // Everything around is solid: the player neither falls nor moves.
    EXPECT_EQ(p.y, 1.0);
    EXPECT_EQ(p.x, 8.5);
}

}  // namespace player_tick_test
}  // namespace
