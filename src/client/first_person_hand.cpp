/*
 * Gathers what is needed to draw the player's own hand: its pose, the held item, the skin and the
 * light. One function tells whether the hand shows at all; the other fills a frame from the tick's
 * state and does not repeat that check. A missing item model or skin leaves those fields at their
 * defaults and does not stop the rest.
 */
#include "client/first_person_hand.h"

#include <cmath>

#include "client/camera_step.h"
#include "client/entity_frame.h"
#include "client/hand_motion.h"
#include "client/hand_state.h"
#include "client/local_player_step.h"
#include "gamedata/item_table.h"
#include "render/entity_textures.h"
#include "render/model_store.h"
#include "world/world.h"

namespace {

// The held item's first-person model; an entity-model item also brings its model and
// texture, or nothing of them when either is missing.
void held_item_for_frame(const HandSources& sources, HandFrame& frame) {
    const HandState& hand = sources.hand;
    const ItemTable* items = sources.items;
    // The item drawn is the one the hand state shows, and its id is checked against the table
    // before it serves as an index.
    if (!hand.shown_present || !items || hand.shown_item >= items->entries.size()) return;
    const std::optional<uint16_t> entry = items->entries[hand.shown_item].model;
    if (!entry) return;
    const std::optional<ItemModelTransform> found =
        item_model_display_transform(items->models, *entry, DisplayContext::FirstPersonRightHand);
    if (!found) return;
    // Set before the entity-model checks, so an item whose model or texture is missing still keeps
    // its transform.
    frame.item = held_item_model_from(*found);
    if (found->kind != ItemModelKind::Entity || !found->entry || !found->entry->model_key ||
        !found->entry->texture_path)
        return;
    const ModelLayer* model = model_layer_get(found->entry->model_key);
    const std::optional<EntityTextureRef> texture =
        entity_texture_lookup(sources.textures, found->entry->texture_path);
    // Model, layer and extent are set together or not at all, so a model never goes out with a
    // layer that is not its own.
    if (!model || !texture) return;
    frame.item_model = model;
    frame.item_layer = texture->layer;
    frame.item_extent = texture->extent;
}

}  // namespace

bool first_person_hand_shown(const HandSources& sources) {
    return sources.spawned && !sources.camera.third_person_view && sources.game_mode != 3 && !sources.sleeping;
}

HandFrame first_person_hand_frame(const HandSources& sources, const WorldRenderer& renderer, float partial_tick,
                                  bool view_bobbing, uint32_t width, uint32_t height) {
    HandFrame frame;
    frame.pose = hand_pose_at(sources.hand, sources.walk, partial_tick, view_bobbing);
    frame.pitch = sources.camera.view.pitch;
    frame.yaw = sources.camera.view.yaw;
    held_item_for_frame(sources, frame);
    // Until the player list has the name this is the nil UUID, which is looked up like any other.
    const Uuid player = local_player_uuid(sources.entities, sources.player_name);
    if (const std::optional<PlayerSkin> skin = player_skin_for_uuid(sources.textures, player)) {
        frame.player = skin->model;
        frame.skin_layer = skin->layer;
    }
    // Stands when the camera's cell lies outside the world, where no light can be read.
    uint8_t light = 0xF0;
    if (const auto cell = camera_cell_in_world(sources.camera.block_origin))
        light = world_get_light(sources.world, (*cell)[0], (*cell)[1], (*cell)[2]);
    // Uses the same lightmap as the entity pass, so the hand is tinted like an entity in the
    // camera's cell.
    const Rgb& colour = renderer.lightmap_colours.cells[light];
    frame.light = {colour[0], colour[1], colour[2]};
    frame.width = width;
    frame.height = height;
    return frame;
}
