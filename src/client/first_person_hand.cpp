#include "client/first_person_hand.h"

#include <cmath>

#include "client/camera_step.h"
#include "client/entity_frame.h"
#include "render/model_store.h"
#include "world/world.h"

namespace {

constexpr Mat4 kNoBobbing{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float between(float previous, float current, float p) { return previous + p * (current - previous); }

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
        entity_texture_lookup(game.entity_textures, found->entry->texture_path);
    if (!model || !texture) return;
    frame.item_model = model;
    frame.item_layer = texture->layer;
    frame.item_extent = texture->extent;
}

}  // namespace

bool first_person_hand_shown(const GameState& game) {
    return game.spawned && !game.camera.third_person_view && game.game_mode != 3 && !game.sleep.sleeping;
}

HandPose hand_pose_for_frame(const GameState& game, float partial_tick, bool view_bobbing) {
    const float p = std::isfinite(partial_tick) ? partial_tick : 0.0f;
    const HandState& hand = game.hand;
    const WalkAnimation& walk = game.walk;
    HandPose pose;
    if (hand.use_kind != ItemUseKind::None) {
        pose.use_animation = uint8_t(hand.use_kind);
        pose.use_duration = hand.use_duration;
        pose.use_time_left = float(hand.use_remaining) - p + 1.0f;
    }
    // A swing that restarted since the last tick runs on from its end, not backwards.
    float d = hand.attack_animation - hand.previous_attack_animation;
    if (d < 0) d += 1.0f;
    pose.swing = hand.previous_attack_animation + p * d;
    pose.hand_height = between(hand.previous_equip_height, hand.equip_height, p);
    pose.bob_phase = -(walk.walk_distance + p * (walk.walk_distance - walk.previous_walk_distance));
    pose.bob_amount = view_bobbing ? between(walk.previous_bob, walk.bob, p) : 0.0f;
    pose.trail_pitch = between(walk.previous_sway_pitch, walk.sway_pitch, p);
    pose.trail_yaw = between(walk.previous_sway_yaw, walk.sway_yaw, p);
    return pose;
}

Mat4 frame_bob_matrix(const GameState& game, float partial_tick, bool view_bobbing) {
    if (!game.in_game || !view_bobbing) return kNoBobbing;
    const HandPose pose = hand_pose_for_frame(game, partial_tick, true);
    const Mat4 m = view_bobbing_matrix(pose.bob_phase, pose.bob_amount);
    for (float v : m)
        if (!std::isfinite(v)) return kNoBobbing;
    return m;
}

HandFrame first_person_hand_frame(GameState& game, const WorldRenderer& renderer, float partial_tick,
                                  bool view_bobbing, uint32_t width, uint32_t height) {
    HandFrame frame;
    frame.pose = hand_pose_for_frame(game, partial_tick, view_bobbing);
    frame.pitch = game.camera.view.pitch;
    frame.yaw = game.camera.view.yaw;
    held_item_for_frame(game, frame);
    if (const std::optional<PlayerSkin> skin = player_skin_for_uuid(game.entity_textures, local_player_uuid(game))) {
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
