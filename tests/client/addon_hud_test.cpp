// The addon HUD in the running game: the editor behind the HUD card's gear, driven by
// the window's events with every change saved and a plain click saving nothing; the
// durability watch's warning, pling and replacement swap; and the interface drawn again
// for the HUD only when what it shows changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "client/addon_steps.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/input_routing.h"
#include "client/chat_keys.h"
#include "client/interface_frame.h"
#include "hud/chat_screen.h"
#include "platform/window.h"
#include "ui/sprite_atlas.h"

namespace {

using Tag = WindowEventTag;
constexpr uint64_t kHudMs = 1'000'000;

struct HudRig {
    GameFixture f;
    FrameState state;
    GameState& game = f.game;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zarn-addon-hud-" + std::to_string(std::random_device{}()));
    std::vector<SoundRequest> sounds;

    HudRig() {
        std::filesystem::create_directories(folder);
        game.addons->enabled_file = (folder / "zarn-addons.txt").string();
        game.addons->settings_file = (folder / "zarn-instellingen.txt").string();
        game.addons->hud.file = (folder / "zarn-hud.txt").string();
        state.game = &game;
        state.width = 1280, state.height = 720;
        game.in_game = game.spawned = true;
        game.mouse_grabbed = true;
        game.sounds.play_event = [this](const SoundRequest& request) { sounds.push_back(request); };
    }
    ~HudRig() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void run(std::vector<WindowEvent> events) {
        state.events = std::move(events);
        ASSERT_TRUE(input_drain_events(state, 1000 * kHudMs));
    }
    // One interface pass: the inputs, then the draw that hands the editor its boxes.
    void draw() {
        addon_steps::hud_frame(game, 60, 1000 * kHudMs);
        UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
        addon_steps::hud_draw(game, list, 1280, 720);
    }
    std::string hud_file() const {
        std::ifstream in(folder / "zarn-hud.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

WindowEvent hud_key(uint32_t code, bool down = true) { return WindowEvent::plain(Tag::Key, down ? 1 : 0, code); }
WindowEvent hud_move(float x, float y) { return WindowEvent::floats(Tag::MouseMove, x, y); }

TEST(AddonHudHooks, TheGearOpensTheEditorWhoseChangesAreSavedAndUndone) {
    HudRig r;
    addon_steps::open_mod_menu(r.state, r.game);
    r.run({hud_move(1046, 289), WindowEvent::plain(Tag::LeftDown)});
    ASSERT_TRUE(r.game.addons->pages.hud_editor.open) << "the HUD card's gear";
    EXPECT_FALSE(r.game.mouse_grabbed);
    r.draw();
    const HudHitBox fps = r.game.addons->pages.hud_editor.boxes[hud_element::kFps];
    ASSERT_TRUE(fps.shown);

    // A plain click selects and saves nothing.
    r.run({hud_move(fps.x + 8, fps.y + 11), WindowEvent::plain(Tag::LeftDown), WindowEvent::plain(Tag::LeftUp)});
    EXPECT_FALSE(std::filesystem::exists(r.folder / "zarn-hud.txt"));
    EXPECT_TRUE(r.game.addons->pages.hud_editor.undo.empty());

    r.run({WindowEvent::plain(Tag::LeftDown), hud_move(80, 120), hud_move(fps.x + 208, fps.y + 311),
           WindowEvent::plain(Tag::LeftUp)});
    EXPECT_NE(r.hud_file().find("fps=1,0,0.5,216,-37,1,1\n"), std::string::npos) << r.hud_file();

    r.run({hud_key(17), hud_key(90), hud_key(90, false), hud_key(17, false)});
    EXPECT_NE(r.hud_file().find("fps=1,0,0,12,12,1,1\n"), std::string::npos) << r.hud_file();
    r.run({hud_key(27)});
    EXPECT_FALSE(r.game.addons->pages.hud_editor.open);
    EXPECT_TRUE(r.game.mouse_grabbed) << "back to play";
    EXPECT_EQ(r.game.addons->pages.receiver_id, 0u);
}

TEST(AddonHudHooks, LosingFocusClosesTheEditorAndSaves) {
    HudRig r;
    addon_steps::open_mod_menu(r.state, r.game);
    r.run({hud_move(1046, 289), WindowEvent::plain(Tag::LeftDown)});
    ASSERT_TRUE(r.game.addons->pages.hud_editor.open);
    r.run({WindowEvent::plain(Tag::Focus, 0)});
    EXPECT_FALSE(r.game.addons->pages.hud_editor.open);
    EXPECT_EQ(r.hud_file(), hud_layout_file_text(hud_layout_default()));
    EXPECT_EQ(r.game.addons->pages.receiver_id, 0u);
}

struct DurabilityRig : HudRig {
    uint32_t pickaxe = 0;
    DurabilityRig() {
        auto items = std::make_shared<ItemTable>();
        for (const char* name : {"air", "iron_pickaxe"}) items->entries.push_back(ItemEntry{name, name, std::nullopt});
        game.items = items;
        pickaxe = 1;
        addons_set_enabled(game.addons->enabled, addon_index::kDurability, true);
        addon_setting_set(game.addons->settings, "durability.replace", 1);
    }
    static ItemStack pick(int32_t damage) {
        ItemStack stack = item_stack_of(1, 1);
        stack.damage = damage;
        stack.max_damage = 250;
        return stack;
    }
};

TEST(AddonHudHooks, AWornToolWarnsOnceAndIsSwappedForAnEqualOne) {
    DurabilityRig r;
    r.game.server_hud->selected_slot = 0;
    r.game.server_hud->inventory[36] = DurabilityRig::pick(230);
    addon_steps::durability(r.game, 1000 * kHudMs);
    ASSERT_TRUE(r.game.addons->hud.durability_warning);
    EXPECT_EQ(*r.game.addons->hud.durability_warning, "Bijna kapot \xC2\xB7 nog 20");
    ASSERT_EQ(r.sounds.size(), 1u);
    EXPECT_EQ(r.sounds[0].event, "block.note_block.pling");
    addon_steps::durability(r.game, 1001 * kHudMs);
    EXPECT_EQ(r.sounds.size(), 1u) << "the pling plays once";

    // Two uses left: the first equal tool from the main inventory comes in; without a
    // connection the attempt still counts for the one-second spacing.
    r.game.server_hud->inventory[36] = DurabilityRig::pick(248);
    r.game.server_hud->inventory[40] = DurabilityRig::pick(0);
    r.game.server_hud->inventory[20] = DurabilityRig::pick(100);
    addon_steps::durability(r.game, 2000 * kHudMs);
    EXPECT_EQ(r.game.server_hud->inventory[36].damage, 248) << "no connection: no swap";
    EXPECT_EQ(r.game.addons->hud.durability.last_attempt, 2000 * kHudMs);
    addon_steps::durability(r.game, 2500 * kHudMs);
    EXPECT_EQ(r.game.addons->hud.durability.last_attempt, 2000 * kHudMs) << "within the second";
    EXPECT_TRUE(r.game.addons->hud.durability_warning);

    // Damage beyond every 32-bit difference still reads as worn out.
    r.game.server_hud->inventory[36] = DurabilityRig::pick(std::numeric_limits<int32_t>::min());
    r.game.server_hud->inventory[36].max_damage = std::numeric_limits<int32_t>::max();
    addon_steps::durability(r.game, 4000 * kHudMs);
    EXPECT_FALSE(r.game.addons->hud.durability_warning) << "a huge remainder is no warning";
}

// The minimap page and the world map draw views of their own over the screen: the HUD's
// elements are not drawn under them, and come back when they close.
TEST(AddonHudHooks, TheElementsStayAwayWhileTheMinimapPageOrTheWorldMapIsOpen) {
    HudRig r;
    const auto drawn = [&] {
        addon_steps::hud_frame(r.game, 60, 1000 * kHudMs);
        UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
        addon_steps::hud_draw(r.game, list, 1280, 720);
        return !list.vertices.empty();
    };
    ASSERT_TRUE(drawn());
    r.game.addons->pages.minimap_page.open = true;
    EXPECT_FALSE(drawn()) << "minimap page";
    r.game.addons->pages.minimap_page.open = false;
    r.game.addons->waypoints.map_view.open = true;
    EXPECT_FALSE(drawn()) << "world map";
    r.game.addons->waypoints.map_view.open = false;
    EXPECT_TRUE(drawn());
}

// An open chat lies over the HUD elements: its input box and everything of the chat
// after it (the typed line, the cursor) come after the last element's quad in the
// list, so the keystrokes' space bar can no longer strike through a typed word.
TEST(AddonHudHooks, TheOpenChatIsDrawnOverTheElements) {
    HudRig r;
    chat_open(chat_context_of(r.game), "");
    chat_input_insert(r.game.gui.chat.input, "hallo wereld");
    addon_steps::hud_frame(r.game, 60, 1000 * kHudMs);
    UiDrawList elements = ui_draw_list_from_atlas(sprite_atlas_build({}));
    addon_steps::hud_draw(r.game, elements, 1280, 720);
    ASSERT_FALSE(elements.vertices.empty());

    // The chat alone, at the frame's scale (3 at 1280 x 720), counts the quads that follow its box.
    const auto box_at = [](const UiDrawList& list) {
        for (size_t q = 0; q + kUiQuadFloats <= list.vertices.size(); q += kUiQuadFloats) {
            const float* v = &list.vertices[q];
            if (v[4] == 0 && v[5] == 0 && v[6] == 0 && v[7] == 0.5f && v[1] == (240 - 14) * 3.0f) return q;
        }
        return list.vertices.size();
    };
    UiDrawList chat_only = ui_draw_list_from_atlas(sprite_atlas_build({}));
    chat_screen_draw(r.game.gui.chat, chat_only,
                     {3, 427, 240, 1000 * kHudMs, r.game.gui.gui_clock_origin, r.game.input.mouse_x, r.game.input.mouse_y});
    const size_t chat_tail = chat_only.vertices.size() - box_at(chat_only);
    ASSERT_LT(box_at(chat_only), chat_only.vertices.size());

    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
    InterfaceRebuild rebuild;
    interface_frame_rebuild(r.game, GameOptions{}, rebuild, list, 1280, 720, 1000 * kHudMs);
    const size_t box = box_at(list);
    ASSERT_LT(box, list.vertices.size());
    EXPECT_EQ(list.vertices.size() - box, chat_tail) << "quads drawn over the chat's input";
}

}  // namespace
