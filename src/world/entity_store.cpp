/*
 * Turns server events into changes of the store's entity records, and once per frame eases what is
 * drawn toward them. An event goes by its variant kind to one overload of Applier, which writes
 * targets and time stamps; the per-frame step later reads those to move position, yaw and walk
 * animation. The local player's record is made by entity_store_ensure_player and skipped by that
 * step. Picked-up entities live on for a moment as copies in `pickups`, apart from the live
 * records. The remaining functions read synced data by index or share the per-frame arithmetic.
 */
#include "world/entity_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/clock.h"
#include "platform/random.h"
#include "world/entity_motion_kind.h"

// Shifts with xor and multiplications by odd constants can all be undone, so two different inputs
// never give the same 64-bit result. 0 stays 0.
uint64_t hash_mix64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

uint64_t process_hash_key() {
    // The static is filled once, on the first call. The key must not change afterwards: maps
    // already filled under the old key would look in the wrong buckets.
    static const uint64_t key = [] {
        uint8_t bytes[8] = {};
        uint64_t value = 0;
        if (os_random_bytes(bytes).ok()) {
            for (uint8_t b : bytes) value = (value << 8) | b;
        }
        // Without the OS generator the clock is still unknown to the server.
        return hash_mix64(value ^ clock_monotonic_nanos());
    }();
    return key;
}

namespace {

// Reads the kinds that hold a 32-bit number under differing member names. Byte and Boolean give
// nullopt here, so callers that want them test for them first.
std::optional<int32_t> integer_kind_value(const EntityDataValue& value) {
    using V = EntityDataValue;
    return std::visit(
        [](const auto& v) -> std::optional<int32_t> {
            using T = std::decay_t<decltype(v)>;
            // The chain has to be `if constexpr`: with a plain `if`, v.value of a Text, a string,
            // would have to convert to an integer and would not compile.
            if constexpr (std::is_same_v<T, V::Int> || std::is_same_v<T, V::Direction> ||
                          std::is_same_v<T, V::Pose>) {
                return v.value;
            } else if constexpr (std::is_same_v<T, V::BlockState> || std::is_same_v<T, V::OptionalBlockState>) {
                return v.state;
            } else if constexpr (std::is_same_v<T, V::RegistryId>) {
                return v.id;
            } else if constexpr (std::is_same_v<T, V::EnumValue>) {
                return v.ordinal;
            } else {
                return std::nullopt;
            }
        },
        value.value);
}

float move_seconds(const Entity& entity) {
    return entity_motion_kind(entity.type_name).kind == EntityMotionKind::NoMotion ? kServerMoveSeconds
                                                                                  : kTickSeconds;
}

// A new interpolation from where the entity is drawn toward where the server put it.
void start_move(Entity& entity, EntityTime now) {
    // Starting from the drawn position avoids a jump when a move arrives midway: drawn at 0.5 on
    // the way from 0 to 1, an entity told to go to 2 now slides from 0.5 to 2.
    entity.prev_pos = entity.pos;
    entity.target_pos = entity.server_pos;
    entity.moved_at = now;
    entity.interp_duration = move_seconds(entity);
}

// count - taken without leaving the i32 range: a server may send any pickup count.
int32_t saturating_minus(int32_t count, int32_t taken) {
    // The difference is taken in 64 bits, where it cannot overflow: 5 minus -2147483648 is
    // 2147483653, which is then clamped to 2147483647.
    int64_t rest = int64_t{count} - int64_t{taken};
    return static_cast<int32_t>(std::clamp<int64_t>(rest, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// std::visit needs an overload for each kind of event, so a new kind without one fails to compile.
// `now` is read once per event, so all stamps of one event agree. The overloads take non-const
// references because several move strings, stacks or values out of the packet.
struct Applier {
    EntityStore& store;
    EntityTime now;

    Entity* find(int32_t id) {
        auto found = store.entities.find(id);
        return found == store.entities.end() ? nullptr : &found->second;
    }

    void operator()(EntityPacket::Spawn& spawn) {
        Entity entity;
        // An index outside the list leaves the type name empty and the default size in place; the
        // record is made all the same.
        if (spawn.entity_type >= 0 && static_cast<size_t>(spawn.entity_type) < store.types.size()) {
            const EntityType& type = store.types[static_cast<size_t>(spawn.entity_type)];
            entity.type_name = type.name;
            entity.width = type.width;
            entity.height = type.height;
        }
        // Covers a player list entry that came before the spawn. The opposite order is handled in
        // the PlayerInfoUpdate overload, which names entities already present.
        if (auto name = store.names_by_uuid.find(spawn.uuid); name != store.names_by_uuid.end()) {
            entity.name = name->second;
        }
        Vec3d position{spawn.x, spawn.y, spawn.z};
        // All positions start equal, so the first frames interpolate between identical points
        // instead of sliding in from the origin.
        entity.target_pos = entity.pos = entity.prev_pos = entity.server_pos = position;
        entity.velocity = {spawn.velocity_x, spawn.velocity_y, spawn.velocity_z};
        entity.body_yaw = entity.yaw_target = spawn.yaw;
        entity.pitch = spawn.pitch;
        entity.head_yaw = entity.head_yaw_target = spawn.head_yaw;
        entity.spawn_data = spawn.data;
        entity.type_index = spawn.entity_type;
        entity.id = spawn.entity_id;
        entity.uuid = spawn.uuid;
        entity.moved_at = entity.spawned_at = now;
        entity.interp_duration = kServerMoveSeconds;
        // A spawn under an id already in use replaces the whole record, including its data,
        // equipment and vehicle.
        store.entities.insert_or_assign(spawn.entity_id, std::move(entity));
    }

    void operator()(EntityPacket::SetData& set) {
        Entity* entity = find(set.entity_id);
        if (!entity) return;
        for (EntityDataEntry& entry : set.values) {
            const auto* health = std::get_if<EntityDataValue::Float>(&entry.value.value);
            // A Float at index 9 counts as health, except on an "item". The first value of 0 or
            // less sets the time of death and later ones keep it; a value above 0 clears it. This
            // has to run before the move below, since `health` points into the entry.
            if (entry.index == 9 && health && entity->type_name != "item") {
                if (health->value <= 0 && !entity->died_at) entity->died_at = now;
                if (health->value > 0) entity->died_at.reset();
            }
            entity->data.insert_or_assign(entry.index, std::move(entry.value));
        }
    }

    void operator()(EntityPacket::Equipment& equipment) {
        Entity* entity = find(equipment.entity_id);
        if (!entity) return;
        for (EquipmentEntry& item : equipment.items) {
            // A slot of 8 or more is dropped, as it would write past the array.
            if (item.slot < kEntityEquipmentSlots) entity->equipment[item.slot] = std::move(item.stack);
        }
    }

    void operator()(EntityPacket::Event& event) {
        Entity* entity = find(event.entity_id);
        if (!entity) return;
        // Status 3 marks death just as zero health does; whichever arrives first sets the time,
        // and the other leaves it alone.
        if (event.status == 3 && !entity->died_at) entity->died_at = now;
        entity->status = std::pair{event.status, now};
    }

    void operator()(EntityPacket::Velocity& velocity) {
        if (Entity* entity = find(velocity.entity_id)) entity->velocity = {velocity.x, velocity.y, velocity.z};
    }

    void operator()(EntityPacket::TakeItem& take) {
        auto found = store.entities.find(take.collected_id);
        if (found == store.entities.end()) return;
        Entity& entity = found->second;
        EntityDataValue* item_value = nullptr;
        if (auto data = entity.data.find(8); data != entity.data.end()) item_value = &data->second;
        auto* item = item_value ? std::get_if<EntityDataValue::Item>(&item_value->value) : nullptr;
        // True when some of the stack stays behind. Without an item value at index 8, or with an
        // empty stack, the entity counts as taken whole unless it is an experience orb.
        bool partly = item && !item->stack.empty && item->stack.count > take.count;
        if (entity.type_name == "experience_orb" || partly) {
            // The copy is made before the count is lowered, so it carries the full stack: taking 3
            // of 10 leaves a live record with 7 and a copy with 10. An orb's record stays in the
            // map unchanged.
            Entity copy = entity;
            copy.pickup = std::pair{now, take.collector_id};
            if (partly) item->stack.count = saturating_minus(item->stack.count, take.count);
            store.pickups.push_back(std::move(copy));
            return;
        }
        // Picked up whole: the record itself becomes the copy.
        Entity copy = std::move(entity);
        // Erasing destroys the record that `entity` and `item` refer to, so the move has to come
        // first and only `copy` may be used from here on.
        store.entities.erase(found);
        copy.pickup = std::pair{now, take.collector_id};
        store.pickups.push_back(std::move(copy));
    }

    void operator()(EntityPacket::Link& link) {
        Entity* entity = find(link.entity_id);
        if (!entity) return;
        // An id of 0 or below releases the leash.
        if (link.other_entity_id > 0) {
            entity->leash_holder = link.other_entity_id;
        } else {
            entity->leash_holder.reset();
        }
    }

    void operator()(EntityPacket::Passengers& passengers) {
        // The packet's list is the complete set of riders, so all current ones are let off first;
        // a rider missing from the new list, or an empty list, thereby dismounts. Listed ids
        // without a record are skipped.
        for (auto& [id, entity] : store.entities) {
            if (entity.vehicle == passengers.vehicle_id) entity.vehicle.reset();
        }
        for (int32_t passenger : passengers.passenger_ids) {
            if (Entity* entity = find(passenger)) entity->vehicle = passengers.vehicle_id;
        }
    }

    void operator()(EntityPacket::Move& move) {
        Entity* entity = find(move.entity_id);
        if (!entity) return;
        // The offsets add to the server's last position, not to the drawn one, which may still be
        // midway; otherwise the error would grow with each move.
        entity->server_pos.x += move.dx;
        entity->server_pos.y += move.dy;
        entity->server_pos.z += move.dz;
        start_move(*entity, now);
        if (move.has_rotation) {
            entity->yaw_target = move.yaw;
            entity->pitch = move.pitch;
        }
    }

    void operator()(EntityPacket::Rotate& rotate) {
        Entity* entity = find(rotate.entity_id);
        if (!entity) return;
        // Yaw is a target that the per-frame step turns toward, while pitch has no target and
        // takes effect at once.
        entity->yaw_target = rotate.yaw;
        entity->pitch = rotate.pitch;
    }

    void operator()(EntityPacket::HeadRotation& rotation) {
        if (Entity* entity = find(rotation.entity_id)) entity->head_yaw_target = rotation.head_yaw;
    }

    void operator()(EntityPacket::Teleport& teleport) {
        Entity* entity = find(teleport.entity_id);
        if (!entity) return;
        uint32_t flags = teleport.relative_flags;
        // Each axis follows its own bit: with just the X bit set, x = 10 and a value of 2 give 12,
        // while y and z are replaced by the packet's values.
        auto place = [flags](double& current, double value, uint32_t bit) {
            current = (flags & bit) ? current + value : value;
        };
        place(entity->server_pos.x, teleport.x, kTeleportRelativeX);
        place(entity->server_pos.y, teleport.y, kTeleportRelativeY);
        place(entity->server_pos.z, teleport.z, kTeleportRelativeZ);
        start_move(*entity, now);
        // A relative yaw adds to the target, not to the partly turned body. The sum may leave the
        // 360-degree range, since the per-frame step wraps the difference.
        entity->yaw_target = (flags & kTeleportRelativeYaw) ? entity->yaw_target + teleport.yaw : teleport.yaw;
        entity->pitch = (flags & kTeleportRelativePitch) ? entity->pitch + teleport.pitch : teleport.pitch;
    }

    void operator()(EntityPacket::RemoveEntities& removal) {
        // Copies in `pickups` are not touched, so a pickup animation plays on after the removal.
        // Unknown ids do nothing.
        for (int32_t id : removal.entity_ids) store.entities.erase(id);
    }

    void operator()(EntityPacket::Hurt& hurt) {
        if (Entity* entity = find(hurt.entity_id)) entity->hurt_at = now;
    }

    void operator()(EntityPacket::Swing& swing) {
        if (Entity* entity = find(swing.entity_id)) entity->swing_at = now;
    }

    void operator()(EntityPacket::PlayerInfoUpdate& update) {
        // An entry carries just the fields that changed; an absent one leaves the stored value as
        // it was.
        for (PlayerInfoEntry& info : update.entries) {
            auto [slot, made] = store.players.try_emplace(info.uuid);
            PlayerListEntry& entry = slot->second;
            if (made) entry.uuid = info.uuid;
            if (info.name) {
                // The name goes to three places: live entities with this UUID, the table that
                // later spawns consult, and the list entry. The list entry comes last because it
                // moves the string out.
                for (auto& [id, entity] : store.entities) {
                    if (entity.uuid == info.uuid) entity.name = *info.name;
                }
                store.names_by_uuid.insert_or_assign(info.uuid, *info.name);
                entry.name = std::move(*info.name);
            }
            if (info.textures) entry.textures = std::move(info.textures);
            // Three outcomes: Set replaces the display name, Cleared removes it, and anything else
            // keeps it.
            if (info.display_name_change == DisplayNameChange::Set) {
                entry.display_name = std::move(info.display_name);
            } else if (info.display_name_change == DisplayNameChange::Cleared) {
                entry.display_name.reset();
            }
            if (info.game_mode) entry.game_mode = *info.game_mode;
            if (info.latency) entry.latency = *info.latency;
            if (info.list_order) entry.list_order = *info.list_order;
            if (info.listed) entry.listed = *info.listed;
            if (info.show_hat) entry.show_hat = *info.show_hat;
        }
    }

    void operator()(EntityPacket::PlayerInfoRemove& removal) {
        // Entities already in the world keep the name they were given; a later spawn with this
        // UUID will find none.
        for (const Uuid& uuid : removal.uuids) {
            store.names_by_uuid.erase(uuid);
            store.players.erase(uuid);
        }
    }
};

}  // namespace

size_t EntityIdHash::operator()(int32_t id) const {
    return static_cast<size_t>(hash_mix64(static_cast<uint32_t>(id) ^ process_hash_key()));
}

size_t UuidHash::operator()(const Uuid& uuid) const {
    uint64_t key = process_hash_key();
    // The first half is mixed before the second joins it. A plain xor of the halves would give 0
    // for any UUID whose halves are equal, putting all of those in one bucket.
    return static_cast<size_t>(hash_mix64(hash_mix64(uuid.most ^ key) ^ uuid.least));
}

EntityTime entity_store_now(const EntityStore& store) {
    return store.clock ? store.clock() : clock_monotonic_nanos();
}

float entity_seconds_between(EntityTime from, EntityTime to) {
    // The times are unsigned, so subtracting a later one would wrap to a huge number instead of
    // going negative.
    if (to <= from) return 0;
    EntityTime nanos = to - from;
    // Whole seconds and the remainder are converted apart: 2500000000 ns gives 2 + 0.5.
    return static_cast<float>(nanos / 1000000000u) + static_cast<float>(nanos % 1000000000u) / 1e9f;
}

void entity_store_apply_event(EntityStore& store, EntityPacket&& event) {
    Applier applier{store, entity_store_now(store)};
    std::visit(applier, event.value);
}

void entity_store_ensure_player(EntityStore& store, int32_t id, const Uuid& uuid, const std::string& name) {
    if (auto found = store.entities.find(id); found != store.entities.end() && found->second.type_name == "player") {
        return;
    }
    // Without a "player" type the index stays 0, and the spawn may take another type's name and
    // size; the end of this function puts those right.
    int32_t player_type = 0;
    for (size_t i = 0; i < store.types.size(); ++i) {
        if (store.types[i].name == "player") {
            player_type = static_cast<int32_t>(i);
            break;
        }
    }
    EntityPacket::Spawn spawn{};
    spawn.entity_id = id;
    spawn.uuid = uuid;
    spawn.entity_type = player_type;
    // Going through the normal spawn replaces a record of another type completely. The new one
    // starts at the origin with zero rotation, as nothing else is filled in.
    entity_store_apply_event(store, EntityPacket{spawn});
    Entity& entity = store.entities.at(id);
    entity.name = name;
    // Without a "player" type (no type list at all, say) the record would fail the test
    // above every frame and be made anew, losing its walk animation each time.
    if (entity.type_name != "player") {
        entity.type_name = "player";
        entity.width = kEntityDefaultWidth;
        entity.height = kEntityDefaultHeight;
    }
}

// Gives the shorter way round when applied to a difference of angles: 350 becomes 530, then 170,
// then -10. std::fmod keeps the sign of its input, hence the correction: -190 becomes -10, then
// 350, then 170.
float entity_wrap_degrees(float a) {
    float r = std::fmod(a + 180.0f, 360.0f);
    if (r < 0) r += 360.0f;
    return r - 180.0f;
}

EntityFrameRates entity_frame_rates(float dt) {
    EntityFrameRates rates;
    // The cap of 1 makes a long frame land on the target instead of overshooting: 0.1 s would give
    // 2.
    rates.turn = std::min(20 * dt, 1.0f);
    rates.limb = std::min(10 * dt, 1.0f);
    rates.ticks = std::min(std::max(20 * dt, 0.0f), 5.0f);
    // A quarter of the remaining gap closes per tick, whatever the frame rate: two ticks in one
    // frame give 1 - 0.5625 = 0.4375, the same as two frames of one tick.
    rates.smooth = 1 - std::pow(0.75, static_cast<double>(rates.ticks));
    rates.bob = 1 - std::pow(0.6f, rates.ticks);
    return rates;
}

void entity_advance_limbs(Entity& entity, float moved, float dt, const EntityFrameRates& rates) {
    entity.limb_swing += moved * 16.0f / 6.0f;
    // The target strength grows with horizontal speed and is full at 4 blocks per second: 0.1
    // blocks in 0.05 s is 2 blocks per second, so 0.5. A frame of no length counts as standing
    // still, which avoids dividing by zero.
    float target = dt > 0 ? std::min(0.25f * moved / dt, 1.0f) : 0.0f;
    entity.limb_amount += (target - entity.limb_amount) * rates.limb;
}

void entity_smooth_player(Entity& entity, const Vec3d& position, float moved, const EntityFrameRates& rates) {
    // The first call starts at the position itself, so there is no glide from the origin.
    if (!entity.smoothed_pos) entity.smoothed_pos = position;
    Vec3d& smoothed = *entity.smoothed_pos;
    auto follow = [&](double& axis, double target) {
        // A gap of more than 10 blocks is jumped at once, as after a teleport, and each axis
        // decides for itself.
        axis = std::abs(target - axis) > 10 ? target : axis + rates.smooth * (target - axis);
    };
    follow(smoothed.x, position.x);
    follow(smoothed.y, position.y);
    follow(smoothed.z, position.z);
    // Horizontal blocks per tick, at most 0.1; a frame of zero ticks gives 0 instead of a division
    // by zero.
    float per_tick = rates.ticks > 0 ? std::min(moved / rates.ticks, 0.1f) : 0.0f;
    entity.walk_bob += (per_tick - entity.walk_bob) * rates.bob;
}

void entity_store_expire_removed(EntityStore& store, float dt) {
    EntityTime now = entity_store_now(store);
    std::erase_if(store.pickups, [now](const Entity& copy) {
        // The test for a missing pickup comes first because the age is read from it; such a copy
        // is dropped too.
        return !copy.pickup || !(entity_seconds_between(copy.pickup->first, now) < kPickupSeconds);
    });
    EntityFrameRates rates = entity_frame_rates(dt);
    for (auto& [id, entity] : store.entities) {
        // The local player's record is animated by its own sync, from the player's
        // steps; a step here as well would pull its walk back toward rest every frame.
        if (id == store.local_player_id) continue;
        // The share of the way covered, held at 1 so that an entity waits at its target until the
        // next move: 0.05 s into a move of 0.15 s it is a third.
        float f = std::min(entity_seconds_between(entity.moved_at, now) / entity.interp_duration, 1.0f);
        Vec3d old = entity.pos;
        entity.pos.x = entity.prev_pos.x + f * (entity.target_pos.x - entity.prev_pos.x);
        entity.pos.y = entity.prev_pos.y + f * (entity.target_pos.y - entity.prev_pos.y);
        entity.pos.z = entity.prev_pos.z + f * (entity.target_pos.z - entity.prev_pos.z);
        // Wrapping the difference turns from 350 to 10 degrees through 20, not back through 340.
        entity.body_yaw += entity_wrap_degrees(entity.yaw_target - entity.body_yaw) * rates.turn;
        entity.head_yaw += entity_wrap_degrees(entity.head_yaw_target - entity.head_yaw) * rates.turn;
        // Height is left out, so falling or rising straight up does not swing the limbs.
        double dx = entity.pos.x - old.x;
        double dz = entity.pos.z - old.z;
        float moved = static_cast<float>(std::sqrt(dx * dx + dz * dz));
        entity_advance_limbs(entity, moved, dt, rates);
        if (entity.type_name == "player") entity_smooth_player(entity, entity.pos, moved, rates);
    }
}

void entity_store_clear(EntityStore& store) {
    store.entities.clear();
    store.pickups.clear();
}

// The pointer aims into the entity's own map and must not outlive the record.
const EntityDataValue* entity_data_get(const Entity& entity, uint8_t index) {
    auto found = entity.data.find(index);
    return found == entity.data.end() ? nullptr : &found->second;
}

int32_t entity_data_get_int(const Entity& entity, uint8_t index) {
    const EntityDataValue* value = entity_data_get(entity, index);
    // A missing value reads as 0, so callers cannot tell it from a real 0.
    if (!value) return 0;
    if (auto* byte = std::get_if<EntityDataValue::Byte>(&value->value)) return byte->value;
    if (auto* boolean = std::get_if<EntityDataValue::Boolean>(&value->value)) return boolean->value ? 1 : 0;
    return integer_kind_value(*value).value_or(0);
}

bool entity_data_has_bits(const Entity& entity, uint8_t index, int32_t mask) {
    // One shared bit is enough: value 4 with mask 6 gives true. A mask of 0 gives false.
    return (entity_data_get_int(entity, index) & mask) != 0;
}

bool entity_data_long_positive(const Entity& entity, uint8_t index) {
    const EntityDataValue* value = entity_data_get(entity, index);
    // Accepts the Long kind alone; a positive Int at this index still gives false.
    const auto* number = value ? std::get_if<EntityDataValue::Long>(&value->value) : nullptr;
    return number && number->value > 0;
}

bool entity_data_get_flag(const Entity& entity, uint8_t index) {
    const EntityDataValue* value = entity_data_get(entity, index);
    if (!value) return false;
    if (auto* boolean = std::get_if<EntityDataValue::Boolean>(&value->value)) return boolean->value;
    if (auto* byte = std::get_if<EntityDataValue::Byte>(&value->value)) return byte->value != 0;
    // Kinds without a 32-bit number, such as Float or Long, become 0 here and so read as false,
    // even when their value is not 0.
    return integer_kind_value(*value).value_or(0) != 0;
}

EntityStore::EntityStore(EntityStore&&) noexcept = default;
EntityStore& EntityStore::operator=(EntityStore&&) noexcept = default;
EntityStore::~EntityStore() = default;
