// Item model definitions ("assets/minecraft/items/<item>.json") reduced, once at load
// time, to the one model an item shows in a display context. Every test on the item
// stack takes a fixed branch, so a stack's damage, components or use time never change
// its model while playing; only the display context is honoured.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "foundation/png.h"

using ItemTint = std::array<float, 3>;  // R, G, B in 0..1 (the block tint table has its own TintColour)

struct ItemModelChoice {
    std::string model;                   // item/stick, below models/, no namespace
    std::vector<ItemTint> tints;       // one per element of the node's "tints"
    std::optional<std::string> special;  // special renderer kind, no namespace
    friend bool operator==(const ItemModelChoice&, const ItemModelChoice&) = default;
};

// Reduces one node of a definition for the display context ("gui",
// "firstperson_righthand", ...). Nothing is a normal result: the node draws nothing in
// that context. The grass colormap feeds grass tints; without it they take a fixed green.
std::optional<ItemModelChoice> icons_read_item_model(const JsonValue& node, const PngImage* grass_colormap,
                                                     std::string_view context);

// The colour of one element of a "tints" array.
ItemTint item_tint_colour(const JsonValue& tint, const PngImage* grass_colormap);
