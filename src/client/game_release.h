// The end of a run, after the frame loop: what the game thread holds is let go in the
// order that the other threads and the local server's process see. Nothing here waits
// for a thread: each worker ends by itself once the last sending end of its request
// channel is gone, or with the process.
#pragma once

struct FrameState;
struct GameState;

// The presence thread's channel, the connection's writer, the local server (stopped,
// and waited for until it exits or is killed), then the game channel's receiving end:
// from here on the network thread's sends fail.
void game_release_connection(FrameState& state, GameState& game);

// The addons, then the world with its mesh job queue (the mesh workers end), the skin
// and cosmetics queues (their threads end), the entity textures and store, the title
// menu with its status pings, and the game's hold on the world renderer, the block
// table and the item table.
void game_release_world(GameState& game);

// Last: the sound library (the loader's request channel closes with its last holder)
// and the game's references to the shared mixer, then the player name.
void game_release_sound(FrameState& state, GameState& game);
