/*
 * Works out what is drawn over the blocks in a frame: cracks on the blocks being broken and the
 * outline of the block the camera ray meets. world_overlays_frame resets the renderer's overlay
 * fields, runs the before-world hooks, casts the ray and then fills in cracks and outline. The
 * boxes for both come from the block table's shape list, through different shape indices: the
 * collision shape for cracks, the outline shape for the outline.
 */
#include "client/world_overlays.h"

#include "world/entity_store.h"
#include "world/mining.h"
#include "world/mob_category.h"
#include "world/raycast.h"

namespace {

BlockBox block_box(const ModelBox& b) { return {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z}; }

// A shape index past the table gives an empty list, the same result as a shape without boxes, so
// callers handle both cases as one.
std::vector<BlockBox> shape_boxes(const BlockStateTable& blocks, size_t shape) {
    std::vector<BlockBox> out;
    if (shape < blocks.shapes.size())
        for (const ModelBox& b : blocks.shapes[shape]) out.push_back(block_box(b));
    return out;
}

}  // namespace

std::optional<CrackEntry> breaking_overlay_next(BreakingCursor& cursor, const World& world,
                                                const BlockStateTable& blocks) {
    while (cursor.next < cursor.list.size()) {
        // The cursor moves on before the checks below, so a skipped block is not visited again and
        // the next call resumes after the entry returned here.
        const BreakingStage& s = cursor.list[cursor.next++];
        const auto state = world_get_block(world, s.cell.x, s.cell.y, s.cell.z);
        if (!state) continue;
        // A state beyond the table keeps shape 1. State 0 can reach the second branch only when
        // the table is empty, since a single entry would already cover index 0.
        size_t shape = 1;
        if (*state < blocks.states.size()) {
            const StateInfo& info = blocks.states[*state];
            if (info.render_kind == RenderKind::Hidden) continue;
            shape = info.collision_shape;
        } else if (*state == 0) {
            continue;
        }
        CrackEntry entry{s.cell.x, s.cell.y, s.cell.z, int32_t(s.stage), shape_boxes(blocks, shape)};
        if (entry.boxes.empty()) entry.boxes.push_back({0, 0, 0, 1, 1, 1});
        return entry;
    }
    return std::nullopt;
}

std::vector<CrackEntry> breaking_overlay_collect(std::span<const BreakingStage> list, const World& world,
                                                 const BlockStateTable& blocks) {
    std::vector<CrackEntry> out;
    BreakingCursor cursor{list};
    while (auto entry = breaking_overlay_next(cursor, world, blocks)) out.push_back(std::move(*entry));
    return out;
}

bool is_player_or_mob(std::string_view type_name) {
    return type_name == "player" || mob_is_hostile(type_name) || mob_is_passive(type_name);
}

OutlineTarget outline_target(const OverlaySources& sources) {
    if (!sources.spawned || sources.creative_open || !sources.blocks) return {};
    const FrameCamera& c = sources.camera;
    const CrosshairTarget target = raycast_crosshair_target(sources.world, *sources.blocks, sources.entities,
                                                            EyeRecord{c.x, c.y, c.z, c.yaw, c.pitch},
                                                            sources.game_mode == 1);
    if (target.entity_targeted) {
        // A targeted entity wins over the block: no cell is returned, so no outline is drawn. An
        // id that the store does not hold counts as not living.
        const auto it = sources.entities.entities.find(target.entity_id);
        return {std::nullopt, it != sources.entities.entities.end() && is_player_or_mob(it->second.type_name)};
    }
    if (!target.block_hit) return {};
    return {target.cell, false};
}

std::vector<BlockBox> outline_shape_boxes(const World& world, const BlockStateTable& blocks, const BlockPosition& cell) {
    const auto state = world_get_block(world, cell.x, cell.y, cell.z);
    if (!state || *state >= blocks.state_outline_shape.size()) return {};
    return shape_boxes(blocks, blocks.state_outline_shape[*state]);
}

void world_overlays_frame(WorldRenderer& renderer, const OverlaySources& sources) {
    // The reset comes before the hooks and before the return for missing block data, so nothing of
    // the last frame lingers. The style and the tint are not written again below, so what a hook
    // puts there stands for the frame, whereas cracks are replaced whenever block data exists.
    renderer.crack_entries.clear();
    renderer.outline.reset();
    renderer.outline_boxes.clear();
    renderer.outline_style.reset();
    renderer.hit_tint = kDefaultHitTint;
    const BeforeWorldContext context{sources.on, renderer, sources.chat, sources.player_name};
    for (auto hook : addon_hooks().before_world) hook(context);
    const OutlineTarget target = outline_target(sources);
    // Set before the return below, so the flag is fresh even without block data; outline_target
    // then gives false.
    sources.crosshair_targets_living = target.targets_living;
    if (!sources.blocks) return;
    const std::vector<BreakingStage> breaking =
        block_breaking_progress_list(sources.mining, sources.entities.local_player_id);
    renderer.crack_entries = breaking_overlay_collect(breaking, sources.world, *sources.blocks);
    if (const auto& cell = target.cell) {
        renderer.outline = std::array<int32_t, 3>{cell->x, cell->y, cell->z};
        renderer.outline_boxes = outline_shape_boxes(sources.world, *sources.blocks, *cell);
    }
}
