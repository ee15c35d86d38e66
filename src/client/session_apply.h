// The session's news about the local player as the game thread applies it: the
// player's status and attributes, effects, experience, the HUD's texts, the player
// inventory, the selected slot, a new login, and the acknowledgement that settles the blocks the client changed ahead of
// the server.
#pragma once

#include "client/container_apply.h"
#include "client/recipe_book_apply.h"
#include "client/game_message.h"

struct ConnectionState;
struct GameState;
struct WorldState;

void apply_session_message(GameState& game, GameMessage::LoggedIn& message);
void apply_session_message(GameState& game, GameMessage::ServerFeatures& message);
void apply_session_message(GameState& game, GameMessage::Health& message);
void apply_session_message(GameState& game, GameMessage::Attributes& message);
void apply_session_message(GameState& game, GameMessage::HeldSlot& message);
void apply_session_message(WorldState& world, GameMessage::BlockChangeAck& message);
void apply_session_message(ConnectionState& connection, GameMessage::EntityVariants& message);
void apply_session_message(GameState& game, GameMessage::LevelEvent& message);
void apply_session_message(WorldState& world, GameMessage::BlockBreakProgress& message);
void apply_session_message(WorldState& world, GameMessage::BlockEntityData& message);
void apply_session_message(GameState& game, GameMessage::BlockEvent& message);
void apply_session_message(GameState& game, GameMessage::EffectAdded& message);
void apply_session_message(GameState& game, GameMessage::EffectRemoved& message);
void apply_session_message(GameState& game, GameMessage::Experience& message);
void apply_session_message(GameState& game, GameMessage::ActionBar& message);
void apply_session_message(GameState& game, GameMessage::Title& message);
void apply_session_message(GameState& game, GameMessage::Subtitle& message);
void apply_session_message(GameState& game, GameMessage::TitleTimes& message);
void apply_session_message(GameState& game, GameMessage::ClearTitles& message);
void apply_session_message(GameState& game, GameMessage::TabList& message);
void apply_session_message(GameState& game, GameMessage::Death& message);
// The scoreboard and the boss bars change at once; their HUD views follow when the
// frame's messages are all applied (session_overlays_refresh).
void apply_session_message(ConnectionState& connection, GameMessage::ScoreboardChange& message);
void apply_session_message(ConnectionState& connection, GameMessage::BossBarChange& message);
// Rebuilds the sidebar and the boss-bar list that changed since the last call, so a
// burst of score updates builds the sidebar once.
void session_overlays_refresh(GameState& game);
