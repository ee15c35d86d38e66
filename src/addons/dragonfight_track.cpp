/*
 * Follows the dragon fight tick by tick from the entity store: it finds the dragon, keeps its
 * health, phase and wing clock, compares the crystals with the previous tick to count losses, and
 * returns the sounds and particles to play. dragonfight_tick runs the dragon step first, then the
 * beams, then the crystals, because the later steps read the tracked flag and position the first
 * one sets. Game events also raise levels such as shake, flash and pulse on the shared
 * DragonFight. Explosions arrive through their own call and are judged by what the last tick left
 * there.
 */
#include "addons/dragonfight.h"

#include <algorithm>
#include <cmath>

namespace {

// 25 seconds: how long after the last ritual beam a new dragon still counts as respawned.
constexpr EntityTime kRitualMemoryNanos = 25'000'000'000ull;
constexpr double kCrystalCountRange = 160;
constexpr double kHealerRange = 36;
constexpr double kRitualRange = 8;
constexpr double kTwoPi = 6.283185307179586;

// Beyond this no world coordinate is real; such a position is ignored like a NaN.
constexpr double kLargestPosition = 1e8;

bool usable_position(const Vec3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::fabs(p.x) <= kLargestPosition &&
           std::fabs(p.y) <= kLargestPosition && std::fabs(p.z) <= kLargestPosition;
}

double distance_between(const Vec3d& a, const Vec3d& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// clamp(1 - d / range, 0, 1); 0 for a distance that is not a number (a player
// position gone wrong must not turn the levels into NaN).
float closeness(const Vec3d& player, const Vec3d& at, double range) {
    const double d = distance_between(player, at);
    if (!std::isfinite(d)) return 0;
    return static_cast<float>(std::clamp(1.0 - d / range, 0.0, 1.0));
}

// Zero would map to itself for ever, so the state must start nonzero; dragonfight_new seeds it and
// dragonfight_reset carries it over.
uint64_t xorshift_step(uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

float xorshift_float(uint64_t state) { return static_cast<float>(state >> 40) / 16777216.0f; }

uint64_t crystal_key_counter = 0;

DragonCrystalMap fresh_crystal_map() {
    crystal_key_counter += 1;
    return DragonCrystalMap(0, DragonCrystalHash{hash_mix64(process_hash_key() + crystal_key_counter)});
}

// Effects stay in the order they were added, so a full list drops its front. A negative age delays
// an effect: dragonfight_emit_shockwave skips it until the age reaches 0.
void add_effect(DragonFight& fight, const Vec3d& at, float age) {
    if (fight.effects.size() >= kDragonFightMaxEffects) fight.effects.erase(fight.effects.begin());
    fight.effects.push_back({at, age});
}

// Takes the lowest id when several dragons exist, so the choice does not depend on the store's
// iteration order. The pointer refers into the store; null means no dragon with a usable position.
const Entity* find_dragon(const EntityStore& store) {
    const Entity* dragon = nullptr;
    for (const auto& [id, entity] : store.entities) {
        if (entity.type_name != "ender_dragon" || !usable_position(entity.pos)) continue;
        if (!dragon || entity.id < dragon->id) dragon = &entity;
    }
    return dragon;
}

// Missing, non-float or non-finite health yields the fallback: the last health for a dragon
// already followed, 200 for a new one.
float health_of(const Entity& dragon, float fallback) {
    const EntityDataValue* value = entity_data_get(dragon, 9);
    if (!value) return fallback;
    const auto* f = std::get_if<EntityDataValue::Float>(&value->value);
    if (!f) return fallback;
    return std::isfinite(f->value) ? f->value : fallback;
}

int32_t phase_of(const Entity& dragon) {
    const EntityDataValue* value = entity_data_get(dragon, 16);
    if (!value) return 0;
    if (const auto* i = std::get_if<EntityDataValue::Int>(&value->value)) return i->value;
    if (const auto* b = std::get_if<EntityDataValue::Byte>(&value->value)) return b->value;
    return 0;
}

std::optional<BlockPosition> beam_target(const Entity& crystal) {
    const EntityDataValue* value = entity_data_get(crystal, 8);
    if (!value) return std::nullopt;
    if (const auto* target = std::get_if<EntityDataValue::OptionalBlockPos>(&value->value)) return target->position;
    return std::nullopt;
}

bool perched(int32_t phase) { return phase >= 5 && phase <= 7; }

// Runs when the dragon is no longer found in the store. Without a sign of death (no health left,
// phase 9 or a recorded end) no result is stored.
void record_result(DragonFight& fight, EntityTime now) {
    const bool died = fight.health <= 0 || fight.phase == 9;
    if (!fight.fight_start || !(died || fight.fight_end)) return;
    const EntityTime end = fight.fight_end.value_or(now);
    // Guards the unsigned subtraction. A span of 83.5 s is stored as 83 seconds and 500,000,000
    // nanoseconds.
    const EntityTime span = end > *fight.fight_start ? end - *fight.fight_start : 0;
    fight.result = DragonFightResult{span / 1'000'000'000ull, static_cast<uint32_t>(span % 1'000'000'000ull),
                                     fight.crystals_destroyed, now};
}

void first_sight(DragonFight& fight, const Entity& dragon, float health, int32_t phase, const Vec3d& player,
                 bool in_end, bool addon_on, EntityTime now) {
    if (fight.tracked || !fight.fight_start) {
        fight.fight_start = now;
        fight.crystals_max = fight.crystals_destroyed = 0;
        fight.fight_end.reset();
        fight.shown_health = std::clamp(health / 200.0f, 0.0f, 1.0f);
    }
    const bool recent =
        fight.ritual > 0.05f || (fight.ritual_seen_at && now - *fight.ritual_seen_at < kRitualMemoryNanos);
    fight.tracked = true;
    fight.dragon_id = dragon.id;
    // Equal positions make the first tick's movement zero, so the wing clock does not see a jump
    // from the old place.
    fight.position = fight.previous_position = dragon.pos;
    fight.phase = phase;
    fight.health = health;
    fight.flap_time = fight.previous_flap_time = 0;
    // After a ritual, tracked_step counts 0 down to -1 in this same tick and growls at once if the
    // dragon is alive and not perched; otherwise the first growl takes 101 such ticks.
    fight.growl_ticks = addon_on && recent ? 0 : 100;
    if (addon_on && in_end && health > 0 && (recent || !fight.announced)) {
        // A respawn is anchored on the centre column, 12 below the dragon but no higher than 68: y
        // 70 gives 58, y 128 gives 68.
        const Vec3d anchor = recent ? Vec3d{0, std::min(dragon.pos.y, 80.0) - 12, 0} : dragon.pos;
        fight.title_card = DragonFightTitleCard{now, recent, anchor};
        fight.shake = recent ? 1.0f : 0.5f * std::max(closeness(player, dragon.pos, 200), 0.3f);
        fight.pulse = recent ? 1.0f : 0.4f;
        fight.respawn_glow = recent ? 0.85f : 0.0f;
        if (recent) {
            add_effect(fight, anchor, 0);
            add_effect(fight, anchor, -0.25f);
            add_effect(fight, anchor, -0.5f);
        }
        // Spends the ritual, so that it cannot mark a later dragon as respawned too.
        fight.ritual_seen_at.reset();
        fight.ritual = 0;
    }
    // Set even when no card was shown, so from here on only a respawn brings one.
    fight.announced = true;
}

void tracked_step(DragonFight& fight, const Entity& dragon, float health, int32_t phase, const Vec3d& player,
                  bool addon_on, EntityTime now, std::vector<DragonFightRequest>& out) {
    const float r1 = xorshift_float(xorshift_step(fight.rng));
    const float r2 = xorshift_float(xorshift_step(fight.rng));
    const float r3 = xorshift_float(xorshift_step(fight.rng));
    const float r4 = xorshift_float(xorshift_step(fight.rng));
    // Read before the overwrite below, for the landing test at the end. On first sight it already
    // equals phase, so no landing fires.
    const int32_t previous_phase = fight.phase;
    fight.previous_position = fight.position;
    fight.position = dragon.pos;
    fight.phase = phase;
    fight.health = health;
    const Vec3d& at = fight.position;
    if (dragonfight_alive(fight)) {
        fight.previous_flap_time = fight.flap_time;
        if (perched(phase)) {
            fight.flap_time += 0.1f;
        } else {
            const float dx = static_cast<float>(at.x - fight.previous_position.x);
            const float dz = static_cast<float>(at.z - fight.previous_position.z);
            const float dy = static_cast<float>(at.y - fight.previous_position.y);
            const float h = std::sqrt(dx * dx + dz * dz);
            // Level hovering gives 0.2 a tick, one block of horizontal travel about 0.018, and
            // each block climbed doubles the step.
            const float step = 0.2f / (10 * h + 1) * std::pow(2.0f, dy);
            // A leap of hundreds of blocks in a tick would make the clock infinite for good.
            if (std::isfinite(step) && std::isfinite(fight.flap_time + step)) fight.flap_time += step;
        }
        // One wingbeat is one unit of flap_time. The sound falls on the tick where the cosine
        // rises through -0.3: in steps of 0.2 that is the move from 0.6 (-0.81) to 0.8 (0.31).
        const float flap_before = std::cos(static_cast<float>(kTwoPi) * fight.previous_flap_time);
        const float flap_now = std::cos(static_cast<float>(kTwoPi) * fight.flap_time);
        if (flap_before <= -0.3f && flap_now >= -0.3f)
            out.push_back({DragonFightRequest::Kind::Sound, "entity.ender_dragon.flap", at, 5.0f, 0.8f + 0.3f * r4});
        if (!perched(phase)) {
            fight.growl_ticks -= 1;
            if (fight.growl_ticks < 0) {
                out.push_back(
                    {DragonFightRequest::Kind::Sound, "entity.ender_dragon.growl", at, 2.5f, 0.8f + 0.3f * r1});
                fight.growl_ticks = 200 + static_cast<int32_t>(200 * r2);
                if (addon_on) {
                    const float a = closeness(player, at, 120);
                    fight.shake += 0.45f * a;
                    fight.roar = std::max(fight.roar, 0.35f + 0.65f * a);
                }
            }
        }
    } else {
        const Vec3d spark{at.x + 8 * (r1 - 0.5), at.y + 2 + 4 * (r2 - 0.5), at.z + 8 * (r3 - 0.5)};
        out.push_back({DragonFightRequest::Kind::Particle, "explosion", spark, 0, 0});
        // Only the first dying tick sets the end, so the death animation does not lengthen the
        // fight's time.
        if (!fight.fight_end) fight.fight_end = now;
        // Starts once per death, as dragonfight_tick clears the flag only when the dragon is gone;
        // phase 9 with health left does not start it.
        if (health <= 0 && !fight.death_rays) {
            fight.death_rays = true;
            fight.death_progress = 0;
            if (addon_on) {
                fight.death_glow = fight.death_fade = 1;
                fight.shake = 1;
            }
        }
    }
    if (addon_on && previous_phase == 3 && perched(phase)) {
        const float a = closeness(player, at, 80);
        fight.shake += 0.7f * a;
        fight.pulse = std::max(fight.pulse, 0.6f * a);
        add_effect(fight, at, 0);
    }
}

void beams_and_ritual(DragonFight& fight, const EntityStore& store, bool in_end, EntityTime now) {
    fight.in_end = in_end;
    fight.beams.clear();
    bool ritual = false;
    for (const auto& [id, crystal] : store.entities) {
        if (crystal.type_name != "end_crystal" || !usable_position(crystal.pos)) continue;
        const std::optional<BlockPosition> target = beam_target(crystal);
        if (!target) continue;
        const Vec3d& p = crystal.pos;
        fight.beams.push_back({Vec3d{p.x, p.y + 1.3, p.z}, Vec3d{target->x + 0.5, target->y + 0.5, target->z + 0.5}});
        if (std::fabs(p.x) < kRitualRange && std::fabs(p.z) < kRitualRange) ritual = true;
    }
    // Needs the tracked flag of this tick, so the dragon step must come first: beams during a
    // fight are no ritual.
    ritual = ritual && in_end && !fight.tracked;
    if (ritual) fight.ritual_seen_at = now;
    fight.ritual_active = ritual;
}

// Compares this tick's crystals with the last: ids {4, 7} followed by {7} count one as destroyed,
// with its effect at the position stored for 4.
void count_crystals(DragonFight& fight, const EntityStore& store, const Vec3d& player, bool addon_on) {
    DragonCrystalMap current(0, fight.crystals.hash_function());
    for (const auto& [id, crystal] : store.entities) {
        if (crystal.type_name != "end_crystal" || !usable_position(crystal.pos)) continue;
        if (std::fabs(crystal.pos.x) < kCrystalCountRange && std::fabs(crystal.pos.z) < kCrystalCountRange)
            current.emplace(crystal.id, crystal.pos);
    }
    for (const auto& [id, at] : fight.crystals) {
        if (current.contains(id)) continue;
        fight.crystals_destroyed += 1;
        if (!addon_on) continue;
        // From 30 blocks away the shake gains 0.3, while flash and pulse, with a longer reach and
        // a floor, are raised to about 0.88 and 0.87.
        const float a60 = closeness(player, at, 60), a160 = closeness(player, at, 160);
        fight.flash = std::max(fight.flash, 0.35f + 0.65f * a160);
        fight.shake += 0.6f * a60;
        fight.pulse = std::max(fight.pulse, 0.3f + 0.7f * a160);
        add_effect(fight, at, 0);
    }
    fight.crystals = std::move(current);
    fight.crystals_max = std::max<uint64_t>(fight.crystals_max, fight.crystals.size());
    fight.tick_count += 1;
    // Drops a lost healer at once, since the search below runs only every tenth tick.
    if (fight.healing_crystal && !fight.crystals.contains(*fight.healing_crystal)) fight.healing_crystal.reset();
    if (fight.tick_count % 10 == 0) {
        fight.healing_crystal = dragonfight_alive(fight)
                                    ? dragonfight_nearest_entity(fight.crystals, fight.position, fight.position)
                                    : std::nullopt;
    }
}

}  // namespace

// The cast through uint32_t stops a negative id from spreading its sign into the upper half before
// the key is mixed in.
size_t DragonCrystalHash::operator()(int32_t id) const {
    return static_cast<size_t>(hash_mix64(static_cast<uint64_t>(static_cast<uint32_t>(id)) ^ key));
}

DragonFight dragonfight_new() {
    DragonFight fight;
    fight.rng = 0x9E3779B97F4A7C15ull;
    fight.crystals = fresh_crystal_map();
    return fight;
}

std::vector<DragonFightRequest> dragonfight_tick(DragonFight& fight, const EntityStore& store, const Vec3d& player,
                                                 bool in_end, bool addon_on) {
    std::vector<DragonFightRequest> out;
    const EntityTime now = entity_store_now(store);
    const Entity* dragon = find_dragon(store);
    if (!dragon) {
        if (fight.tracked) {
            // Must precede the resets, which erase the start and end it reads.
            record_result(fight, now);
            fight.fight_start.reset();
            fight.fight_end.reset();
            fight.death_rays = false;
            fight.death_progress = 0;
            fight.healing_crystal.reset();
            fight.crystals.clear();
        }
        fight.tracked = false;
    } else {
        const bool same = fight.tracked && fight.dragon_id == dragon->id;
        const float health = health_of(*dragon, same ? fight.health : 200.0f);
        const int32_t phase = phase_of(*dragon);
        if (!same) first_sight(fight, *dragon, health, phase, player, in_end, addon_on, now);
        tracked_step(fight, *dragon, health, phase, player, addon_on, now, out);
    }
    beams_and_ritual(fight, store, in_end, now);
    // A dragon tracked outside the End leaves the crystal set untouched. With none tracked it is
    // emptied, so the next fight does not count old crystals as destroyed.
    if (fight.tracked && in_end) {
        count_crystals(fight, store, player, addon_on);
    } else if (!fight.tracked) {
        fight.crystals.clear();
    }
    fight.shake = std::min(fight.shake, 1.0f);
    return out;
}

void dragonfight_on_explosion(DragonFight& fight, const Vec3d& centre, const Vec3d& player, bool addon_on) {
    if (!addon_on || !fight.in_end || !(fight.ritual > 0 || fight.ritual_active || fight.tracked)) return;
    if (!usable_position(centre)) return;
    add_effect(fight, centre, 0);
    const float a = closeness(player, centre, 180);
    fight.flash = std::max(fight.flash, 0.3f + 0.7f * a);
    fight.pulse = std::max(fight.pulse, 0.25f + 0.6f * a);
    fight.shake += 0.5f * closeness(player, centre, 70);
}

void dragonfight_reset(DragonFight& fight) {
    // Kept, so a reset does not replay the same random sequence.
    const uint64_t rng = fight.rng;
    fight = DragonFight{};
    fight.rng = rng;
    fight.crystals = fresh_crystal_map();
}

// The box a crystal must lie in is centred on around, while from ranks by distance. The box
// reaches 36 per axis, so a crystal 30 off on all three passes at 52 blocks.
std::optional<int32_t> dragonfight_nearest_entity(const DragonCrystalMap& crystals, const Vec3d& around,
                                                  const Vec3d& from) {
    std::optional<int32_t> best;
    double best_distance = 0;
    for (const auto& [id, at] : crystals) {
        if (std::fabs(at.x - around.x) > kHealerRange || std::fabs(at.y - around.y) > kHealerRange ||
            std::fabs(at.z - around.z) > kHealerRange)
            continue;
        const double dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
        const double d = dx * dx + dy * dy + dz * dz;
        if (!best || d < best_distance) best = id, best_distance = d;
    }
    return best;
}
