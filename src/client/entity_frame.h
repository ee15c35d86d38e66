// The frame's entity step, between the ticks and the world pass, after the skin
// intake: the entity store advances its drawn positions, the local player's own record follows the simulated
// player, the entity pass turns every entity in view into the world renderer's
// entity vertices, and the items they drop, hold or carry are meshed right after it.
// New texture layers reach the GPU in the same frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "addons/addon_hooks.h"
#include "net/registry.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "world/entity_store.h"

struct BlockEntityState;
struct CosmeticsClient;
struct EntityTextures;
struct EntityVertex;
struct ItemTable;
struct PlayerState;
struct Scoreboard;
struct SkinsClient;

// The local player's UUID, by its name in the player list; the nil UUID until listed.
Uuid local_player_uuid(const EntityStore& entities, std::string_view player_name);

// Sends the whole entity texture array to the model program's texture, first capping
// the array at what the driver can hold.
void entity_textures_upload(WorldRenderer& renderer, EntityTextures& textures);

// The vertical field of view the entity culling uses: wider than the view so that
// entities at the edge do not pop while the field of view changes.
float entity_cull_fov(float fov_degrees);

// Downloaded skins and capes reach the array before the pass samples it, in one upload
// however many arrived.
void entity_skin_intake(SkinsClient& skins, CosmeticsClient& cosmetics, EntityTextures& textures,
                        EntityStore& entities, WorldRenderer& renderer);

// What the entity frame reads and fills: the world's entities, blocks and block
// entities, the local player as the tick left it, the run's tables, textures and
// vertices, and the connection's variants and scoreboard.
struct EntityFrameSources {
    EntityStore& entities;
    const World& world;
    const PlayerState& player;
    bool spawned = false;
    uint8_t game_mode = 0;
    bool third_person_view = false;  // the player's own model shows
    // What the local player's own record follows.
    const std::string& player_name;
    float yaw = 0, pitch = 0;
    float attack_animation = 0;
    std::array<ItemStack, kEntityEquipmentSlots> equipment{};
    const std::shared_ptr<const ItemTable>& items;
    const std::shared_ptr<const BlockStateTable>& blocks;
    EntityTextures& textures;
    BlockEntityState& block_entities;
    std::vector<EntityVertex>& vertices;
    double animation_ticks = 0;
    const VariantRegistries& variants;
    const Scoreboard* scoreboard;
    AddonSwitches on;  // for the entity pass's hooks
};

void entity_frame_step(const EntityFrameSources& sources, WorldRenderer& renderer, const FrameCamera& camera,
                       float partial_tick, float frame_delta, uint32_t width, uint32_t height);
