/*
 * Checks the pose rules against numbers worked out in each test. A test builds a flat model from
 * part names, fills a pose map from it, lets mob_pose change a copy, and compares the rotations,
 * pivots and visibility that result. The type name chooses the rule, the entity's synced data
 * supplies flags such as aggression or a carried block, and the pose input supplies walk, age,
 * look, attack and crouch. Some tests also read the map through its lookup callback, which gives
 * the renderer's view of the same state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/humanoid_pose.h"
#include "render/pose_map.h"

namespace {
namespace mob_pose_test {

constexpr float kPi = 3.1415927f;
// Turns degrees into radians. Head yaw and pitch are given in degrees while part rotations are in
// radians, so a pitch of 30 is expected as 0.5236.
constexpr float kRad = 0.017453292f;
// Every part of the fixtures starts turned and placed, so a rule that should leave it
// alone shows when it does not.
constexpr Vec3 kModelledRotation{0.1f, 0.2f, 0.3f};
constexpr Vec3 kModelledPivot{1.0f, 2.0f, 3.0f};

// The named parts all hang directly from the root, so no part inherits another's pose. The root
// gets an entry of its own in the map: two names make three parts.
PoseMap map_of(std::initializer_list<const char*> names) {
    ModelPart root;
    root.name = "root";
    for (const char* name : names) {
        ModelPart part;
        part.name = name;
        part.rotation = kModelledRotation;
        part.pivot = kModelledPivot;
        root.children.push_back(part);
    }
    PoseMap map;
    pose_map_fill(root, map);
    return map;
}

PoseMap humanoid_map() {
    return map_of({"head", "hat", "body", "right_arm", "left_arm", "right_leg", "left_leg", "left_ear", "right_ear"});
}

// A missing name records a failure and then yields the spare state, so the test can carry on
// without reading past the end. The result refers into the map, which must outlive it.
const PartState& at(const PoseMap& map, const char* name) {
    const auto found = map.parts.find(std::string_view(name));
    EXPECT_NE(found, map.parts.end()) << name;
    return found == map.parts.end() ? map.spare : found->second;
}

// Aggression is bit 0x04 of the byte at data index 15. Without it the index stays absent, which
// the rules must treat as calm.
Entity kind(const char* type_name, bool aggressive = false) {
    Entity e;
    e.type_name = type_name;
    if (aggressive) e.data[15] = EntityDataValue{EntityDataValue::Byte{0x04}};
    return e;
}

// The map is taken by value, so one base fixture can be posed several times without an earlier
// pose leaking into a later one.
PoseMap posed(const char* type_name, PoseMap map, const MobPoseInput& input, const Entity& entity) {
    mob_pose(type_name, map, input, entity);
    return map;
}

void expect_rotation(const PartState& part, float x, float y, float z, const char* what) {
    EXPECT_NEAR(part.rotation[0], x, 1e-5f) << what;
    EXPECT_NEAR(part.rotation[1], y, 1e-5f) << what;
    EXPECT_NEAR(part.rotation[2], z, 1e-5f) << what;
}

TEST(MobPose, IronGolemSweepsItsLimbsOnATriangleWave) {
    struct Case {
        // The expected wave value. The listed points fit (|fmod(x, 13) - 6.5| - 3.25) / 3.25: 0
        // gives 1, 6.5 gives -1, 3.25 gives 0, and -6.5 gives (13 - 3.25) / 3.25 = 3.
        float limb_swing, w;
    };
    // fmod keeps the sign, so a negative walk position runs the wave past its ends.
    for (const Case c : {Case{0, 1}, Case{6.5f, -1}, Case{13, 1}, Case{3.25f, 0}, Case{-6.5f, 3}}) {
        MobPoseInput input;
        input.limb_swing = c.limb_swing;
        input.limb_swing_amount = 0.5f;
        const PoseMap map = posed("iron_golem", map_of({"head", "right_arm", "left_arm", "right_leg", "left_leg"}),
                                  input, kind("iron_golem"));
        // With w = 1 and a walk amount of 0.5, b is 1.5: the right arm goes to (1.5 - 0.2) * 0.5 =
        // 0.65, the left to -0.85, and the legs to -0.75 and 0.75. The 0.2 keeps the arms from
        // being exact opposites.
        const float b = 1.5f * c.w;
        EXPECT_NEAR(at(map, "right_arm").rotation[0], (b - 0.2f) * 0.5f, 1e-5f) << c.limb_swing;
        EXPECT_NEAR(at(map, "left_arm").rotation[0], (-0.2f - b) * 0.5f, 1e-5f) << c.limb_swing;
        EXPECT_NEAR(at(map, "right_leg").rotation[0], c.w * -1.5f * 0.5f, 1e-5f) << c.limb_swing;
        EXPECT_NEAR(at(map, "left_leg").rotation[0], b * 0.5f, 1e-5f) << c.limb_swing;
        // Only the swing axis moves.
        EXPECT_EQ(at(map, "right_leg").rotation[1], kModelledRotation[1]);
    }
}

TEST(MobPose, SpiderLegsStayAtRestStandingAndMirrorWhenWalking) {
    // The right legs come first and the left legs follow in the same order, so legs[i + 4] is the
    // mirror of legs[i] in the loop below.
    const char* legs[] = {"right_hind_leg", "right_middle_hind_leg", "right_middle_front_leg", "right_front_leg",
                          "left_hind_leg",  "left_middle_hind_leg",  "left_middle_front_leg",  "left_front_leg"};
    const PoseMap modelled = map_of({"head", legs[0], legs[1], legs[2], legs[3], legs[4], legs[5], legs[6], legs[7]});
    MobPoseInput input;
    input.limb_swing = 2.0f;
    const PoseMap standing = posed("spider", modelled, input, kind("spider"));
    // Compared exactly, with no tolerance: at a walk amount of zero the rule must add nothing,
    // even though the walk position is 2.
    for (const char* leg : legs) EXPECT_EQ(at(standing, leg).rotation, kModelledRotation) << leg;

    input.limb_swing_amount = 1.0f;
    const PoseMap walking = posed("cave_spider", modelled, input, kind("cave_spider"));
    const float a = 2.0f * 0.6662f;
    // A phase for each pair from hind to front: zero, a half, a quarter and three quarters of a
    // turn, so that no two pairs step together.
    const float phases[] = {0.0f, kPi, 1.5707964f, 4.712389f};
    for (size_t i = 0; i < 4; ++i) {
        // q swings the leg back and forth at twice the walk angle, and r lifts it and is never
        // negative because of the fabs. Both are added to the modelled rotation: for the hind pair
        // q is about -0.355 and r 0.389, so the right leg reaches a yaw of 0.555 and a roll of
        // 0.689.
        const float q = std::cos(2 * a + phases[i]) * 0.4f, r = std::fabs(std::sin(a + phases[i]) * 0.4f);
        expect_rotation(at(walking, legs[i]), 0.1f, 0.2f - q, 0.3f + r, legs[i]);
        expect_rotation(at(walking, legs[i + 4]), 0.1f, 0.2f + q, 0.3f - r, legs[i + 4]);
    }
}

TEST(MobPose, ZombiesHoldTheirArmsOutHigherWhenTheyAttack) {
    MobPoseInput input;  // age 0: the idle bob rolls the arms by 0.1 and tips them by 0
    input.limb_swing_amount = 1.0f;
    for (const char* type : {"zombie", "husk", "drowned", "zombie_villager", "giant", "zombified_piglin"}) {
        const PoseMap calm = posed(type, humanoid_map(), input, kind(type));
        // The calm hold is pi / 2.25, or 80 degrees, and the aggressive one below is pi / 1.5, or
        // 120 degrees. The modelled arm rotation is replaced on all three axes, not added to.
        expect_rotation(at(calm, "right_arm"), -1.3962635f, -0.1f, 0.1f, type);
        expect_rotation(at(calm, "left_arm"), -1.3962635f, 0.1f, -0.1f, type);
        const PoseMap angry = posed(type, humanoid_map(), input, kind(type, true));
        expect_rotation(at(angry, "right_arm"), -2.0943952f, -0.1f, 0.1f, type);
        // The legs walk as any humanoid's.
        EXPECT_NEAR(at(angry, "right_leg").rotation[0], 1.4f, 1e-5f) << type;
    }
    // Half way through a blow the arms swing down and apart.
    input.attack_progress = 0.5f;
    const PoseMap blow = posed("zombie", humanoid_map(), input, kind("zombie", true));
    // At progress 0.5 the first swing term is sin(0.5 pi) = 1, weighted 1.2. The second uses 1 -
    // 0.5 * 0.5 = 0.75, giving 0.4 * 0.707 = 0.283. The pitch is then 1.2 - 2.094 - 0.283 =
    // -1.177, and the yaw moves by 0.6 from -0.1 to 0.5.
    const float x = 1.2f - 2.0943952f - 0.4f * std::sin(0.75f * kPi);
    expect_rotation(at(blow, "right_arm"), x, 0.5f, 0.1f, "blow");
}

TEST(MobPose, SkeletonsAimAlongTheirLookOnlyWhenAggressive) {
    MobPoseInput input;
    input.head_pitch = 30.0f;
    for (const char* type : {"skeleton", "stray", "bogged", "parched", "wither_skeleton"}) {
        const PoseMap aiming = posed(type, humanoid_map(), input, kind(type, true));
        // A quarter turn brings the arms level and the head pitch is added on top: 0.5236 - 1.5708
        // = -1.0472. This relies on the head being posed before the arms read it.
        EXPECT_NEAR(at(aiming, "right_arm").rotation[0], 30.0f * kRad - 1.5707964f, 1e-5f) << type;
        EXPECT_NEAR(at(aiming, "left_arm").rotation[0], 30.0f * kRad - 1.5707964f, 1e-5f) << type;
        EXPECT_NEAR(at(aiming, "right_arm").rotation[2], 0.1f, 1e-5f) << type;  // the bob stays
        const PoseMap calm = posed(type, humanoid_map(), input, kind(type));
        // Calm and standing still, the arm gets the plain walk pitch of zero, so the head's 30
        // degrees must not reach it.
        EXPECT_NEAR(at(calm, "right_arm").rotation[0], 0.0f, 1e-5f) << type;
    }
    // Without a head the bow points level.
    const PoseMap headless = posed("skeleton", map_of({"right_arm", "left_arm"}), input, kind("skeleton", true));
    EXPECT_NEAR(at(headless, "right_arm").rotation[0], -1.5707964f, 1e-5f);
}

TEST(MobPose, ACrouchingPlayerLeansAndDropsItsUpperBody) {
    MobPoseInput input;
    input.crouching = true;
    input.head_yaw = -45.0f;
    const PoseMap map = posed("player", humanoid_map(), input, kind("player"));
    // The look sets pitch and yaw outright but leaves the modelled roll of 0.3 in place.
    expect_rotation(at(map, "head"), 0.0f, -45.0f * kRad, 0.3f, "head");
    EXPECT_NEAR(at(map, "body").rotation[0], 0.5f, 1e-6f);
    // The pitch is the 0.4 that crouching adds to a still arm. The yaw of 0.2 is the modelled one,
    // while the roll is reset and then holds only the idle bob, with opposite signs on the two
    // arms.
    expect_rotation(at(map, "right_arm"), 0.4f, 0.2f, 0.1f, "right arm");
    expect_rotation(at(map, "left_arm"), 0.4f, 0.2f, -0.1f, "left arm");
    expect_rotation(at(map, "right_leg"), 0.0f, 0.005f, 0.005f, "right leg");
    // Pivots are shifted from where they were modelled, not set: the legs by 4 along z, the head
    // by 4.2 along y, and the body and arms by 3.2 along y, from 2 to 5.2.
    EXPECT_NEAR(at(map, "right_leg").pivot[2], 3.0f + 4.0f, 1e-5f);
    EXPECT_NEAR(at(map, "left_leg").pivot[2], 3.0f + 4.0f, 1e-5f);
    EXPECT_NEAR(at(map, "head").pivot[1], 2.0f + 4.2f, 1e-5f);
    for (const char* part : {"body", "left_arm", "right_arm"}) EXPECT_NEAR(at(map, part).pivot[1], 5.2f, 1e-5f);
    // No swing: the body keeps its modelled turn and the arms their pivots across.
    EXPECT_EQ(at(map, "body").rotation[1], kModelledRotation[1]);
    EXPECT_EQ(at(map, "right_arm").pivot[0], kModelledPivot[0]);
}

TEST(MobPose, EndermenStepShortCarryBlocksAndGapeWhenStaring) {
    MobPoseInput input;
    input.limb_swing_amount = 1.0f;  // cos(0) = 1: the widest stride
    Entity enderman = kind("enderman");
    const PoseMap walking = posed("enderman", humanoid_map(), input, enderman);
    // With the same input a zombie's leg reaches 1.4, so this limit of 0.4 belongs to the
    // enderman's own rule. The arms are held to it as well.
    EXPECT_NEAR(at(walking, "right_leg").rotation[0], 0.4f, 1e-6f);
    EXPECT_NEAR(at(walking, "left_leg").rotation[0], -0.4f, 1e-6f);
    EXPECT_NEAR(at(walking, "left_arm").rotation[0], 0.4f, 1e-6f);
    EXPECT_EQ(at(walking, "head").pivot, kModelledPivot);

    // Index 16 holds the carried block and index 17 the staring flag. Both are set at once because
    // they touch different parts: the block fixes the arms, the stare moves head and hat.
    enderman.data[16] = EntityDataValue{EntityDataValue::OptionalBlockState{7}};
    enderman.data[17] = EntityDataValue{EntityDataValue::Boolean{true}};
    const PoseMap carrying = posed("enderman", humanoid_map(), input, enderman);
    // Carrying replaces the walk swing altogether, so the arms stay at -0.5 although the walk
    // amount is still 1.
    expect_rotation(at(carrying, "right_arm"), -0.5f, 0.0f, 0.05f, "right arm");
    expect_rotation(at(carrying, "left_arm"), -0.5f, 0.0f, -0.05f, "left arm");
    // The head and the hat move by the same 5 in opposite directions, each from its modelled pivot
    // of 2.
    EXPECT_NEAR(at(carrying, "head").pivot[1], 2.0f - 5.0f, 1e-6f);
    EXPECT_NEAR(at(carrying, "hat").pivot[1], 2.0f + 5.0f, 1e-6f);
}

TEST(MobPose, IllagersCrossTheirArmsUntilTheyAttack) {
    MobPoseInput input;
    input.limb_swing_amount = 1.0f;
    for (const char* type : {"evoker", "vindicator", "illusioner", "pillager"}) {
        // The fixture has both the folded "arms" part and the two separate arms, since the rule
        // must show one form and hide the other.
        const PoseMap base = map_of({"head", "arms", "right_arm", "left_arm", "right_leg", "left_leg"});
        const PoseMap calm = posed(type, base, input, kind(type));
        EXPECT_TRUE(at(calm, "arms").visible) << type;
        EXPECT_FALSE(at(calm, "right_arm").visible || at(calm, "left_arm").visible) << type;
        // While the separate arms are hidden they are not posed either, so their modelled rotation
        // must survive exactly.
        EXPECT_EQ(at(calm, "right_arm").rotation, kModelledRotation) << type;
        EXPECT_NEAR(at(calm, "right_leg").rotation[0], 0.7f, 1e-5f) << type;  // the villager's half stride
        const PoseMap angry = posed(type, base, input, kind(type, true));
        EXPECT_FALSE(at(angry, "arms").visible) << type;
        EXPECT_TRUE(at(angry, "right_arm").visible && at(angry, "left_arm").visible) << type;
        // The raised arms end in the same hold as an aggressive zombie's, 120 degrees up with the
        // idle bob in the roll.
        expect_rotation(at(angry, "left_arm"), -2.0943952f, 0.1f, -0.1f, type);
    }
}

TEST(MobPose, PiglinsFlapTheirEarsButNotTheBrute) {
    MobPoseInput input;
    input.limb_swing = 1.0f;
    input.limb_swing_amount = 0.5f;
    input.age_ticks = 4.0f;
    // h is the flap angle, 0.9 here, and k its reach, 0.28. The left ear runs at 1.2 times the
    // angle, 1.08, so the two ears do not beat in step. Both flap around a rest of 30 degrees,
    // with opposite signs.
    const float h = 0.5f + 0.4f, k = 0.2f + 0.08f;
    for (const char* type : {"piglin", "zombified_piglin"}) {
        const PoseMap map = posed(type, humanoid_map(), input, kind(type));
        EXPECT_NEAR(at(map, "left_ear").rotation[2], -0.5235988f - std::cos(h * 1.2f) * k, 1e-5f) << type;
        EXPECT_NEAR(at(map, "right_ear").rotation[2], std::cos(h) * k + 0.5235988f, 1e-5f) << type;
    }
    // The brute is made aggressive on purpose: neither its name, which begins like the piglin's,
    // nor the flag may bring in the ear flap or the zombie arm hold.
    const PoseMap brute = posed("piglin_brute", humanoid_map(), input, kind("piglin_brute", true));
    EXPECT_EQ(at(brute, "left_ear").rotation, kModelledRotation);
    // A brute's arms swing as it walks; they are not held out.
    EXPECT_NEAR(at(brute, "right_arm").rotation[1], kModelledRotation[1], 1e-6f);
}

TEST(MobPose, FourLeggedKindsWalkAndMissingPartsChangeNothing) {
    MobPoseInput input;
    input.limb_swing = 1.5f;
    input.limb_swing_amount = 0.8f;
    input.head_pitch = 10.0f;
    // The walk angle is 0.9993, so swing is 0.541 * 1.4 * 0.8, about 0.606. The right hind and
    // right front legs get it with opposite signs.
    const float a = 1.5f * 0.6662f, swing = std::cos(a) * 1.4f * 0.8f;
    const PoseMap cow =
        posed("cow", map_of({"right_hind_leg", "left_hind_leg", "right_front_leg", "left_front_leg"}), input, kind("cow"));
    EXPECT_NEAR(at(cow, "right_hind_leg").rotation[0], swing, 1e-5f);
    EXPECT_NEAR(at(cow, "right_front_leg").rotation[0], -swing, 1e-5f);
    // The head look of a model without a head lands in the spare state only.
    EXPECT_FALSE(pose_map_has(cow, "head"));
    // Reading the spare state proves that the head rule ran: the 10 degrees arrived there as
    // 0.1745 and did not create a part.
    EXPECT_NEAR(cow.spare.rotation[0], 10.0f * kRad, 1e-6f);
    EXPECT_FALSE(pose_map_lookup(cow)("head"));

    // The fox moves only the parts it has: nothing is made up for the others.
    const PoseMap fox = posed("fox", map_of({"head", "right_hind_leg"}), input, kind("fox"));
    // Three entries are the root and the two named parts. A rule that indexed the map by a missing
    // leg's name would raise the count.
    EXPECT_EQ(fox.parts.size(), 3u);
    EXPECT_NEAR(at(fox, "right_hind_leg").rotation[0], swing, 1e-5f);
    EXPECT_EQ(fox.spare.rotation, Vec3{});

    // A cod without a back half: the write reaches only the spare state.
    input.age_ticks = 2.0f;
    const PoseMap cod = posed("cod", map_of({"tail_fin"}), input, kind("cod"));
    // The sway angle at age 2 is 1.2, so the fin turns by -0.45 * 0.932 = -0.419. The missing back
    // half would turn by -0.233, which is what the spare state holds.
    EXPECT_NEAR(at(cod, "tail_fin").rotation[1], -0.45f * std::sin(1.2f), 1e-6f);
    EXPECT_NEAR(cod.spare.rotation[1], -0.25f * std::sin(1.2f), 1e-6f);
    EXPECT_FALSE(pose_map_lookup(cod)("body_back"));
    const std::optional<PartPose> fin = pose_map_lookup(cod)("tail_fin");
    ASSERT_TRUE(fin && fin->rotation);
    // The fin is turned but not moved, so the offset must be zero, not its modelled pivot of 1, 2,
    // 3.
    EXPECT_EQ(fin->offset, Vec3{});

    // Horses hold their tails up even standing; the head look turns the whole neck.
    input.limb_swing_amount = 0.0f;
    const PoseMap horse = posed("horse", map_of({"head_parts", "tail", "right_hind_leg"}), input, kind("horse"));
    EXPECT_NEAR(at(horse, "tail").rotation[0], 0.5235988f, 1e-6f);
    EXPECT_NEAR(at(horse, "right_hind_leg").rotation[0], 0.0f, 1e-6f);
    EXPECT_NEAR(at(horse, "head_parts").rotation[0], 10.0f * kRad, 1e-6f);
}

TEST(MobPose, ChestsShowOnlyWhereTheSyncedFlagSaysSo) {
    Entity llama = kind("llama");
    const PoseMap plain = posed("llama", map_of({"left_chest", "right_chest"}), {}, llama);
    EXPECT_FALSE(at(plain, "left_chest").visible || at(plain, "right_chest").visible);
    // Index 19 carries the llama's chest flag, and a llama without any value there counts as
    // having no chest.
    llama.data[19] = EntityDataValue{EntityDataValue::Boolean{true}};
    const PoseMap laden = posed("llama", map_of({"left_chest", "right_chest"}), {}, llama);
    EXPECT_TRUE(at(laden, "left_chest").visible && at(laden, "right_chest").visible);
    // A value of another type at the flag's index reads as clear, even though the number in it is
    // not zero.
    llama.data[19] = EntityDataValue{EntityDataValue::Float{1}};
    const PoseMap odd = posed("llama", map_of({"left_chest", "right_chest"}), {}, llama);
    EXPECT_FALSE(at(odd, "left_chest").visible);
    // A model without the left chest is not touched, even with the flag clear.
    const PoseMap other = posed("cow", map_of({"right_chest"}), {}, kind("cow"));
    EXPECT_TRUE(at(other, "right_chest").visible);
}

TEST(MobPose, AgeMovesTailsWingsTentaclesRodsAndSegments) {
    MobPoseInput input;
    input.age_ticks = 0.0f;
    // At age zero the sway is zero, yet the modelled yaw of 0.2 must go: the tail rule sets the
    // yaw and does not add to it.
    const PoseMap still = posed("guardian", map_of({"tail0", "tail1", "tail2"}), input, kind("guardian"));
    for (const char* tail : {"tail0", "tail1", "tail2"}) EXPECT_NEAR(at(still, tail).rotation[1], 0.0f, 1e-6f);

    input.age_ticks = 3.0f;
    const float t = 3.0f;
    const PoseMap bat = posed("bat", map_of({"right_wing", "left_wing"}), input, kind("bat"));
    EXPECT_NEAR(at(bat, "left_wing").rotation[1], -std::sin(t * 1.3f) * kPi * 0.25f, 1e-5f);
    const PoseMap bee = posed("bee", map_of({"body", "right_wing", "left_wing"}), input, kind("bee"));
    expect_rotation(at(bee, "left_wing"), 0.0f, -0.2618f, -std::cos(t * 2.1f) * kPi * 0.15f, "bee");
    // Each fixture holds only some of the parts its rule writes; the writes for the rest go to the
    // spare state.
    const PoseMap phantom = posed("phantom", map_of({"left_wing_tip", "right_wing_base"}), input, kind("phantom"));
    EXPECT_NEAR(at(phantom, "right_wing_base").rotation[2], -std::cos(t * 0.3f) * 0.4f, 1e-6f);
    const PoseMap squid = posed("glow_squid", map_of({"tentacle0", "tentacle7", "tentacle8"}), input, kind("squid"));
    // Halving the sine and adding 0.5 keeps the factor between 0 and 1, so the tentacle tilts
    // between 0 and a quarter of pi and never the other way.
    EXPECT_NEAR(at(squid, "tentacle7").rotation[0], (std::sin(t * 0.15f) * 0.5f + 0.5f) * kPi * 0.25f, 1e-6f);
    EXPECT_EQ(at(squid, "tentacle8").rotation, kModelledRotation);  // a squid has eight
    const PoseMap ghast = posed("ghast", map_of({"tentacle8"}), input, kind("ghast"));
    // The phase is the tentacle's own number, 8 here. The ninth tentacle moves on a ghast, while
    // the same name is left alone on a squid.
    EXPECT_NEAR(at(ghast, "tentacle8").rotation[0], std::sin(t * 0.3f + 8.0f) * 0.2f + 0.4f, 1e-6f);

    const PoseMap blaze = posed("blaze", map_of({"part0", "part5", "part11"}), input, kind("blaze"));
    // The rods form three rings with radii 9, 7 and 5, the middle one turning against the other
    // two. Each place along a ring adds one radian: part0 is first and adds none, part5 is second
    // and adds 1, part11 is fourth and adds 3.
    const float outer = -0.1f * kPi * t;
    EXPECT_NEAR(at(blaze, "part0").pivot[0], std::cos(outer) * 9.0f, 1e-4f);
    EXPECT_NEAR(at(blaze, "part0").pivot[1], std::cos(t * 0.25f) - 2.0f, 1e-4f);
    const float middle = 0.03f * kPi * t + 0.7853982f + 1.0f;
    EXPECT_NEAR(at(blaze, "part5").pivot[2], std::sin(middle) * 7.0f, 1e-4f);
    const float inner = -0.05f * kPi * t + 0.47123894f + 3.0f;
    // The bob depends on the rod's number over all rings, not its place in one: (1.5 * 11 + 3) *
    // 0.5 = 9.75, around a height of 11.
    EXPECT_NEAR(at(blaze, "part11").pivot[1], std::cos((1.5f * 11.0f + t) * 0.5f) + 11.0f, 1e-4f);
    EXPECT_NEAR(at(blaze, "part11").pivot[0], std::cos(inner) * 5.0f, 1e-4f);

    const PoseMap worm = posed("silverfish", map_of({"segment2", "segment6"}), input, kind("silverfish"));
    // Each segment lags the last by 0.15 pi, which makes the bend travel along the body.
    const float angle2 = 2 * 0.15f * kPi + t * 0.9f, angle6 = 6 * 0.15f * kPi + t * 0.9f;
    EXPECT_NEAR(at(worm, "segment2").rotation[1], std::cos(angle2) * kPi * 0.05f, 1e-6f);
    EXPECT_NEAR(at(worm, "segment2").pivot[0], 0.0f, 1e-6f);
    // The sideways shift grows with the distance from segment 2: segment 6 is four away, hence the
    // factor 4, and segment 2 itself stays at 0. The pivot is set outright, so the modelled 1 does
    // not show.
    EXPECT_NEAR(at(worm, "segment6").pivot[0], 4.0f * std::sin(angle6) * kPi * 0.2f, 1e-5f);
    // The offset the renderer gets is the moved pivot less the modelled one.
    const std::optional<PartPose> segment = pose_map_lookup(worm)("segment6");
    ASSERT_TRUE(segment);
    EXPECT_NEAR(segment->offset[0], at(worm, "segment6").pivot[0] - 1.0f, 1e-6f);
}

TEST(MobPose, NonFiniteAndHugeInputsStayInsideTheMap) {
    // 3e38 is finite but close to the largest float, so doubling it inside a rule overflows to
    // infinity. That reaches cases which start from an ordinary number.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
    const char* kinds[] = {"player", "zombie", "skeleton", "enderman", "evoker", "piglin", "iron_golem", "spider",
                           "blaze", "silverfish", "wolf", "horse", "chicken", "cod", "guardian", "bat", "bee",
                           "parrot", "phantom", "squid", "ghast", "fox", "villager", "cow", "copper_golem"};
    // A mixture from many models, so each kind finds some of its parts and misses others.
    const PoseMap base = map_of({"head", "body", "right_arm", "left_arm", "right_leg", "left_leg", "tail", "part3",
                                 "segment4", "right_front_leg", "left_wing", "tentacle2", "arms"});
    for (const float value : odd) {
        MobPoseInput input;
        input.limb_swing = input.limb_swing_amount = input.age_ticks = value;
        input.head_yaw = input.head_pitch = input.attack_progress = value;
        input.crouching = true;
        for (const char* type : kinds) {
            const PoseMap map = posed(type, base, input, kind(type, true));
            // Only the number of parts is checked. The poses themselves may well be NaN here, and
            // no value is promised for them.
            EXPECT_EQ(map.parts.size(), base.parts.size()) << type;
        }
    }
}

}  // namespace mob_pose_test
}  // namespace
