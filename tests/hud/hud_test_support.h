// The HUD tests' fixture: a list over the HUD's sprites at their real sizes and the test
// font, a small item list with icons, the built-in item table installed, and the quads
// of a list read back with the name of the sprite each one samples.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gamedata/gamedata_tables.h"
#include "gamedata/item_table.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "ui/builtin_font.h"
#include "ui/ui_test_support.h"

inline std::vector<GuiSprite> hud_test_sprites() {
    std::vector<GuiSprite> sprites = {
        test_sprite("hud/hotbar", 182, 22),           test_sprite("hud/hotbar_selection", 24, 23),
        test_sprite("hud/hotbar_offhand_left", 29, 24), test_sprite("hud/experience_bar_background", 182, 5),
        test_sprite("hud/experience_bar_progress", 182, 5), test_sprite("hud/effect_background", 24, 24),
        test_sprite("hud/effect_background_ambient", 24, 24), test_sprite("hud/crosshair", 15, 15),
        test_sprite("misc/enchanted_glint_item", 16, 16), test_sprite("font/page", 128, 128),
        test_sprite("mob_effect/speed", 18, 18),      test_sprite("mob_effect/haste", 18, 18),
        test_sprite("mob_effect/poison", 18, 18),
    };
    for (const char* name : {"container", "container_blinking", "container_hardcore", "container_hardcore_blinking",
                             "full", "half", "full_blinking", "half_blinking", "hardcore_full", "hardcore_half",
                             "absorbing_full", "absorbing_half"})
        sprites.push_back(test_sprite(std::string("hud/heart/") + name, 9, 9));
    for (const char* name : {"armor_full", "armor_half", "armor_empty", "food_empty", "food_full", "food_half", "air",
                             "air_bursting", "air_empty"})
        sprites.push_back(test_sprite(std::string("hud/") + name, 9, 9));
    return sprites;
}

// One quad of the list: the sprite it samples ("fill" for the solid patch, "" for a
// glyph or another source), its rectangle and colour, and its vertex kind.
struct NamedQuad {
    std::string name;
    float left, top, right, bottom;
    UiColor color;
    float kind;
};

inline std::vector<NamedQuad> named_quads(const UiDrawList& list) {
    std::vector<NamedQuad> out;
    const float side = static_cast<float>(list.atlas_side);
    for (const TestQuad& q : test_quads(list)) {
        std::string name;
        if (q.kind == 0) {
            const float u = q.u0 * side, v = q.v0 * side;
            for (const auto& [sprite, rect] : list.sprites) {
                if (sprite == "font/page") continue;
                if (u >= rect.x - 0.01f && u < rect.x + rect.width && v >= rect.y - 0.01f && v < rect.y + rect.height)
                    name = sprite;
            }
            if (std::abs(u - kSolidLeft) < 0.01f && std::abs(v - kSolidTop) < 0.01f) name = "fill";
        }
        out.push_back({name, q.left, q.top, q.right, q.bottom, {q.r, q.g, q.b, q.a}, q.kind});
    }
    return out;
}

inline std::vector<NamedQuad> quads_named(const std::vector<NamedQuad>& quads, std::string_view name) {
    std::vector<NamedQuad> out;
    for (const NamedQuad& q : quads)
        if (q.name == name) out.push_back(q);
    return out;
}

inline size_t count_prefix(const std::vector<NamedQuad>& quads, std::string_view prefix) {
    size_t n = 0;
    for (const NamedQuad& q : quads) n += q.name.starts_with(prefix) ? 1 : 0;
    return n;
}

// Items 0 stone, 1 diamond_sword, 2 diamond, 3 nether_star, 4 enchanted_book, 5 stick
// (no icon); icons for 0 to 4 in an atlas of 4 per row, 16-pixel icons.
inline ItemTable hud_test_items() {
    ItemTable items;
    const char* names[][2] = {{"stone", "Stone"},      {"diamond_sword", "Diamond Sword"}, {"diamond", "Diamond"},
                              {"nether_star", "Nether Star"}, {"enchanted_book", "Enchanted Book"}, {"stick", "Stick"}};
    for (auto [name, display] : names) items.entries.push_back(ItemEntry{name, display, std::nullopt});
    items.models.entries.resize(6);
    for (size_t i = 0; i < 5; ++i) items.models.entries[i] = ItemModelEntry{};
    items.models.icon_entry_count = 6;
    return items;
}

inline void give_icon_atlas(UiDrawList& list) {
    list.icons_per_row = 4;
    list.icon_atlas_side = 64;
    list.icon_size = 16;
}

inline constexpr Instant kSecond = 1'000'000'000;

// The built-in item table installed for the test, the one before put back after it.
struct InstalledTables {
    const GamedataTables* before = gamedata_install(gamedata_init());
    ~InstalledTables() { gamedata_restore(before); }
};

struct HudFixture {
    InstalledTables tables;
    UiDrawList list = test_list(hud_test_sprites());
    ItemTable items = hud_test_items();
    GuiState state = gui_state_new(100 * kSecond);
    ServerHud server;
    WorldScreens screens;
    HudFixture() {
        ui_set_bitmap_font(list, test_font_data());
        give_icon_atlas(list);
    }
};
