/*
 * Carries the local player's own motion through a tick, around the physics. riding_step replaces
 * the player's position by one derived from its vehicle, while walk_step compares the position
 * before the physics with the present one and feeds the distance to the bob, the hand sway and the
 * step sounds. What has to last between ticks lives in WalkAnimation: running sums, the threshold
 * for the next step, and previous values saved just before the current ones change. eating_crumbs
 * keeps no state and works from the eye position and the view angles alone.
 */
#include "client/local_player_step.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/block_sound.h"
#include "client/hand_motion.h"
#include "client/game_state.h"
#include "world/float_cast.h"
#include "world/particle_types.h"
#include "world/particle_world.h"

namespace {

// Taken off the seat height to get the player's own y: on a pig at y 64 the player stands at 64 +
// 0.86875 - 0.6 = 64.26875.
constexpr double kRiderBelowSeat = 0.6;
constexpr float kStepVolume = 0.15f;

struct SeatRow {
    std::string_view name;
    double seat;
};
constexpr SeatRow kSeats[] = {
    {"pig", 0.86875},      {"mule", 1.2125},        {"horse", 1.44375},         {"donkey", 1.1125},
    {"nautilus", 1.1375},  {"zombie_nautilus", 1.1375}, {"zombie_horse", 1.31875}, {"skeleton_horse", 1.31875},
};

// A vector turned by the player's view: about x by -pitch, then about y by -yaw.
ParticleVec turned_by_view(const ParticleVec& v, float yaw_degrees, float pitch_degrees) {
    // With yaw 0 and pitch 90, a is -90 degrees and the forward vector (0, 0, 1) becomes (0, -1,
    // 0), straight down. The turn about x has to come first, since the turn about y uses its z.
    const double a = -static_cast<double>(pitch_degrees) * std::numbers::pi / 180.0;
    const double b = -static_cast<double>(yaw_degrees) * std::numbers::pi / 180.0;
    const double y = v[1] * std::cos(a) + v[2] * std::sin(a);
    const double z = v[2] * std::cos(a) - v[1] * std::sin(a);
    return {v[0] * std::cos(b) + z * std::sin(b), y, z * std::cos(b) - v[0] * std::sin(b)};
}

}  // namespace

double vehicle_seat_height(std::string_view type_name, float vehicle_height) {
    // Suffixes are matched so that variants with a prefix share one rule; the table below needs
    // the exact name. A type found in neither seats its rider at the vehicle's full height.
    if (type_name.ends_with("minecart")) return 0.1875;
    if (type_name.ends_with("boat") || type_name.ends_with("raft")) return vehicle_height / 3.0;
    for (const SeatRow& row : kSeats)
        if (row.name == type_name) return row.seat;
    return vehicle_height;
}

bool riding_step(WorldState& world) {
    if (!world.entities.local_player_id) return false;
    const auto self = world.entities.entities.find(*world.entities.local_player_id);
    if (self == world.entities.entities.end() || !self->second.vehicle) return false;
    const auto vehicle = world.entities.entities.find(*self->second.vehicle);
    // The vehicle's id may name an entity the store doesn't hold. All lookups come before the
    // first write, so a false return leaves the player as it was.
    if (vehicle == world.entities.entities.end()) return false;
    const Entity& ride = vehicle->second;
    PlayerState& player = world.player;
    player.prev_x = player.x, player.prev_y = player.y, player.prev_z = player.z;
    player.x = ride.pos.x;
    player.y = ride.pos.y + vehicle_seat_height(ride.type_name, ride.height) - kRiderBelowSeat;
    player.z = ride.pos.z;
    // Speed left from before the ride would otherwise still be there when the physics takes over
    // again.
    player.vx = player.vy = player.vz = 0;
    return true;
}

void walk_step(const WalkContext& context, double before_x, double before_z) {
    const PlayerState& player = context.player;
    WalkAnimation& walk = context.walk;
    const BlockEffects& blocks = context.blocks;
    const double dx = player.x - before_x, dz = player.z - before_z;
    float d = static_cast<float>(std::sqrt(dx * dx + dz * dz));
    // A NaN or infinity added to the running sums below would stay in them for good.
    if (!std::isfinite(d)) d = 0;  // a jump to nowhere walks no distance
    walk.previous_walk_distance = walk.walk_distance;
    walk.walk_distance += d * 0.6f;
    walk.previous_bob = walk.bob;
    // The bob closes 40% of the gap to its target each call: at full walking speed from rest it
    // goes 0, 0.04, 0.064, 0.0784, towards 0.1. In the air or flying the target is 0, so it fades
    // out the same way.
    const float target = player.on_ground && !player.flying ? std::min(d, 0.1f) : 0.0f;
    walk.bob += (target - walk.bob) * 0.4f;
    hand_sway_step(walk, context.pitch, context.yaw, context.hand_initialised);
    walk.moved_distance += d * 0.6f;

    // The sum grows by 0.6 per block, so whole numbers are passed about every 1.67 blocks. The
    // strict comparison keeps a player that hasn't moved yet silent, both values being 0.
    if (!blocks.blocks || !(walk.moved_distance > walk.next_step_distance)) return;
    // The tiny step down picks the block under the feet: standing at y 64 gives floor(63.99999) =
    // 63.
    const std::optional<uint16_t> state =
        world_get_block(blocks.world, floor_to_i32_saturating(player.x), floor_to_i32_saturating(player.y - 0.00001),
                        floor_to_i32_saturating(player.z));
    // Returning here leaves the threshold where it is, so a step that fell due over air is tried
    // again on the next call.
    if (!state || *state == 0) return;
    const RenderKind kind = block_state_info(*blocks.blocks, *state).render_kind;
    if (kind == RenderKind::Hidden || kind == RenderKind::Water) return;
    const bool in_fluid = player.in_water || player.in_lava;
    // The next whole number above the sum, not the old threshold plus one: a jump from 3.2 to 7.5
    // sets 8 and sounds once instead of catching up on each number passed.
    const float next = std::floor(walk.moved_distance) + 1.0f;
    // In a fluid the threshold moves on without this step sound, so no overdue step sounds on
    // leaving it.
    if (in_fluid) {
        walk.next_step_distance = next;
    } else if (player.on_ground && context.game_mode != 3) {
        walk.next_step_distance = next;
        if (const std::optional<BlockSound> sound = block_sound(blocks.tables, *blocks.blocks, *state, BlockSoundKind::Step))
            sound_play_event(blocks.sounds, SoundRequest{sound->event, Vec3d{player.x, player.y, player.z},
                                                          sound->volume * kStepVolume, sound->pitch,
                                                          sound_category::kPlayer});
    }
}

void eating_crumbs(const BlockEffects& effects, const PlayerState& player, float yaw, float pitch, int32_t item_id,
                   int32_t remaining, const std::function<float()>& draw) {
    const ParticleOptions crumb{ParticleOptions::Item{item_id}};
    const EyePosition eye = player_eye_position(player, 1.0);
    const ParticleSpawnContext spawn = effects.blocks ? particle_spawn_context_of(*effects.blocks) : ParticleSpawnContext{};
    for (int32_t n = remaining == 1 ? 16 : 5; n > 0; --n) {
        const double r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw();
        // The crumb flies up to 0.05 sideways and 0.1 to 0.2 upwards in the player's view. The
        // extra 0.05 at the spawn is added after the turn, so it points up in the world wherever
        // the player looks.
        const ParticleVec velocity = turned_by_view({(r1 - 0.5) * 0.1, r2 * 0.1 + 0.1, 0}, yaw, pitch);
        const ParticleVec offset = turned_by_view({(r3 - 0.5) * 0.3, -r4 * 0.6 - 0.3, 0.6}, yaw, pitch);
        const ParticleVec at{eye.x + offset[0], eye.y + offset[1], eye.z + offset[2]};
        // The eye and the angles are the same for each crumb, so when they give a position that
        // isn't finite the remaining crumbs would fare no better.
        if (!std::ranges::all_of(at, [](double v) { return std::isfinite(v); })) return;
        particles_spawn_named(effects.particles, "item", crumb, at, ParticleVec{velocity[0], velocity[1] + 0.05, velocity[2]},
                              spawn);
    }
}
