// `zarn play` in the End against the scripted server's dragon fight: a dragon appears
// behind the player with four crystals beaming at it, then one crystal goes, an
// explosion goes off, the dragon dies and is removed. The appearance's title card
// darkens its band across the window, the kill's result card shows its dark fill and
// lime accent bar, and with "dragon.sky" off (and the shake at 0) the sky keeps its
// colour through the whole fight. At 1280 x 720 the cards' layout units are pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "client/driven_window.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using DragonWindow = DrivenGameWindow;

constexpr uint64_t kPatience = 60'000;

// Polls until the pixel passes the test; false when it never did.
template <typename Test>
bool wait_pixel(const std::string& info, int x, int y, Test passes, std::array<int, 3>& seen) {
    const uint64_t deadline = clock_monotonic_millis() + kPatience;
    while (clock_monotonic_millis() < deadline) {
        seen = x_window_pixel(info, x, y);
        if (seen[0] >= 0 && passes(seen)) return true;
        clock_sleep_millis(20);
    }
    return false;
}

std::string rgb_text(const std::array<int, 3>& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

TEST_F(DragonWindow, TheFightsCardsShowAndTheSkyStaysWithItsSettingOff) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    const std::filesystem::path data = data_folder_with(jar);
    // The entity types the fight looks for, by their ids in the 26.3 registry.
    std::ofstream(data / "entities.txt") << "44\tender_dragon\n46\tend_crystal\n159\tplayer\n";
    std::ofstream(folder_ / "zarn-instellingen.txt", std::ios::binary) << "dragon.sky=0\ndragon.shake=0\n";
    const std::filesystem::path signals = signals_folder();
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {ZARN_SOURCE_DIR "/tests/tools/dragon_scenarios.py", "play-end", "--seconds", "600",
                               "--record", record_file_.path.string(), "--signals", signals.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}));
    ASSERT_TRUE(record_.event("spawned"));

    // The sky where it stays free, and where the title card's band will lie.
    constexpr int kSkyX = 40, kSkyY = 40, kBandX = 40, kBandY = 170;
    const std::array<int, 3> sky = settled(kSkyX, kSkyY);
    const std::array<int, 3> band_before = settled(kBandX, kBandY);
    constexpr int kFillX = 505, kFillY = 232;
    const std::array<int, 3> fill_before = settled(kFillX, kFillY);

    std::ofstream(signals / "dragon") << "\n";
    ASSERT_TRUE(record_.event("dragon_sent"));
    // Black at 0.32 over the sky: every channel at about 0.68 of what it was.
    std::array<int, 3> seen{};
    const bool band = wait_pixel(info_, kBandX, kBandY, [&](const std::array<int, 3>& c) {
        for (size_t i = 0; i < 3; ++i)
            if (c[i] > band_before[i] * 0.8 + 2) return false;
        return true;
    }, seen);
    EXPECT_TRUE(band) << "no band: " << rgb_text(seen) << " against " << rgb_text(band_before);

    std::ofstream(signals / "kill") << "\n";
    ASSERT_TRUE(record_.event("dragon_removed"));
    // The accent bar in lime at full alpha, 12 units into the card at 0.24 of the height.
    const bool accent = wait_pixel(info_, 640, 186, [](const std::array<int, 3>& c) {
        return colour_distance(c, {198, 243, 94}) <= 6;
    }, seen);
    EXPECT_TRUE(accent) << "no accent bar: " << rgb_text(seen);
    // The card's fill at 0.92 over what lay there, left of its centred texts.
    std::array<int, 3> fill_colour{};
    const std::array<int, 3> card_rgb{21, 23, 28};
    for (size_t i = 0; i < 3; ++i)
        fill_colour[i] = static_cast<int>(std::lround(0.92 * card_rgb[i] + 0.08 * fill_before[i]));
    const bool fill = wait_pixel(info_, kFillX, kFillY, [&](const std::array<int, 3>& c) {
        return colour_distance(c, fill_colour) <= 9;
    }, seen);
    EXPECT_TRUE(fill) << "no card fill: " << rgb_text(seen) << " against " << rgb_text(fill_colour);
    const std::array<int, 3> sky_after = x_window_pixel(info_, kSkyX, kSkyY);
    EXPECT_LE(colour_distance(sky_after, sky), 3) << rgb_text(sky_after) << " against " << rgb_text(sky);
    if (HasFailure()) keep_screenshot(window_, "dragon_window");
    close_and_finish();
}

}  // namespace
