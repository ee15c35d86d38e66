/*
 * Derives the local player's walk animation and body rotation from the horizontal step between the
 * stored position and the new one. That step is measured before the position is overwritten, then
 * drives the limbs, the smoothing and finally the body yaw.
 */
#include "world/entity_local_player.h"

#include <algorithm>
#include <cmath>

namespace {

// A jump of more than two blocks (a teleport) does not animate the legs.
constexpr double kMaxAnimatedStep = 2.0000001192092896;
// The body turns with the head once the head is this far to one side.
constexpr float kMaxHeadTurn = 50.0f;
// Walking more than this far from the view direction counts as walking backwards.
constexpr float kBackwardsAngle = 95.0f;
constexpr double kSwingSeconds = 0.3;

// A step along +z gives a walking yaw of 0, one along +x gives -90. The body eases toward that
// yaw, or toward the view when walking backwards.
float body_yaw_after(float body, float view_yaw, double dx, double dz, float moved, float limb_rate) {
    if (moved > 0.0001f) {
        float walking = static_cast<float>(std::atan2(dz, dx)) * 57.29578f - 90.0f;
        float facing = std::abs(entity_wrap_degrees(walking - view_yaw)) > kBackwardsAngle ? view_yaw : walking;
        body += entity_wrap_degrees(facing - body) * limb_rate;
    }
    float trail = entity_wrap_degrees(view_yaw - body);
    // With the view at 80 and the body at 0 the trail is 80, so the body turns by 30 and stays
    // exactly 50 behind.
    if (std::abs(trail) > kMaxHeadTurn) body += trail - (trail > 0 ? kMaxHeadTurn : -kMaxHeadTurn);
    return body;
}

}  // namespace

int32_t entity_pose_for_player_pose(int player_pose) {
    switch (player_pose) {
        case 1: return 5;  // crouching
        case 2: return 3;  // swimming
        default: return 0;
    }
}

void entity_store_sync_local_player(EntityStore& store, const Vec3d& position, float yaw, float pitch,
                                    std::array<ItemStack, kEntityEquipmentSlots> equipment,
                                    bool swinging, float swing_progress, float dt) {
    if (!store.local_player_id) return;
    auto found = store.entities.find(*store.local_player_id);
    if (found == store.entities.end()) return;
    Entity& entity = found->second;

    double dx = position.x - entity.pos.x;
    double dz = position.z - entity.pos.z;
    // Equal positions leave nothing to interpolate.
    entity.pos = entity.prev_pos = entity.target_pos = position;
    double distance = std::sqrt(dx * dx + dz * dz);
    float moved = distance <= kMaxAnimatedStep ? static_cast<float>(distance) : 0.0f;

    EntityFrameRates rates = entity_frame_rates(dt);
    entity_advance_limbs(entity, moved, dt, rates);
    entity_smooth_player(entity, position, moved, rates);

    float body = body_yaw_after(entity.body_yaw, yaw, dx, dz, moved, rates.limb);
    entity.body_yaw = entity.yaw_target = body;
    entity.head_yaw = entity.head_yaw_target = yaw;
    entity.pitch = pitch;
    entity.equipment = std::move(equipment);
    if (swinging) {
        EntityTime now = entity_store_now(store);
        double progress = swing_progress > 0 ? std::min(static_cast<double>(swing_progress), 1.0) : 0.0;
        // Converts progress into nanoseconds since the swing began: 0.5 gives 150,000,000.
        auto back = static_cast<EntityTime>(std::llround(progress * kSwingSeconds * 1e9));
        // Holds the start at 0 when the clock reads less than that offset.
        entity.swing_at = now > back ? now - back : 0;
    } else {
        entity.swing_at.reset();
    }
}
