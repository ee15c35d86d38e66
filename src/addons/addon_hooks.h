// The addons' hooks into the game: the frame, the tick, the world view and the entity
// pass, the game channel's news, the interface's layers, the input and the pages over
// the world. Each addon puts its hooks into the table at start-up (addon_hooks.cpp calls
// the addons in one order, which is the order every list runs in); the game builds a
// hook's context from its own records and calls the list, never an addon by name. A
// context holds only what its hooks read or change, each a plain value or a record of a
// lower layer, so the addons need nothing of the game's whole state; what else they
// want done they ask for in a record the game carries out after the hook.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "net/entity_packet.h"
#include "net/play_types.h"

struct ActiveEffect;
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
struct GamedataTables;
struct GlFunctions;
struct GuiState;
struct ServerHud;
struct ItemTable;
struct MovementInput;
struct ParticleSystem;
struct PlayerState;
struct ServerRules;
struct SessionHandles;
struct TextClipboard;
struct UiDrawList;
struct WindowEvent;
struct World;
struct WorldEntry;
struct WorldRenderer;
enum class KeyAction : uint8_t;

// Which addons are on: the player's set and settings, less what the server switched off.
struct AddonSwitches {
    const AddonState& addons;
    const ServerRules& rules;
};
bool addon_on(const AddonSwitches& switches, uint8_t addon_index);
float addon_value(const AddonSwitches& switches, std::string_view key);
// A switch among the settings: on from half up.
bool addon_value_on(const AddonSwitches& switches, std::string_view key);

// A sound an addon asks for, played by the game after the hook. An empty event is the
// interface's click.
struct AddonSound {
    std::string event;  // without namespace
    std::optional<Vec3d> position;  // none: not placed in the world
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

// Where the game plays: a world of this machine's server, else the last server joined
// (none before the first).
struct PlaySite {
    const WorldEntry* local_world = nullptr;
    bool server = false;
    std::string_view host;
    uint16_t port = 0;
};
// "sp:" and the local world's folder, else "mp:host:port" of the last server, else empty.
std::string addon_world_key(const PlaySite& site);
// The server text of the mod menu and the rules page.
std::string addon_server_text(const PlaySite& site);

// What the addons' pages and layers read of the game around them.
struct AddonScene {
    AddonState& addons;
    const ServerRules& rules;
    bool in_game = false, spawned = false;
    bool menu_open = false;  // the in-game menu
    bool chat_open = false;
    const WorldScreens& screens;
    const PlayerState& player;
    float yaw = 0;
    uint64_t now_nanos = 0;  // the frame's instant
    PlaySite site;
};
AddonSwitches addon_switches_of(const AddonScene& scene);
bool addon_scene_on(const AddonScene& scene, uint8_t addon_index);
// The chat or a screen over the world is open.
bool addon_scene_screens_open(const AddonScene& scene);

// What the pages and the frame's hooks ask of the game, done by it after the hook: the
// lines into the chat, the sounds, the pages' receivers brought in line with the pages
// open, then the pointer captured or set free (the last wish holds).
struct AddonRequests {
    std::vector<std::string> chat_lines;
    std::vector<AddonSound> sounds;
    std::optional<bool> grab_mouse;
};
void addon_request_click(AddonRequests& requests);

// What the frame's hooks are told about the frame.
struct AddonFrame {
    uint64_t now_nanos = 0;
    float width = 0, height = 0;  // the window, in pixels
    float fps = 0;
    float frame_delta = 0;  // seconds
};

// The frame's upkeep: after the game channel (the screenshots' results) and before the
// interface is rebuilt (the waypoints, the minimap's tiles and the world map, the HUD's
// inputs and the durability watch).
struct AddonFrameContext {
    AddonScene scene;
    const AddonFrame& frame;
    GuiState& gui;
    ServerHud& server_hud;  // the connection's: the inventory, the action bar
    const World& world;
    std::span<const uint32_t> biome_tints;
    const BlockStateTable* blocks;  // none in a game without block data
    const EntityStore& entities;
    const ItemTable& items;
    const GamedataTables* tables;
    const std::vector<ActiveEffect>& effects;
    std::deque<uint64_t>& left_clicks;
    std::deque<uint64_t>& right_clicks;
    const std::array<bool, 256>& held_keys;
    bool mouse_grabbed = false, attack_held = false;
    std::string_view player_name;  // the local player's, for the latency in the player list
    const SessionHandles* session;  // none without a connection
    const std::function<bool(uint32_t, uint32_t, std::span<const uint8_t>)>& clipboard_set_image;
    AddonRequests& requests;
};

// The interface's rebuild: a layer drawn into `list`.
struct AddonDrawContext {
    AddonScene scene;
    const AddonFrame& frame;
    const DragonFight& fight;
    const GuiState& gui;
    const EntityStore& entities;
    const FrameCamera& camera;
    float mouse_x = 0, mouse_y = 0;
    std::optional<uint64_t> rules_notice_since;  // when the server's feature list arrived
    bool server_has_plugin = false;
    UiDrawList& list;
};

// The window's events for the addons: the keys, the pages, the chat's lines.
struct AddonInputContext {
    AddonScene scene;
    GuiState& gui;
    ServerHud& server_hud;  // the connection's: the action bar
    std::array<bool, 256>& held_keys;
    bool ctrl_held = false;
    bool& swallow_next_char;  // a key opened a text field: its letter is not typed into it
    bool& attack_held;
    float mouse_x = 0, mouse_y = 0;
    uint32_t width = 0, height = 0;
    UiDrawList* interface_list;  // none in a run without one
    const TextClipboard& clipboard;
    bool shift_held = false;
    const std::function<bool(uint32_t, uint32_t, std::span<const uint8_t>)>& clipboard_set_image;
    AddonRequests& requests;
};

// A page over the world with its own receiver of the window's events, on the stack
// exactly while the page is open, `rank_above_pages` over the pages' rank.
struct AddonPageLayer {
    uint8_t rank_above_pages = 0;
    uint32_t& (*receiver_id)(AddonState& addons);  // 0: not pushed
    bool (*open)(const AddonState& addons);
    // Every event but the window's focus (true: taken); a mouse move is followed and passed.
    bool (*event)(const AddonInputContext& c, const WindowEvent& event);
    // The focus lost; the layer leaves when it is no longer open after. None: it stays.
    void (*focus_lost)(AddonState& addons);
};

// The frame read back (F2), the interface included.
struct CaptureContext {
    AddonState& addons;
    const ServerRules& rules;
    const GlFunctions& gl;
    uint32_t width = 0, height = 0;
    bool top_down = false;
};

// The world was left (a new connection or none), or the run ends.
struct WorldLeftContext {
    AddonState& addons;
    uint64_t now_nanos = 0;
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
    // After the game channel and the chunk meshes of the frame; the interface step,
    // before the interface is rebuilt.
    std::vector<void (*)(const AddonFrameContext&)> after_messages;
    std::vector<void (*)(const AddonFrameContext&)> interface;
    // The interface's rebuild: under the chat (typing is never hidden), over the HUD
    // and under the in-game menu, and over the menu.
    std::vector<void (*)(const AddonDrawContext&)> under_chat;
    std::vector<void (*)(const AddonDrawContext&)> over_hud;
    std::vector<void (*)(const AddonDrawContext&)> over_menu;
    std::vector<void (*)(const CaptureContext&)> capture;
    std::vector<void (*)(const WorldLeftContext&)> world_left;
    std::vector<void (*)(const WorldLeftContext&)> run_end;
    // Input: a key pressed, heard by the receiver at the top of the stack before any
    // page (true: taken); a key bound to an action the game leaves to the addons,
    // pressed in play (true: taken); the window lost the focus; a left press on the
    // open chat outside the bed (true: taken).
    std::vector<bool (*)(const AddonInputContext&, uint32_t key)> key_down;
    std::vector<bool (*)(const AddonInputContext&, KeyAction action)> play_key;
    std::vector<void (*)(const AddonInputContext&)> focus_lost;
    std::vector<bool (*)(const AddonInputContext&)> chat_press;
    // The pages with their receivers, lowest first.
    std::vector<AddonPageLayer> page_layers;
};

// Each addon's share of the table.
void view_addons_hooks(AddonHooks& hooks);
void dragonfight_hooks(AddonHooks& hooks);
void autogg_hooks(AddonHooks& hooks);
void waypoints_hooks(AddonHooks& hooks);
void minimap_hooks(AddonHooks& hooks);
void map_texture_hooks(AddonHooks& hooks);
void screenshots_hooks(AddonHooks& hooks);
void hud_hooks(AddonHooks& hooks);
void addon_pages_hooks(AddonHooks& hooks);
void chat_copy_hooks(AddonHooks& hooks);

// The table, filled once at the first call (the game's start).
const AddonHooks& addon_hooks();
