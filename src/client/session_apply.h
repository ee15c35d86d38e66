// The session's news about the local player as the game thread applies it: the
// player's status and attributes, effects, experience, the HUD's texts, the player
// inventory, the selected slot, a new login, and the acknowledgement that settles the blocks the client changed ahead of
// the server.
#pragma once

#include <cstdint>
#include <string>

#include "client/container_apply.h"
#include "client/recipe_book_apply.h"
#include "client/game_message.h"

struct BlockEffects;
struct ConnectionState;
struct DeathContext;
struct GuiState;
struct HudNews;
struct ProcessState;
struct ScreenRecords;
struct ServerHud;
struct World;
struct WorldState;

void apply_session_message(ConnectionState& connection, std::string& window_title_extra, GameMessage::LoggedIn& message);
void apply_session_message(ConnectionState& connection, uint64_t now, GameMessage::ServerFeatures& message);
void apply_session_message(const HudNews& news, GameMessage::Health& message);
void apply_session_message(ConnectionState& connection, GameMessage::Attributes& message);
void apply_session_message(ServerHud& hud, GameMessage::HeldSlot& message);
void apply_session_message(WorldState& world, GameMessage::BlockChangeAck& message);
void apply_session_message(ConnectionState& connection, GameMessage::EntityVariants& message);
void apply_session_message(const BlockEffects& effects, GameMessage::LevelEvent& message);
void apply_session_message(WorldState& world, GameMessage::BlockBreakProgress& message);
void apply_session_message(WorldState& world, GameMessage::BlockEntityData& message);
// The block entities and the block table are the run's; the block is read from the world.
void apply_session_message(ProcessState& process, const World& world, GameMessage::BlockEvent& message);
void apply_session_message(WorldState& world, GameMessage::EffectAdded& message);
void apply_session_message(WorldState& world, GameMessage::EffectRemoved& message);
void apply_session_message(ServerHud& hud, GameMessage::Experience& message);
void apply_session_message(const HudNews& news, GameMessage::ActionBar& message);
void apply_session_message(const HudNews& news, GameMessage::Title& message);
void apply_session_message(ServerHud& hud, GameMessage::Subtitle& message);
void apply_session_message(GuiState& gui, GameMessage::TitleTimes& message);
void apply_session_message(ServerHud& hud, GameMessage::ClearTitles& message);
void apply_session_message(ServerHud& hud, GameMessage::TabList& message);
// The death screen opens, the addons' death hooks run with `dying`, then what was
// open closes.
void apply_session_message(const ScreenRecords& screen, const DeathContext& dying, GameMessage::Death& message);
// The scoreboard and the boss bars change at once; their HUD views follow when the
// frame's messages are all applied (session_overlays_refresh).
void apply_session_message(ConnectionState& connection, GameMessage::ScoreboardChange& message);
void apply_session_message(ConnectionState& connection, GameMessage::BossBarChange& message);
// Rebuilds the sidebar and the boss-bar list that changed since the last call, so a
// burst of score updates builds the sidebar once; the player's name picks their team's slot.
void session_overlays_refresh(ConnectionState& connection, const std::string& player_name);
