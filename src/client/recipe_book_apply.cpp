#include "client/recipe_book_apply.h"

#include "client/game_state.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"

void apply_session_message(GameState& game, GameMessage::ItemTags& message) {
    ItemTagMap tags;
    tags.reserve(message.tags.size());
    for (auto& [name, ids] : message.tags) tags.emplace(name, std::move(ids));
    game.server_hud->item_tags = std::move(tags);
}

void apply_session_message(GameState& game, GameMessage::RecipesAdded& message) {
    recipe_book_add(game.server_hud->recipe_book, std::move(message.additions));
}

void apply_session_message(GameState& game, GameMessage::RecipesRemoved& message) {
    recipe_book_remove(game.server_hud->recipe_book, message.display_ids);
}

void apply_session_message(GameState& game, GameMessage::RecipeBookSettings& message) {
    recipe_book_set_settings(game.server_hud->recipe_book, message.flags);
    if (game.screens->container)
        if (const std::optional<RecipeBookType> type = recipe_book_type_of_menu(game.screens->container->menu_type))
            game.screens->container->recipe_book_open = recipe_book_open_flag(game.server_hud->recipe_book, *type);
}

void apply_session_message(GameState& game, GameMessage::GhostRecipe& message) {
    game.screens->recipe_picks.ghost = std::move(message.display);
    game.screens->recipe_picks.ghost_container = message.container_id;
}
