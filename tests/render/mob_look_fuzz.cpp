// The mob look and pose rules on random kinds, synced data and variant registries:
// every answer has layers with model keys, and posing the first layer with any walk,
// age, look and swing (NaN and infinities included) writes only the model's parts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fuzz_agree.h"
#include "render/mob_appearance.h"
#include "render/model_store.h"
#include "render/pose_map.h"

namespace {

// Once the bytes run out every read gives zero, so a short or empty input still completes a run:
// counts drawn from then on are zero and their loops do not start.
struct LookBytes {
    const uint8_t* data;
    size_t size;
    uint8_t next() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    float next_float() {
        // The raw bit pattern becomes the float, so NaN, infinities and denormals are all
        // reachable. A numeric cast from the integer would give only finite whole numbers.
        const int32_t bits = next_int();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    int32_t next_int() {
        uint32_t v = 0;
        // The first byte ends up highest: 01 02 03 04 reads as 0x01020304, and an input that ends
        // after 01 02 reads as 0x01020000.
        for (int i = 0; i < 4; ++i) v = v << 8 | next();
        return int32_t(v);
    }
};

constexpr const char* kKinds[] = {
    "horse",   "sheep",      "tropical_fish", "panda",     "wolf",    "cow",      "pig",        "chicken",
    "cat",     "frog",       "slime",         "fox",       "bee",     "rabbit",   "shulker",    "llama",
    "phantom", "salmon",     "zombie",        "axolotl",   "parrot",  "skeleton", "enderman",   "evoker",
    "piglin",  "iron_golem", "spider",        "blaze",     "silverfish", "guardian", "bat",    "squid",
    "ghast",   "cod",        "villager",      "zombified_piglin", "pillager", "donkey", "player"};
constexpr const char* kRegistries[] = {"cow_variant", "pig_variant", "chicken_variant", "cat_variant",
                                       "frog_variant", "wolf_variant"};

JsonValue random_json(LookBytes& in) {
    switch (in.next() % 4) {
        case 0: return JsonValue();
        case 1: return JsonValue(std::string(1 + in.next() % 12, char('a' + in.next() % 26)));
        default: {
            JsonObject object;
            for (const char* key : {"asset_id", "baby_asset_id", "model", "assets", "baby_assets"})
                if (in.next() & 1) object.insert_or_assign(key, in.next() & 1 ? JsonValue("minecraft:x")
                                                                             : JsonValue(JsonObject()));
            return JsonValue(std::move(object));
        }
    }
}

}  // namespace

int mob_look_fuzz_one_input(const uint8_t* data, size_t size) {
    LookBytes in{data, size};
    VariantRegistries registries;
    for (uint8_t r = in.next() % 4; r > 0; --r) {
        VariantRegistry registry{kRegistries[in.next() % 6], {}};
        // Entries share one name, so a registry with two or three of them also covers duplicates,
        // as does picking the same registry twice.
        for (uint8_t n = in.next() % 4; n > 0; --n) registry.entries.push_back({"minecraft:e", random_json(in)});
        variant_registries_put(registries, std::move(registry));
    }
    Entity entity;
    const uint8_t pick = in.next();
    // Below 210 the pick wraps over the 39 known kinds, so 45 gives index 6, "pig". From 210 up it
    // is an unknown name of 0 to 39 letters: 210 gives ten, 240 an empty name.
    entity.type_name = pick < 210 ? kKinds[pick % (sizeof kKinds / sizeof *kKinds)] : std::string(pick % 40, 'q');
    for (uint8_t n = in.next() % 8; n > 0; --n) {
        // Indices run from 15 to 24 and may repeat, in which case the later value replaces the
        // earlier one. The value's type is drawn separately, so it need not suit the index.
        const uint8_t index = uint8_t(15 + in.next() % 10);
        switch (in.next() % 4) {
            case 0: entity.data[index] = EntityDataValue{EntityDataValue::Int{in.next_int()}}; break;
            case 1: entity.data[index] = EntityDataValue{EntityDataValue::Byte{in.next()}}; break;
            case 2: entity.data[index] = EntityDataValue{EntityDataValue::Long{int64_t(in.next_int())}}; break;
            default: entity.data[index] = EntityDataValue{EntityDataValue::Float{float(in.next_int())}}; break;
        }
    }
    const std::optional<MobAppearance> look = mobs_render(entity, registries, in.next() & 1);
    if (look) {
        agree(!look->layers.empty());
        for (const MobLayer& layer : look->layers) agree(layer.model.find('#') != std::string::npos);
        // A look may name a model that the store does not hold; there is then nothing to pose.
        if (const ModelLayer* model = model_layer_get(look->layers.front().model)) {
            PoseMap map;
            pose_map_fill(model->root, map);
            // Counted before posing, so a rule that inserts a part by writing to a missing name is
            // caught by the comparison afterwards.
            const size_t parts = map.parts.size();
            MobPoseInput input;
            input.limb_swing = in.next_float();
            input.limb_swing_amount = in.next_float();
            input.age_ticks = in.next_float();
            input.head_yaw = in.next_float();
            input.head_pitch = in.next_float();
            input.attack_progress = in.next_float();
            input.crouching = in.next() & 1;
            mob_pose(entity.type_name, map, input, entity);
            agree(map.parts.size() == parts);
            const PoseCallback pose = pose_map_lookup(map);
            agree(!pose("no part of any model"));
        }
    }
    return 0;
}
