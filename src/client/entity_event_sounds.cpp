/*
 * Turns three kinds of entity packets into sounds, particles and a flash of the sky. The entry
 * function looks at the packet's kind and hands it to one helper; other packets pass without
 * effect. The helpers draw their random numbers from the session's one sound generator, so the
 * number and order of draws in one effect shift the values the next one gets.
 */
#include "client/entity_event_sounds.h"

#include <algorithm>
#include <cmath>

#include "client/game_state.h"
#include "client/session_contexts.h"
#include "hud/server_hud.h"
#include "world/particle_types.h"
#include "world/particle_world.h"

namespace {

// Entity status bytes 47 to 52: the main hand, off hand, head, chest, legs and feet
// broke; by their inventory slots (the main hand's is the selected hotbar slot).
constexpr uint8_t kFirstBreakStatus = 47, kLastBreakStatus = 52;

// The shift keeps the top 24 bits of a 64-bit number, as many as a float holds exactly. Divided by
// 2^24 they give 0 up to but not including 1; rounding can never reach 1.
float event_uniform(const SessionEffects& effects) {
    return static_cast<float>(particle_rng_next(effects.sound_rng) >> 40) / 16777216.0f;
}

// Expects a status from 47 to 52. Selected hotbar slot 2 gives 38, and the clamp keeps the result
// at 44 or lower. Armour counts on from 5: status 49 (head) is slot 5, status 52 (feet) is slot 8.
size_t broken_slot(const ServerHud& hud, uint8_t status) {
    switch (status) {
        case 47: return 36 + std::min<size_t>(hud.selected_slot, 8);
        case 48: return 45;
        default: return size_t(5) + (status - 49);
    }
}

void item_broke(const EntityEventRecords& records, uint8_t status) {
    const SessionEffects& effects = records.effects;
    const PlayerState& player = effects.world.player;
    const Vec3d at{player.x, player.y, player.z};
    sound_play_event(effects.sounds, SoundRequest{"entity.item.break", at, 0.8f, 0.8f + event_uniform(effects) * 0.4f,
                                                  sound_category::kPlayer});
    const size_t slot = broken_slot(records.hud, status);
    const auto& inventory = records.hud.inventory;
    // The sound has played by now whatever the slot holds. The fragments take their look from the
    // item still in the slot, so an empty slot or a missing block table leaves the sound alone.
    if (slot >= inventory.size() || inventory[slot].empty || !effects.blocks) return;
    const ParticleOptions fragment{ParticleOptions::Item{static_cast<int32_t>(inventory[slot].item_id)}};
    const EyePosition eye = player_eye_position(player, 1.0);
    constexpr double kRadians = 0.0174533;
    const double a = double(records.yaw) * kRadians, b = double(records.pitch) * kRadians;
    // A point 0.6 ahead of the eye along the view and 0.3 below it. Yaw 0 and pitch 0 give eye.x,
    // eye.y - 0.3, eye.z + 0.6; a positive pitch looks down and lowers the point further.
    const ParticleVec place{eye.x - 0.6 * std::sin(a) * std::cos(b), eye.y - 0.3 - 0.6 * std::sin(b),
                            eye.z + 0.6 * std::cos(a) * std::cos(b)};
    // One NaN or infinite angle or coordinate spoils the place, and then no fragment is made.
    for (double v : place)
        if (!std::isfinite(v)) return;
    const ParticleSpawnContext spawn = particle_spawn_context_of(*effects.blocks);
    for (int n = 0; n < 5; ++n) {
        // Three draws per fragment, in this order. They give a sideways speed between -0.05 and
        // 0.05 on x and z, and an upward one from 0.15 to 0.25.
        const double u1 = event_uniform(effects), u2 = event_uniform(effects), u3 = event_uniform(effects);
        particles_spawn_named(effects.world.particles, "item", fragment, place,
                              ParticleVec{(u1 - 0.5) * 0.1, u2 * 0.1 + 0.15, (u3 - 0.5) * 0.1}, spawn);
    }
}

void picked_up(const SessionEffects& effects, int32_t collected) {
    const EntityStore& entities = effects.world.entities;
    const auto found = entities.entities.find(collected);
    // Place and type both come from the stored record, so an entity the store does not know makes
    // no sound.
    if (found == entities.entities.end()) return;
    // The difference of two draws lies between -1 and 1 and is mostly near 0. An orb's pitch thus
    // falls between 0.55 and 1.25, an item's between 0.6 and 3.4.
    const float r1 = event_uniform(effects), r2 = event_uniform(effects);
    const bool orb = found->second.type_name == "experience_orb";
    sound_play_event(effects.sounds, SoundRequest{orb ? "entity.experience_orb.pickup" : "entity.item.pickup",
                                               found->second.pos, orb ? 0.1f : 0.2f,
                                               orb ? (r1 - r2) * 0.35f + 0.9f : (r1 - r2) * 1.4f + 2.0f,
                                               sound_category::kPlayer});
}

void lightning(const SessionEffects& effects, const EntityPacket::Spawn& spawn) {
    const float r1 = event_uniform(effects), r2 = event_uniform(effects);
    const Vec3d at{spawn.x, spawn.y, spawn.z};
    sound_play_event(effects.sounds, SoundRequest{"entity.lightning_bolt.thunder", at, 10000.0f, 0.8f + r1 * 0.2f,
                                               sound_category::kWeather});
    sound_play_event(effects.sounds, SoundRequest{"entity.lightning_bolt.impact", at, 2.0f, 0.5f + r2 * 0.2f,
                                                  sound_category::kWeather});
    // Set, not added: a second bolt during a flash starts the three ticks again.
    effects.world.sky_flash_ticks = 3;
}

}  // namespace

void entity_event_sounds(const EntityEventRecords& records, const EntityPacket& packet) {
    const EntityStore& entities = records.effects.world.entities;
    if (const auto* status = std::get_if<EntityPacket::Event>(&packet.value)) {
        // An unset local player id equals no entity id. Other players' broken items are left out,
        // since the slot and view angles used are the local player's.
        if (entities.local_player_id == status->entity_id && status->status >= kFirstBreakStatus &&
            status->status <= kLastBreakStatus)
            item_broke(records, status->status);
    } else if (const auto* take = std::get_if<EntityPacket::TakeItem>(&packet.value)) {
        picked_up(records.effects, take->collected_id);
    } else if (const auto* spawn = std::get_if<EntityPacket::Spawn>(&packet.value)) {
        const int32_t kind = spawn->entity_type;
        // The type is an index sent by the server, so both bounds are checked before it is used; a
        // negative value would turn into a huge index in the cast. The name decides, not a fixed
        // number.
        if (kind >= 0 && static_cast<size_t>(kind) < entities.types.size() &&
            entities.types[static_cast<size_t>(kind)].name == "lightning_bolt")
            lightning(records.effects, *spawn);
    }
}
