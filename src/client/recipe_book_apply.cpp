/*
 * Applies recipe-book messages to the HUD and the world's screens, one overload per message type.
 * The messages come by non-const reference because several are emptied by moving their contents
 * out, so a caller must not read those parts afterwards.
 */
#include "client/recipe_book_apply.h"

#include "hud/server_hud.h"
#include "hud/world_screens.h"

void apply_session_message(ServerHud& hud, GameMessage::ItemTags& message) {
    // Built apart and then swapped in whole, so tags absent from the message disappear; of a name
    // sent twice, the first is kept.
    ItemTagMap tags;
    tags.reserve(message.tags.size());
    for (auto& [name, ids] : message.tags) tags.emplace(name, std::move(ids));
    hud.item_tags = std::move(tags);
}

void apply_session_message(ServerHud& hud, GameMessage::RecipesAdded& message) {
    recipe_book_add(hud.recipe_book, std::move(message.additions));
}

void apply_session_message(ServerHud& hud, GameMessage::RecipesRemoved& message) {
    recipe_book_remove(hud.recipe_book, message.display_ids);
}

void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::RecipeBookSettings& message) {
    // Must come first: the open container's flag is read back from the book below.
    recipe_book_set_settings(hud.recipe_book, message.flags);
    if (screens.container)
        if (const std::optional<RecipeBookType> type = recipe_book_type_of_menu(screens.container->menu_type))
            screens.container->recipe_book_open = recipe_book_open_flag(hud.recipe_book, *type);
}

void apply_session_message(WorldScreens& screens, GameMessage::GhostRecipe& message) {
    screens.recipe_picks.ghost = std::move(message.display);
    screens.recipe_picks.ghost_container = message.container_id;
}
