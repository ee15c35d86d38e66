// The server's recipe-book news on the game thread: the item tags the recipes name, the
// unlocked recipes, the book's flags and the ghost recipe, all kept in the GUI state.
#pragma once

#include "client/game_message.h"

struct GameState;

void apply_session_message(GameState& game, GameMessage::ItemTags& message);
void apply_session_message(GameState& game, GameMessage::RecipesAdded& message);
void apply_session_message(GameState& game, GameMessage::RecipesRemoved& message);
void apply_session_message(GameState& game, GameMessage::RecipeBookSettings& message);
void apply_session_message(GameState& game, GameMessage::GhostRecipe& message);
