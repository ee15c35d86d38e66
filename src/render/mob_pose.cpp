/*
 * Poses a mob's parts for one frame by writing rotations, pivots and visibility into the PoseMap
 * it is given. mob_pose picks one branch by the kind's name and hands over to a small function
 * here or to the shared humanoid and leg helpers. Walking motion comes from limb_swing and fades
 * with limb_swing_amount, while idle motion such as wings, tails and tentacles runs on age_ticks.
 * The functions here keep no state of their own between calls, so continuous movement depends on
 * the inputs advancing smoothly.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "render/humanoid_pose.h"
#include "render/pose_terms.h"

namespace {

using KindList = std::initializer_list<std::string_view>;

bool kind_in(std::string_view name, KindList names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Models differ in which limbs they have; these kinds move only the parts present.
void present_parts_pose(PoseMap& map, const MobPoseInput& input) {
    // Each part is looked up before it is posed, so one function serves two-legged, four-legged
    // and legless models alike.
    if (pose_map_has(map, "head")) pose_head_look(map, input);
    const float a = pose_walk_phase(input), amount = input.limb_swing_amount;
    const std::array<std::pair<std::string_view, float>, 6> swings{{
        {"right_hind_leg", std::cos(a)},
        {"left_hind_leg", std::cos(a + kPosePi)},
        {"right_front_leg", std::cos(a + kPosePi)},
        {"left_front_leg", std::cos(a)},
        {"right_leg", std::cos(a)},
        {"left_leg", std::cos(a + kPosePi)},
    }};
    // Diagonal legs share a phase and the other pair runs half a turn behind. At a full amount of
    // 1 a leg reaches 1.4 radians, about 80 degrees, either way.
    for (const auto& [name, phase] : swings)
        if (pose_map_has(map, name)) pose_map_part(map, name).rotation[0] = phase * 1.4f * amount;
}

// The sine is lifted to the range 0 to 2 and scaled to 0 to 0.6 radians, so a wing never turns
// inward past its folded position. The amount is capped at 1 to keep that limit, and a chicken
// standing still has an angle of 0.
void chicken_pose(PoseMap& map, const MobPoseInput& input) {
    pose_head_look(map, input);
    pose_two_leg_swing(map, input);
    const float w = std::min(input.limb_swing_amount, 1.0f) * ((std::sin(input.age_ticks * 0.5f) + 1.0f) * 0.3f);
    pose_map_part(map, "right_wing").rotation[2] = w;
    pose_map_part(map, "left_wing").rotation[2] = -w;
}

// The tail parts swing together by up to 0.45 radians and the back of the body follows in the same
// direction by up to 0.25.
void fish_pose(PoseMap& map, const MobPoseInput& input) {
    const float s = std::sin(input.age_ticks * 0.6f);
    pose_map_part(map, "tail_fin").rotation[1] = -0.45f * s;
    pose_map_part(map, "tail").rotation[1] = -0.45f * s;
    pose_map_part(map, "body_back").rotation[1] = -0.25f * s;
}

// The swing grows towards the tip: up to 0.05, 0.1 and 0.15 of pi, or about 9, 18 and 27 degrees
// for the three tail parts.
void guardian_pose(PoseMap& map, const MobPoseInput& input) {
    pose_head_look(map, input);
    const float w = std::sin(input.age_ticks * 0.1f) * kPosePi;
    pose_map_part(map, "tail0").rotation[1] = 0.05f * w;
    pose_map_part(map, "tail1").rotation[1] = 0.1f * w;
    pose_map_part(map, "tail2").rotation[1] = 0.15f * w;
}

// Unlike the chicken's, this flap ignores walking: it runs between 0 and 0.6 radians on age alone,
// one beat in about 7.9 ticks.
void flapping_wings_pose(PoseMap& map, const MobPoseInput& input) {
    pose_head_look(map, input);
    const float w = std::sin(input.age_ticks * 0.8f) * 0.3f + 0.3f;
    pose_map_part(map, "right_wing").rotation[2] = w;
    pose_map_part(map, "left_wing").rotation[2] = -w;
}

void phantom_pose(PoseMap& map, const MobPoseInput& input) {
    const float w = std::cos(input.age_ticks * 0.3f) * 0.4f;
    pose_map_part(map, "left_wing_base").rotation[2] = w;
    pose_map_part(map, "left_wing_tip").rotation[2] = w;
    pose_map_part(map, "right_wing_base").rotation[2] = -w;
    pose_map_part(map, "right_wing_tip").rotation[2] = -w;
}

// Calls each for the parts named stem0 up to stem(count - 1). One string is reused: it is cut back
// to the stem before the next number is added, otherwise the digits would pile up.
void numbered_parts(PoseMap& map, std::string_view stem, int count, auto&& each) {
    std::string name(stem);
    for (int i = 0; i < count; ++i) {
        name.resize(stem.size());
        name += std::to_string(i);
        each(pose_map_part(map, name), i);
    }
}

// The twelve rods form three rings of four, with radius 9, 7 and 5, bobbing by 1 around heights
// -2, 2 and 11. Rods in a ring sit one radian apart, not a quarter turn. The middle ring turns
// against the other two, and one turn takes 20 ticks for the first ring, about 67 for the second
// and 40 for the third. The pivots are overwritten, so the model's own rod positions have no
// effect.
void blaze_pose(PoseMap& map, const MobPoseInput& input) {
    pose_head_look(map, input);
    const float t = input.age_ticks;
    numbered_parts(map, "part", 12, [t](PartState& rod, int i) {
        const float n = float(i);
        if (i < 4) {
            const float angle = -0.1f * kPosePi * t + n;
            rod.pivot = {std::cos(angle) * 9.0f, std::cos((2.0f * n + t) * 0.25f) - 2.0f, std::sin(angle) * 9.0f};
        } else if (i < 8) {
            const float angle = 0.03f * kPosePi * t + 0.7853982f + (n - 4.0f);
            rod.pivot = {std::cos(angle) * 7.0f, std::cos((2.0f * n + t) * 0.25f) + 2.0f, std::sin(angle) * 7.0f};
        } else {
            const float angle = -0.05f * kPosePi * t + 0.47123894f + (n - 8.0f);
            rod.pivot = {std::cos(angle) * 5.0f, std::cos((1.5f * n + t) * 0.5f) + 11.0f, std::sin(angle) * 5.0f};
        }
    });
}

// Each leg swings sideways with the cosine of twice the walk phase and lifts with the absolute
// sine, so the lift never changes sign. The phase offsets keep the four pairs out of step, and
// side mirrors the angles for the left legs.
void spider_pose(PoseMap& map, const MobPoseInput& input) {
    pose_head_look(map, input);
    struct LegPosition {
        std::string_view name;
        float phase;
    };
    static constexpr std::array<LegPosition, 4> kPositions{
        {{"hind", 0.0f}, {"middle_hind", kPosePi}, {"middle_front", 1.5707964f}, {"front", 4.712389f}}};
    const float a = pose_walk_phase(input), amount = input.limb_swing_amount;
    std::string name;
    for (const float side : {1.0f, -1.0f}) {
        for (const LegPosition& position : kPositions) {
            const float q = std::cos(2.0f * a + position.phase) * 0.4f * amount;
            const float r = std::fabs(std::sin(a + position.phase) * 0.4f) * amount;
            name = side > 0 ? "right_" : "left_";
            name += position.name;
            name += "_leg";
            PartState& leg = pose_map_part(map, name);
            // The swing is added to the angles already in the map, so posing the same map twice
            // would add it twice.
            leg.rotation[1] -= side * q;
            leg.rotation[2] += side * r;
        }
    }
}

// A wave runs along the seven segments, each 0.15 pi behind its neighbour. Segment 2 is the still
// point: its spread is 0, so it turns a little but does not shift. Segment 6 has spread 4, which
// gives five times that turn and a sideways shift of up to about 2.5.
void segments_pose(PoseMap& map, const MobPoseInput& input) {
    const float t = input.age_ticks;
    numbered_parts(map, "segment", 7, [t](PartState& segment, int i) {
        const float spread = float(std::abs(i - 2));
        const float angle = float(i) * 0.15f * kPosePi + t * 0.9f;
        segment.rotation[1] = std::cos(angle) * kPosePi * 0.05f * (1.0f + spread);
        segment.pivot[0] = spread * std::sin(angle) * kPosePi * 0.2f;
    });
}

void iron_golem_pose(PoseMap& map, const MobPoseInput& input) {
    pose_head_look(map, input);
    // A triangle wave over 13 units of walk: the arms sweep evenly instead of swinging.
    const float w = (std::fabs(std::fmod(input.limb_swing, 13.0f) - 6.5f) / 6.5f) * 2.0f - 1.0f;
    // At a walk of 0 the wave is 1, at 6.5 it is -1 and at 13 it is 1 again. With a full amount
    // the right arm then goes from 1.3 to -1.7 radians; the -0.2 shifts the middle of both arms'
    // swing the same way.
    const float b = 1.5f * w, amount = input.limb_swing_amount;
    pose_map_part(map, "right_arm").rotation[0] = (b - 0.2f) * amount;
    pose_map_part(map, "left_arm").rotation[0] = (-0.2f - b) * amount;
    pose_map_part(map, "right_leg").rotation[0] = w * -1.5f * amount;
    pose_map_part(map, "left_leg").rotation[0] = b * amount;
}

void villager_pose(PoseMap& map, const MobPoseInput& input) {
    pose_head_look(map, input);
    pose_two_leg_swing(map, input, 0.5f);
}

}  // namespace

// The branches are tried in order and the first match wins, so a kind belongs in one list only. A
// kind that no list names goes to humanoid_kind_pose, and if that returns false only the head is
// turned, provided the model has one.
void mob_pose(std::string_view type_name, PoseMap& map, const MobPoseInput& input, const Entity& entity) {
    // Chests are settled by the model's parts and not by the kind. A model with left_chest is
    // expected to have right_chest as well, since only the left one is looked up.
    if (pose_map_has(map, "left_chest")) {
        const bool chest = entity_data_get_flag(entity, 19);
        pose_map_part(map, "left_chest").visible = chest;
        pose_map_part(map, "right_chest").visible = chest;
    }
    const float a = pose_walk_phase(input), amount = input.limb_swing_amount, t = input.age_ticks;
    if (kind_in(type_name, {"cow", "pig", "cat", "creeper", "sniffer", "sheep", "panda", "llama", "trader_llama",
                            "turtle", "hoglin", "zoglin", "ocelot", "polar_bear", "goat", "mooshroom"})) {
        pose_head_look(map, input);
        pose_four_leg_swing(map, input);
    } else if (kind_in(type_name, {"fox", "axolotl", "strider", "dolphin", "ravager", "rabbit", "warden", "breeze",
                                   "snow_golem", "creaking", "frog", "armadillo"})) {
        present_parts_pose(map, input);
    } else if (kind_in(type_name, {"horse", "donkey", "mule", "skeleton_horse", "zombie_horse", "camel"})) {
        pose_head_look(map, input, "head_parts");
        pose_four_leg_swing(map, input);
        // The tail rests at 30 degrees and lifts by up to 0.75 radians more as the amount rises to
        // 1.
        pose_map_part(map, "tail").rotation[0] = 0.75f * amount + 0.5235988f;
    } else if (type_name == "wolf") {
        pose_map_part(map, "tail").rotation[1] = std::cos(a) * 1.4f * amount;
        pose_four_leg_swing(map, input);
        pose_head_look(map, input);
        // Only the pitch is fixed here, at 36 degrees; the sideways wag set above is on another
        // axis and stays.
        pose_map_part(map, "tail").rotation[0] = 0.62831855f;
    } else if (type_name == "chicken") {
        chicken_pose(map, input);
    } else if (kind_in(type_name, {"cod", "salmon", "pufferfish", "tropical_fish", "tadpole"})) {
        fish_pose(map, input);
    } else if (kind_in(type_name, {"guardian", "elder_guardian"})) {
        guardian_pose(map, input);
    } else if (type_name == "bat") {
        // The wings turn up to 45 degrees either way about the vertical axis, in mirror image.
        const float s = std::sin(t * 1.3f) * kPosePi * 0.25f;
        pose_map_part(map, "right_wing").rotation[1] = s;
        pose_map_part(map, "left_wing").rotation[1] = -s;
    } else if (type_name == "bee") {
        pose_head_look(map, input, "body");
        const float c = std::cos(t * 2.1f) * kPosePi * 0.15f;
        // The whole rotation is replaced: no pitch, a fixed 15 degree yaw and a fast beat of up to
        // 27 degrees.
        pose_map_part(map, "right_wing").rotation = {0.0f, 0.2618f, c};
        pose_map_part(map, "left_wing").rotation = {0.0f, -0.2618f, -c};
    } else if (kind_in(type_name, {"vex", "allay", "parrot"})) {
        flapping_wings_pose(map, input);
    } else if (type_name == "phantom") {
        phantom_pose(map, input);
    } else if (kind_in(type_name, {"squid", "glow_squid"})) {
        // The sine is moved to the range 0 to 1, so all eight tentacles open together between 0
        // and 45 degrees.
        const float u = (std::sin(t * 0.15f) * 0.5f + 0.5f) * kPosePi * 0.25f;
        numbered_parts(map, "tentacle", 8, [u](PartState& tentacle, int) { tentacle.rotation[0] = u; });
    } else if (kind_in(type_name, {"ghast", "happy_ghast"})) {
        // Adding the index to the phase puts each tentacle one radian ahead of the one before, so
        // they ripple between 0.2 and 0.6 radians.
        numbered_parts(map, "tentacle", 9, [t](PartState& tentacle, int i) {
            tentacle.rotation[0] = std::sin(t * 0.3f + float(i)) * 0.2f + 0.4f;
        });
    } else if (type_name == "blaze") {
        blaze_pose(map, input);
    } else if (kind_in(type_name, {"spider", "cave_spider"})) {
        spider_pose(map, input);
    } else if (kind_in(type_name, {"silverfish", "endermite"})) {
        segments_pose(map, input);
    } else if (type_name == "iron_golem") {
        iron_golem_pose(map, input);
    } else if (kind_in(type_name, {"villager", "witch", "wandering_trader"})) {
        villager_pose(map, input);
    } else if (kind_in(type_name, {"evoker", "vindicator", "illusioner", "pillager"})) {
        villager_pose(map, input);
        illager_arms_pose(map, input, entity);
    } else if (!humanoid_kind_pose(type_name, map, input, entity) && pose_map_has(map, "head")) {
        pose_head_look(map, input);
    }
}
