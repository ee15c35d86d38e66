// The recipe book's panel beside a container: search field, filter button, tabs, 20
// recipe slots a page with page buttons, and the overlay with one slot's
// alternatives. Drawing and presses work on the page list rebuilt for the moment, in
// GUI units; the caller sends what a press asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hud/recipe_book.h"
#include "ui/draw_list.h"

inline constexpr float kRecipePanelWidth = 147, kRecipePanelHeight = 166;

// The panel's top-left corner: centred, 86 further left once the screen is wide enough
// to show the container beside it.
struct RecipePanelOrigin {
    float x = 0, y = 0;
};
RecipePanelOrigin recipe_panel_origin(float gui_width, float gui_height);

// Where overlay entry j of n sits, relative to the overlay's corner, and its columns.
uint32_t recipe_overlay_columns(size_t n);
// The overlay's width and height for n alternatives.
UiRect recipe_overlay_box(float x, float y, size_t n);

// Everything the panel reads besides its own state.
struct RecipePanelContext {
    const RecipeBook& book;
    const ContainerScreen& screen;
    const ItemTable& items;
    const ItemTagMap& tags;
    float gui_width = 0, gui_height = 0;
    float mouse_x = 0, mouse_y = 0;  // GUI units
    float ticks = 0;                 // the GUI clock
};

// Draws the panel with the world's picks over it; returns the tooltip lines of the hovered recipe, drawn last by the
// caller. Nothing for a screen without a recipe book.
std::optional<std::vector<std::string>> recipe_book_draw(UiDrawList& list, float scale, const RecipePanelContext& at,
                                                         const RecipeBookUi& ui, const RecipePicks& picks);

enum class RecipeBookClickKind : uint8_t { NotHandled = 0, Handled = 1, FilterToggled = 2, PlaceRecipe = 3 };
struct RecipeBookClick {
    RecipeBookClickKind kind = RecipeBookClickKind::NotHandled;
    int32_t display_id = 0;  // for PlaceRecipe
    bool make_all = false;   // Shift held
};

// A left or right press. The book's filter flag, the panel state and the picks change here.
RecipeBookClick recipe_book_click(RecipeBook& book, RecipeBookUi& ui, RecipePicks& picks, const RecipePanelContext& at,
                                  bool right_button, bool shift);

// A typed character into the focused search: control characters and a 51st
// character are dropped; any edit returns to the first page.
void recipe_book_type_char(RecipeBookUi& ui, char32_t c);
void recipe_book_backspace(RecipeBookUi& ui);

// The container screen's recipe-book button, 20 x 18 in GUI units; none for a screen
// without a book.
std::optional<UiRect> recipe_book_button_box(const ContainerScreen& screen, float gui_width, float gui_height);
bool recipe_book_button_hit(const ContainerScreen& screen, float gui_width, float gui_height, float x, float y);

// Whether a press on this slot of the screen clears the ghost recipe: the crafting
// grid and result, or a furnace's three slots.
bool recipe_ghost_slot(int32_t menu_type, size_t slot);
