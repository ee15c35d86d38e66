// The recipe book under whatever a server can send it: recipes of every display kind
// with any sizes, groups, categories and ingredients (tags present or not, composites
// nested deep), added, replaced and removed in any order, with any settings and ghost
// recipes, on the inventory, crafting table and furnace screens; and presses, typing
// and drawing anywhere in between. The shown page stays within the pages, the overlay
// lists only the book's ids, and every vertex is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/fuzz_agree.h"
#include "base/utf8.h"
#include "gamedata/gamedata_tables.h"
#include "hud/container_draw.h"
#include "hud/container_events.h"
#include "hud/recipe_book_panel.h"
#include "support/fuzz_bytes.h"
#include "ui/sprite_atlas.h"

namespace {

// Builds a display by recursion. Past depth 6 only the first five cases can be chosen, and none of
// them recurses, so the nesting ends at depth 7 whatever the bytes say.
SlotDisplay some_display(FuzzBytes& in, int depth) {
    switch (depth > 6 ? in.byte() % 5 : in.byte() % 8) {
        case 0: return SlotDisplay{SlotDisplay::Empty{}};
        // The signed byte gives ids from -128 to 127, while the item table holds only 0 to 6, so
        // negative and unknown items occur.
        case 1: return SlotDisplay{SlotDisplay::Item{static_cast<int8_t>(in.byte())}};
        // The tag "planks" is in the server's tags below and "gone" is not, so both a found and a
        // missing tag are tried.
        case 2: return SlotDisplay{SlotDisplay::IdSet{IdSet{IdSet::Tag{in.byte() & 1 ? "planks" : "gone"}}}};
        case 3: return SlotDisplay{SlotDisplay::IdSet{IdSet{IdSet::Ids{{in.byte() % 7, in.byte() % 7}}}}};
        case 4: return SlotDisplay{SlotDisplay::ItemStack{item_stack_of(in.byte() % 7, in.i32())}};
        case 5: {
            SlotDisplay::Composite composite;
            // A composite may have no members at all, and at most three, which limits how fast the
            // tree grows.
            for (int n = in.byte() % 4; n > 0; --n) composite.members.push_back(some_display(in, depth + 1));
            return SlotDisplay{std::move(composite)};
        }
        case 6: return SlotDisplay{SlotDisplay::Wrapped{some_display(in, depth + 1)}};
        default: return SlotDisplay{SlotDisplay::Placeholder{}};
    }
}

RecipeDisplay some_recipe_display(FuzzBytes& in) {
    switch (in.byte() % 4) {
        case 0: {
            RecipeDisplay::Shaped shaped;
            // Width and height (0 to 4) are drawn independently of the number of ingredients (0 to
            // 11). A 4 by 4 recipe can therefore have fewer ingredients than its 16 cells, and a 0
            // by 0 recipe can have some.
            shaped.width = in.byte() % 5, shaped.height = in.byte() % 5;
            for (int n = in.byte() % 12; n > 0; --n) shaped.ingredients.push_back(some_display(in, 0));
            shaped.result = some_display(in, 0);
            return RecipeDisplay{std::move(shaped)};
        }
        case 1: {
            RecipeDisplay::Shapeless shapeless;
            // Up to 11 ingredients, more than a 3 by 3 grid has cells.
            for (int n = in.byte() % 12; n > 0; --n) shapeless.ingredients.push_back(some_display(in, 0));
            shapeless.result = some_display(in, 0);
            return RecipeDisplay{std::move(shapeless)};
        }
        case 2: {
            RecipeDisplay::Cooking cooking;
            cooking.ingredient = some_display(in, 0);
            cooking.fuel = some_display(in, 0);
            cooking.result = some_display(in, 0);
            return RecipeDisplay{std::move(cooking)};
        }
        default: {
            RecipeDisplay::Stonecutting cutting;
            cutting.result = some_display(in, 0);
            return RecipeDisplay{std::move(cutting)};
        }
    }
}

RecipeBookEntry some_entry(FuzzBytes& in) {
    RecipeBookEntry entry;
    // Only 48 ids exist, so later additions often meet an id already in the book, and removals,
    // which use the same range, often find one.
    entry.display_id = in.byte() % 48;
    // The remainder keeps the sign of the byte, so categories run from -11 to 11.
    entry.category = static_cast<int8_t>(in.byte()) % 12;
    if (in.byte() & 1) entry.group = in.byte() % 4;
    entry.display = some_recipe_display(in);
    // Leaves the ingredients unset for a quarter of the byte values, which differs from setting an
    // empty list, as happens when n is 0.
    if (in.byte() % 4 != 0) {
        std::vector<IdSet> needs;
        for (int n = in.byte() % 10; n > 0; --n) {
            if (in.byte() % 3 == 0) needs.push_back(IdSet{IdSet::Tag{in.byte() & 1 ? "planks" : "gone"}});
            else needs.push_back(IdSet{IdSet::Ids{{static_cast<int8_t>(in.byte()) % 7, in.byte() % 7}}});
        }
        entry.ingredients = std::move(needs);
    }
    return entry;
}

// Nine small opaque white sprites, all 16 by 16 whatever size the screens expect. Other sprites
// are not added here, so drawing also has to cope with names it cannot find.
UiDrawList fuzz_book_list() {
    std::vector<GuiSprite> sprites;
    for (const char* name : {"recipe_book", "recipe_book/slot_craftable", "recipe_book/slot_many_uncraftable",
                             "recipe_book/overlay_recipe", "recipe_book/crafting_overlay", "recipe_book/tab",
                             "widget/text_field", "recipe_book/page_forward", "container/crafting_table"})
        sprites.push_back(GuiSprite{name, std::vector<uint8_t>(16 * 16 * 4, 255), 16, 16});
    return ui_draw_list_from_atlas(sprite_atlas_build(sprites));
}

}  // namespace

// Runs one input as up to 128 steps, each a change or a press followed by a check of the search
// text and a full draw. The GUI, server and screen state start fresh for each input, so a failure
// depends on its own bytes; the statics are built once and reused.
int recipe_book_fuzz_one_input(const uint8_t* data, size_t size) {
    // A static is initialised only on the first call, so the tables are installed once and stay
    // for later inputs.
    static const bool installed = [] {
        gamedata_install(gamedata_init());
        return true;
    }();
    (void)installed;
    static const ItemTable items = [] {
        ItemTable table;
        for (const char* name : {"stone", "dirt", "oak_planks", "compass", "bricks", "apple", "Stick"})
            table.entries.push_back(ItemEntry{name, name, std::nullopt});
        // The index has to match each entry's position, because ids are positions in entries.
        for (size_t i = 0; i < table.entries.size(); ++i) table.by_name[table.entries[i].name] = static_cast<uint32_t>(i);
        return table;
    }();
    // Shared between inputs to avoid building the atlas again; it is cleared before each draw.
    static UiDrawList list = fuzz_book_list();
    FuzzBytes in{std::span<const uint8_t>(data, size)};
    GuiState gui = gui_state_new(0);
    ServerHud server;
    WorldScreens screens;
    // The tag names two real items, 2 and 3, and -1, which is no item.
    server.item_tags = {{"planks", {2, 3, -1}}};
    const int32_t menus[] = {kMenuPlayerInventory, 12, 14, 10, 22, 2};
    for (int steps = 0; !in.rest.empty() && steps < 128; ++steps) {
        // Seven and eight both reach the default case, so presses come up about twice as often as
        // any other step.
        switch (in.byte() % 9) {
            case 0: {
                RecipeAdditions additions;
                additions.replace = in.byte() % 8 == 0;
                for (int n = in.byte() % 6; n > 0; --n) additions.entries.emplace_back(some_entry(in), in.byte());
                recipe_book_add(server.recipe_book, std::move(additions));
                break;
            }
            case 1: {
                // The ids may be absent from the book, or the same one twice.
                const int32_t ids[] = {in.byte() % 48, in.byte() % 48};
                recipe_book_remove(server.recipe_book, ids);
                break;
            }
            case 2: {
                bool flags[8];
                for (bool& flag : flags) flag = (in.byte() & 1) != 0;
                recipe_book_set_settings(server.recipe_book, flags);
                break;
            }
            case 3: {
                const int32_t menu = menus[in.byte() % 6];
                if (menu == kMenuPlayerInventory) container_open_inventory(server, screens, "Crafting");
                else (void)container_open_server(screens, 1, menu, "Werkbank");
                break;
            }
            case 4: {
                if (!screens.container) break;
                // The + 1 lets the slot equal the size, one past the last, so container_set_slot
                // also gets an index that does not exist.
                const size_t slot = in.byte() % (screens.container->slots.size() + 1);
                ItemStack stack = item_stack_of(in.byte() % 7, static_cast<int8_t>(in.byte()));
                stack.glint = in.byte() % 5 == 0;
                container_set_slot(screens.container->slots, slot, std::move(stack));
                break;
            }
            case 5:
                screens.recipe_picks.ghost = some_recipe_display(in);
                // Containers opened by the server above have id 1, so the ghost may belong to the
                // open one or to another.
                screens.recipe_picks.ghost_container = in.byte() % 3;
                break;
            case 6:
                // The range runs past the last Unicode code point, 0x10FFFF, and includes the
                // surrogates, so characters that have no valid UTF-8 form are typed too.
                if (in.byte() & 1) recipe_book_type_char(gui.recipe_book_ui, static_cast<char32_t>(in.u32() % 0x120000));
                else recipe_book_backspace(gui.recipe_book_ui);
                break;
            default: {
                if (!screens.container) break;
                // Sizes go from 0 to 510 and the pointer from -8192 to just under 8192, so presses
                // often fall outside the screen.
                const float w = static_cast<float>(in.byte() * 2), h = static_cast<float>(in.byte() * 2);
                const float x = static_cast<float>(in.i16()) / 4, y = static_cast<float>(in.i16()) / 4;
                const RecipePanelContext at{server.recipe_book, *screens.container, items, server.item_tags, w, h, x, y,
                                            static_cast<float>(in.u32() % 100000)};
                // An open overlay may name a recipe removed since; only what this press
                // chose from the page list must be in the book.
                const bool had_overlay = screens.recipe_picks.overlay.has_value();
                const RecipeBookClick click =
                    recipe_book_click(server.recipe_book, gui.recipe_book_ui, screens.recipe_picks, at, in.byte() & 1,
                                      in.byte() & 1);
                if (had_overlay) {
                    // With the overlay open, a press may only be handled or place a recipe. The
                    // break leaves the switch, not the step, so the text check and the draw still
                    // follow.
                    agree(click.kind == RecipeBookClickKind::Handled || click.kind == RecipeBookClickKind::PlaceRecipe);
                    break;
                }
                if (click.kind == RecipeBookClickKind::PlaceRecipe)
                    agree(server.recipe_book.recipes.count(click.display_id) == 1);
                if (screens.recipe_picks.overlay) {
                    // An overlay opened by this press offers a choice, so it needs two recipes or
                    // more. Nothing was removed since, so all its ids must be in the book.
                    agree(screens.recipe_picks.overlay->size() >= 2);
                    for (const auto& [id, craftable] : *screens.recipe_picks.overlay)
                        agree(server.recipe_book.recipes.count(id) == 1);
                    agree(std::isfinite(screens.recipe_picks.overlay_x) && std::isfinite(screens.recipe_picks.overlay_y));
                }
                break;
            }
        }
        // The limit counts characters, not bytes; one character takes up to four bytes in UTF-8.
        agree(utf8_char_count(gui.recipe_book_ui.search_text) <= kRecipeSearchMaxChars);
        gui.mouse_x = static_cast<float>(in.byte()) * 4, gui.mouse_y = static_cast<float>(in.byte()) * 3;
        ui_clear(list);
        // Scales 1 to 4 and GUI sizes down to 0 by 0 are tried against a fixed 1280 by 720 target,
        // so the two need not agree.
        container_screen_draw(gui, server, screens, list, items, 1 + in.byte() % 4, static_cast<float>(in.byte() * 3),
                              static_cast<float>(in.byte() * 2), 1280, 720, static_cast<float>(in.u32() % 100000));
        // A single NaN or infinity from a layout division would show up here, in the step that
        // caused it.
        for (float v : list.vertices) agree(std::isfinite(v));
    }
    return 0;
}
