// The first-person hand of a frame, from the game state: whether it shows, the pose
// the tick's hand and walk values give at the frame's fraction (client/hand_motion.h),
// the item the hand holds, the player's skin and the light at the camera.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "render/hand_render.h"
#include "render/world_renderer.h"

struct CameraFrame;
struct EntityStore;
struct EntityTextures;
struct HandState;
struct ItemTable;
struct WalkAnimation;
struct World;

// What the hand is drawn from: the tick's hand and walk, the frame's camera, the item
// and entity textures, the local player (for the skin) and the world's light.
struct HandSources {
    const HandState& hand;
    const WalkAnimation& walk;
    const CameraFrame& camera;
    const ItemTable* items;  // none until the boot's is installed
    EntityTextures& textures;
    const EntityStore& entities;  // the player list the local player's skin is found by
    std::string_view player_name;
    const World& world;
    bool spawned = false;
    bool sleeping = false;
    uint8_t game_mode = 0;
};

// Only in first person, in a world the player has spawned in, outside spectator mode
// and out of bed.
bool first_person_hand_shown(const HandSources& sources);

// What hand_render takes this frame. The light comes from the renderer's lightmap,
// so it is read after the world pass.
HandFrame first_person_hand_frame(const HandSources& sources, const WorldRenderer& renderer, float partial_tick,
                                  bool view_bobbing, uint32_t width, uint32_t height);
