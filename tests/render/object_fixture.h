// A scene of one object entity: textures that are all "present" on layer 3 with a
// quarter extent, items known by a few names, a light of its own and lists to fill.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "render/entity_objects.h"

// Members of the context point into this object and its callbacks capture it, so a copied or moved
// fixture would still use the old one's lists. Build it in place and keep it there.
struct ObjectFixture {
    // Times count in nanoseconds: now is second 100, and the entity spawns at second 99, so it is
    // one second old by default.
    static constexpr EntityTime kNow = 100'000'000'000ull;
    static constexpr EntityTime kSecond = 1'000'000'000ull;

    EntityTextures textures = entity_textures_new();
    EntityRenderContext context;
    std::vector<EntityVertex> vertices;
    std::vector<ItemDraw> items;
    std::vector<float> triangles;
    std::vector<WorldTextRun> texts;
    // Ids are unique, so looking a name up by id has one answer. The transparent comparison lets a
    // string_view be searched for without building a string.
    std::map<std::string, uint32_t, std::less<>> item_ids{
        {"egg", 10}, {"splash_potion", 11}, {"lingering_potion", 12}, {"tnt", 13},  {"fire_charge", 14},
        {"chest", 15}, {"hopper", 16},      {"filled_map", 17},      {"stone", 18}, {"firework_rocket", 19}};
    Entity entity;

    ObjectFixture() {
        // The same light everywhere, with three different channels so that swapped ones show.
        context.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{0.5f, 0.25f, 1.0f}; };
        context.items = &items;
        context.triangle_vertices = &triangles;
        context.text_runs = &texts;
        context.item_id_by_name = [this](std::string_view name) -> std::optional<uint32_t> {
            const auto found = item_ids.find(name);
            return found == item_ids.end() ? std::nullopt : std::optional<uint32_t>(found->second);
        };
        // Block state 1 is stone; every other state has no item.
        context.block_item_id = [](int32_t state) -> std::optional<uint32_t> {
            // 18 must stay the id of "stone" in the table above.
            return state == 1 ? std::optional<uint32_t>(18) : std::nullopt;
        };
        context.item_name = [this](uint32_t id) {
            for (const auto& [name, known] : item_ids)
                if (known == id) return name;
            // An unknown id gives an empty name, not a failure.
            return std::string();
        };
        entity.id = 7;
        entity.uuid = Uuid{0x1234, 0x5678};
        entity.spawned_at = kNow - kSecond;
    }

    // Every texture path looked up is present.
    void texture(const std::string& path) { textures.texture_cache[path] = EntityTextureRef{3, {0.25f, 0.25f}}; }
    // Stores an empty entry instead of erasing the key, which marks the path as looked up and
    // absent.
    void no_texture(const std::string& path) { textures.texture_cache[path] = std::nullopt; }

    // Reuses the one entity: data set earlier, the id and the spawn time carry over to the next
    // type.
    Entity& make(const std::string& type, Vec3d pos = {0.5, 64, 0.5}) {
        entity.type_name = type;
        entity.pos = pos;
        return entity;
    }

    void set(uint8_t index, EntityDataValue value) { entity.data[index] = std::move(value); }

    // Empties the lists first, so what they hold afterwards comes from this draw alone, and passes
    // on the renderer's own result.
    bool draw(const Vec3& p = {1, 2, 3}, EntityTime now = kNow) {
        vertices.clear();
        items.clear();
        triangles.clear();
        texts.clear();
        return entities_render_objects(textures, entity, p, now, context, vertices);
    }
};

inline EntityDataValue data_int(int32_t v) { return EntityDataValue{EntityDataValue::Int{v}}; }
inline EntityDataValue data_flag(bool v) { return EntityDataValue{EntityDataValue::Boolean{v}}; }
// Use an id from the fixture's table if the test needs the item's name.
inline EntityDataValue data_item(uint32_t id) {
    ItemStack stack;
    stack.empty = false;
    stack.item_id = id;
    stack.count = 1;
    return EntityDataValue{EntityDataValue::Item{stack}};
}
