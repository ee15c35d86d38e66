// The title menu's music as the running game plays it: `zarn menu` with a data folder
// holding an asset index, a sounds.json whose "music.menu" streams a tone, and the tone,
// captured through ZARN_AUDIO's WAV file: silence after the jingle, the music from the
// 100th sound tick (5 s) on. The WAV file fills at a device's pace from the moment it
// opens, so a loaded machine can start the jingle late in it: every instant is read from
// the jingle's first sample.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio/sound_bank_fixture.h"
#include "audio/soundlib_loader.h"
#include "client/game_process_fixture.h"
#include "client/wav_capture.h"
#include "support/platform_skip.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using MenuMusicWindow = GameProcessTest;

constexpr size_t kRate = kCaptureRate;

// The loudest sample between two instants, in seconds.
int peak_between(const std::vector<int16_t>& samples, double from, double to) {
    if (from < 0) from = 0;
    int peak = 0;
    for (size_t i = static_cast<size_t>(from * kRate) * 2; i < samples.size() && i < static_cast<size_t>(to * kRate) * 2; ++i)
        peak = std::max(peak, std::abs(int{samples[i]}));
    return peak;
}

// The first instant, in seconds from `from` on, whose sample is louder than `level`;
// negative when there is none.
double first_louder(const std::vector<int16_t>& samples, double from, int level) {
    for (size_t i = static_cast<size_t>(from * kRate) * 2; i < samples.size(); ++i)
        if (std::abs(int{samples[i]}) > level) return static_cast<double>(i / 2) / kRate;
    return -1;
}

// The jingle's start and the music's start; negative where not heard yet.
struct Onsets {
    double jingle = -1;
    double music = -1;
};

Onsets onsets_in(const std::vector<int16_t>& samples) {
    Onsets at;
    at.jingle = first_louder(samples, 0.0, 1000);
    if (at.jingle >= 0) at.music = first_louder(samples, at.jingle + 2.2, 1000);
    return at;
}

TEST_F(MenuMusicWindow, TheMenuMusicStartsFiveSecondsIn) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools, sox and oggenc");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    if (std::system("command -v sox >/dev/null 2>&1 && command -v oggenc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox or vorbis-tools missing; scripts/install-deps.sh --tests";
    BankWorld world;
    const std::filesystem::path tone = world.folder.encode("menu", 44100, 2, "synth 30 sine 440 sine 660 vol 0.5", 2);
    ASSERT_FALSE(tone.empty());
    world.add_sound("music/menu/tone", tone);
    world.sounds_json(R"({"music.menu": {"sounds": [{"name": "music/menu/tone", "stream": true}]}})");
    SoundLoaderPlaces places;
    places.data_dir = folder_ / "data";
    std::filesystem::create_directories(places.data_dir / "assets");
    std::filesystem::copy(world.objects, places.data_dir / "assets" / "objects", std::filesystem::copy_options::recursive);
    write_bytes(sound_index_path(places), json_to_string(world.index()));

    const std::filesystem::path capture = folder_ / "menu.wav";
    auto child = start_game({{"ZARN_DATA", places.data_dir.string()}, {"ZARN_AUDIO", "wav:" + capture.string()},
                             {"HOME", folder_.string()}});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client", 60000);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    // Up to a minute of capture, until a second of the music is in.
    for (int i = 0; i < 1200; ++i) {
        const std::vector<int16_t> heard = wav_capture_samples(capture);
        const Onsets at = onsets_in(heard);
        if (at.music >= 0 && heard.size() >= static_cast<size_t>((at.music + 1.0) * kRate) * 2) break;
        clock_sleep_millis(50);
    }
    close_window_and_finish(window, *child);

    const std::vector<int16_t> heard = wav_capture_samples(capture);
    const Onsets at = onsets_in(heard);
    ASSERT_GE(at.jingle, 0) << "no jingle in " << heard.size() / 2 << " frames";
    ASSERT_GE(at.music, 0) << "no music after the jingle";
    // The jingle (1.6 s) first, then nothing until the sound clock has run 100 ticks: the
    // music never follows the jingle's end at once.
    EXPECT_GT(peak_between(heard, at.jingle, at.jingle + 2.0), 1000);
    EXPECT_GE(at.music - at.jingle, 3.0);
    EXPECT_GT(peak_between(heard, at.music, at.music + 1.0), 3000);
}

}  // namespace
