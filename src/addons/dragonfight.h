// The ender dragon's client-side life, made from what the entity store knows: the
// wing beats, growls and dying explosions no server sends, the end crystals' beams,
// and, while the dragon fight addon is on, the fight's measure (start, end, crystals
// lost), the respawn ritual and the effect levels the frame turns into shake, screen
// grading, cards and world effects. One record lives for the whole run; the tick runs
// at 20 Hz, the frame-side steps are in dragonfight_view.h and dragonfight_world.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "world/entity_store.h"

struct DragonFightEffect {
    Vec3d position;
    float age = 0;  // seconds; negative: a delayed start
};

struct DragonFightBeam {
    Vec3d from, to;
};

struct DragonFightResult {
    uint64_t seconds = 0;
    uint32_t nanoseconds = 0;
    uint64_t crystals_destroyed = 0;
    EntityTime shown_at = 0;
};

struct DragonFightTitleCard {
    EntityTime started = 0;
    bool respawned = false;
    Vec3d anchor;
};

// Keyed with a key of its own, drawn anew at every reset, so a server cannot choose
// crystal ids that collide.
struct DragonCrystalHash {
    uint64_t key = 0;
    size_t operator()(int32_t id) const;
};
using DragonCrystalMap = std::unordered_map<int32_t, Vec3d, DragonCrystalHash>;

struct DragonFight {
    bool tracked = false;
    int32_t dragon_id = 0;
    Vec3d position, previous_position;
    int32_t phase = 0;  // 3 landing, 5-7 perched on the portal, 9 dying
    float health = 200;
    float flap_time = 0, previous_flap_time = 0;
    int32_t growl_ticks = 0;
    std::vector<DragonFightEffect> effects;
    std::vector<DragonFightBeam> beams;
    bool death_rays = false;
    float death_progress = 0;  // 0 to 200
    std::optional<int32_t> healing_crystal;
    std::optional<EntityTime> fight_start, fight_end;
    std::optional<DragonFightResult> result;
    std::optional<EntityTime> ritual_seen_at;
    std::optional<DragonFightTitleCard> title_card;
    DragonCrystalMap crystals;
    uint64_t crystals_max = 0;
    uint64_t crystals_destroyed = 0;
    uint64_t rng = 0;  // xorshift64, never reset
    float shake = 0, flash = 0, darkness = 0, roar = 0, pulse = 0, death_glow = 0, death_fade = 0, ritual = 0,
          respawn_glow = 0;
    float shown_health = 1, shown_health_hold = 0;
    float clock = 0;  // seconds of frame time since the reset
    EntityTime frame_now = 0;  // the instant the last frame advanced to
    uint32_t tick_count = 0;
    bool ritual_active = false, announced = false, in_end = false;
};

struct DragonFightRequest {
    enum class Kind : uint8_t { Sound, Particle };
    Kind kind = Kind::Sound;
    std::string name;  // sound event or particle type
    Vec3d position;
    float volume = 0, pitch = 0;  // sounds only
    friend bool operator==(const DragonFightRequest&, const DragonFightRequest&) = default;
};

// Shock effects kept at once: a flood of explosions must not grow the frame's geometry
// without bound; the oldest make way.
inline constexpr size_t kDragonFightMaxEffects = 32;

// Empty lists, a full trailing health bar and the generator's fixed start.
DragonFight dragonfight_new();

// One 20 Hz tick. The instant comes from the store's clock. in_end: the dimension is
// "minecraft:the_end"; addon_on: the dragon fight addon is active. Positions or health
// that are not finite numbers are ignored, so no level ever becomes one.
std::vector<DragonFightRequest> dragonfight_tick(DragonFight& fight, const EntityStore& store, const Vec3d& player,
                                                 bool in_end, bool addon_on);

// Every explosion the server reports.
void dragonfight_on_explosion(DragonFight& fight, const Vec3d& centre, const Vec3d& player, bool addon_on);

// The client's world was replaced; the generator keeps its state.
void dragonfight_reset(DragonFight& fight);

// The crystal nearest to `from` among those within 36 blocks of `around` on every
// axis; none when none is.
std::optional<int32_t> dragonfight_nearest_entity(const DragonCrystalMap& crystals, const Vec3d& around,
                                                  const Vec3d& from);

// Whether the dragon is alive: health above 0 and not in its dying phase.
inline bool dragonfight_alive(const DragonFight& fight) { return fight.health > 0 && fight.phase != 9; }
