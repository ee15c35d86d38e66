/*
 * Follows the bed in the local player's synced entity data once a tick, moves the sleep state
 * along with it and hands the timer to the screens.
 */
#include "client/sleep_step.h"

#include <algorithm>

#include "client/game_state.h"
#include "hud/world_screens.h"

namespace {

constexpr uint8_t kBedPositionIndex = 14;

std::optional<BlockPosition> bed_of_local_player(const EntityStore& entities) {
    if (!entities.local_player_id) return std::nullopt;
    const auto it = entities.entities.find(*entities.local_player_id);
    if (it == entities.entities.end()) return std::nullopt;
    const EntityDataValue* value = entity_data_get(it->second, kBedPositionIndex);
    if (!value) return std::nullopt;
    const auto* bed = std::get_if<EntityDataValue::OptionalBlockPos>(&value->value);
    // A value of another type counts as no bed, just like an empty position.
    return bed ? bed->position : std::nullopt;
}

}  // namespace

void sleep_tick_step(WorldState& world) {
    SleepState& s = world.sleep;
    if (const auto bed = bed_of_local_player(world.entities)) {
        // Only lying down or changing beds clears the velocity, not every tick asleep.
        if (!s.sleeping || !(*bed == s.bed)) {
            world.player.vx = world.player.vy = world.player.vz = 0;
            s.bed = *bed;
        }
        s.sleeping = true;
        s.timer = std::min(s.timer + 1, kSleepFullTicks);
    } else {
        s.sleeping = false;
        // After waking, the timer climbs on from where it stood and drops to 0 instead of reaching
        // 110: 108, 109, 0. A timer at 0 rests there.
        if (s.timer != 0) s.timer = s.timer + 1 >= kSleepEndTicks ? 0 : s.timer + 1;
    }
    world.screens->sleep_timer = uint32_t(s.timer);
}
