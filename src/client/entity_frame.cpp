/*
 * Builds one frame's entity geometry and text for the world renderer. The frame step brings the
 * entity store up to date, fills a context with camera, culling planes and lookups, and lets the
 * entity, item and block entity passes add to one shared vertex list. Only then are the vertices
 * copied to the renderer as bytes and changed texture layers uploaded, so a new pass has to come
 * before that copy. Skin intake uses the same texture array and the same upload.
 */
#include "client/entity_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "client/block_entity_step.h"
#include "client/game_log.h"
#include "client/name_tags.h"
#include "render/entity_items.h"
#include "render/entity_pass.h"
#include "render/gl_texture_array.h"
#include "render/skin_intake.h"
#include "world/entity_local_player.h"
#include "world/float_cast.h"
#include "client/scoreboard.h"
#include "render/block_entity_state.h"
#include "render/cosmetics_worker.h"
#include "render/skins_worker.h"

namespace {

constexpr GLenum kMaxArrayTextureLayers = 0x88FF;

void sync_local_player(const EntityFrameSources& sources, float partial_tick, float frame_delta) {
    EntityStore& store = sources.entities;
    if (!store.local_player_id) return;
    // Asked for on every frame, so the record comes back if the store has lost it. The UUID is nil
    // as long as the player list lacks the name.
    entity_store_ensure_player(store, *store.local_player_id, local_player_uuid(store, sources.player_name),
                               sources.player_name);
    const PlayerState& p = sources.player;
    // Places the player between the last two ticks, so the model moves with the frames and not in
    // tick-sized steps: from 10.0 to 10.5 at partial tick 0.25 gives 10.125.
    const double t = partial_tick;
    const Vec3d position{p.prev_x + (p.x - p.prev_x) * t, p.prev_y + (p.y - p.prev_y) * t,
                         p.prev_z + (p.z - p.prev_z) * t};
    entity_store_sync_local_player(store, position, sources.yaw, sources.pitch, sources.equipment,
                                   sources.attack_animation > 0, sources.attack_animation, frame_delta);
    const auto found = store.entities.find(*store.local_player_id);
    if (found != store.entities.end())
        // Emplaced rather than assigned: a whole value's assignment steps through all of its kinds.
        found->second.data[kEntityPoseIndex].value.emplace<EntityDataValue::Pose>(
            EntityDataValue::Pose{entity_pose_for_player_pose(p.pose)});
}

}  // namespace

Uuid local_player_uuid(const EntityStore& entities, std::string_view player_name) {
    for (const auto& [uuid, name] : entities.names_by_uuid)
        if (name == player_name) return uuid;
    return Uuid{};
}


void entity_textures_upload(WorldRenderer& renderer, EntityTextures& textures) {
    const GlFunctions& gl = renderer.gl;
    // Starts at 0 so that a query that writes nothing leaves the cap alone. The cap is only ever
    // lowered.
    GLint limit = 0;
    gl.glGetIntegerv(kMaxArrayTextureLayers, &limit);
    if (limit > 0) textures.max_layers = std::min(textures.max_layers, size_t(limit));
    if (auto sent = gl_upload_texture_array(renderer.model_program.texture_array, gl, textures.layers); !sent)
        game_log_line("Entiteittexturen niet geladen: " + sent.error().message);
    // Cleared after a failed upload too; otherwise the frame step would try again and log the
    // failure on every frame until the next change.
    textures.textures_changed = false;
}

// 70 becomes 85. The ceiling of 170 keeps the half angle at 85 degrees or less, well short of 90,
// where the tangent in the projection has no finite value.
float entity_cull_fov(float fov_degrees) { return std::min(fov_degrees + 15.0f, 170.0f); }

void entity_skin_intake(SkinsClient& skins, CosmeticsClient& cosmetics, EntityTextures& textures,
                        EntityStore& entities, WorldRenderer& renderer) {
    if (skin_intake_frame(skins, cosmetics, textures, entities, entity_store_now(entities)))
        entity_textures_upload(renderer, textures);
}

void entity_frame_step(const EntityFrameSources& sources, WorldRenderer& renderer, const FrameCamera& camera,
                       float partial_tick, float frame_delta, uint32_t width, uint32_t height) {
    entity_store_expire_removed(sources.entities, frame_delta);
    sync_local_player(sources, partial_tick, frame_delta);

    EntityRenderContext context;
    // A NaN or infinite camera ends the step before any vertex or text is touched; the store has
    // already been advanced by then.
    for (double c : {camera.x, camera.y, camera.z})
        if (!std::isfinite(c)) return;
    // Splits the camera into a whole block and a remainder, so that geometry near the camera keeps
    // its precision far from the world's origin. At x = 1000000.75 the origin is 1000000 and the
    // eye 0.75, where a float that size could only step by 0.0625. Floor also holds below zero:
    // -0.25 gives origin -1 and eye 0.75.
    context.origin = {float_to_i64_saturating(std::floor(camera.x)), float_to_i64_saturating(std::floor(camera.y)),
                      float_to_i64_saturating(std::floor(camera.z))};
    context.eye = {float(camera.x - double(context.origin[0])), float(camera.y - double(context.origin[1])),
                   float(camera.z - double(context.origin[2]))};
    context.camera_yaw = camera.yaw;
    context.camera_pitch = camera.pitch;
    context.fov = camera.fov;
    // A window of zero width or height counts as 1, which avoids a division by zero.
    context.aspect = float(std::max(width, 1u)) / float(std::max(height, 1u));
    const EntityPassContext pass{sources.on, context};
    // The hooks run when the camera fields are filled, but before the culling planes, lookups and
    // output lists are set.
    for (auto hook : addon_hooks().entity_pass) hook(pass);
    // Reverses the view test of first_person_hand_shown, so the player's model and the
    // first-person hand are not both shown.
    context.show_local_player = sources.third_person_view && sources.spawned && sources.game_mode != 3;
    // Near 0.05, far 4096: the culling only needs the sides right.
    const float f = 1.0f / std::tan(entity_cull_fov(camera.fov) * 0.5f * 0.017453292f);
    Mat4 projection{};
    projection[0] = f / std::max(context.aspect, 1e-6f);
    projection[5] = f;
    projection[10] = -1.0000244f;
    projection[11] = -1.0f;
    projection[14] = -0.10000122f;
    Mat4 view_proj{};
    // The view starts from the eye's remainder, so the planes are relative to the origin block.
    // Boxes tested against them must be relative to it as well.
    mat4_mul(view_proj, projection, world_view(camera.yaw, camera.pitch, context.eye));
    context.frustum = frustum_planes_from_matrix(view_proj);
    const World& world = sources.world;
    const Lightmap& lightmap = renderer.lightmap_colours;
    // Holds references to the world and the lightmap, so it must not be kept beyond this frame.
    // The light value of a cell is used directly as an index into the lightmap's colours.
    context.light_at = [&world, &lightmap](int32_t x, int32_t y, int32_t z) {
        const Rgb& cell = lightmap.cells[world_get_light(world, x, y, z)];
        return std::array<float, 3>{cell[0], cell[1], cell[2]};
    };

    context.variants = &sources.variants;
    // Armour is found by the worn item's name. The lookup holds its own share of the
    // item table, so it stays valid whatever later replaces the game's.
    context.item_name = [items = sources.items](uint32_t id) {
        return items && id < items->entries.size() ? items->entries[id].name : std::string();
    };
    // Mushrooms, pumpkins and carried blocks are found by name; a block's item is the
    // item of the block's own name.
    context.item_id_by_name = [items = sources.items](std::string_view name) -> std::optional<uint32_t> {
        if (!items) return std::nullopt;
        const auto found = items->by_name.find(std::string(name));
        return found == items->by_name.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    };
    context.block_item_id = [items = sources.items, blocks = sources.blocks](int32_t state) -> std::optional<uint32_t> {
        // The upper bound belongs to the cast below: without it state 65537 would wrap to 1 and
        // find another block's item.
        if (!items || !blocks || state <= 0 || state > 0xFFFF) return std::nullopt;
        const std::string_view name = block_state_name(*blocks, uint16_t(state));
        if (name.empty() || name == "air") return std::nullopt;
        const auto found = items->by_name.find(std::string(name));
        return found == items->by_name.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    };
    // Item frames draw their block model from the item model table, where the four
    // frame models follow the items.
    context.frame_model_id = [items = sources.items](std::string_view path) -> std::optional<uint32_t> {
        // Fewer entries than frame models would make the subtraction below wrap around. With 1000
        // entries and four frame models the first one is 996, and the third path gives 998.
        if (!items || items->models.icon_entry_count < kItemFrameModels.size()) return std::nullopt;
        const uint32_t first = items->models.icon_entry_count - uint32_t(kItemFrameModels.size());
        for (uint32_t i = 0; i < kItemFrameModels.size(); ++i) {
            if (path != kItemFrameModels[i]) continue;
            const uint32_t entry = first + i;
            // A known path can still have an empty entry in the table; the frame then gets no
            // model.
            if (entry < items->models.entries.size() && items->models.entries[entry]) return entry;
            return std::nullopt;
        }
        return std::nullopt;
    };
    const BitmapGlyphMap* font = renderer.text3d ? &renderer.text3d->layout.glyphs : nullptr;
    context.font = font;
    context.lightmap = &lightmap;
    renderer.triangle_vertices.clear();
    context.triangle_vertices = &renderer.triangle_vertices;
    // Collected apart from the renderer's own runs, to which the block entities write directly;
    // moved in behind theirs further down.
    std::vector<WorldTextRun> entity_texts;
    context.text_runs = &entity_texts;
    std::vector<ItemDraw> items;
    context.items = &items;
    std::vector<EntityVertex>& vertices = sources.vertices;
    EntityTextures& textures = sources.textures;
    vertices.clear();
    entities_render(textures, sources.entities, context, vertices);
    // Must follow entities_render, which fills the list of items to draw. Without an item table
    // that list is dropped.
    if (sources.items) entity_items_render(renderer, *sources.items, items, textures, vertices);
    const BlockEntityDrawing drawing{sources.block_entities, sources.blocks.get(), sources.animation_ticks, vertices};
    block_entity_frame_step(drawing, sources.world, context.light_at, context.origin, {camera.x, camera.y, camera.z}, font, partial_tick,
                            renderer.text_runs);
    std::move(entity_texts.begin(), entity_texts.end(), std::back_inserter(renderer.text_runs));
    NameTagFrame tags;
    tags.origin = context.origin;
    tags.camera = {camera.x, camera.y, camera.z};
    tags.camera_yaw = camera.yaw;
    tags.camera_pitch = camera.pitch;
    tags.font = font;
    tags.scoreboard = sources.scoreboard;
    tags.light_at = context.light_at;
    name_tags_layout(sources.entities, tags, renderer.text_runs);
    const size_t bytes = vertices.size() * sizeof(EntityVertex);
    // Also resizes to zero, so a frame without entities does not show the last one's vertices. The
    // copy is then skipped, as the data pointers of empty vectors may be null.
    renderer.entity_vertices.resize(bytes);
    if (bytes) std::memcpy(renderer.entity_vertices.data(), vertices.data(), bytes);
    // The flag is only raised here, never lowered, so layers that changed earlier in the frame go
    // out in the same single upload.
    if (block_entity_textures_drain(sources.block_entities, textures)) textures.textures_changed = true;
    if (textures.textures_changed) entity_textures_upload(renderer, textures);
}
