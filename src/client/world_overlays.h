// What the game hands the world renderer to draw over the blocks each frame: the
// cracks of every block being broken (the server's reports and the local digging)
// and the outline of the block under the crosshair.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "addons/addon_hooks.h"
#include "gamedata/block_state_table.h"
#include "render/crack_overlay.h"
#include "render/world_renderer.h"
#include "world/breaking_progress.h"
#include "world/frame_camera.h"
#include "world/world.h"

struct EntityStore;
struct MiningState;

// Walks a breaking list, giving each block that shows a crack with its shape boxes.
struct BreakingCursor {
    std::span<const BreakingStage> list;
    size_t next = 0;
};

// The next entry whose block is loaded and not hidden (a state beyond the table counts
// unless it is air), with the boxes of its collision shape or the unit cube when that
// shape has none; none at the end of the list.
std::optional<CrackEntry> breaking_overlay_next(BreakingCursor& cursor, const World& world,
                                                const BlockStateTable& blocks);
std::vector<CrackEntry> breaking_overlay_collect(std::span<const BreakingStage> list, const World& world,
                                                 const BlockStateTable& blocks);

// What the overlays are drawn from: the world's blocks, entities and breaking, the
// frame's camera, and what the before-world hooks get.
struct OverlaySources {
    const World& world;
    const EntityStore& entities;
    const MiningState& mining;
    bool& crosshair_targets_living;  // set for the frame
    const BlockStateTable* blocks;   // none in a game without block data
    const FrameCamera& camera;
    bool spawned = false;
    bool creative_open = false;  // the creative inventory covers the world
    uint8_t game_mode = 0;
    AddonSwitches on;
    ChatState& chat;
    std::string_view player_name;
};

// What the frame's camera ray points at: the block to outline and whether a player or
// a mob is targeted. The ray starts at the camera, so in the orbit views the outline
// shows what lies under the crosshair on the screen.
struct OutlineTarget {
    std::optional<BlockPosition> cell;
    bool targets_living = false;
};
OutlineTarget outline_target(const OverlaySources& sources);

// "player", and every hostile or passive mob.
bool is_player_or_mob(std::string_view type_name);

// The outline's boxes: the state's outline shape; none when the block is not loaded or
// its state lies beyond the table (the unit cube is then drawn).
std::vector<BlockBox> outline_shape_boxes(const World& world, const BlockStateTable& blocks, const BlockPosition& cell);

// Sets the renderer's crack entries, outline and hurt tint for the frame, and whether
// the crosshair meets a living target.
void world_overlays_frame(WorldRenderer& renderer, const OverlaySources& sources);
