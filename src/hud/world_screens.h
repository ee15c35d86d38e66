// The screens and overlays open over one world: a container screen with the stack on
// the pointer and the recipe book's picks, the creative inventory, the player list
// while Tab is held and the sleep overlay. They belong to the world they were opened
// in, so the game keeps them in its world record: a respawn, a change of dimension or
// a new connection starts with none open and nothing carried, without a close by hand.
#pragma once

#include <cstdint>
#include <optional>

#include "hud/container_screen.h"
#include "hud/recipe_book.h"
#include "net/item_types.h"

struct WorldScreens {
    std::optional<ContainerScreen> container;
    ItemStack carried;  // outlives a container screen, not its world
    // The recipe book's alternatives overlay, the server's ghost recipe and the recipe
    // last asked for; the panel's search, tab and page are the run's (RecipeBookUi).
    RecipePicks recipe_picks;
    // The creative inventory shows; the screen itself, with its tab, scroll row and
    // search text, is kept for the whole run.
    bool creative_open = false;
    bool player_list_shown = false;  // Tab held in the world
    uint32_t sleep_timer = 0;  // ticks in bed, copied from the player's sleep every tick

    friend bool operator==(const WorldScreens&, const WorldScreens&) = default;
};

// A screen lies over the HUD and takes the mouse.
inline bool world_screen_open(const WorldScreens& screens) { return screens.container || screens.creative_open; }
