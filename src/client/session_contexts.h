// The small records the game channel's handlers take, made from the game by the drain
// for each message (and the screen's by the keys that open or close the inventory),
// so that a handler reads and changes only the parts it names and its header needs no
// game state.
#pragma once

#include <cstdint>

struct BlockStateTable;
struct GameSounds;
struct GameState;
struct GuiState;
struct ProcessState;
struct ServerHud;
struct SessionHandles;
struct WorldScreens;
struct WorldState;

// The server's HUD news and the clock it is stamped with; the hearts blink on the
// run's GUI clock.
struct HudNews {
    ServerHud& hud;
    const GuiState& gui;
    uint64_t now;  // the frame's instant, monotonic nanoseconds
};

// A screen over the world: where it opens and closes (the world's screens and the
// HUD's inventory), what it takes from the run while open (the chat, the held keys,
// the pointer, the game menu) and the connection it tells of closing its windows.
struct ScreenRecords {
    ProcessState& process;
    ServerHud& hud;
    WorldScreens& screens;
    const SessionHandles* play_sender;  // none without a connection
};

// Where the server's sounds and particles go and what they read: the world's record
// (its entities, player, particles, hurt and flash), the run's sound requests and the
// generator of their random pitch, and the block table the particles are made from.
struct SessionEffects {
    WorldState& world;
    const GameSounds& sounds;
    uint64_t& sound_rng;
    const BlockStateTable* blocks;  // none in a game without block data
};

// The game's own sounds and particles for entity messages: the effects above, the
// inventory an item of the player's breaks from, and the view the fragments fly along.
struct EntityEventRecords {
    SessionEffects effects;
    const ServerHud& hud;
    float yaw, pitch;  // degrees
};

HudNews hud_news_of(GameState& game);
ScreenRecords screen_records_of(GameState& game);
SessionEffects session_effects_of(GameState& game);
EntityEventRecords entity_event_records_of(GameState& game);
