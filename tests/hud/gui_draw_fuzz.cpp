// The HUD over whatever a server can make of the interface state: any health, food,
// air, experience, armour, effects, stacks and title times, at any moment and window
// size. The list must stay bounded and every vertex finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "support/fuzz_agree.h"
#include "support/fuzz_bytes.h"
#include "gamedata/gamedata_tables.h"
#include "hud/gui_draw.h"
#include "hud/item_stack_draw.h"
#include "ui/bitmap_text.h"
#include "ui/sprite_atlas.h"

namespace {

// Items 0..3, the first three with icons; diamond_sword has the table's durability.
ItemTable fuzz_items() {
    ItemTable items;
    for (const char* name : {"stone", "diamond_sword", "nether_star", "stick"})
        items.entries.push_back(ItemEntry{name, name, std::nullopt});
    // Entry i belongs to item i. The loop fills 0 to 2 and leaves the stick's entry as resize made
    // it.
    items.models.entries.resize(4);
    for (size_t i = 0; i < 3; ++i) items.models.entries[i] = ItemModelEntry{};
    items.models.icon_entry_count = 4;
    return items;
}

UiDrawList hud_draw_list() {
    // Only part of what the HUD asks for is here: hud/food_empty, for one, is absent, so drawing
    // also has to cope with names the atlas lacks.
    std::vector<GuiSprite> sprites;
    for (const char* name : {"hud/hotbar", "hud/heart/container", "hud/heart/full", "hud/heart/half", "hud/food_full",
                             "hud/air", "hud/armor_full", "mob_effect/speed", "hud/effect_background",
                             "hud/experience_bar_progress", "misc/enchanted_glint_item", "hud/crosshair"}) {
        GuiSprite sprite;
        sprite.name = name;
        sprite.width = 9;
        sprite.height = 9;
        sprite.pixels.assign(9 * 9 * 4, 255);
        sprites.push_back(std::move(sprite));
    }
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build(sprites));
    // An atlas side of 32 over icons of 16 gives two per row and four cells, matching the
    // icon_entry_count in fuzz_items. Change these numbers together.
    list.icons_per_row = 2;
    list.icon_atlas_side = 32;
    list.icon_size = 16;
    return list;
}

}  // namespace

int gui_draw_fuzz_one_input(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        gamedata_install(gamedata_init());
        return true;
    }();
    (void)installed;
    static const ItemTable items = fuzz_items();
    // Shared by successive inputs, so gui_draw has to start the list over on each call; vertices
    // kept from earlier inputs would in time break the bound below.
    static UiDrawList list = hud_draw_list();
    FuzzBytes in{std::span<const uint8_t>(data, size)};

    const Instant origin = 1'000'000'000;
    GuiState state = gui_state_new(origin);
    ServerHud server;
    WorldScreens screens;
    hud_update_health(server, state, in.f32(), in.i32(), in.f32(), origin + in.u32());
    server.max_health = in.f32();
    server.absorption = in.f32();
    server.xp_progress = in.f32();
    server.xp_level = in.i32();
    server.armor = in.i32();
    server.air = in.i32();
    server.eyes_in_water = in.byte() & 1;
    server.hardcore = in.byte() & 1;
    server.game_mode = in.byte() % 4;
    // Left unreduced: a value such as 200 points far past the nine hotbar slots, and drawing must
    // not index the inventory with it.
    server.selected_slot = in.byte();
    screens.sleep_timer = in.u32();
    server.display_health = in.i32();
    // Replaces the blink end that hud_update_health worked out above, so it must stay after that
    // call.
    server.blink_until = in.f32();
    for (int n = in.byte() % 12; n > 0; --n) server.effects.push_back(ActiveEffect{in.i32(), in.i32(), in.i32(), in.byte()});
    for (int n = in.byte() % 10; n > 0; --n) {
        // Ids run from 0 to 5 against a table of four, so 4 and 5 name no item.
        ItemStack stack = item_stack_of(in.byte() % 6, in.i32());
        stack.damage = in.i32();
        if (in.byte() & 1) stack.max_damage = in.i32();
        stack.glint = in.byte() & 1;
        stack.unbreakable = in.byte() & 1;
        if (in.byte() & 1) stack.display_name = "Naam";
        // Slots 36 to 45: the nine of the hotbar and the one after them. A repeated slot keeps the
        // last stack.
        server.inventory[36 + in.byte() % 10] = std::move(stack);
    }
    if (in.byte() & 1) hud_set_action_bar(server, "balk", origin + in.u32());
    title_set_times(state.title_times, in.i32(), in.i32(), in.i32());
    if (in.byte() & 1) title_set_title(server.title, "titel", origin + in.u32());
    if (in.byte() & 1) title_set_subtitle(server.title, "onder");
    // 0 to 4999, so a window without width or height comes up too.
    const uint32_t width = in.u32() % 5000, height = in.u32() % 5000;
    // Widened to 64 bits before the shift, which would otherwise drop high bits. The latest moment
    // is about 2^32 x 2^23 = 2^55 nanoseconds, some 417 days, after the origin; a shift of 0 stays
    // within 4.3 seconds.
    const Instant now = origin + (static_cast<uint64_t>(in.u32()) << (in.byte() % 24));

    gui_draw(state, server, screens, list, items, width, height, now);
    (void)item_title(items, server.inventory[36]);
    // Hearts at most 1536, ten each of the other rows, a few texts: far below this.
    agree(ui_vertex_total(list) < 200'000);
    for (float v : list.vertices) agree(std::isfinite(v));
    // Starts the same list over, so the HUD's own vertices have to be checked before this call.
    hud_draw_vanilla_crosshair(state, server.game_mode, screens, list, width, height);
    for (float v : list.vertices) agree(std::isfinite(v));
    return 0;
}
