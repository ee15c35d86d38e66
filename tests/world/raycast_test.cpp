/*
 * Checks two walks through the block grid. raycast_crosshair_target finds what the player looks
 * at: it tests outlines inside a cell, weighs entities against the block and takes its reach from
 * the creative flag. raycast_blocks takes a direction and a length and stops at the border of the
 * first cell with a collision shape. Both skip the cell the eye is in and cells that are not
 * loaded, and report the cell, the face entered and the hit point as fractions of that cell. Most
 * cases use worlds set cell by cell; one test uses the world store.
 */
#include "world/raycast.h"

#include "hand_world.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace raycast_test {

using namespace hand_world;

// Yaw 0 looks towards +z, yaw 90 towards -x; pitch 90 straight down.
constexpr float kSouth = 0.0f;
constexpr float kDown = 90.0f;

// The defaults mean a miss, so {} in a case expects no hit. The point is given as fractions of the
// cell, from 0 to 1 on each axis, and is left out where just cell and face matter.
struct Expected {
    bool hit = false;
    BlockPosition cell = {};
    Direction face = Direction::West;
    std::optional<std::array<float, 3>> point = {};
};

struct RayCase {
    std::string what;
    std::function<void(HandWorld&)> build;
    EyeRecord eye;
    bool creative;
    Expected expected;
};

TEST(CrosshairRay, BlocksAndShapes) {
    const BlockStateTable blocks = table();
    const EyeRecord ahead{0.5, 65.5, 0.5, kSouth, 0};
    // A bottom slab in cell 65 ends at 65.5; this eye, 0.25 higher, looks clearly over it and
    // through the middle of a top slab.
    const EyeRecord high{0.5, 65.75, 0.5, kSouth, 0};
    // An eye at z 0.5 is 4.5 from the near side of a block at z 5, and at z 0.4 it is 4.6: the
    // first is still in survival reach, the second just in creative reach. At y 66.25 the ray
    // clears a fence in cell 65, where a post of 1.5 blocks would have reached 66.5 and stopped
    // it.
    const std::vector<RayCase> cases = {
        {"stone ahead", [](HandWorld& w) { w.set(0, 65, 3, Stone); }, ahead, false,
         {true, {0, 65, 3}, Direction::North, {{0.5f, 0.5f, 0.0f}}}},
        {"bottom slab under the ray is passed", [](HandWorld& w) { w.set(0, 65, 2, BottomSlab), w.set(0, 65, 3, Stone); },
         high, false, {true, {0, 65, 3}, Direction::North, {{0.5f, 0.75f, 0.0f}}}},
        {"top slab in the ray", [](HandWorld& w) { w.set(0, 65, 2, TopSlab), w.set(0, 65, 3, Stone); }, high, false,
         {true, {0, 65, 2}, Direction::North, {{0.5f, 0.75f, 0.0f}}}},
        {"bottom slab from above", [](HandWorld& w) { w.set(0, 65, 0, BottomSlab); }, {0.5, 67.6, 0.5, kSouth, kDown},
         false, {true, {0, 65, 0}, Direction::Up, {{0.5f, 0.5f, 0.5f}}}},
        {"top slab from above: its top face", [](HandWorld& w) { w.set(0, 65, 0, TopSlab); },
         {0.5, 67.6, 0.5, kSouth, kDown}, false, {true, {0, 65, 0}, Direction::Up, {{0.5f, 1.0f, 0.5f}}}},
        {"stairs: the upper half is set back", [](HandWorld& w) { w.set(0, 65, 2, Stairs); }, high, false,
         {true, {0, 65, 2}, Direction::North, {{0.5f, 0.75f, 0.5f}}}},
        {"stairs: the lower half is not", [](HandWorld& w) { w.set(0, 65, 2, Stairs); }, {0.5, 65.25, 0.5, kSouth, 0},
         false, {true, {0, 65, 2}, Direction::North, {{0.5f, 0.25f, 0.0f}}}},
        {"water, lava, light and cave air are passed through",
         [](HandWorld& w) {
             w.set(0, 65, 1, Water), w.set(0, 65, 2, Lava), w.set(0, 65, 3, Light), w.set(0, 65, 4, CaveAir);
             w.set(0, 65, 5, Stone);
         },
         {0.5, 65.5, 0.9, kSouth, 0}, false, {true, {0, 65, 5}, Direction::North, {}}},
        {"seagrass is drawn as water, yet targeted", [](HandWorld& w) { w.set(0, 65, 2, Seagrass); }, ahead, false,
         {true, {0, 65, 2}, Direction::North, {}}},
        {"a sign is not drawn by the mesher, yet targeted", [](HandWorld& w) { w.set(0, 65, 2, Sign); }, ahead, false,
         {true, {0, 65, 2}, Direction::North, {}}},
        {"fence post hit", [](HandWorld& w) { w.set(0, 65, 2, Fence); }, ahead, false,
         {true, {0, 65, 2}, Direction::North, {{0.5f, 0.5f, 0.375f}}}},
        {"beside the fence post", [](HandWorld& w) { w.set(0, 65, 2, Fence), w.set(0, 65, 3, Stone); },
         {0.2, 65.5, 0.5, kSouth, 0}, false, {true, {0, 65, 3}, Direction::North, {}}},
        {"over the fence: its outline is one block high",
         [](HandWorld& w) { w.set(0, 65, 2, Fence), w.set(0, 66, 3, Stone); }, {0.5, 66.25, 0.5, kSouth, 0}, false,
         {true, {0, 66, 3}, Direction::North, {}}},
        {"short grass: only its small outline", [](HandWorld& w) { w.set(0, 65, 2, ShortGrass), w.set(0, 65, 3, Stone); },
         {0.5, 65.9, 0.5, kSouth, 0}, false, {true, {0, 65, 3}, Direction::North, {}}},
        {"reach 4.5: a block 4.6 away is out of reach", [](HandWorld& w) { w.set(0, 65, 5, Stone); },
         {0.5, 65.5, 0.4, kSouth, 0}, false, {}},
        {"reach 5 in creative", [](HandWorld& w) { w.set(0, 65, 5, Stone); }, {0.5, 65.5, 0.4, kSouth, 0}, true,
         {true, {0, 65, 5}, Direction::North, {}}},
        {"exactly 4.5 away is in reach", [](HandWorld& w) { w.set(0, 65, 5, Stone); }, ahead, false,
         {true, {0, 65, 5}, Direction::North, {}}},
        {"the block the eye is in is never targeted",
         [](HandWorld& w) { w.set(0, 65, 0, Stone), w.set(0, 65, 1, Stone); }, ahead, false,
         {true, {0, 65, 1}, Direction::North, {}}},
        {"an unloaded cell is passed",
         [](HandWorld& w) { w.set(0, 65, 2, Stone), w.unloaded.insert({0, 65, 2}), w.set(0, 65, 3, Obsidian); }, ahead,
         false, {true, {0, 65, 3}, Direction::North, {}}},
        {"a state beyond the table is a full cube",
         [](HandWorld& w) { w.set(0, 65, 2, 900); }, ahead, false, {true, {0, 65, 2}, Direction::North, {}}},
        {"looking west enters the east face", [](HandWorld& w) { w.set(-3, 65, 0, Stone); }, {0.5, 65.5, 0.5, 90, 0},
         false, {true, {-3, 65, 0}, Direction::East, {{1.0f, 0.5f, 0.5f}}}},
        {"negative coordinates round down", [](HandWorld& w) { w.set(-1, 63, -1, Stone); },
         {-0.5, 65.1, -0.5, kSouth, kDown}, false, {true, {-1, 63, -1}, Direction::Up, {{0.5f, 1.0f, 0.5f}}}},
    };
    for (const RayCase& c : cases) {
        HandWorld world;
        c.build(world);
        const CrosshairTarget target = raycast_crosshair_target(world, blocks, EntityStore{}, c.eye, c.creative);
        EXPECT_EQ(target.block_hit, c.expected.hit) << c.what;
        EXPECT_FALSE(target.entity_targeted) << c.what;
        // Cell, face and point mean something just on a hit. A wrong hit flag has already been
        // reported above, so comparing them would add noise.
        if (!c.expected.hit || !target.block_hit) continue;
        EXPECT_EQ(target.cell, c.expected.cell) << c.what;
        EXPECT_EQ(target.face, c.expected.face) << c.what;
        if (!c.expected.point) continue;
        EXPECT_NEAR(target.hit_x, (*c.expected.point)[0], 1e-5) << c.what;
        EXPECT_NEAR(target.hit_y, (*c.expected.point)[1], 1e-5) << c.what;
        EXPECT_NEAR(target.hit_z, (*c.expected.point)[2], 1e-5) << c.what;
    }
}

// The box is 0.5 wide around pos and stands on its y: from 64.6 it reaches 66.55 and takes in the
// eye height 65.5. The front lies 0.25 before the centre, so for z 2.5 it is at 2.25, which is
// 1.75 from an eye at 0.5.
Entity entity_at(int32_t id, std::string type, double x, double y, double z) {
    Entity e;
    e.id = id;
    e.type_name = std::move(type);
    e.pos = {x, y, z};
    e.width = 0.5f;
    e.height = 1.95f;
    return e;
}

// An id of 0 marks a case where id and distance are not compared. The targeted flag and the id are
// separate because an entity behind a block is still reported, with its distance, though it is not
// the target.
struct EntityCase {
    std::string what;
    std::vector<Entity> entities;
    std::optional<int32_t> local_player;
    bool creative;
    std::optional<int32_t> stone_z;  // a stone block at (0, 65, z)
    bool targeted;
    int32_t id;
    double distance;
};

TEST(CrosshairRay, EntitiesAgainstBlocks) {
    const BlockStateTable blocks = table();
    const EyeRecord eye{0.5, 65.5, 0.5, kSouth, 0};
    // A block counts from its centre minus 0.5: for stone at z 4 that is 4.5 - 0.5 - 0.5 = 3.5
    // from the eye. A cow at z 4.25 has its front 3.5 away and loses the tie; at 4.2 it is 3.45
    // away and wins. Stone at z 2 counts as 1.5, nearer than the zombie at 2.75.
    const std::vector<EntityCase> cases = {
        {"in front of a block", {entity_at(7, "zombie", 0.5, 64.6, 2.5)}, {}, false, 4, true, 7, 1.75},
        {"behind a block: the block wins", {entity_at(7, "zombie", 0.5, 64.6, 3.5)}, {}, false, 2, false, 7, 2.75},
        {"no block at all", {entity_at(7, "cow", 0.5, 64.6, 2.5)}, {}, false, {}, true, 7, 1.75},
        {"3.5 away: out of survival reach", {entity_at(7, "cow", 0.5, 64.6, 4.25)}, {}, false, {}, false, 0, 0},
        {"3.5 away: in creative reach", {entity_at(7, "cow", 0.5, 64.6, 4.25)}, {}, true, {}, true, 7, 3.5},
        {"exactly as far as the block centre minus 0.5", {entity_at(7, "cow", 0.5, 64.6, 4.25)}, {}, true, 4, false, 7,
         3.5},
        {"a little nearer than that", {entity_at(7, "cow", 0.5, 64.6, 4.2)}, {}, true, 4, true, 7, 3.45},
        {"the nearer of two", {entity_at(7, "cow", 0.5, 64.6, 2.5), entity_at(8, "pig", 0.5, 64.6, 1.9)}, {}, false, {},
         true, 8, 1.15},
        {"the local player is left out", {entity_at(8, "player", 0.5, 64.6, 1.9)}, 8, false, {}, false, 0, 0},
        {"items and arrows are left out", {entity_at(3, "item", 0.5, 64.6, 1.9), entity_at(4, "arrow", 0.5, 64.6, 2.5)},
         {}, false, {}, false, 0, 0},
        {"beside the ray", {entity_at(7, "zombie", 1.5, 64.6, 2.5)}, {}, false, {}, false, 0, 0},
    };
    for (const EntityCase& c : cases) {
        HandWorld world;
        if (c.stone_z) world.set(0, 65, *c.stone_z, Stone);
        EntityStore store;
        store.local_player_id = c.local_player;
        for (const Entity& e : c.entities) store.entities[e.id] = e;
        const CrosshairTarget target = raycast_crosshair_target(world, blocks, store, eye, c.creative);
        EXPECT_EQ(target.entity_targeted, c.targeted) << c.what;
        // The block is found whether or not an entity in front of it is the target, so
        // entity_targeted has to be looked at first to choose between the two.
        EXPECT_EQ(target.block_hit, c.stone_z.has_value()) << c.what;
        if (c.id != 0) {
            EXPECT_EQ(target.entity_id, c.id) << c.what;
            EXPECT_NEAR(target.entity_distance, c.distance, 1e-12) << c.what;
        }
    }
}

TEST(CrosshairRay, PassableStates) {
    const BlockStateTable blocks = table();
    for (uint16_t state : std::vector<uint16_t>{Air, Water, Lava, Light, CaveAir}) EXPECT_TRUE(raycast_is_passable_block(blocks, state)) << state;
    for (uint16_t state : std::vector<uint16_t>{Stone, Seagrass, Sign, Fence, Torch, 900})
        EXPECT_FALSE(raycast_is_passable_block(blocks, state)) << state;

    const BlockStateTable empty;
    EXPECT_TRUE(raycast_is_passable_block(empty, 0));
    EXPECT_FALSE(raycast_is_passable_block(empty, 1));

    BlockStateTable named = table();
    // CaveAir must stay passable under another name, and lava below must stay so when drawn as an
    // opaque cube: neither answer may hang on that one field.
    named.block_names[named.state_block[CaveAir]] = "strange_air";
    EXPECT_TRUE(raycast_is_passable_block(named, CaveAir));
    named.states[Lava].render_kind = RenderKind::OpaqueCube;
    EXPECT_TRUE(raycast_is_passable_block(named, Lava));
}

TEST(BlockRay, StopsAtTheFirstCollisionShape) {
    const BlockStateTable blocks = table();
    HandWorld world;
    world.set(0, 65, 1, ShortGrass);  // no collision
    world.set(0, 65, 2, Water);
    world.set(0, 65, 3, Fence);
    const RayDirection south{0, 0, 1};
    RaycastHit hit = raycast_blocks(0.25, 65.5, 0.5, south, 4, world, blocks);
    ASSERT_TRUE(hit.hit);
    // hit_z below is 0, the border of the cell, where the crosshair ray meets the post at 0.375.
    // Here a cell with a collision shape stops the ray as a whole and the shape is not traced;
    // grass and water have none and are passed.
    EXPECT_EQ(std::tie(hit.x, hit.y, hit.z), std::make_tuple(0, 65, 3));
    EXPECT_EQ(hit.face, static_cast<uint8_t>(Direction::North));
    // A zero component never steps; its fraction is the origin's.
    EXPECT_FLOAT_EQ(hit.hit_x, 0.25f);
    EXPECT_FLOAT_EQ(hit.hit_y, 0.5f);
    EXPECT_FLOAT_EQ(hit.hit_z, 0.0f);

    EXPECT_FALSE(raycast_blocks(0.25, 65.5, 0.5, south, 2.4, world, blocks).hit);  // boundary at 2.5
    EXPECT_TRUE(raycast_blocks(0.25, 65.5, 0.5, south, 2.5, world, blocks).hit);

    world.set(0, 65, 0, Stone);  // the origin's own cell is never tested
    EXPECT_EQ(raycast_blocks(0.25, 65.5, 0.5, south, 4, world, blocks).z, 3);

    // Unloading hides the fence that is still set there, so the walk goes on to z 4, which is 3.5
    // away and within the length of 4.
    world.unloaded.insert({0, 65, 3});
    world.set(0, 65, 4, 900);  // beyond the table: solid
    EXPECT_EQ(raycast_blocks(0.25, 65.5, 0.5, south, 4, world, blocks).z, 4);

    // Diagonal up and west: enters through the bottom face of the block above-left.
    HandWorld corner;
    corner.set(-1, 66, 0, Stone);
    // The ray reaches y 66 after 0.1 / 0.8 = 0.125 and x 0 after 0.2 / 0.6 = 0.33, so the walk
    // goes up into (0, 66, 0) first and then west into the stone.
    hit = raycast_blocks(0.2, 65.9, 0.5, {-0.6f, 0.8f, 0}, 3, corner, blocks);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(std::tie(hit.x, hit.y, hit.z), std::make_tuple(-1, 66, 0));
}

TEST(BlockRay, EndsOnRaysThatGoNowhere) {
    const BlockStateTable blocks = table();
    HandWorld world;
    world.set(0, 0, 1, Stone);
    // A zero direction crosses no border, so a length of 1e300 would not end the walk; the ray has
    // to be given up for its direction.
    EXPECT_FALSE(raycast_blocks(0.5, 0.5, 0.5, {0, 0, 0}, 1e300, world, blocks).hit);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN starts in cell 0: on an axis the ray steps along, the walk ends at once; on
    // another it walks on, its fraction 0.
    EXPECT_FALSE(raycast_blocks(0.5, 0.5, nan, {0, 0, 1}, 10, world, blocks).hit);
    const RaycastHit sideways = raycast_blocks(nan, 0.5, 0.5, {0, 0, 1}, 10, world, blocks);
    EXPECT_TRUE(sideways.hit);
    EXPECT_EQ(sideways.hit_x, 0.0f);
    EXPECT_TRUE(raycast_blocks(0.5, 0.5, 0.5, {0, 0, 1}, std::numeric_limits<double>::infinity(), world, blocks).hit);
    // An eye far beyond any world (a server may place the player there) meets nothing
    // and the walk ends: from 1e17 a step no longer moved the walk on.
    for (const double far : {1e17, -1e17, 3e9}) {
        // 3e9 lies outside the range of int32_t cell coordinates, and at 1e17 neighbouring doubles
        // are 16 apart, so adding 1 gives the same number again.
        EXPECT_FALSE(raycast_blocks(far, 0.5, 0.5, {0.6, 0, 0.8}, 10, world, blocks).hit) << far;
        EXPECT_FALSE(raycast_crosshair_target(world, blocks, EntityStore{}, EyeRecord{0.5, far, 0.5, 0, 45}, true).block_hit)
            << far;
    }
}

TEST(BlockRay, NeighbourAcrossEachFace) {
    const BlockPosition cell{0, 64, 0};
    // A ray hits the face turned towards it, so stepping across that face leads back to the cell
    // it came from: looking south meets North, and the cell there is at z - 1.
    const std::vector<std::pair<Direction, BlockPosition>> cases = {
        {Direction::West, {-1, 64, 0}}, {Direction::East, {1, 64, 0}},   {Direction::Down, {0, 63, 0}},
        {Direction::Up, {0, 65, 0}},    {Direction::North, {0, 64, -1}}, {Direction::South, {0, 64, 1}},
    };
    for (const auto& [face, expected] : cases) EXPECT_EQ(block_pos_offset_by_face(face, cell), expected);
}

TEST(CrosshairRay, AgainstTheWorldStore) {
    world_fixture::TestWorld test = world_fixture::test_world();
    Chunk chunk = world_fixture::chunk_of(0, 0, 0, 8);
    world_fixture::set_cell(chunk, 3, 64, 5, world_fixture::Stone);
    world_fixture::set_cell(chunk, 3, 64, 3, world_fixture::Water);
    // The cells are set before this, since the chunk is moved into the world and the local one
    // must not be relied on afterwards.
    world_insert_chunk(test.world, std::move(chunk));
    const std::shared_ptr<const BlockStateTable> table_owner = world_fixture::small_table();
    // A reference into the table that table_owner keeps alive, so the pointer has to outlive the
    // uses of blocks.
    const BlockStateTable& blocks = *table_owner;
    const CrosshairTarget target =
        raycast_crosshair_target(test.world, blocks, EntityStore{}, {3.5, 64.5, 1.5, kSouth, 0}, false);
    ASSERT_TRUE(target.block_hit);
    EXPECT_EQ(target.cell, (BlockPosition{3, 64, 5}));
    EXPECT_EQ(target.face, Direction::North);
    const RaycastHit used = crosshair_block_hit(target);
    EXPECT_TRUE(used.hit);
    // 4 is Direction::North as the plain byte that RaycastHit carries.
    EXPECT_EQ(std::tie(used.x, used.y, used.z, used.face), std::make_tuple(3, 64, 5, uint8_t{4}));
    EXPECT_EQ(std::tie(used.hit_x, used.hit_y, used.hit_z), std::make_tuple(0.5f, 0.5f, 0.0f));
    // Unloaded columns are passed; the walk ends at the reach.
    EXPECT_FALSE(raycast_crosshair_target(test.world, blocks, EntityStore{}, {3.5, 64.5, -1.5, 180, 0}, true).block_hit);

    // From 70.5 down to the stone's top at 65 is 5.5, beyond the crosshair's reach but within the
    // 10 asked for here.
    const RaycastHit below = raycast_blocks(3.5, 70.5, 5.5, {0, -1, 0}, 10, test.world, blocks);
    ASSERT_TRUE(below.hit);
    EXPECT_EQ(below.y, 64);
    EXPECT_EQ(below.face, static_cast<uint8_t>(Direction::Up));
}

TEST(ViewDirection, YawAndPitch) {
    const RayDirection south = raycast_view_direction(0, 0);
    EXPECT_EQ(south.x, -0.0f);
    EXPECT_EQ(south.z, 1.0f);
    const RayDirection down = raycast_view_direction(0, 90);
    EXPECT_FLOAT_EQ(down.y, -1.0f);
    // The cosine of 90 degrees does not come out as exactly 0 in floating point, hence the
    // tolerance.
    EXPECT_NEAR(down.z, 0.0f, 1e-7);
    const RayDirection west = raycast_view_direction(90, 0);
    EXPECT_FLOAT_EQ(west.x, -1.0f);
}

}  // namespace raycast_test
}  // namespace
