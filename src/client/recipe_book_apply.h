// The server's recipe-book news on the game thread: the item tags the recipes name, the
// unlocked recipes and the book's flags, kept in the connection's HUD, and the ghost
// recipe, kept with the world's screens.
#pragma once

#include "client/game_message.h"

struct ServerHud;
struct WorldScreens;

void apply_session_message(ServerHud& hud, GameMessage::ItemTags& message);
void apply_session_message(ServerHud& hud, GameMessage::RecipesAdded& message);
void apply_session_message(ServerHud& hud, GameMessage::RecipesRemoved& message);
// The open container's book follows the new flags.
void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::RecipeBookSettings& message);
void apply_session_message(WorldScreens& screens, GameMessage::GhostRecipe& message);
