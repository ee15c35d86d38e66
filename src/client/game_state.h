// What the game thread keeps: the tables and the world model, the connection's handles
// and channel, the local player and its movement reports, the title menu's screen and
// the pages over the world. Kept in three records by how long each part lives, owned
// by the game thread and built without a window, so the connection's life, the game
// channel and the ticks can be driven by tests.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/camera_step.h"
#include "client/game_sound.h"
#include "client/hand_state.h"
#include "client/input_receivers.h"
#include "client/input_state.h"
#include "client/local_player_step.h"
#include "client/mesh_intake.h"
#include "client/network_thread.h"
#include "client/queued_sends.h"
#include "client/sleep_step.h"
#include "client/ui_action.h"
#include "client/value_box.h"
#include "world/block_physics.h"
#include "world/entity_store.h"
#include "world/environment.h"
#include "client/game_message.h"
#include "world/mining.h"
#include "world/particles.h"
#include "world/player_effects.h"
#include "world/player_tick.h"
#include "world/raycast.h"
#include "world/world.h"
#include "net/registry.h"
#include "gamedata/item_table.h"

// The heavy parts are held by pointer, so that a file that reads only the player or
// the world does not compile the menus, the addons and the workers too; each record's
// constructor makes them, so a fresh record is still fresh whole.
struct AddonState;
struct BlockEntityState;
struct BossBarEntry;  // the boss bar table is a vector of them
class ChunkMeshSink;
struct ContainerClick;
struct CosmeticsClient;
struct DragonFight;
struct EntityTextures;
struct EntityVertex;  // the entity pass's vertices, reused every frame
struct GuiState;
struct InGameMenu;
enum class KeyAction : uint8_t;
struct KeyBindings;
struct LocalServer;
struct LocalServerLaunch;
struct MenuRequest;
struct Scoreboard;
struct ServerHud;
struct ServerRules;
struct SkinsClient;
struct TitleMenu;
struct WorldScreens;

using Instant = uint64_t;  // monotonic nanoseconds, as the interface counts them

// What the tick remembers of its serverbound movement reports.
struct MovementReport {
    double last_x = 0, last_y = 0, last_z = 0;
    float last_yaw = 0, last_pitch = 0;
    int32_t ticks_since_position = 0;
    uint8_t first_report = 0;  // 2: the next report is the first since the server placed the player
    bool previous_on_ground = false;
    bool previous_horizontal_collision = false;
    uint8_t last_input_bits = 0;
    bool input_sent = false;
    bool last_sprinting = false;  // the sprint state the server was last told
    friend bool operator==(const MovementReport&, const MovementReport&) = default;
};

// Starts a network thread for one connection; the real one unless a test swaps it.
using SessionStarter = std::function<StartedSession(const std::string& host, uint16_t port,
                                                    const std::string& player_name)>;

struct ServerAddressPair {
    std::string host;
    uint16_t port = 0;
};

struct BlockPredictionHash {
    size_t operator()(const BlockPosition& p) const {
        return std::hash<uint64_t>()((uint64_t(uint32_t(p.x)) << 38) ^ (uint64_t(uint32_t(p.z)) << 12) ^
                                     uint64_t(uint32_t(p.y)));
    }
};

struct BlockPrediction {
    uint32_t sequence = 0;
    uint16_t previous_state = 0;

    friend bool operator==(const BlockPrediction&, const BlockPrediction&) = default;
};

// What lives for the whole run: the tables, the renderer, the title menu and the pages,
// the input and the camera.
struct ProcessState {
    // Made once and moved out of game_state_new, never assigned over: the run keeps its
    // process state, so no assignment is generated for all of its members.
    ProcessState();
    ProcessState(ProcessState&&) noexcept;
    ProcessState& operator=(ProcessState&&) = delete;
    ~ProcessState();

    // The world and the local player.
    std::shared_ptr<const BlockStateTable> blocks;
    BlockPhysicsTable physics;
    std::shared_ptr<const ItemTable> items;  // an empty table until the boot's is installed
    const GamedataTables* tables = nullptr;  // block sounds and mining rules; none until installed
    ValueBox<EntityTextures> entity_textures;
    std::vector<EntityVertex> entity_vertices;  // the entity pass's, reused every frame
    // Lids, bells, books and pots in motion, and the block-entity textures. Never
    // reset: what a left world set going runs out by itself.
    std::unique_ptr<BlockEntityState> block_entities;
    // The skin and cape downloads, kept across servers; without their threads (as in
    // tests) they queue nothing.
    std::unique_ptr<SkinsClient> skins;
    std::unique_ptr<CosmeticsClient> cosmetics;
    float yaw = 0, pitch = 0;  // degrees

    // The world renderer's side of the chunk meshes, and where finished meshes come from.
    std::shared_ptr<ChunkMeshSink> renderer;  // one that keeps nothing until the world view starts
    MeshResultSource mesh_results;

    // Where connections come from and what the title menu and the pages show.
    GameChannelReceiver game_events;  // the current connection's; kept past its end until the next
    std::optional<ServerAddressPair> last_server;
    std::string player_name;
    std::vector<MenuRequest> menu_requests;
    std::string window_title_extra;
    std::string status_line;
    std::unique_ptr<TitleMenu> title_menu;  // its screen shows while no world is
    std::unique_ptr<InGameMenu> in_game_menu;  // Escape and the loss of focus open its game menu page
    ReceiverStack receivers = input_resident_receivers();  // pages push theirs over the game's
    bool mouse_grabbed = false;
    std::function<void(bool)> grab_mouse;  // the window's; nothing without one
    // The window's clipboard for the chat's copy and paste; nothing without a window.
    std::function<std::optional<std::string>()> clipboard_get;
    std::function<void(std::string_view)> clipboard_set;
    // Pictures onto the window's clipboard; true when it took one.
    std::function<bool(uint32_t width, uint32_t height, std::span<const uint8_t> rgb)> clipboard_set_image;
    SessionStarter start_session;
    // The singleplayer world's server; it outlives the connections to it (a leave
    // stops it, and it saves while the title menu already shows).
    ValueBox<LocalServer> local_server;
    // A world start still at work on its own thread; it becomes `local_server`.
    ValueBox<LocalServerLaunch> local_server_launch;
    // The in-game interface's part of the run: the chat, the GUI clock and scale, the
    // titles' fade times, the creative inventory and the overlays' flags (what the HUD
    // shows of the server is the connection record's, the screens open over a world the
    // world record's). Held on the heap so that this header need not include the HUD's;
    // `gui` names the one `gui_owner` holds (a move of the record moves the pointer, not
    // the interface).
    std::unique_ptr<GuiState> gui_owner;
    GuiState& gui;
    Instant now_nanos = 0;  // the frame's instant, taken before the game channel is drained

    // The addons, their settings and their pages.
    std::unique_ptr<AddonState> addons;
    // The End's fight, kept for the run (its generator is never reset), and when the
    // auto-GG reply last went out.
    std::unique_ptr<DragonFight> dragon_fight;
    std::optional<Instant> autogg_last_reply;

    // Input, the hand and the camera.
    InputState input;
    ValueBox<KeyBindings> keys;  // the options file's, set at start-up
    std::array<KeyAction, 256> key_actions;  // by key code
    HandState hand;
    GameSounds sounds;
    std::deque<uint64_t> left_clicks, right_clicks;  // press instants, oldest first, for the clicks-per-second display
    uint8_t perspective = 0;          // 0 first person, 1 and 2 the third-person views
    bool third_person = false;
    float zoom_current = 1.0f;        // the zoom divisor, 1 when not zoomed
    float zoom_target = 4.0f;         // the zoom addon's target while C is held, 1.5..50
    bool freelook_active = false;
    float freelook_yaw = 0, freelook_pitch = 0;  // degrees, the camera while free look is on
    // The frame's camera; it stays where it was while the player is not in a world.
    CameraFrame camera;
    float brightness = 0.5f;  // the option, 0..1
    // The option, in chunks: how far the world is drawn, what a new connection and a
    // local world's server are told.
    uint8_t view_distance = 12;
    bool view_bobbing = true;  // the option: the camera and the hand sway with the walk
    // The sky and air of the dimension the player is in; the client jar's until the
    // server describes its own.
    DimensionEnvironment environment = environment_default_attributes({});
    std::vector<Timeline> default_timelines;  // the client jar's

    // The clock the rain draws its columns from, and the generator of the random pitch
    // of the server's sounds.
    double animation_ticks = 0;  // ticks of frame time, carried over between frames
    WalkAnimation walk;
    uint64_t sound_rng = 1;      // xorshift64, never 0

    // The 20 Hz tick's view of the input.
    bool previous_ctrl = false, previous_shift = false;
    MovementInput movement_input;
    uint8_t input_bits = 0;
    float fov_modifier = 1.0f, previous_fov_modifier = 1.0f;
};

// What lives for one connection: made when it starts, dropped when the session ends.
struct ConnectionState {
    ConnectionState();
    ConnectionState(ConnectionState&&) noexcept;
    ConnectionState& operator=(ConnectionState&&) noexcept;
    ~ConnectionState();
    // Whole records compare as values, handles by what they refer to: a record equal
    // to a fresh one keeps nothing of an earlier connection.
    bool operator==(const ConnectionState&) const;

    std::optional<SessionHandles> play_sender;
    std::shared_ptr<ConnectionShutdown> connection;  // the current network thread's
    bool in_game = false;  // spawned once since the connect: the world shows
    uint32_t setback_log_count = 0;

    // What the server said about the game.
    ValueBox<ServerRules> server_rules;  // the features it switches off; empty without its plugin
    std::optional<Instant> rules_notice_since;  // when its list arrived
    bool server_has_plugin = false;
    uint8_t game_mode = 0;
    uint8_t previous_game_mode = 0;
    bool previous_game_mode_known = false;
    uint8_t permission_level = 0;
    double day_time = 6000.0;
    float day_time_rate = 0.0f;
    std::vector<BiomeEntry> biomes;
    std::vector<std::string> damage_type_names;  // by protocol id
    VariantRegistries entity_variants;           // a later registry replaces its namesake
    CommandTree command_tree;  // the server's, for the chat's command checks; empty until sent
    ValueBox<Scoreboard> scoreboard;
    std::vector<BossBarEntry> boss_bars;
    bool sidebar_stale = false, boss_bars_stale = false;  // their HUD views wait for the rebuild
    // What the HUD shows of this server: the inventory, the player's status, effects,
    // texts, boss bars, sidebar, player list, recipe book and item tags.
    ValueBox<ServerHud> server_hud;

    MiningAttributes mining_attributes;

    // What the input asks of the server, and the movement reports.
    int32_t use_sequence = 0;  // block-action sequence, shared by digging and using
    std::vector<DiggingAction> digging_actions;  // sent after the frame's last event
    std::vector<CreativeSlotSend> creative_sends;
    std::vector<ContainerClick> container_clicks;
    MovementReport report;
};

// What lives for one world: made at the join and at every respawn or change of
// dimension. A new record takes over only what world_state_after names: the tables the
// old one was built over, and, within one connection, what the server said before it
// named the new world.
struct WorldState {
    WorldState();
    WorldState(WorldState&&) noexcept;
    WorldState& operator=(WorldState&&) noexcept;
    ~WorldState();
    // As for the connection's record: equal to a fresh one, it keeps nothing of the world before.
    bool operator==(const WorldState&) const;

    World world;
    EntityStore entities;
    PlayerState player;
    ParticleSystem particles;
    bool spawned = false;  // the server placed the player in this world
    std::unordered_map<BlockPosition, BlockPrediction, BlockPredictionHash> block_predictions;
    int32_t hurt_time = 0;
    float hurt_direction = 0;
    int32_t sky_flash_ticks = 0;
    MiningState mining;
    int32_t use_repeat_delay = 0;  // ticks before a held right button uses again
    // A use on a block opens a short window in which the server's change at the used
    // cell or the cell across the face plays the new block's place sound.
    BlockPosition use_clicked_pos, use_adjacent_pos;
    bool place_sound_pending = false;
    int32_t place_sound_ticks = 0;
    CrosshairTarget crosshair;  // the tick's own ray
    bool crosshair_targets_living = false;  // the frame's camera ray meets a player or a mob
    SleepState sleep;

    // The weather, 0..1 each, and the rain around the player.
    float rain_level = 0, thunder_level = 0;
    int64_t rain_seed = 0;          // the frame's generator start, the same for each of its ticks
    int32_t rain_count = 0;         // attempts a tick this frame
    int32_t rain_sound_timer = 0;

    // The local player's status effects as the server last sent them; the HUD shows a copy.
    std::vector<ActiveEffect> effects;
    // What this world set sounding; it falls silent when the record goes.
    WorldSounds sounds_playing;

    // The container screen with the stack on the pointer and the recipe book's picks,
    // the creative inventory's open flag, the player list's Tab and the sleep overlay:
    // what is opened in this world closes with it.
    ValueBox<WorldScreens> screens;
};

// The game thread's state: the three lifetimes side by side, so the game's code reads
// game.player or game.renderer alike, while a new connection or world replaces its
// whole record (game_state_new_connection, game_state_new_world) and nothing is left
// to be reset by hand. A field goes into the record of the shortest life it has.
struct GameState : ProcessState, ConnectionState, WorldState {};

// How much of the old world a new world record takes over.
enum class WorldCarry {
    RunTables,      // a new connection: the tables and the settings of the run
    ConnectionToo,  // a respawn or a change of dimension: also what the server said
};
// A fresh world record over the old one's tables, with copies of what it keeps of `old`.
WorldState world_state_after(const WorldState& old, WorldCarry carry);

// A new connection: fresh connection and world records. Shut the old connection first.
void game_state_new_connection(GameState& game);
// The key bindings and the lookup from key to action.
void game_state_set_keys(GameState& game, const KeyBindings& keys);
// A new world within the connection: a fresh world record.
void game_state_new_world(GameState& game);
// The run's sound requests; the current world's sounds stop through them from now on.
void game_state_set_sounds(GameState& game, GameSounds sounds);

// A game state over the block table: an empty world whose mesh jobs go to the given
// channel, the player at rest at (0.5, 100, 0.5), and a game channel with no sender.
GameState game_state_new(std::shared_ptr<const BlockStateTable> blocks, ChannelSender<MeshJob> mesh_jobs,
                         std::string player_name);
