/*
 * Poses two-armed, two-legged mobs by writing rotations, pivots and visibility into a PoseMap.
 * humanoid_kind_pose picks the kind by name, lays down the walking pose and then the kind's own
 * changes. Order matters throughout: some steps assign and wipe what came before, others add to
 * it.
 */
#include "render/humanoid_pose.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/pose_terms.h"

namespace {

// Zombies hold their arms higher when they go for a target.
constexpr float kArmsRaisedHigh = -2.0943952f;
constexpr float kArmsRaisedLow = -1.3962635f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kEarRest = 0.5235988f;

void idle_arm_bob(PoseMap& map, float age_ticks) {
    const float c = std::cos(age_ticks * 0.09f) * 0.05f + 0.05f;
    const float d = std::sin(age_ticks * 0.067f) * 0.05f;
    PartState& right = pose_map_part(map, "right_arm");
    right.rotation[2] += c;
    right.rotation[0] += d;
    PartState& left = pose_map_part(map, "left_arm");
    left.rotation[2] -= c;
    left.rotation[0] -= d;
}

// Expects t above 0 and up to 1, and the head already posed, as its pitch is read back. The body's
// twist b peaks at 0.2 when t is 1/16, crosses zero at 1/4 and is negative until it returns to
// zero at 1.
void attack_swing(PoseMap& map, float t) {
    const float head_pitch = pose_map_has(map, "head") ? pose_map_part(map, "head").rotation[0] : 0.0f;
    const float b = std::sin(std::sqrt(t) * kPosePi * 2.0f) * 0.2f;
    pose_map_part(map, "body").rotation[1] = b;
    {
        // The shoulders circle the body's axis at 5 units: b = 0.2 puts the right one at about x
        // -4.9, z 1 instead of x -5, z 0.
        PartState& right = pose_map_part(map, "right_arm");
        right.pivot[2] = std::sin(b) * 5.0f;
        right.pivot[0] = -std::cos(b) * 5.0f;
        right.rotation[1] += b;
    }
    {
        PartState& left = pose_map_part(map, "left_arm");
        left.pivot[2] = -std::sin(b) * 5.0f;
        left.pivot[0] = std::cos(b) * 5.0f;
        left.rotation[0] += b;
        left.rotation[1] += b;
    }
    const float rest = 1.0f - t;
    // The fourth power makes e peak early, near t = 0.16, while s peaks at 0.5. With a level head
    // at t = 0.5, e is 0.195 and h is 0.525, so the arm's pitch drops by about 0.76.
    const float e = std::sin((1.0f - rest * rest * rest * rest) * kPosePi);
    const float s = std::sin(t * kPosePi);
    const float h = (head_pitch - 0.7f) * s * -0.75f;
    PartState& swing = pose_map_part(map, "right_arm");
    swing.rotation[0] -= e * 1.2f + h;
    swing.rotation[1] += 2.0f * b;
    swing.rotation[2] -= 0.4f * s;
}

// The pivots are added to, so the map has to arrive at rest: a second call would shift the head by
// 8.4 instead of 4.2.
void crouch(PoseMap& map) {
    pose_map_part(map, "body").rotation[0] = 0.5f;
    pose_map_part(map, "right_arm").rotation[0] += 0.4f;
    pose_map_part(map, "left_arm").rotation[0] += 0.4f;
    pose_map_part(map, "right_leg").pivot[2] += 4.0f;
    pose_map_part(map, "left_leg").pivot[2] += 4.0f;
    pose_map_part(map, "head").pivot[1] += 4.2f;
    pose_map_part(map, "body").pivot[1] += 3.2f;
    pose_map_part(map, "left_arm").pivot[1] += 3.2f;
    pose_map_part(map, "right_arm").pivot[1] += 3.2f;
}

void piglin_ears(PoseMap& map, const MobPoseInput& input) {
    const float h = input.limb_swing * 0.5f + input.age_ticks * 0.1f;
    // The swing is 0.08 when standing and 0.48 at an amount of 1, still less than kEarRest, so
    // neither ear's roll changes sign.
    const float k = input.limb_swing_amount * 0.4f + 0.08f;
    pose_map_part(map, "left_ear").rotation[2] = -kEarRest - std::cos(h * 1.2f) * k;
    pose_map_part(map, "right_ear").rotation[2] = std::cos(h) * k + kEarRest;
}

void zombie_arms(PoseMap& map, const MobPoseInput& input, const Entity& entity) {
    raised_arms_pose(map, input.age_ticks, input.attack_progress,
                     mob_is_aggressive(entity) ? kArmsRaisedHigh : kArmsRaisedLow);
}

void bow_aim(PoseMap& map, const Entity& entity) {
    if (!mob_is_aggressive(entity)) return;
    const float head_pitch = pose_map_has(map, "head") ? pose_map_part(map, "head").rotation[0] : 0.0f;
    // Only the pitch is replaced, so the arms keep their sway in roll. A level head gives -90
    // degrees.
    pose_map_part(map, "right_arm").rotation[0] = head_pitch - kQuarterTurn;
    pose_map_part(map, "left_arm").rotation[0] = head_pitch - kQuarterTurn;
}

void enderman_pose(PoseMap& map, const Entity& entity) {
    // Its long limbs would sweep through the ground at the walk swing of a player.
    for (std::string_view limb : {"right_arm", "left_arm", "right_leg", "left_leg"}) {
        float& x = pose_map_part(map, limb).rotation[0];
        // Halved first, then held: a leg pitch of 1.4 becomes 0.7 and then 0.4, one of 0.6 becomes
        // 0.3.
        x = std::clamp(x * 0.5f, -0.4f, 0.4f);
    }
    if (entity_data_get_int(entity, 16) != 0) {
        pose_map_part(map, "right_arm").rotation = {-0.5f, 0.0f, 0.05f};
        pose_map_part(map, "left_arm").rotation = {-0.5f, 0.0f, -0.05f};
    }
    if (entity_data_get_flag(entity, 17)) {
        // The jaw drops: the head rises out of the hat that stays at the neck.
        pose_map_part(map, "head").pivot[1] -= 5.0f;
        pose_map_part(map, "hat").pivot[1] += 5.0f;
    }
}

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Each arm swings with the opposite leg. The head goes first because attack_swing reads its pitch,
// and the idle sway last because it adds to the arms set here.
void humanoid_limb_pose(PoseMap& map, const MobPoseInput& input) {
    const float a = pose_walk_phase(input), amount = input.limb_swing_amount;
    pose_head_look(map, input);
    PartState& right_arm = pose_map_part(map, "right_arm");
    right_arm.rotation[0] = std::cos(a + kPosePi) * 2.0f * amount * 0.5f;
    right_arm.rotation[2] = 0;
    PartState& left_arm = pose_map_part(map, "left_arm");
    left_arm.rotation[0] = std::cos(a) * 2.0f * amount * 0.5f;
    left_arm.rotation[2] = 0;
    // A hair of splay keeps the legs' inner faces from fighting in the depth buffer.
    pose_map_part(map, "right_leg").rotation = {std::cos(a) * 1.4f * amount, 0.005f, 0.005f};
    pose_map_part(map, "left_leg").rotation = {std::cos(a + kPosePi) * 1.4f * amount, -0.005f, -0.005f};
    // Skipped at 0, where attack_swing would still overwrite the body's yaw and the arm pivots.
    if (input.attack_progress > 0) attack_swing(map, input.attack_progress);
    if (input.crouching) crouch(map);
    idle_arm_bob(map, input.age_ticks);
}

// Replaces both arms' rotation outright, dropping any earlier sway, so the one added at the end
// counts once. At t = 0 the pitch is base_angle; at 0.5 it is about base_angle + 0.92 and the yaws
// have gone from -0.1 and 0.1 to 0.5 and -0.5.
void raised_arms_pose(PoseMap& map, float age_ticks, float attack_progress, float base_angle) {
    const float t = attack_progress;
    const float s = std::sin(t * kPosePi);
    const float e = std::sin((1.0f - (1.0f - t) * (1.0f - t)) * kPosePi);
    const float x = 1.2f * s + base_angle - 0.4f * e;
    pose_map_part(map, "right_arm").rotation = {x, -(0.1f - 0.6f * s), 0.0f};
    pose_map_part(map, "left_arm").rotation = {x, 0.1f - 0.6f * s, 0.0f};
    idle_arm_bob(map, age_ticks);
}

// All three flags are written on each call, so the single arms part and the two separate arms
// never show together.
void illager_arms_pose(PoseMap& map, const MobPoseInput& input, const Entity& entity) {
    const bool aggressive = mob_is_aggressive(entity);
    pose_map_part(map, "arms").visible = !aggressive;
    pose_map_part(map, "right_arm").visible = aggressive;
    pose_map_part(map, "left_arm").visible = aggressive;
    if (aggressive) raised_arms_pose(map, input.age_ticks, input.attack_progress, kArmsRaisedHigh);
}

bool mob_is_aggressive(const Entity& entity) { return entity_data_has_bits(entity, 15, 0x04); }

// Returns false with the map untouched for a name not listed. The kind's step has to follow the
// limb pose, which would overwrite it; zombified_piglin takes two, the arms and the ears.
bool humanoid_kind_pose(std::string_view type_name, PoseMap& map, const MobPoseInput& input, const Entity& entity) {
    const bool zombie = is_one_of(type_name, {"zombie", "husk", "drowned", "zombie_villager", "giant"});
    const bool skeleton = is_one_of(type_name, {"skeleton", "stray", "bogged", "parched", "wither_skeleton"});
    const bool plain = is_one_of(type_name, {"player", "piglin_brute"});
    const bool piglin = type_name == "piglin", zombified = type_name == "zombified_piglin";
    const bool enderman = type_name == "enderman";
    if (!zombie && !skeleton && !plain && !piglin && !zombified && !enderman) return false;
    humanoid_limb_pose(map, input);
    if (zombie || zombified) zombie_arms(map, input, entity);
    if (piglin || zombified) piglin_ears(map, input);
    if (skeleton) bow_aim(map, entity);
    if (enderman) enderman_pose(map, entity);
    return true;
}
