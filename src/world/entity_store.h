// The client's copy of every entity the server has told it about, one record per
// network entity id, plus the player list by UUID. Only the game thread touches it:
// it applies the entity events it drains from the game channel, advances the drawn
// positions and animations once per frame, and lets the client motion move some
// entities between server updates (entity_motion.h).
//
// Times are nanoseconds of the monotonic clock, read through the store's clock so
// that tests can drive it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/entity_data.h"
#include "net/entity_packet.h"
#include "net/item_types.h"
#include "world/entity_types.h"

using EntityTime = uint64_t;  // nanoseconds of the monotonic clock
// The store's clock: the monotonic clock unless a test gives its own. Clocks compare by
// identity: two stores read the same time when they hold the same clock.
class EntityClock {
public:
    EntityClock() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, EntityClock>)
    EntityClock(F now) : now_(std::make_shared<const std::function<EntityTime()>>(std::move(now))) {}

    explicit operator bool() const { return now_ && *now_; }
    EntityTime operator()() const { return (*now_)(); }
    friend bool operator==(const EntityClock&, const EntityClock&) = default;

private:
    std::shared_ptr<const std::function<EntityTime()>> now_;
};

inline constexpr size_t kEntityEquipmentSlots = 8;
// How long a picked-up entity's copy stays for the pickup animation, and how long a
// server move of an entity without client motion is drawn over.
inline constexpr float kPickupSeconds = 0.15f;
inline constexpr float kServerMoveSeconds = 0.15f;
// A server move of an entity the client moves itself takes one tick.
inline constexpr float kTickSeconds = 0.05f;

struct Entity {
    std::optional<Vec3d> smoothed_pos;  // players only; absent at spawn
    std::array<ItemStack, kEntityEquipmentSlots> equipment;  // main hand, off hand, feet, legs, chest, head, 2 more
    EntityTime moved_at = 0;     // start of the current interpolation
    EntityTime spawned_at = 0;
    std::optional<EntityTime> hurt_at;
    std::optional<EntityTime> swing_at;
    std::optional<EntityTime> died_at;
    std::unordered_map<uint8_t, EntityDataValue> data;  // synced data by index
    Uuid uuid;
    std::string type_name;  // empty when the type index was out of range
    std::optional<std::string> name;  // player name
    std::optional<int32_t> vehicle;
    std::optional<int32_t> leash_holder;
    std::optional<std::pair<EntityTime, int32_t>> pickup;  // on a copy in pickups: when, and the collector
    std::optional<std::pair<uint8_t, EntityTime>> status;  // last entity status byte and when
    Vec3d target_pos;  // where the interpolation ends
    Vec3d pos;         // drawn this frame
    Vec3d prev_pos;    // where the interpolation started
    Vec3d server_pos;  // as the server last placed it; relative moves add to it
    Vec3d velocity;    // blocks per tick
    int32_t id = 0;
    int32_t type_index = 0;
    float width = kEntityDefaultWidth;
    float height = kEntityDefaultHeight;
    float interp_duration = kServerMoveSeconds;  // seconds from prev_pos to target_pos
    uint32_t age_ticks = 0;  // client motion ticks so far
    float body_yaw = 0;
    float pitch = 0;
    float head_yaw = 0;
    float yaw_target = 0;
    float head_yaw_target = 0;
    float limb_swing = 0;   // walk-animation phase
    float limb_amount = 0;  // walk-animation strength, 0 to 1
    int32_t spawn_data = 0;  // the spawn's data value (a falling block's state)
    float walk_bob = 0;      // players only
    bool on_ground = false;  // written by the client motion

    friend bool operator==(const Entity&, const Entity&) = default;
};

struct PlayerListEntry {
    Uuid uuid;
    std::string name;  // empty until an update carries one
    std::optional<std::string> textures;  // the "textures" profile property, as received
    std::optional<std::string> display_name;  // section-sign text
    int32_t game_mode = 0;
    int32_t latency = 0;
    int32_t list_order = 0;
    bool listed = false;
    bool show_hat = false;

    friend bool operator==(const PlayerListEntry&, const PlayerListEntry&) = default;
};

// The process's own hash key, random per run, and the 64-bit mixer the hashers below
// use; other tables keyed by what the server chooses hash with them as well.
uint64_t process_hash_key();
uint64_t hash_mix64(uint64_t x);

// Ids and UUIDs are chosen by the server, so the maps hash them with a key of the
// process's own that the server cannot predict.
struct EntityIdHash {
    size_t operator()(int32_t id) const;
};
struct UuidHash {
    size_t operator()(const Uuid& uuid) const;
};

struct EntityStore {
    EntityStore() = default;
    EntityStore(const EntityStore&) = default;
    EntityStore& operator=(const EntityStore&) = default;

    std::vector<EntityType> types;  // by protocol type id; from the boot data
    std::vector<Entity> pickups;    // copies of just-picked-up entities, kept 0.15 s
    std::optional<int32_t> local_player_id;  // set by the game thread
    std::unordered_map<int32_t, Entity, EntityIdHash> entities;
    std::unordered_map<Uuid, std::string, UuidHash> names_by_uuid;
    std::unordered_map<Uuid, PlayerListEntry, UuidHash> players;
    EntityClock clock;  // the monotonic clock when empty

    // Made once, in entity_store.cpp, rather than again in every file that moves or drops one.
    EntityStore(EntityStore&&) noexcept;
    EntityStore& operator=(EntityStore&&) noexcept;
    ~EntityStore();

    friend bool operator==(const EntityStore&, const EntityStore&) = default;
};

EntityTime entity_store_now(const EntityStore& store);

// Applies one entity event, taking what it carries. Events about unknown ids are
// ignored. Never fails. Taken by reference: a packet passed by value would be moved and
// destroyed, through every one of its kinds, inline at each caller.
void entity_store_apply_event(EntityStore& store, EntityPacket&& event);

// Makes sure the local player has a "player" record under its id, replacing a record
// of another type; an existing player record is left as it is.
void entity_store_ensure_player(EntityStore& store, int32_t id, const Uuid& uuid, const std::string& name);

// The per-frame step: drops pickup copies older than 0.15 s, then advances every
// entity's interpolation, turning and walk animation by a frame of dt seconds. The
// local player's record is left to entity_store_sync_local_player.
void entity_store_expire_removed(EntityStore& store, float dt);

// Drops every entity and pickup copy; the types, the player list, the names and the
// local player's id stay.
void entity_store_clear(EntityStore& store);

const EntityDataValue* entity_data_get(const Entity& entity, uint8_t index);
// Integer kinds give their value, Byte and Boolean their byte; anything else 0.
int32_t entity_data_get_int(const Entity& entity, uint8_t index);
// Boolean its value; Byte and integer kinds value != 0; anything else false.
bool entity_data_get_flag(const Entity& entity, uint8_t index);
// True when the value at the index is of a kind entity_data_get_int reads and has a
// bit of the mask set.
bool entity_data_has_bits(const Entity& entity, uint8_t index, int32_t mask);
// True when the value at the index is a 64-bit integer above 0 (an anger end time).
bool entity_data_long_positive(const Entity& entity, uint8_t index);

// Seconds from `from` to `to` as f32 (0 when `to` is earlier).
float entity_seconds_between(EntityTime from, EntityTime to);

// The per-frame rates of a frame of dt seconds, shared by the per-frame step and the
// local player's sync.
struct EntityFrameRates {
    float turn = 0;     // min(20 dt, 1)
    float limb = 0;     // min(10 dt, 1)
    float ticks = 0;    // min(max(20 dt, 0), 5)
    double smooth = 0;  // 1 - 0.75^ticks
    float bob = 0;      // 1 - 0.6^ticks
};
EntityFrameRates entity_frame_rates(float dt);

// A player's walk animation, smoothed position and walk bob for a frame in which it
// moved `moved` blocks horizontally.
void entity_advance_limbs(Entity& entity, float moved, float dt, const EntityFrameRates& rates);
void entity_smooth_player(Entity& entity, const Vec3d& position, float moved, const EntityFrameRates& rates);

// ((a + 180) mod 360, plus 360 when negative) - 180, in f32 with a truncating remainder.
float entity_wrap_degrees(float a);
