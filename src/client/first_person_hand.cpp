#include "client/first_person_hand.h"

#include <cmath>

#include "client/camera_step.h"
#include "client/entity_frame.h"
#include "client/hand_motion.h"
#include "render/entity_textures.h"
#include "render/model_store.h"
#include "world/world.h"

namespace {

// The held item's first-person model; an entity-model item also brings its model and
// texture, or nothing of them when either is missing.
void held_item_for_frame(GameState& game, HandFrame& frame) {
    const HandState& hand = game.hand;
    if (!hand.shown_present || !game.items || hand.shown_item >= game.items->entries.size()) return;
    const std::optional<uint16_t> entry = game.items->entries[hand.shown_item].model;
    if (!entry) return;
    const std::optional<ItemModelTransform> found =
        item_model_display_transform(game.items->models, *entry, DisplayContext::FirstPersonRightHand);
    if (!found) return;
    frame.item = held_item_model_from(*found);
    if (found->kind != ItemModelKind::Entity || !found->entry || !found->entry->model_key ||
        !found->entry->texture_path)
        return;
    const ModelLayer* model = model_layer_get(found->entry->model_key);
    const std::optional<EntityTextureRef> texture =
        entity_texture_lookup(*game.entity_textures, found->entry->texture_path);
    if (!model || !texture) return;
    frame.item_model = model;
    frame.item_layer = texture->layer;
    frame.item_extent = texture->extent;
}

}  // namespace

bool first_person_hand_shown(const GameState& game) {
    return game.spawned && !game.camera.third_person_view && game.game_mode != 3 && !game.sleep.sleeping;
}

HandFrame first_person_hand_frame(GameState& game, const WorldRenderer& renderer, float partial_tick,
                                  bool view_bobbing, uint32_t width, uint32_t height) {
    HandFrame frame;
    frame.pose = hand_pose_at(game.hand, game.walk, partial_tick, view_bobbing);
    frame.pitch = game.camera.view.pitch;
    frame.yaw = game.camera.view.yaw;
    held_item_for_frame(game, frame);
    if (const std::optional<PlayerSkin> skin = player_skin_for_uuid(*game.entity_textures, local_player_uuid(game))) {
        frame.player = skin->model;
        frame.skin_layer = skin->layer;
    }
    uint8_t light = 0xF0;
    if (const auto cell = camera_cell_in_world(game.camera.block_origin))
        light = world_get_light(game.world, (*cell)[0], (*cell)[1], (*cell)[2]);
    const Rgb& colour = renderer.lightmap_colours.cells[light];
    frame.light = {colour[0], colour[1], colour[2]};
    frame.width = width;
    frame.height = height;
    return frame;
}
