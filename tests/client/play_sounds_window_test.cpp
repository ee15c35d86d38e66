// The server's sounds as the running game plays them: `zarn play` against the scripted
// server's play-sounds scenario, with a data folder whose asset index and sounds.json
// name tones made by sox and oggenc, and ZARN_AUDIO writing a WAV file. Each sound is
// compared, per channel, with libvorbisfile's decode of its file at the gain and pan the
// game must give it, within two 16-bit steps.
//
// The capture fills at a device's pace, and a loaded machine may start a sound at any
// point of it: the test waits for silence, notes where the capture stands, lets the
// server send the next step, and reads every instant from the first sample where the
// capture leaves what the voices already playing give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_bank_fixture.h"
#include "audio/soundlib_loader.h"
#include "client/capture_listener.h"
#include "client/game_process_fixture.h"
#include "gamedata/setup_fixture.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using PlaySoundsWindow = GameProcessTest;

#if ZARN_HAVE_VORBIS_REFERENCE

// A stopped voice fades out over one 512-frame buffer, which begins at most one frame
// before the capture first departs from it.
constexpr size_t kFadeFrames = 600;

// The scenario's record, read as it grows.
bool record_holds(const ScratchFile& record, const std::string& wanted) {
    const uint64_t deadline = clock_monotonic_millis() + kListenPatienceMillis;
    for (;;) {
        for (const std::string& line : record.lines())
            if (line.find(wanted) != std::string::npos) return true;
        if (clock_monotonic_millis() > deadline) return false;
        clock_sleep_millis(20);
    }
}

TEST_F(PlaySoundsWindow, TheServersSoundsPlayAtTheirGainAndPanAndStopWhenTold) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools, sox, oggenc and python3");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
    // Tones that start at their peak, so that their first frame shows in the capture.
    BankWorld world;
    const auto tone = [&](const char* name, unsigned channels, const std::string& signal) {
        const std::filesystem::path ogg = world.folder.encode(name, kCaptureRate, channels, signal, 3);
        EXPECT_FALSE(ogg.empty()) << name;
        return ogg;
    };
    const std::filesystem::path kort = tone("kort", 1, "synth 0.5 sine 440 0 25 vol 0.5");
    const std::filesystem::path stereo = tone("stereo", 2, "synth 0.4 sine 440 0 25 sine 660 0 25 vol 0.5");
    const std::filesystem::path lang_a = tone("lang_a", 1, "synth 60 sine 330 0 25 vol 0.5");
    const std::filesystem::path lang_b = tone("lang_b", 1, "synth 60 sine 550 0 25 vol 0.5");
    const std::filesystem::path fehlt = tone("fehlt", 1, "synth 0.3 sine 880 0 25 vol 0.5");
    ASSERT_FALSE(kort.empty() || stereo.empty() || lang_a.empty() || lang_b.empty() || fehlt.empty());
    world.add_sound("test/kort", kort);
    world.add_sound("test/stereo", stereo);
    world.add_sound("test/lang_a", lang_a);
    world.add_sound("test/lang_b", lang_b);
    // One object only the stand-in curl has. Streamed, it is no background download:
    // only the game's request fetches it.
    const std::string missing_hash = world.add_sound("test/fehlt", fehlt, false);
    const std::filesystem::path served = folder_ / "serve";
    write_bytes(served / "resources.download.minecraft.net" / missing_hash.substr(0, 2) / missing_hash, file_bytes(fehlt));
    world.sounds_json(R"({"test.kort": {"sounds": [{"name": "test/kort"}]},
        "test.fehlt": {"sounds": [{"name": "test/fehlt", "stream": true}]},
        "block.dispenser.dispense": {"sounds": [{"name": "test/stereo"}]},
        "test.lang_a": {"sounds": [{"name": "test/lang_a", "stream": true}]},
        "test.lang_b": {"sounds": [{"name": "test/lang_b", "stream": true}]}})");
    SoundLoaderPlaces places;
    places.data_dir = folder_ / "data";
    std::filesystem::create_directories(places.data_dir / "assets");
    std::filesystem::copy(world.objects, places.data_dir / "assets" / "objects", std::filesystem::copy_options::recursive);
    write_bytes(sound_index_path(places), json_to_string(world.index()));
    const DecodedSound short_tone = decode_with_reference(kort), two_tones = decode_with_reference(stereo),
                       long_a = decode_with_reference(lang_a), long_b = decode_with_reference(lang_b),
                       fetched = decode_with_reference(fehlt);
    ASSERT_TRUE(short_tone.ok && two_tones.ok && long_a.ok && long_b.ok && fetched.ok);
    ASSERT_EQ(two_tones.channels, 2u);

    const std::filesystem::path signals = folder_ / "signals";
    std::filesystem::create_directories(signals);
    ScratchFile record;
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-sounds", "--seconds", "900",
                               "--reason", "bye", "--record", record.path.string(), "--signals", signals.string()});
    ASSERT_TRUE(peer);
    Listener ear{WavCapture{folder_ / "sounds.wav", {}}};
    offline_ = false;
    auto child = start_game({{"ZARN_DATA", places.data_dir.string()}, {"ZARN_AUDIO", "wav:" + ear.capture.path.string()},
                             {"HOME", folder_.string()}, {"PATH", (setup_test::fixture_root() / "bin-curl").string()},
                             {"FAKE_CURL_ROOT", served.string()}, {"FAKE_CURL_LOG", (folder_ / "curl.log").string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", 60000);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    // The capture opens with silence, then the start-up jingle (1.6 s): the steps begin
    // after it. The server reads the first signal only once the client has reported its
    // place at the spawn, so every sound meets the listener there, looking along +z.
    const std::optional<size_t> jingle = ear.wait_departure({}, 0);
    ASSERT_TRUE(jingle) << "no start-up jingle";
    ASSERT_TRUE(ear.capture.wait_frames(*jingle + 2 * kCaptureRate));
    const auto signal = [&](const char* name) {
        const size_t at = ear.wait_silence();
        std::ofstream(signals / name) << "\n";
        return at;
    };

    // The listener's eye is 1.62 above the spawn's 65; the sounds stand 0.005 above it
    // (eighths of a block on the wire), which changes no gain by a step.
    constexpr double kUp = 66.625 - 66.62;
    // A whole sound, then half a second of silence: heard from its first frame on.
    const auto heard_alone = [&](const char* step, Playing sound) {
        SCOPED_TRACE(step);
        ear.heard_alone(sound, signal(step));
    };
    // 3 blocks to the right and 4 ahead: 5 away, at full volume, of the block source.
    heard_alone("position", placed(short_tone, 1.0, -3, kUp, 4, 16));
    // From the entity 3 blocks to the left at eye height, at volume 0.8: left only.
    heard_alone("entity", placed(short_tone, 0.8, 3, 0, 0, 16));
    // A stereo sound keeps its two channels and takes no distance.
    heard_alone("level_event", Playing{&two_tones, 1.0, 1.0, 0});

    // A sound whose file is missing is asked for and plays on a later packet, once its
    // object has arrived; nothing plays meanwhile.
    {
        SCOPED_TRACE("missing_first");
        const size_t from = signal("missing_first");
        const std::filesystem::path object = object_file_path(places.data_dir / "assets" / "objects", missing_hash);
        const uint64_t deadline = clock_monotonic_millis() + kListenPatienceMillis;
        while (!std::filesystem::exists(object) && clock_monotonic_millis() < deadline) clock_sleep_millis(20);
        ASSERT_TRUE(std::filesystem::exists(object)) << "the missing object was not fetched";
        ear.capture.refresh();
        const size_t until = ear.capture.frames() + kHalfSecond;
        ASSERT_TRUE(ear.capture.wait_frames(until));
        EXPECT_EQ(describe_departure(ear.capture, {}, from, until), "") << "a sound before its object arrived";
        const std::vector<std::string> runs = setup_test::curl_runs(folder_);
        EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                                [&](const std::string& run) { return run.find(missing_hash) != std::string::npos; }),
                  1);
    }
    heard_alone("missing_again", placed(fetched, 1.0, 0, kUp, 4, 16));

    // Two long sounds of two sources; the block source's stop leaves the other playing,
    // the stop of every source silences it.
    Playing ahead = placed(long_a, 1.0, 0, kUp, 4, 16);
    const std::optional<size_t> onset_a = ear.wait_onset({}, ahead, signal("long_a"));
    ASSERT_TRUE(onset_a);
    ahead.onset = *onset_a;
    ASSERT_TRUE(ear.capture.wait_frames(*onset_a + kHalfSecond));
    Playing beside = placed(long_b, 1.0, 3, 0, 0, 16);
    std::ofstream(signals / "long_b") << "\n";
    const std::optional<size_t> onset_b = ear.wait_onset({ahead}, beside, *onset_a);
    ASSERT_TRUE(onset_b);
    beside.onset = *onset_b;
    ASSERT_TRUE(ear.capture.wait_frames(*onset_b + kHalfSecond));

    const auto stopped = [&](const char* step, const std::vector<Playing>& before, const std::vector<Playing>& after,
                             size_t since) {
        SCOPED_TRACE(step);
        ear.capture.refresh();
        const size_t asked = ear.capture.frames();
        std::ofstream(signals / step) << "\n";
        const std::optional<size_t> change = ear.wait_departure(before, since);
        ASSERT_TRUE(change) << "no change in the capture";
        EXPECT_GE(*change, asked) << "the sounds changed before the stop was sent";
        const size_t settled = *change + kFadeFrames;
        ASSERT_TRUE(ear.capture.wait_frames(settled + kHalfSecond));
        EXPECT_EQ(describe_departure(ear.capture, after, settled, settled + kHalfSecond), "");
    };
    stopped("stop_blocks", {ahead, beside}, {beside}, *onset_b);
    ear.capture.refresh();
    stopped("stop_all", {beside}, {}, ear.capture.frames() - kHalfSecond);

    // Leaving the server silences what plays.
    Playing again = placed(long_a, 1.0, 0, kUp, 4, 16);
    const std::optional<size_t> onset_again = ear.wait_onset({}, again, signal("long_again"));
    ASSERT_TRUE(onset_again);
    again.onset = *onset_again;
    ASSERT_TRUE(ear.capture.wait_frames(*onset_again + kHalfSecond));
    stopped("kick", {again}, {}, *onset_again);
    EXPECT_TRUE(record_holds(record, "\"event\": \"scenario_ok\""));
    EXPECT_EQ(peer->wait(), 0);

    close_window_and_finish(window, *child, game);
}

#else

TEST_F(PlaySoundsWindow, TheServersSoundsPlayAtTheirGainAndPanAndStopWhenTold) {
    GTEST_SKIP() << "the reference, libvorbisfile, is not linked (Linux with libvorbis-dev only)";
}

#endif

}  // namespace
