// `zarn play` in the End against the scripted server's dragon fight: a dragon appears
// behind the player with four crystals beaming at it, then one crystal goes, an
// explosion goes off, the dragon dies and is removed. The appearance's title card
// darkens its band across the window, the kill's result card shows its dark fill and
// lime accent bar, and with "dragon.sky" off (and the shake at 0) the sky keeps its
// colour through the whole fight. At 1280 x 720 the cards' layout units are pixels.
//
// The fight's own sounds, which no server sends, reach the WAV capture: sounds.json gives
// the wing beat and the growl single tones of their own (and a third dragon sound, which
// nothing here plays, a tone of neither). Each plays at a pitch the tick draws from 0.8
// to 1.1, so each tone is looked for in the band its pitches can move it to.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_bank_fixture.h"
#include "audio/soundlib_loader.h"
#include "client/driven_window.h"
#include "client/wav_capture.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace dragon_window_test {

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

// A tone of `hertz`, as the sound is heard at any pitch the tick can give it.
struct ToneBand {
    double low, high;
    explicit ToneBand(double hertz) : low(0.8 * hertz - 20), high(1.1 * hertz + 20) {}
};

// The strongest sine amplitude (in 16-bit steps) in the band over a Hann window of the
// capture's mid channel starting at `frame`, by Goertzel at 4 Hz steps.
// The recurrence runs over a plain pointer: the test programs compile unoptimised, where
// each step through the vector's iterators is a call of its own, and the hundreds of
// pitches over every window while the fight goes on were most of the test's CPU time.
double band_amplitude(const WavCapture& capture, size_t frame, size_t length, const ToneBand& band) {
    std::vector<double> windowed(length);
    for (size_t n = 0; n < length; ++n) {
        const double mid = 0.5 * (capture.samples[2 * (frame + n)] + capture.samples[2 * (frame + n) + 1]);
        const double phase = 2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length);
        windowed[n] = mid * (0.5 - 0.5 * std::cos(phase));
    }
    const double* const samples = windowed.data();
    double strongest = 0;
    for (double hertz = band.low; hertz <= band.high; hertz += 4) {
        const double k = 2 * std::cos(2 * std::numbers::pi * hertz / kCaptureRate);
        double s1 = 0, s2 = 0;
        for (size_t n = 0; n < length; ++n) {
            const double s0 = samples[n] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        strongest = std::max(strongest, 4 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(length));
    }
    return strongest;
}

// The strongest amplitude each band reached in the windows read so far.
struct BandWatch {
    std::vector<ToneBand> bands;
    std::vector<double> strongest = std::vector<double>(bands.size(), 0.0);
    size_t next = 0;
    static constexpr size_t kWindow = 4096;

    void read(const WavCapture& capture) {
        for (; next + kWindow <= capture.frames(); next += kWindow / 2)
            for (size_t b = 0; b < bands.size(); ++b)
                strongest[b] = std::max(strongest[b], band_amplitude(capture, next, kWindow, bands[b]));
    }
};

// Polls until the start-up jingle has played and half a second of silence followed it.
bool wait_jingle_over(WavCapture& capture) {
    const uint64_t deadline = clock_monotonic_millis() + kPatience;
    std::optional<size_t> last_loud;
    size_t scanned = 0;
    while (clock_monotonic_millis() < deadline) {
        capture.refresh();
        for (; scanned < capture.frames(); ++scanned)
            if (std::abs(capture.samples[2 * scanned]) > 2 || std::abs(capture.samples[2 * scanned + 1]) > 2)
                last_loud = scanned;
        if (last_loud && capture.frames() - *last_loud > kCaptureRate / 2) return true;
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
    // The three tones. The sounds carry far, so that the dragon 100 blocks away is heard
    // well above the encoder's noise.
    constexpr double kFlapHertz = 500, kGrowlHertz = 1500, kNeitherHertz = 3000;
    BankWorld world;
    // Soft edges, so that a tone's start and end spread little beyond its band.
    const auto tone = [&](const char* name, double hertz, double seconds) {
        const std::string length = std::to_string(seconds);
        return world.folder.encode(name, kCaptureRate, 1,
                                   "synth " + length + " sine " + std::to_string(hertz) + " fade h 0.04 " + length +
                                       " 0.04 vol 0.5",
                                   3);
    };
    const std::filesystem::path flap = tone("flap", kFlapHertz, 0.15), growl = tone("growl", kGrowlHertz, 0.4),
                                neither = tone("neither", kNeitherHertz, 0.4);
    ASSERT_FALSE(flap.empty() || growl.empty() || neither.empty()) << "sox or oggenc failed";
    world.add_sound("test/flap", flap);
    world.add_sound("test/growl", growl);
    world.add_sound("test/neither", neither);
    world.sounds_json(R"({"entity.ender_dragon.flap": {"sounds": [{"name": "test/flap", "attenuation_distance": 400}]},
        "entity.ender_dragon.growl": {"sounds": [{"name": "test/growl", "attenuation_distance": 400}]},
        "entity.ender_dragon.ambient": {"sounds": [{"name": "test/neither", "attenuation_distance": 400}]}})");
    SoundLoaderPlaces places;
    places.data_dir = data;
    std::filesystem::create_directories(data / "assets");
    std::filesystem::copy(world.objects, data / "assets" / "objects", std::filesystem::copy_options::recursive);
    write_bytes(sound_index_path(places), json_to_string(world.index()));
    WavCapture capture{folder_ / "sounds.wav", {}};
    const std::filesystem::path signals = signals_folder();
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/dragon_scenarios.py"), "play-end", "--seconds", "600",
                               "--record", record_file_.path.string(), "--signals", signals.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}, {"ZARN_AUDIO", "wav:" + capture.path.string()},
                             {"HOME", folder_.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}));
    ASSERT_TRUE(record_.event("spawned"));

    // The sky where it stays free, and where the title card's band will lie.
    constexpr int kSkyX = 40, kSkyY = 40, kBandX = 40, kBandY = 170;
    const std::array<int, 3> sky = settled(kSkyX, kSkyY);
    const std::array<int, 3> band_before = settled(kBandX, kBandY);
    constexpr int kFillX = 505, kFillY = 232;
    const std::array<int, 3> fill_before = settled(kFillX, kFillY);

    ASSERT_TRUE(wait_jingle_over(capture)) << "no start-up jingle and silence after it";
    BandWatch ear{{ToneBand(kFlapHertz), ToneBand(kGrowlHertz), ToneBand(kNeitherHertz)}};
    ear.next = capture.frames();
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

    // The first growl comes about 5 s after the dragon appears, among wing beats every
    // quarter second. The kill waits for it, and for half a second more of capture.
    // A tone at 0.5, carried at about 0.9 by the distance and 0.7 by the pan: some
    // thousands of steps heard; the encoder's noise and the tones' soft edges stay far
    // below the neither tone's limit.
    constexpr double kHeard = 1000, kSilent = 150;
    const uint64_t deadline = clock_monotonic_millis() + kPatience;
    while (ear.strongest[1] < kHeard && clock_monotonic_millis() < deadline) {
        capture.refresh();
        ear.read(capture);
        clock_sleep_millis(20);
    }
    if (capture.wait_frames(ear.next + kCaptureRate / 2)) ear.read(capture);
    EXPECT_GE(ear.strongest[0], kHeard) << "no wing beat's tone";
    EXPECT_GE(ear.strongest[1], kHeard) << "no growl's tone";
    EXPECT_LT(ear.strongest[2], kSilent) << "a tone nothing played";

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

}  // namespace dragon_window_test
}  // namespace
