// The start-up jingle as the running game plays it: `zarn menu` on the test's X server
// with ZARN_AUDIO naming a WAV file, compared with the numpy reference of the mixer
// playing the jingle, at full and at half master volume.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "client/game_process_fixture.h"
#include "client/startup_sounds.h"
#include "client/wav_capture.h"
#include "platform/env.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using GameAudioWindow = GameProcessTest;

constexpr size_t kJingleOutputFrames = 76800;  // 70560 frames at 44100 Hz, stepped 0.91875 a frame

// The reference mixer's output for the jingle submitted alone, from output frame 0.
std::vector<int> reference_jingle(const std::filesystem::path& folder, float master) {
    std::ostringstream script;
    script << "sound 1 44100";
    const SharedPcm jingle = startup_jingle();
    for (float s : jingle->samples) script << ' ' << std::lround(s * 32767.0f);
    script << "\ncategories " << master << " 1 1 1 1 1 1 1 1 1 1\nsubmit 0 1 1 0 0\n";
    for (size_t b = 0; b * 512 < kJingleOutputFrames + 512; ++b) script << "mix 512\n";
    const std::filesystem::path file = folder / "jingle-script.txt";
    std::ofstream(file) << script.str();
    const ReferenceRun run = reference_run("p=python3; $p -c 'import numpy' 2>/dev/null || p=/usr/bin/python3; $p '" +
                                           test_source_path("/tests/tools/mixer_reference.py") + "' < '" +
                                           file.string() + "' 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    std::istringstream numbers(run.output);
    std::vector<int> reference;
    for (int v; numbers >> v;) reference.push_back(v);
    return reference;
}

size_t first_sound(const auto& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) return i / 2;
    return samples.size() / 2;
}

TEST_F(GameAudioWindow, TheCaptureIsTheJingleAfterLeadingSilenceAndVolume50HalvesIt) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and python3");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    if (reference_run("/usr/bin/python3 -c 'import numpy' 2>&1").status != 0)
        GTEST_SKIP() << "the reference needs numpy (Debian python3-numpy)";
    std::filesystem::create_directories(folder_ / "leeg");
    for (const uint32_t volume : {100u, 50u}) {
        SCOPED_TRACE("volume " + std::to_string(volume));
        const std::filesystem::path capture = folder_ / ("jingle-" + std::to_string(volume) + ".wav");
        std::ofstream(folder_ / "zarn-settings.txt") << "volume=" << volume << "\n";
        auto child = start_game({{"ZARN_DATA", (folder_ / "leeg").string()}, {"ZARN_AUDIO", "wav:" + capture.string()}});
        ASSERT_TRUE(child.ok()) << child.error().message;
        const std::string window = x_wait_for_window(child->id, "Zarn Client");
        ASSERT_FALSE(window.empty()) << "no window appeared";
        // The file fills at the device's pace; half a second past the jingle's length
        // leaves room for the leading silence.
        for (int i = 0; i < 400 && wav_capture_samples(capture).size() < 2 * (kJingleOutputFrames + 24000); ++i)
            clock_sleep_millis(50);
        x_close_window(window);
        const ProcessOutput output = finish(*child);
        EXPECT_EQ(output.exit_code, 0) << output.err;

        const std::vector<int16_t> heard = wav_capture_samples(capture);
        const std::vector<int> reference = reference_jingle(folder_, static_cast<float>(volume) / 100.0f);
        ASSERT_GE(heard.size(), 2 * (kJingleOutputFrames + 24000));
        ASSERT_GE(reference.size(), 2 * kJingleOutputFrames);
        // The jingle starts on a buffer's first frame: where its first sound lies, less
        // the frames before the first sound in the reference.
        const size_t lead = first_sound(heard), lead_in_reference = first_sound(reference);
        ASSERT_GE(lead + 256, lead_in_reference);
        const size_t start = (lead + 256 - lead_in_reference) / 512 * 512;
        size_t off = 0;
        for (size_t i = 0; i < 2 * start; ++i) off += heard[i] != 0;
        EXPECT_EQ(off, 0u) << "sound before the jingle";
        for (size_t i = 0; i < reference.size() && 2 * start + i < heard.size(); ++i) {
            if (std::abs(heard[2 * start + i] - reference[i]) > 1 && off++ < 5)
                ADD_FAILURE() << "frame " << i / 2 << ": " << heard[2 * start + i] << " against " << reference[i];
        }
        EXPECT_EQ(off, 0u);
        // Left and right alike, at sqrt(0.5) of the jingle's peak (16383) times the master volume.
        int peak = 0;
        for (int16_t s : heard) peak = std::max(peak, std::abs(int{s}));
        EXPECT_NEAR(peak, 16383 * std::sqrt(0.5) * volume / 100.0, 0.02 * 16383 * volume / 100.0);
    }
}

// Runs the game until its capture holds the jingle and some silence after it, then
// closes its window: exit code 0.
void play_until_heard(Result<ChildProcess> child, const std::filesystem::path& capture,
                      size_t header_bytes) {
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client", 60000);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const auto size = [&] {
        std::error_code ignored;
        const auto bytes = std::filesystem::file_size(capture, ignored);
        return ignored ? 0 : bytes;
    };
    for (int i = 0; i < 600 && size() < header_bytes + 4 * (kJingleOutputFrames + 48000); ++i) clock_sleep_millis(50);
    x_close_window(window);
    CommunicateLimits limits;
    limits.timeout_millis = 60000;
    const auto output = process_communicate(*child, "", limits);
    ASSERT_TRUE(output.ok());
    EXPECT_EQ(output->exit_code, 0) << output->err;
}

// The stereo frames that carry sound, in order. A device starved on a busy machine
// plays silence between buffers (Wine's waveOut does); what the program wrote is
// neither lost nor changed by that, so the silent frames are left out of the compare.
std::vector<int16_t> sounding_frames(const std::vector<int16_t>& samples) {
    std::vector<int16_t> frames;
    for (size_t at = 0; at + 1 < samples.size(); at += 2)
        if (samples[at] != 0 || samples[at + 1] != 0) frames.insert(frames.end(), {samples[at], samples[at + 1]});
    return frames;
}

// zarn.exe under Wine plays through waveOut, which Wine hands to ALSA; the same
// capture device as the tests' ALSA runs (the file plugin over null) records it. From
// the first sound on, its bytes are the Linux program's WAV capture.
TEST_F(GameAudioWindow, TheWindowsProgramUnderWinePlaysTheSameBytes) {
    ZARN_SKIP_ON_WINDOWS("starts Wine from the Linux side");
    const std::optional<std::string> exe = env_get("ZARN_GAME_WINE");
    if (!exe || exe->empty()) GTEST_SKIP() << "ZARN_GAME_WINE names no zarn.exe (scripts/test-windows.sh sets it)";
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    std::filesystem::create_directories(folder_ / "leeg");
    const std::filesystem::path wav = folder_ / "linux.wav", raw = folder_ / "wine.raw";
    play_until_heard(start_game({{"ZARN_DATA", (folder_ / "leeg").string()}, {"ZARN_AUDIO", "wav:" + wav.string()}}),
                     wav, 44);
    const std::filesystem::path conf = folder_ / "capture.conf";
    std::ofstream(conf) << "pcm.!default {\n type file\n slave.pcm \"null\"\n file \"" << raw.string()
                        << "\"\n format \"raw\"\n}\n";
    play_until_heard(start_windows_game(*exe, {{"ZARN_DATA", (folder_ / "leeg").string()},
                                               {"ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + conf.string()}}),
                     raw, 0);

    // The jingle's sounding frames in the Linux capture, against as many of Wine's.
    const std::vector<int16_t> linux_all = wav_capture_samples(wav);
    const size_t first = first_sound(linux_all);
    ASSERT_GE(linux_all.size(), 2 * (first + kJingleOutputFrames));
    const std::vector<int16_t> linux_heard = sounding_frames(
        {linux_all.begin() + static_cast<ptrdiff_t>(2 * first),
         linux_all.begin() + static_cast<ptrdiff_t>(2 * (first + kJingleOutputFrames))});
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> wine_all;
    for (size_t at = 0; at + 2 <= bytes.size(); at += 2) wine_all.push_back(wav_sample_at(bytes, at));
    const std::vector<int16_t> wine_heard = sounding_frames(wine_all);
    ASSERT_GE(linux_heard.size(), kJingleOutputFrames);  // most of the jingle sounds
    ASSERT_GE(wine_heard.size(), linux_heard.size());
    EXPECT_TRUE(std::equal(linux_heard.begin(), linux_heard.end(), wine_heard.begin()))
        << "waveOut's bytes differ from the Linux capture";
}

TEST_F(GameAudioWindow, WithoutADeviceStartUpGoesOn) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    std::filesystem::create_directories(folder_ / "leeg");
    auto child = start_game({{"ZARN_DATA", (folder_ / "leeg").string()}, {"ZARN_AUDIO", "none"}});
    ASSERT_TRUE(child.ok());
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty());
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    wait_for(info, 20, 600, "srgb(20,23,28)");  // past the loading screen, beside the title menu
    x_close_window(window);
    const ProcessOutput output = finish(*child);
    EXPECT_EQ(output.exit_code, 0) << output.err;
    EXPECT_EQ(output.err, "");
}

}  // namespace
