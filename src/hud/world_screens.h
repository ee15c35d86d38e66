// The screens open over one world: a container screen with the stack on the pointer,
// and the creative inventory. They belong to the world they were opened in, so the
// game keeps them in its world record: a respawn, a change of dimension or a new
// connection starts with none open and nothing carried, without a close by hand.
#pragma once

#include <optional>

#include "hud/container_screen.h"
#include "net/item_types.h"

struct WorldScreens {
    std::optional<ContainerScreen> container;
    ItemStack carried;  // outlives a container screen, not its world
    // The creative inventory shows; the screen itself, with its tab, scroll row and
    // search text, is kept for the whole run.
    bool creative_open = false;

    friend bool operator==(const WorldScreens&, const WorldScreens&) = default;
};

// A screen lies over the HUD and takes the mouse.
inline bool world_screen_open(const WorldScreens& screens) { return screens.container || screens.creative_open; }
