// The addons' hooks into the game: the frame, the tick, the world view and the entity
// pass, the game channel's news and the input. Each addon puts its hooks into the table
// at start-up (addon_hooks.cpp calls the addons in one order, which is the order every
// list runs in); the game builds a hook's context from its own records and calls the
// list, never an addon by name. A context holds only what its hooks read or change,
// each a plain value or a record of a lower layer, so the addons need nothing of the
// game's whole state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "net/entity_packet.h"
#include "net/play_types.h"

struct AddonState;
struct BlockStateTable;
struct ChatState;
struct DragonBarView;
struct DragonFight;
struct EntityRenderContext;
struct WorldScreens;
struct EntityStore;
struct EnvironmentAttributes;
struct FrameCamera;
struct GlFunctions;
struct GuiState;
struct MovementInput;
struct ParticleSystem;
struct PlayerState;
struct ServerRules;
struct SessionHandles;
struct UiDrawList;
struct WorldRenderer;

// Which addons are on: the player's set and settings, less what the server switched off.
struct AddonSwitches {
    const AddonState& addons;
    const ServerRules& rules;
};
bool addon_on(const AddonSwitches& switches, uint8_t addon_index);
float addon_value(const AddonSwitches& switches, std::string_view key);
// A switch among the settings: on from half up.
bool addon_value_on(const AddonSwitches& switches, std::string_view key);

// A sound an addon asks for, played by the game after the hook.
struct AddonSound {
    std::string event;  // without namespace
    Vec3d position;
    float volume = 1.0f, pitch = 1.0f;
    uint8_t category = 0;
};

// The frame's start.
struct FrameBeginContext {
    AddonState& addons;
    const ServerRules& rules;
    bool spawned = false;
};

// After the camera and the view moved on.
struct AfterCameraContext {
    AddonSwitches on;
    DragonFight& fight;
    DragonBarView& dragon_bar;
    float frame_delta = 0;  // seconds
    uint64_t now_nanos = 0;
};

// The 20 Hz tick, after the entities moved.
struct TickContext {
    AddonSwitches on;
    DragonFight& fight;
    const EntityStore& entities;
    const PlayerState& player;
    const SessionHandles* session;  // none without a connection
    ParticleSystem& particles;
    const BlockStateTable* blocks;  // none in a game without block data
    std::vector<AddonSound>& sounds;
};

// The sprint and sneak keys of this tick (held only while the input is the game's) and
// of the tick before.
struct MovementKeys {
    bool sprint = false, sneak = false;
    bool sprint_before = false, sneak_before = false;
};
struct MovementContext {
    AddonState& addons;
    const ServerRules& rules;
    const MovementKeys& keys;
    MovementInput& input;
};

// The keys held now (by key code), for the hooks that act while one is held.
struct HeldKeysContext {
    AddonSwitches on;
    const std::array<bool, 256>& held_keys;
    bool mouse_grabbed = false;
    const GuiState& gui;
    const WorldScreens& screens;
};

// The wheel in play, with the zoom as it stands.
struct WheelContext {
    const std::array<bool, 256>& held_keys;
    float notches = 0;
    float zoom_current = 1;
    float& zoom_target;
};

// An explosion the server reports.
struct ExplosionContext {
    AddonSwitches on;
    DragonFight& fight;
    const PlayerState& player;
    Vec3d centre;
};

// Before the rebuilt interface is drawn: the addons' pictures into its textures.
struct TexturesContext {
    AddonState& addons;
    UiDrawList& list;
    const GlFunctions& gl;
};

// The local player died, in the world of this key ("sp:" and the local world's folder,
// "mp:host:port" of the server, or empty).
struct DeathContext {
    AddonState& addons;
    const ServerRules& rules;
    std::string world_key;
    const PlayerState& player;
};

// A world joined, with its dimension's name as the server gave it.
struct WorldJoinedContext {
    AddonState& addons;
    std::string_view dimension_name;
};

// A server chat line.
struct ChatLineContext {
    AddonSwitches on;
    std::string_view line;
    const SessionHandles* session;  // none without a connection
    std::optional<uint64_t>& autogg_last_reply;
    uint64_t now_nanos = 0;
};

// The world view's hooks: the sky, the frame's light, the view matrix, the effects drawn
// with the world and the finished world's picture.
struct SkyContext {
    AddonSwitches on;
    const DragonFight& fight;
    EnvironmentAttributes& attributes;
};
struct LightContext {
    AddonSwitches on;
    float& gamma;
    float& night_vision;
};
struct ViewContext {
    AddonSwitches on;
    const DragonFight& fight;
    bool in_game = false, spawned = false;
    int32_t hurt_time = 0;
    float hurt_direction = 0;
    float partial_tick = 0;
    Mat4& view;
};
struct WorldEffectsContext {
    AddonSwitches on;
    const DragonFight& fight;
    WorldRenderer& renderer;
    const FrameCamera& camera;
};
struct PostProcessContext {
    AddonSwitches on;
    const DragonFight& fight;
    bool in_game = false, spawned = false, menu_open = false;
    WorldRenderer& renderer;
    uint32_t width = 0, height = 0;
    void (*log)(std::string_view line);
};
// Before the world is drawn: the outline's look and the hurt flash's colour (the
// renderer holds the plain game's when no hook changes them), and the chat's options.
struct BeforeWorldContext {
    AddonSwitches on;
    WorldRenderer& renderer;
    ChatState& chat;
    std::string_view player_name;
};
struct EntityPassContext {
    AddonSwitches on;
    EntityRenderContext& context;
};
// The crosshair layer, with what decides whether an addon's crosshair may show.
struct CrosshairContext {
    AddonSwitches on;
    const GuiState& gui;
    const WorldScreens& screens;
    UiDrawList& layer;
    float width = 0, height = 0;
    bool debug_shown = false, menu_open = false, freelook_active = false;
    uint8_t game_mode = 0, perspective = 0;
    bool targets_living = false;  // the camera's ray meets a player or a mob
};

struct AddonHooks {
    // The frame's start, before its window events.
    std::vector<void (*)(const FrameBeginContext&)> frame_begin;
    std::vector<void (*)(const AfterCameraContext&)> after_camera;
    std::vector<void (*)(const TickContext&)> tick;
    // The tick's movement keys: sneak and sprint as the keys give them, for the hooks to
    // hold on; free look, wanted by any hook while the input is the game's.
    std::vector<void (*)(const MovementContext&)> movement;
    std::vector<bool (*)(const HeldKeysContext&)> freelook;
    // The view zooms while any hook wants it.
    std::vector<bool (*)(const HeldKeysContext&)> zoom;
    // The wheel in play, before it turns the hotbar (true: taken).
    std::vector<bool (*)(const WheelContext&)> wheel;
    // The game channel's news: a world joined, a chunk loaded or unloaded, blocks
    // changed, a server chat line, an explosion.
    std::vector<void (*)(const WorldJoinedContext&)> world_joined;
    std::vector<void (*)(AddonState& addons, int32_t chunk_x, int32_t chunk_z)> chunk_loaded;
    std::vector<void (*)(AddonState& addons, int32_t chunk_x, int32_t chunk_z)> chunk_unloaded;
    std::vector<void (*)(AddonState& addons, std::span<const BlockChange> changes)> blocks_changed;
    std::vector<void (*)(const ChatLineContext&)> chat_line;
    std::vector<void (*)(const DeathContext&)> death;
    std::vector<void (*)(const ExplosionContext&)> explosion;
    // The world view; over the finished world's picture motion blur runs first and the
    // screen filters after it.
    std::vector<void (*)(const SkyContext&)> sky;
    std::vector<void (*)(const LightContext&)> light;
    std::vector<void (*)(const BeforeWorldContext&)> before_world;
    std::vector<void (*)(const EntityPassContext&)> entity_pass;
    std::vector<void (*)(const ViewContext&)> view;
    std::vector<void (*)(const WorldEffectsContext&)> world_effects;
    std::vector<void (*)(const PostProcessContext&)> post_process;
    std::vector<void (*)(const TexturesContext&)> textures;
    // The crosshair layer: the first hook that draws takes it; true when it drew.
    std::vector<bool (*)(const CrosshairContext&)> crosshair;
};

// Each addon's share of the table.
void view_addons_hooks(AddonHooks& hooks);
void dragonfight_hooks(AddonHooks& hooks);
void autogg_hooks(AddonHooks& hooks);
void waypoints_hooks(AddonHooks& hooks);
void minimap_hooks(AddonHooks& hooks);
void map_texture_hooks(AddonHooks& hooks);

// The table, filled once at the first call (the game's start).
const AddonHooks& addon_hooks();
