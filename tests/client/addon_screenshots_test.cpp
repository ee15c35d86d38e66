// The screenshots in the running game: the writers' results in the chat with the copy
// note only after a copy that worked, and the gallery behind the mod menu's gear, with
// its ways back to the menu and to the game.
#include "client/addon_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "client/addon_rig.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/input_routing.h"
#include "platform/window.h"
#include "support/scoped_env.h"

namespace {

using Tag = WindowEventTag;
constexpr uint32_t kVkRightShiftKey = 161, kEscape = 27;

// The rig with the data folder in its scratch folder and the addon files read.
struct ScreenshotRig : AddonRig {
    EnvGuard data_guard{"ZARN_DATA"};

    ScreenshotRig() {
        std::filesystem::create_directories(folder / "screenshots");
        (void)env_set("ZARN_DATA", folder.string());
        addons_start(*game.addons);
    }
    std::vector<std::string> chat_texts() const {
        std::vector<std::string> texts;
        for (const ChatLine& line : game.gui.chat.lines) texts.push_back(line.text);
        return texts;
    }
};

}  // namespace

TEST(AddonScreenshots, WriterResultsReachTheChatWithTheCopyNoteOnlyWhenCopied) {
    ScreenshotRig r;
    int copies = 0;
    bool clipboard_works = false;
    r.game.clipboard_set_image = [&](uint32_t, uint32_t, std::span<const uint8_t>) {
        ++copies;
        return clipboard_works;
    };
    {
        const std::lock_guard lock(r.game.addons->screenshot_messages->mutex);
        r.game.addons->screenshot_messages->pending.push_back({"Schermafbeelding opgeslagen als \u00a7na.png\u00a7r", {1, 2, 3}, 1, 1});
        r.game.addons->screenshot_messages->pending.push_back({"Kan schermafbeelding niet opslaan: vol", {}, 0, 0});
    }
    addon_steps::screenshots_frame(r.game);
    clipboard_works = true;
    r.game.addons->screenshot_messages->pending.push_back({"Schermafbeelding opgeslagen als \u00a7nb.png\u00a7r", {1, 2, 3}, 1, 1});
    addon_steps::screenshots_frame(r.game);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(r.chat_texts(), (std::vector<std::string>{"Schermafbeelding opgeslagen als \u00a7na.png\u00a7r",
                                                        "Kan schermafbeelding niet opslaan: vol",
                                                        "Schermafbeelding opgeslagen als \u00a7nb.png\u00a7r (ook gekopieerd)"}));
    addon_steps::screenshots_frame(r.game);
    EXPECT_EQ(r.chat_texts().size(), 3u) << "nothing new";
}

// Searched for, the screenshots card comes second (right); its gear lies at the card's right end.
TEST(AddonScreenshots, TheGalleryOpensFromItsGearAndLeadsBack) {
    ScreenshotRig r;
    r.run({key_down(kVkRightShiftKey)});
    ASSERT_TRUE(r.game.addons->pages.mod_menu.open);
    r.run({WindowEvent::plain(Tag::Char, 0, 's'), WindowEvent::plain(Tag::Char, 0, 'c'),
           WindowEvent::plain(Tag::Char, 0, 'r')});
    const float gear_x = 749 + 290, gear_y = 191 + 20;
    r.click_at(gear_x, gear_y);
    ASSERT_TRUE(r.game.addons->pages.gallery.open);
    EXPECT_FALSE(r.game.addons->pages.mod_menu.open);
    EXPECT_TRUE(addon_pages_open(r.game.addons->pages));
    EXPECT_TRUE(r.game.addons->pages.gallery.paths.empty());

    // F2 and letters do nothing while the page is open.
    r.run({key_down(113), WindowEvent::plain(Tag::Char, 0, 'x')});
    EXPECT_FALSE(r.game.input.screenshot_requested);

    r.run({key_down(kEscape)});
    EXPECT_FALSE(r.game.addons->pages.gallery.open);
    EXPECT_TRUE(r.game.addons->pages.mod_menu.open);
    EXPECT_TRUE(r.game.addons->minimap_texture_stale);

    r.game.addons->minimap_texture_stale = false;
    r.click_at(gear_x, gear_y);
    ASSERT_TRUE(r.game.addons->pages.gallery.open);
    r.click_at(200, 90);  // back
    EXPECT_TRUE(r.game.addons->pages.mod_menu.open);
    EXPECT_TRUE(r.game.addons->minimap_texture_stale);

    r.click_at(gear_x, gear_y);
    r.click_at(600, 400);  // the panel's empty part
    EXPECT_TRUE(r.game.addons->pages.gallery.open);
    r.click_at(60, 400);  // the backdrop
    EXPECT_FALSE(addon_pages_open(r.game.addons->pages));
    EXPECT_TRUE(r.game.mouse_grabbed);
    EXPECT_TRUE(r.game.receivers.receivers.size() == input_resident_receivers().receivers.size());
}
