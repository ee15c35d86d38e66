#include "client/entity_event_sounds.h"

#include <algorithm>
#include <cmath>

#include "hud/gui_state.h"
#include "world/particle_types.h"
#include "world/particle_world.h"

namespace {

// Entity status bytes 47 to 52: the main hand, off hand, head, chest, legs and feet
// broke; by their inventory slots (the main hand's is the selected hotbar slot).
constexpr uint8_t kFirstBreakStatus = 47, kLastBreakStatus = 52;

float event_uniform(GameState& game) {
    return static_cast<float>(particle_rng_next(game.sound_rng) >> 40) / 16777216.0f;
}

size_t broken_slot(const GameState& game, uint8_t status) {
    switch (status) {
        case 47: return 36 + std::min<size_t>(game.server_hud->selected_slot, 8);
        case 48: return 45;
        default: return size_t(5) + (status - 49);
    }
}

void item_broke(GameState& game, uint8_t status) {
    const Vec3d at{game.player.x, game.player.y, game.player.z};
    sound_play_event(game.sounds,
                     SoundRequest{"entity.item.break", at, 0.8f, 0.8f + event_uniform(game) * 0.4f, sound_category::kPlayer});
    const size_t slot = broken_slot(game, status);
    if (slot >= game.server_hud->inventory.size() || game.server_hud->inventory[slot].empty || !game.blocks) return;
    const ParticleOptions fragment{ParticleOptions::Item{static_cast<int32_t>(game.server_hud->inventory[slot].item_id)}};
    const EyePosition eye = player_eye_position(game.player, 1.0);
    constexpr double kRadians = 0.0174533;
    const double a = double(game.yaw) * kRadians, b = double(game.pitch) * kRadians;
    const ParticleVec place{eye.x - 0.6 * std::sin(a) * std::cos(b), eye.y - 0.3 - 0.6 * std::sin(b),
                            eye.z + 0.6 * std::cos(a) * std::cos(b)};
    for (double v : place)
        if (!std::isfinite(v)) return;
    const ParticleSpawnContext spawn = particle_spawn_context_of(*game.blocks);
    for (int n = 0; n < 5; ++n) {
        const double u1 = event_uniform(game), u2 = event_uniform(game), u3 = event_uniform(game);
        particles_spawn_named(game.particles, "item", fragment, place,
                              ParticleVec{(u1 - 0.5) * 0.1, u2 * 0.1 + 0.15, (u3 - 0.5) * 0.1}, spawn);
    }
}

void picked_up(GameState& game, int32_t collected) {
    const auto found = game.entities.entities.find(collected);
    if (found == game.entities.entities.end()) return;
    const float r1 = event_uniform(game), r2 = event_uniform(game);
    const bool orb = found->second.type_name == "experience_orb";
    sound_play_event(game.sounds, SoundRequest{orb ? "entity.experience_orb.pickup" : "entity.item.pickup",
                                               found->second.pos, orb ? 0.1f : 0.2f,
                                               orb ? (r1 - r2) * 0.35f + 0.9f : (r1 - r2) * 1.4f + 2.0f,
                                               sound_category::kPlayer});
}

void lightning(GameState& game, const EntityPacket::Spawn& spawn) {
    const float r1 = event_uniform(game), r2 = event_uniform(game);
    const Vec3d at{spawn.x, spawn.y, spawn.z};
    sound_play_event(game.sounds, SoundRequest{"entity.lightning_bolt.thunder", at, 10000.0f, 0.8f + r1 * 0.2f,
                                               sound_category::kWeather});
    sound_play_event(game.sounds, SoundRequest{"entity.lightning_bolt.impact", at, 2.0f, 0.5f + r2 * 0.2f,
                                               sound_category::kWeather});
    game.sky_flash_ticks = 3;
}

}  // namespace

void entity_event_sounds(GameState& game, const EntityPacket& packet) {
    if (const auto* status = std::get_if<EntityPacket::Event>(&packet.value)) {
        if (game.entities.local_player_id == status->entity_id && status->status >= kFirstBreakStatus &&
            status->status <= kLastBreakStatus)
            item_broke(game, status->status);
    } else if (const auto* take = std::get_if<EntityPacket::TakeItem>(&packet.value)) {
        picked_up(game, take->collected_id);
    } else if (const auto* spawn = std::get_if<EntityPacket::Spawn>(&packet.value)) {
        const int32_t kind = spawn->entity_type;
        if (kind >= 0 && static_cast<size_t>(kind) < game.entities.types.size() &&
            game.entities.types[static_cast<size_t>(kind)].name == "lightning_bolt")
            lightning(game, *spawn);
    }
}
