// `zarn menu` driven by xdotool as a player would: the title screen, the server list,
// adding a server that the scripted server then answers a status ping for, and a
// double click on its row that joins it; a new world through the EULA's consent to the
// progress screen while its download is held; and at 640 x 480 (the window made
// smaller) direct connect with its connecting screen and a refusal, and saved worlds
// deleted, upgraded and opened. Where to click comes from the menu's own button plan
// at the window's size; what the screen must show is worked out here from the
// backdrop's colours. Each screen is kept as a PNG in the build folder
// ("title-screens") for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/driven_window.h"
#include "gamedata/setup_fixture.h"
#include "menu/title_layout.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "ui/builtin_font.h"

namespace {
namespace title_window_test {

using ScreenRgb = std::array<int, 3>;

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kSmallWidth = 640, kSmallHeight = 480;
constexpr int kTolerance = 6;
// The title backdrop's clear, below the faint band of the upper half.
constexpr ScreenRgb kClear{20, 23, 28};

// What `alpha` of black leaves of the colour below.
ScreenRgb darkened(const ScreenRgb& below, float alpha) {
    ScreenRgb out{};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(std::lround(below[i] * (1 - alpha)));
    return out;
}

// Pixels that must be one colour exactly: a sprite drawn in white, or a text colour over
// a solid glyph, leaves nothing to blend or round but the last bit of a channel.
constexpr int kExactTolerance = 2;
bool near_exactly(const ScreenRgb& pixel, const ScreenRgb& colour) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(pixel[i] - colour[i]) > kExactTolerance) return false;
    return true;
}

// The title probes' own pictures, each one colour so that what the screen shows of a
// sprite is that colour: the button in its two states, and a status icon for each
// number of bars, for the dots of a running ping and for a server out of reach.
constexpr ScreenRgb kButtonColour{60, 90, 150}, kButtonHighlight{200, 120, 40}, kButtonDisabled{50, 50, 60};
constexpr std::array<ScreenRgb, 5> kPingBars{
    {{220, 40, 40}, {220, 140, 40}, {220, 220, 40}, {120, 220, 40}, {40, 220, 60}}};
constexpr ScreenRgb kPinging{40, 120, 220}, kUnreachable{150, 60, 150};
// The splash's yellow and the only splash there is: a row of solid glyphs, so that
// the middle of its middle glyph, which sits on the anchor, is yellow at every pulse.
constexpr ScreenRgb kSplashYellow{255, 255, 0x55};
constexpr std::string_view kSplash = "#####";

std::vector<uint8_t> filled(uint32_t width, uint32_t height, const ScreenRgb& c) {
    return test_png_filled(width, height, static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                           static_cast<uint8_t>(c[2]));
}

// A bitmap font for the printable ASCII characters, six rows of sixteen 8 x 8 cells,
// in the built-in capitals' shapes so that the kept pictures stay readable; the
// splash's "#" is a solid cell.
void add_probe_font(TestJar& jar) {
    constexpr uint32_t kColumns = 16, kRows = 6, kCell = 8;
    std::vector<uint8_t> rgba(size_t{kColumns * kCell} * kRows * kCell * 4, 0);
    std::string rows = "[";
    for (uint32_t r = 0; r < kRows; ++r) {
        rows += r == 0 ? "\"" : ", \"";
        for (uint32_t k = 0; k < kColumns; ++k) {
            const char c = static_cast<char>(0x20 + r * kColumns + k);
            if (c == 0x7F) break;
            if (c == '"' || c == '\\') rows += '\\';
            rows += c;
            const std::optional<int> glyph = builtin_glyph_index(static_cast<unsigned char>(c));
            for (uint32_t y = 0; y < kCell; ++y)
                for (uint32_t x = 0; x < kCell; ++x) {
                    const bool ink = c == '#' || (glyph && y < kBuiltinGlyphRows && x < kBuiltinGlyphColumns &&
                                                  (kBuiltinGlyphs[*glyph].rows[y] & (0x10 >> x)) != 0);
                    if (!ink) continue;
                    const size_t at = ((size_t{r} * kCell + y) * kColumns * kCell + k * kCell + x) * 4;
                    std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(at), 4, uint8_t{255});
                }
        }
        rows += '"';
    }
    rows += "]";
    jar.add("assets/minecraft/font/include/default.json",
            R"({"providers": [{"type": "bitmap", "file": "minecraft:font/ascii.png", "ascent": 7, "height": 8, "chars": )" +
                rows + "}]}");
    jar.texture("font/ascii", test_png(kColumns * kCell, kRows * kCell, rgba));
}

TestJar title_probe_jar() {
    TestJar jar;
    add_probe_font(jar);
    jar.add("assets/minecraft/texts/splashes.txt", std::string(kSplash) + "\n");
    jar.texture("gui/sprites/widget/button", filled(200, 20, kButtonColour));
    jar.texture("gui/sprites/widget/button_highlighted", filled(200, 20, kButtonHighlight));
    jar.texture("gui/sprites/widget/button_disabled", filled(200, 20, kButtonDisabled));
    for (size_t bars = 1; bars <= kPingBars.size(); ++bars) {
        jar.texture("gui/sprites/server_list/ping_" + std::to_string(bars), filled(10, 8, kPingBars[bars - 1]));
        jar.texture("gui/sprites/server_list/pinging_" + std::to_string(bars), filled(10, 8, kPinging));
    }
    jar.texture("gui/sprites/server_list/unreachable", filled(10, 8, kUnreachable));
    return jar;
}

// The middle of the first button of the screen's plan with this label or action.
std::array<int, 2> centre_of(const MenuButton& b) {
    return {static_cast<int>(b.x + b.width / 2), static_cast<int>(b.y + b.height / 2)};
}
MenuButton planned(const TitleMenu& menu, uint64_t action, uint32_t width = kWidth, uint32_t height = kHeight,
                   uint64_t argument = 0) {
    for (const MenuButton& b : title_menu_layout(menu, width, height))
        if (b.action == action && b.argument == argument) return b;
    ADD_FAILURE() << "no button for action " << action;
    return {};
}

class TitleWindow : public DrivenGameWindow {
protected:
    // The game at the title screen, with the scripted server of the scenarios first
    // when any are named.
    bool start(const std::string& scenarios = "", std::vector<std::pair<std::string, std::string>> env = {},
               std::vector<std::string> peer_args = {}, const TestJar& jar = TestJar{}) {
        if (!scenarios.empty()) {
            std::vector<std::string> args = {test_source_path("/tests/tools/play_scenarios.py"), scenarios, "--seconds",
                                             "600", "--record", record_file_.path.string()};
            args.insert(args.end(), peer_args.begin(), peer_args.end());
            std::optional<ScriptedPeer> peer = start_peer("python3", args);
            if (!peer) return false;
            peer_.emplace(std::move(*peer));
        }
        // No game files but the test jar: without pictures or a font in it, the buttons
        // and texts come in their fallbacks.
        data_ = data_folder_with(jar);
        std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\n";
        env.emplace_back("ZARN_DATA", data_.string());
        if (!open_window(std::move(env), {"menu", "tester"})) return false;
        // The title screen once the loading screen's fade has passed.
        wait_for(info_, 20, 600, "srgb(20,23,28)");
        return !HasFailure();
    }

    // A world start downloads the Java it lacks through the stand-in curl, which finds
    // nothing to serve: the download fails, but only once `release()` exists.
    std::vector<std::pair<std::string, std::string>> held_download_env() {
        std::filesystem::create_directories(folder_ / "served");
        return {{"PATH", (setup_test::fixture_root() / "bin-curl").string()},
                {"FAKE_CURL_ROOT", (folder_ / "served").string()},
                {"FAKE_CURL_LOG", (folder_ / "curl.log").string()},
                {"FAKE_CURL_HOLD", release().string()}};
    }

    // Makes the window smaller (or larger) and waits until the X server has it so: the
    // game reads the new size before any later click.
    void resize(uint32_t width, uint32_t height) {
        xdotool({"windowsize", window_, std::to_string(width), std::to_string(height)});
        const std::string w = "Width: " + std::to_string(width), h = "Height: " + std::to_string(height);
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        for (;;) {
            info_ = x_tool_output("xwininfo", {"-id", window_});
            if (info_.find(w) != std::string::npos && info_.find(h) != std::string::npos) return;
            if (clock_monotonic_millis() > deadline) break;
            clock_sleep_millis(50);
        }
        ADD_FAILURE() << "the window did not take " << width << " x " << height << ": " << info_;
    }

    // The small window as it stands, and the same screen once drawn at 1280 x 720 for
    // the pictures of both sizes; then small again, and once `small` (an enabled button
    // of the screen) shows its label where the small plan has it, the game clicks by
    // that plan again.
    void keep_both_sizes(const std::string& name, const MenuButton& small) {
        keep_screen(name + "-640x480");
        resize(kWidth, kHeight);
        // Its bottom right corner, past every screen's buttons, shows the backdrop once
        // a frame of the large size is drawn.
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        const ScreenRgb veil = darkened(kClear, 0.35f);
        for (;;) {
            const std::vector<ScreenRgb> corner = x_window_pixels(info_, kWidth - 4, kHeight - 4, 1, 1);
            if (!corner.empty() && (colour_distance(corner[0], veil) <= kTolerance ||
                                    colour_distance(corner[0], kClear) <= kTolerance))
                break;
            if (clock_monotonic_millis() > deadline) {
                ADD_FAILURE() << "no frame at 1280 x 720 for " << name;
                break;
            }
            clock_sleep_millis(50);
        }
        keep_screen(name + "-1280x720");
        to_small_size(small);
    }

    void to_small_size(const MenuButton& small) {
        resize(kSmallWidth, kSmallHeight);
        EXPECT_TRUE(wait_for_label(small)) << "no frame at 640 x 480 with " << small.label;
    }

    // White ink (the screen's title) on the text row at `y_units` of the GUI scale,
    // about the middle of the window.
    bool wait_for_title_row(uint32_t width, float y_units, float scale) {
        return wait_for_ink(static_cast<int>(width / 2) - 30, static_cast<int>(y_units * scale), 60,
                            static_cast<int>(8 * scale), 200);
    }

    // The white of a button's label on its middle rows, which no button of another
    // screen at that place shares.
    bool wait_for_label(const MenuButton& b) {
        const float scale = b.height / 20;
        return wait_for_ink(static_cast<int>(b.x + b.width / 2) - 20, static_cast<int>(b.y + b.height / 2 - 3 * scale), 40,
                            static_cast<int>(4 * scale), 200);
    }

    void key(const std::string& name) { xdotool({"key", name}); }

    void click(const MenuButton& b, int clicks = 1) {
        const auto [x, y] = centre_of(b);
        xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
        xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "60", "1"});
    }

    // The window as it stands, kept under the build folder for a person to look at.
    void keep_screen(const std::string& name) {
        const std::filesystem::path folder = test_binary_path("/title-screens");
        std::filesystem::create_directories(folder);
        x_tool_output("import", {"-window", window_, (folder / (name + ".png")).string()});
    }

    void new_world_through_the_eula(uint32_t width, uint32_t height, const std::string& size);

    // Waits until the file is there (or, with `present` false, gone).
    bool wait_for_file(const std::filesystem::path& path, bool present = true) {
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (std::filesystem::exists(path) != present) {
            if (clock_monotonic_millis() > deadline) return false;
            clock_sleep_millis(50);
        }
        return true;
    }

    std::filesystem::path data_;
    // The file whose arrival lets the held download go on.
    std::filesystem::path release() const { return folder_ / "release"; }

    // Waits until some pixel of the box is brighter than `at_least` in every channel.
    bool wait_for_ink(int x, int y, int w, int h, int at_least) {
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (clock_monotonic_millis() < deadline) {
            const std::vector<ScreenRgb> pixels = x_window_pixels(info_, x, y, w, h);
            if (std::any_of(pixels.begin(), pixels.end(), [&](const ScreenRgb& p) {
                    return p[0] >= at_least && p[1] >= at_least && p[2] >= at_least;
                }))
                return true;
            clock_sleep_millis(50);
        }
        return false;
    }

    // Waits until the pixel is near the colour; read through the listed channels, so a
    // grey that ImageMagick names "gray(128)" reads as well.
    void wait_rgb(int x, int y, const ScreenRgb& colour) {
        ScreenRgb pixel{-1, -1, -1};
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        while (colour_distance(pixel, colour) > kTolerance && clock_monotonic_millis() < deadline) {
            const std::vector<ScreenRgb> pixels = x_window_pixels(info_, x, y, 1, 1);
            if (!pixels.empty()) pixel = pixels[0];
            if (colour_distance(pixel, colour) > kTolerance) clock_sleep_millis(50);
        }
        EXPECT_LE(colour_distance(pixel, colour), kTolerance)
            << "(" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ") at " << x << ", " << y;
    }

    // Waits until the pixel is one of the colours to within two on each channel; which
    // one, if any.
    std::optional<size_t> wait_exactly(int x, int y, std::span<const ScreenRgb> colours) {
        ScreenRgb pixel{-1, -1, -1};
        const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
        for (;;) {
            const std::vector<ScreenRgb> pixels = x_window_pixels(info_, x, y, 1, 1);
            if (!pixels.empty()) pixel = pixels[0];
            for (size_t i = 0; i < colours.size(); ++i)
                if (near_exactly(pixel, colours[i])) return i;
            if (clock_monotonic_millis() > deadline) break;
            clock_sleep_millis(50);
        }
        ADD_FAILURE() << "(" << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ") at " << x << ", " << y;
        return std::nullopt;
    }
    void wait_exactly(int x, int y, const ScreenRgb& colour) {
        (void)wait_exactly(x, y, std::span<const ScreenRgb>(&colour, 1));
    }

    void mouse_to(int x, int y) { xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)}); }

};

TEST_F(TitleWindow, AddsAServerSeesItPingedAndJoinsItWithADoubleClick) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    // One status ping, then the join; the game's pictures and font are the probes' own.
    ASSERT_TRUE(start("status,hold-play", {}, {}, title_probe_jar()));
    const std::string address = "127.0.0.1:" + std::to_string(peer_->port);
    const float scale = menu_units(kWidth, kHeight, 0).s;

    // The splash in its yellow: the middle of its middle glyph lies on the anchor, 90
    // units right of the middle and 70 down, whatever the pulse's size.
    wait_exactly(static_cast<int>(kWidth / 2 + 90 * scale), static_cast<int>(70 * scale), kSplashYellow);
    // "Multiplayer" in the button's own picture with the pointer away from it, in the
    // highlighted one under the pointer; left of its label, where only the sprite is.
    TitleMenu plan;
    const MenuButton multiplayer = planned(plan, 1);
    ASSERT_EQ(multiplayer.label, "Multiplayer");
    const int side_x = static_cast<int>(multiplayer.x + 4 * scale), side_y = centre_of(multiplayer)[1];
    mouse_to(4, 4);
    wait_exactly(side_x, side_y, kButtonColour);
    keep_screen("title-1280x720");
    mouse_to(centre_of(multiplayer)[0], centre_of(multiplayer)[1]);
    wait_exactly(side_x, side_y, kButtonHighlight);
    keep_screen("title-hovered-1280x720");

    // The title screen's "Multiplayer" opens the empty server list: its panel, 45 %
    // black over the 35 % veil, fills the middle of the window.
    click(multiplayer);
    const ScreenRgb panel = darkened(darkened(kClear, 0.35f), 0.45f);
    wait_near(info_, 20, 400, panel, kTolerance);
    keep_screen("multiplayer-empty-1280x720");

    // "Server toevoegen": the form over the veil alone; the address goes into its second field.
    plan.screen = MenuScreen{MenuScreen::Multiplayer{}};
    click(planned(plan, 6));
    wait_near(info_, 20, 400, darkened(kClear, 0.35f), kTolerance);
    plan.screen = MenuScreen{MenuScreen::EditServer{}};
    click(planned(plan, 14));
    xdotool({"type", "--delay", "30", address});
    keep_screen("edit-server-1280x720");
    // "Klaar" stores the server under the name "Minecraft-server", selects it and
    // pings its address only: the scripted server sees one status handshake.
    plan.screen = MenuScreen{MenuScreen::EditServer{std::nullopt, "", address, 1}};
    ASSERT_TRUE(planned(plan, 11).enabled);
    click(planned(plan, 11));
    ASSERT_TRUE(record_.wait_for("\"next\": 1"));
    wait_near(info_, 20, 400, panel, kTolerance);

    // The selected row: its grey frame around a black inside, and once the answer is in,
    // the player count right of the name, in grey on the black.
    plan.screen = MenuScreen{MenuScreen::Multiplayer{}};
    plan.servers.push_back({"Minecraft-server", address});
    const MenuButton row = planned(plan, 15);
    wait_rgb(static_cast<int>(row.x) - 2, static_cast<int>(row.y + row.height / 2), {128, 128, 128});
    wait_rgb(static_cast<int>(row.x + row.width / 2), static_cast<int>(row.y + row.height - 3), {0, 0, 0});
    EXPECT_TRUE(wait_for_ink(static_cast<int>(row.x + row.width - 120), static_cast<int>(row.y + 9), 60, 24, 150))
        << "no player count on the row";
    // The answered ping's status icon at the row's right end, in the picture of its bars.
    // How many bars depends on how quickly the answer came, which a loaded machine
    // slows; any count will do, the dots of a running ping or the icon of a server out
    // of reach will not.
    const std::optional<size_t> bars = wait_exactly(static_cast<int>(row.x + row.width - 9 * scale),
                                                    static_cast<int>(row.y + 7 * scale), kPingBars);
    EXPECT_TRUE(bars.has_value()) << "no status icon of an answered ping";
    keep_screen("multiplayer-pinged-1280x720");
    std::ifstream saved(folder_ / "servers.json");
    const std::string servers((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(servers.find("\"Minecraft-server\""), std::string::npos) << servers;
    EXPECT_NE(servers.find(address), std::string::npos) << servers;

    // A double click on the row joins the server: login, the world, the spawn.
    click(row, 2);
    ASSERT_TRUE(record_.wait_for("\"next\": 2"));
    wait_for_terrain(info_);
    keep_screen("joined-1280x720");
    const std::string log = log_text();
    EXPECT_NE(log.find("Ingelogd als tester"), std::string::npos) << log;
    close_and_finish();
}

// Create a world through the EULA's consent up to the progress screen, which stays on
// while the world's start waits for its download, until the download fails.
void TitleWindow::new_world_through_the_eula(uint32_t width, uint32_t height, const std::string& size) {
    const ScreenRgb veil = darkened(kClear, 0.35f);
    const float scale = menu_units(width, height, 0).s;
    TitleMenu plan;
    plan.screen = MenuScreen{MenuScreen::WorldSelect{}};
    ASSERT_EQ(planned(plan, 18, width, height).label, "Nieuwe wereld maken");
    click(planned(plan, 18, width, height));
    // Left of the form's buttons the veil alone, where the list had its panel.
    wait_near(info_, 4, static_cast<int>(height) / 2, veil, kTolerance);
    keep_screen("create-world-" + size);

    // The form's own "Nieuwe wereld maken" meets the consent screen: no eula.txt yet.
    plan.screen = MenuScreen{MenuScreen::CreateWorld{}};
    click(planned(plan, 22, width, height));
    plan.screen = MenuScreen{MenuScreen::Eula{}};
    const MenuButton agree = planned(plan, 30, width, height);
    ASSERT_EQ(agree.label, "Akkoord");
    // A point of "Akkoord" that no button of the screens after it covers.
    const int probe_x = static_cast<int>(agree.x) + 12, probe_y = static_cast<int>(agree.y + agree.height / 2);
    EXPECT_TRUE(wait_for_ink(probe_x - 2, probe_y - 2, 4, 4, 30)) << "no consent screen with its button";
    keep_screen("eula-" + size);

    click(agree);
    const std::filesystem::path consent = data_ / "singleplayer" / "eula.txt";
    const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (!std::filesystem::exists(consent) && clock_monotonic_millis() < deadline) clock_sleep_millis(50);
    // Once agreed the parked world goes on: the consent screen gives way to "Wereld
    // laden" in white, which stays while the download is held.
    wait_near(info_, probe_x, probe_y, veil, kTolerance);
    const float mid = static_cast<float>(height) / scale / 2;
    EXPECT_TRUE(wait_for_title_row(width, mid - 30, scale)) << "no progress screen";
    ASSERT_TRUE(wait_for_file(folder_ / "curl.log")) << "the download never began";
    EXPECT_TRUE(wait_for_title_row(width, mid - 30, scale)) << "the progress screen went while the download waited";
    keep_screen("progress-" + size);
    std::ifstream file(consent);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "# Geaccepteerd door de speler in Zarn (https://aka.ms/MinecraftEULA)\neula=true\n");

    // Let go, the download fails: the message with its "Terug".
    std::ofstream(release()) << "";
    plan.screen = MenuScreen{MenuScreen::Message{"Kan de wereld niet openen", ""}};
    const MenuButton back = planned(plan, 10, width, height);
    EXPECT_TRUE(wait_for_label(back)) << "no message with Terug";
    keep_screen("message-world-" + size);
}

TEST_F(TitleWindow, ANewWorldAsksForTheEulaAndShowsItsProgressWhileTheDownloadWaits) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ASSERT_TRUE(start("", held_download_env()));
    const ScreenRgb veil = darkened(kClear, 0.35f);

    TitleMenu plan;
    ASSERT_EQ(planned(plan, 0).label, "Singleplayer");
    click(planned(plan, 0));
    wait_near(info_, 20, 400, darkened(veil, 0.45f), kTolerance);
    keep_screen("worlds-empty-1280x720");
    new_world_through_the_eula(kWidth, kHeight, "1280x720");
    close_and_finish();
}

TEST_F(TitleWindow, DirectConnectShowsConnectingAndAServersRefusalAtTheSmallSize) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    // The first login is held until the player gives up; the second is refused.
    ASSERT_TRUE(start("hold-login,bare-disconnect", {}, {"--reason", "\"Server vol\""}));
    to_small_size(planned(TitleMenu{}, 0, kSmallWidth, kSmallHeight));
    const std::string address = "127.0.0.1:" + std::to_string(peer_->port);
    const float scale = menu_units(kSmallWidth, kSmallHeight, 0).s;
    const float mid = static_cast<float>(kSmallHeight) / scale / 2;
    const ScreenRgb veil = darkened(kClear, 0.35f), panel = darkened(veil, 0.45f);
    TitleMenu plan;
    // The title's buttons, planned for the small window, are where the clicks land.
    wait_near(info_, 20, 400, kClear, kTolerance);
    keep_screen("title-640x480");
    click(planned(plan, 1, kSmallWidth, kSmallHeight));
    wait_near(info_, 20, 240, panel, kTolerance);
    keep_screen("multiplayer-empty-640x480");
    // "Server toevoegen" and back with "Annuleren".
    plan.screen = MenuScreen{MenuScreen::Multiplayer{}};
    click(planned(plan, 6, kSmallWidth, kSmallHeight));
    wait_near(info_, 20, 240, veil, kTolerance);
    keep_screen("edit-server-640x480");
    plan.screen = MenuScreen{MenuScreen::EditServer{}};
    click(planned(plan, 12, kSmallWidth, kSmallHeight));
    wait_near(info_, 20, 240, panel, kTolerance);

    for (int attempt = 0; attempt < 2; ++attempt) {
        plan.screen = MenuScreen{MenuScreen::Multiplayer{}};
        click(planned(plan, 5, kSmallWidth, kSmallHeight));
        wait_near(info_, 20, 240, veil, kTolerance);
        xdotool({"type", "--delay", "30", address});
        plan.screen = MenuScreen{MenuScreen::DirectConnect{address}};
        if (attempt == 0) keep_both_sizes("direct-connect", planned(plan, 12, kSmallWidth, kSmallHeight));
        const MenuButton join = planned(plan, 4, kSmallWidth, kSmallHeight);
        ASSERT_EQ(join.label, "Server betreden");
        click(join);
        if (attempt == 0) {
            // The server holds the login: "Verbinden met de server" stays until Escape.
            ASSERT_TRUE(record_.event("login_start"));
            EXPECT_TRUE(wait_for_title_row(kSmallWidth, mid - 30, scale)) << "no connecting screen";
            plan.screen = MenuScreen{MenuScreen::Connecting{address}};
            keep_both_sizes("connecting", planned(plan, 12, kSmallWidth, kSmallHeight));
            key("Escape");
            wait_near(info_, 20, 240, panel, kTolerance);
        }
    }
    // The refusal: its reason under the title, and "Terug" back to the server list.
    plan.screen = MenuScreen{MenuScreen::Message{"Kan geen verbinding maken met de server", "Server vol"}};
    const MenuButton back = planned(plan, 10, kSmallWidth, kSmallHeight);
    ASSERT_EQ(back.label, "Terug");
    EXPECT_TRUE(wait_for_label(back)) << "no message with Terug";
    EXPECT_TRUE(wait_for_title_row(kSmallWidth, mid - 10 - 4.5f + 4, scale)) << "no reason on the message";
    keep_both_sizes("message-refusal", back);
    click(back);
    wait_near(info_, 20, 240, panel, kTolerance);
    close_and_finish();
}

TEST_F(TitleWindow, SavedWorldsDeleteUpgradeAndANewWorldAtTheSmallSize) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ASSERT_TRUE(start("", held_download_env()));
    // Three worlds from a writer of its own: the newest of 26.3, then one of 1.20.4, then
    // one to delete.
    const std::filesystem::path saves = data_ / "saves";
    const ReferenceRun written =
        reference_run("python3 '" + test_source_path("/tests/tools/level_dat_worlds.py") + "' --menu '" + saves.string() + "' 2>&1");
    ASSERT_EQ(written.status, 0) << written.output;
    to_small_size(planned(TitleMenu{}, 0, kSmallWidth, kSmallHeight));
    const uint32_t w = kSmallWidth, h = kSmallHeight;
    const float scale = menu_units(w, h, 0).s;
    const float mid = static_cast<float>(h) / scale / 2;
    const ScreenRgb veil = darkened(kClear, 0.35f), panel = darkened(veil, 0.45f);

    TitleMenu plan;
    plan.worlds.resize(3);
    click(planned(plan, 0, w, h));
    wait_near(info_, 20, 240, panel, kTolerance);
    plan.screen = MenuScreen{MenuScreen::WorldSelect{}};
    // The first world is selected: its row's grey frame around a black inside.
    const MenuButton first = planned(plan, 16, w, h, 0);
    wait_rgb(static_cast<int>(first.x) - 1, static_cast<int>(first.y + first.height / 2), {128, 128, 128});
    keep_both_sizes("worlds", planned(plan, 18, w, h));

    // A new world first, through the consent; its failed start's "Terug" comes back here.
    new_world_through_the_eula(w, h, "640x480");
    plan.screen = MenuScreen{MenuScreen::Message{"Kan de wereld niet openen", ""}};
    click(planned(plan, 10, w, h));
    wait_near(info_, 20, 240, panel, kTolerance);

    // The third world: select it, "Verwijderen", and the question's "Verwijderen" takes
    // its folder away.
    plan.screen = MenuScreen{MenuScreen::WorldSelect{}};
    click(planned(plan, 16, w, h, 2));
    click(planned(plan, 19, w, h));
    EXPECT_TRUE(wait_for_title_row(w, mid - 30, scale)) << "no delete question";
    plan.screen = MenuScreen{MenuScreen::DeleteWorld{2}};
    keep_both_sizes("delete-world", planned(plan, 12, w, h));
    click(planned(plan, 19, w, h));
    EXPECT_TRUE(wait_for_file(saves / "weg", false)) << "the folder is still there";
    EXPECT_TRUE(std::filesystem::exists(saves / "oud"));
    wait_near(info_, 20, 240, panel, kTolerance);

    // The older world, opened with a double click, asks first; "Alleen openen" starts
    // it, and its start fails at once now that the download is let go.
    plan.screen = MenuScreen{MenuScreen::WorldSelect{}};
    plan.worlds.resize(2);
    click(planned(plan, 16, w, h, 1), 2);
    EXPECT_TRUE(wait_for_title_row(w, mid - 50, scale)) << "no upgrade question";
    plan.screen = MenuScreen{MenuScreen::UpgradeWorld{1}};
    keep_both_sizes("upgrade-world", planned(plan, 32, w, h));
    const MenuButton only_open = planned(plan, 32, w, h);
    ASSERT_EQ(only_open.label, "Alleen openen");
    const size_t downloads = setup_test::curl_runs(folder_).size();
    click(only_open);
    plan.screen = MenuScreen{MenuScreen::Message{"Kan de wereld niet openen", ""}};
    const MenuButton back = planned(plan, 10, w, h);
    const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (setup_test::curl_runs(folder_).size() == downloads && clock_monotonic_millis() < deadline)
        clock_sleep_millis(50);
    EXPECT_GT(setup_test::curl_runs(folder_).size(), downloads) << "the world did not start";
    EXPECT_TRUE(wait_for_label(back)) << "no message with Terug";
    click(back);
    wait_near(info_, 20, 240, panel, kTolerance);
    close_and_finish();
}

}  // namespace title_window_test
}  // namespace
