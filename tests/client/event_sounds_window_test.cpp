// The sounds of the game's own effects as the running game plays them: `zarn play` on
// the scripted server's event-sounds scenario (a broken item in the main hand, an item
// and an experience orb taken, a lightning bolt), with a data folder whose sounds.json
// gives each of the five sound events its own tone, and ZARN_AUDIO writing a WAV file.
//
// Each effect draws its pitch at random from a range, so no fixed decode is compared:
// the tone is searched for at every pitch of its range by its amplitude at the
// frequency that pitch gives, and the pitch found must also give the tone's length in
// the capture (the frames the mixer reads it at that rate). The tones differ in their
// number of cycles, which no pitch changes, so another event's tone fails the length
// even where its frequency falls inside the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_bank_fixture.h"
#include "audio/soundlib_loader.h"
#include "client/capture_listener.h"
#include "client/driven_window.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace event_sounds_window_test {

using EventSoundsWindow = DrivenGameWindow;

#if ZARN_HAVE_VORBIS_REFERENCE

// One effect's tone: the sine it is made of, its decode, the pitches its event may draw
// (after the mixer's clamp to 0.5 to 2) and the gains its place and volume give.
struct Tone {
    const char* event;
    double hertz;
    double seconds;
    double low, high;
    Playing gains;
    DecodedSound decoded;
};

// The amplitude of a sine of `hertz` in the capture's frames [from, to), left and right
// summed (Goertzel's recurrence). Over a plain pointer: the test programs compile
// unoptimised, where the vector's operator[] is a call per sample, and the pitch search
// runs this some thousands of times over tens of thousands of frames.
double amplitude_at(const WavCapture& capture, double hertz, size_t from, size_t to) {
    const double w = 2.0 * 3.141592653589793 * hertz / static_cast<double>(kCaptureRate);
    const double k = 2.0 * std::cos(w);
    const int16_t* const samples = capture.samples.data();
    double s1 = 0, s2 = 0;
    for (size_t f = from; f < to; ++f) {
        const double s = samples[2 * f] + samples[2 * f + 1] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(to - from);
}

constexpr size_t kMargin = 1024;  // frames left out at each end: a buffer's worth of doubt about a start

// The tone's own first frame at or after `from`: two sounds of one event may start
// apart (each is loaded on its first use, and a slow build takes longer for one), so
// the step's first sound frame is only where the search begins. Short windows, each
// tried at pitches across the range a few hertz apart, find where the tone reaches half
// its amplitude.
size_t tone_onset(const WavCapture& capture, const Tone& tone, double expected, size_t from) {
    constexpr size_t kWindow = 480, kStride = 48;
    const size_t limit = std::min(capture.samples.size() / 2, from + kCaptureRate);
    for (size_t f = from; f + kWindow <= limit; f += kStride) {
        for (double p = tone.low; p <= tone.high; p += 40.0 / tone.hertz) {
            if (amplitude_at(capture, tone.hertz * p, f, f + kWindow) > 0.5 * expected) return f + kWindow / 2;
        }
    }
    return from;
}

// The tone heard from `from` on: its own onset, the pitch whose frequency is loudest
// over the shortest length the range allows; then its amplitude against the gains, the
// pitch against the range, and the tone's end where that pitch puts it.
void tone_heard(const WavCapture& capture, const Tone& tone, size_t from) {
    SCOPED_TRACE(tone.event);
    const double expected = 0.5 * 32767.0 * (tone.gains.left + tone.gains.right);
    const size_t onset = tone_onset(capture, tone, expected, from);
    const double frames = static_cast<double>(tone.decoded.frames());
    const size_t shortest = static_cast<size_t>(frames / tone.high);
    double best = 0, pitch = tone.low;
    for (double p = tone.low - 0.02; p <= tone.high + 0.02; p += 0.0002) {
        const double a = amplitude_at(capture, tone.hertz * p, onset + kMargin, onset + shortest - kMargin);
        if (a > best) best = a, pitch = p;
    }
    EXPECT_NEAR(best, expected, 0.1 * expected) << "at pitch " << pitch;
    EXPECT_GE(pitch, tone.low - 0.003);
    EXPECT_LE(pitch, tone.high + 0.003);
    // The mixer reads the tone at the pitch's rate: it sounds until its frames run out
    // at that rate, and not after.
    const size_t end = onset + static_cast<size_t>(frames / pitch);
    const double hertz = tone.hertz * pitch;
    EXPECT_GT(amplitude_at(capture, hertz, end - kMargin - 4800, end - kMargin), 0.8 * expected)
        << "ended before " << end - onset << " frames";
    EXPECT_LT(amplitude_at(capture, hertz, end + kMargin, end + kMargin + 4800), 0.05 * expected)
        << "still sounding after " << end - onset << " frames";
}

TEST_F(EventSoundsWindow, EachEffectSoundsItsOwnToneAtAPitchOfItsRange) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools, sox, oggenc and python3");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
    // The listener's eye is 1.62 above the spawn's 65. The broken item sounds at the
    // player's feet at volume 0.8; the taken item and orb 2 blocks ahead at eye height
    // at 0.2 and 0.1; the bolt 8 blocks ahead, its thunder at 10000 (heard to 160000
    // blocks, at most full volume) and its impact at 2 (heard to 32 blocks). Cycles:
    // 300, 120, 480, 200 and 600.
    std::vector<Tone> tones = {
        {"entity.item.break", 600, 0.5, 0.8, 1.2, placed({}, 0.8, 0, -1.62, 0, 16), {}},
        {"entity.item.pickup", 400, 0.3, 0.6, 2.0, placed({}, 0.2, 0, 0, 2, 16), {}},
        {"entity.experience_orb.pickup", 800, 0.6, 0.55, 1.25, placed({}, 0.1, 0, 0, 2, 16), {}},
        {"entity.lightning_bolt.thunder", 250, 0.8, 0.8, 1.0, placed({}, 1.0, 0, 0, 8, 160000), {}},
        {"entity.lightning_bolt.impact", 1500, 0.4, 0.5, 0.7, placed({}, 1.0, 0, 0, 8, 32), {}},
    };
    BankWorld world;
    std::string sounds = "{";
    for (size_t i = 0; i < tones.size(); ++i) {
        Tone& tone = tones[i];
        const std::string name = "toon" + std::to_string(i);
        std::ostringstream signal;
        signal << "synth " << tone.seconds << " sine " << tone.hertz << " 0 25 vol 0.5";
        const std::filesystem::path ogg = world.folder.encode(name, kCaptureRate, 1, signal.str(), 3);
        ASSERT_FALSE(ogg.empty()) << name;
        world.add_sound("test/" + name, ogg);
        tone.decoded = decode_with_reference(ogg);
        ASSERT_TRUE(tone.decoded.ok) << tone.decoded.error;
        sounds += std::string(i ? ", " : "") + "\"" + tone.event + "\": {\"sounds\": [{\"name\": \"test/" + name + "\"}]}";
    }
    world.sounds_json(sounds + "}");
    const std::filesystem::path data = folder_ / "data";
    SoundLoaderPlaces places;
    places.data_dir = data;
    std::filesystem::create_directories(data / "assets");
    std::filesystem::copy(world.objects, data / "assets" / "objects", std::filesystem::copy_options::recursive);
    write_bytes(sound_index_path(places), json_to_string(world.index()));
    std::ofstream(data / "entities.txt", std::ios::binary) << "0\titem\n1\texperience_orb\n2\tlightning_bolt\n";

    const std::filesystem::path signals = signals_folder();
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-event-sounds", "--seconds",
                               "600", "--record", record_file_.path.string(), "--signals", signals.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    Listener ear{WavCapture{folder_ / "sounds.wav", {}}};
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}, {"ZARN_AUDIO", "wav:" + ear.capture.path.string()},
                             {"HOME", folder_.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}));
    ASSERT_TRUE(ear.wait_departure({}, 0)) << "no start-up jingle";

    // Each step after silence; the step's first sound frame is its onset.
    const auto step = [&](const char* name) -> size_t {
        const size_t quiet = ear.wait_silence();
        std::ofstream(signals / name) << "\n";
        const std::optional<size_t> onset = ear.wait_departure({}, quiet);
        EXPECT_TRUE(onset) << name << ": nothing heard";
        return onset.value_or(quiet);
    };
    const auto heard = [&](const Tone& tone, size_t onset) {
        const double longest = static_cast<double>(tone.decoded.frames()) / tone.low;
        ASSERT_TRUE(ear.capture.wait_frames(onset + static_cast<size_t>(longest) + kCaptureRate + kHalfSecond));
        tone_heard(ear.capture, tone, onset);
    };
    heard(tones[0], step("break"));
    heard(tones[1], step("item"));
    heard(tones[2], step("orb"));
    const size_t bolt = step("lightning");
    heard(tones[3], bolt);
    heard(tones[4], bolt);

    close_and_finish();
}

#else

TEST_F(EventSoundsWindow, EachEffectSoundsItsOwnToneAtAPitchOfItsRange) {
    GTEST_SKIP() << "the reference, libvorbisfile, is not linked (Linux with libvorbis-dev only)";
}

#endif

}  // namespace event_sounds_window_test
}  // namespace
