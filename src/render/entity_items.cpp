/*
 * Resolves item draws to models and turns them into vertices. Models of the Entity kind go to the
 * caller's entity vertices, the rest to the world vertices of the hand resources.
 * entity_items_render empties that second list before filling it, so all draws of a frame must
 * come in one call; the entity vertices are only appended to.
 */
#include "render/entity_items.h"

#include <algorithm>

#include "render/hand_geometry.h"
#include "render/mat4_ops.h"
#include "render/model_store.h"
#include "render/world_renderer.h"

namespace {

// The copies of one dropped stack scatter by this generator alone, seeded by the
// stack, so the same stack makes the same heap every frame.
struct HeapRandom {
    // Must start nonzero: shifts and xors of zero stay zero, and all copies would get the same
    // offset.
    uint64_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
        return float(state >> 40) / 16777216.0f;
    }
};

void entity_model_item(const ItemDraw& draw, const ItemModelTransform& answer, EntityTextures& textures,
                       std::vector<EntityVertex>& vertices) {
    const ItemModelEntry& entry = *answer.entry;
    if (!entry.model_key || !entry.texture_path) return;
    const ModelLayer* model = model_layer_get(entry.model_key);
    const std::optional<EntityTextureRef> texture = entity_texture_lookup(textures, entry.texture_path);
    if (!model || !texture) return;
    Mat4 m = display_transform_matrix(draw.matrix, answer.transform);
    // Negating y and z is a half turn about x, not a mirroring.
    mat4_then(m, mat4_scaling(1, -1, -1));
    ModelDrawParams params;
    params.texture_layer = texture->layer;
    params.uv_extent = texture->extent;
    params.colour = hand_light_bytes(draw.light);
    model_part_render(model->texture_width, model->texture_height, model->root, mat34_from_mat4(m), PoseCallback{},
                      params, vertices);
}

void dropped_copies_mesh(const ItemDraw& draw, const ItemModelTransform& answer, const HeldItemModel& model,
                         const HandResources& hand, std::vector<float>& out) {
    const DisplayTransform& t = answer.transform;
    // Raises the model by half its scaled height less its own translation, plus 1/16: scale 0.5
    // and translation 0.125 give 0.1875.
    const float lift = t.scale[1] * 0.5f - t.translation[1] + 0.0625f;
    Mat4 m0 = draw.matrix;
    mat4_then(m0, mat4_translation(0, lift, 0));
    // Kinds other than Quads count as 1/16 thick before scaling. Quads at scale 0.25 are 0.25 deep
    // and form a heap; a sprite at scale 0.5 is 0.03125 deep and fans out.
    const float depth = answer.kind == ItemModelKind::Quads ? t.scale[2] : t.scale[2] * 0.0625f;
    // The caller passes at least one copy; zero would wrap around in copies - 1 below.
    const uint32_t copies = std::min(draw.copies, kMostDroppedCopies);
    HeapRandom random{draw.seed | 1};
    const auto mesh = [&](const Mat4& m) { item_model_mesh(out, hand.sprite_masks, m, model, draw.light); };
    if (depth > 0.0625f) {
        // A thick model: the copies lie in a loose heap.
        mesh(m0);
        for (uint32_t i = 1; i < copies; ++i) {
            // Drawn in separate declarations because the order of evaluating call arguments is
            // unspecified, and the heap's shape depends on the order.
            const float a = random.next(), b = random.next(), c = random.next();
            Mat4 m = m0;
            mat4_then(m, mat4_translation(0.15f * (2 * a - 1), 0.15f * (2 * b - 1), 0.15f * (2 * c - 1)));
            mesh(m);
        }
        return;
    }
    // A flat item: the copies fan out one behind the other.
    Mat4 m = m0;
    // Starts half the fan's length back so that it is centred: three copies at depth 0.03125 lie
    // at -0.046875, 0 and 0.046875.
    mat4_then(m, mat4_translation(0, 0, float(copies - 1) * depth * 1.5f * -0.5f));
    mesh(m);
    for (uint32_t i = 1; i < copies; ++i) {
        mat4_then(m, mat4_translation(0, 0, depth * 1.5f));
        const float a = random.next(), b = random.next();
        // The sideways scatter goes on a copy, so it does not add up from one item to the next as
        // the depth steps do.
        Mat4 shifted = m;
        mat4_then(shifted, mat4_translation(0.075f * (2 * a - 1), 0.075f * (2 * b - 1), 0));
        mesh(shifted);
    }
}

}  // namespace

void entity_items_mesh(const ItemTable& items, std::span<const ItemDraw> draws, HandResources* hand,
                       EntityTextures& textures, std::vector<EntityVertex>& vertices) {
    for (const ItemDraw& draw : draws) {
        // An entry given by the draw itself takes precedence, and its item id is then not looked
        // at.
        std::optional<uint32_t> entry = draw.model_entry;
        if (!entry) {
            if (draw.item_id >= items.entries.size()) continue;
            entry = items.entries[draw.item_id].model;
        }
        if (!entry) continue;
        const std::optional<ItemModelTransform> answer =
            item_model_display_transform(items.models, *entry, draw.context);
        if (!answer || !answer->entry) continue;
        if (answer->kind == ItemModelKind::Entity) {
            entity_model_item(draw, *answer, textures, vertices);
            continue;
        }
        // Checked after the Entity kind, which needs no hand resources and is still drawn without
        // them.
        if (!hand) continue;
        const HeldItemModel model = held_item_model_from(*answer);
        if (draw.context == DisplayContext::Ground && draw.copies > 0)
            dropped_copies_mesh(draw, *answer, model, *hand, hand->world_vertices);
        else
            item_model_mesh(hand->world_vertices, hand->sprite_masks, draw.matrix, model, draw.light);
    }
}

void entity_items_render(WorldRenderer& renderer, const ItemTable& items, std::span<const ItemDraw> draws,
                         EntityTextures& textures, std::vector<EntityVertex>& vertices) {
    HandResources* hand = renderer.hand_batch ? &*renderer.hand_batch : nullptr;
    if (hand) hand->world_vertices.clear();
    entity_items_mesh(items, draws, hand, textures, vertices);
}
