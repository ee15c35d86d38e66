// The player's own breaking as the running game sounds it: `zarn play` on the scripted
// server facing a floating stone, a data folder with named blocks whose sounds.json
// maps the stone group's break sound to a tone made by sox and oggenc, and ZARN_AUDIO
// writing a WAV file. One click in creative breaks the stone at once; the capture
// must hold libvorbisfile's decode of the tone at the block centre's gain and pan and
// at the break's lower pitch, within two 16-bit steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "audio/sound_bank_fixture.h"
#include "audio/soundlib_loader.h"
#include "client/capture_listener.h"
#include "client/cube_blocks_jar.h"
#include "client/driven_window.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using BreakSoundWindow = DrivenGameWindow;

#if ZARN_HAVE_VORBIS_REFERENCE

// The sound as the mixer plays it at `pitch`: each output frame reads the decode at a
// cursor that moves by the pitch's share of a frame, between the two frames around it
// by linear interpolation (the last against itself), until the cursor passes the end.
DecodedSound at_pitch(const DecodedSound& sound, float pitch) {
    DecodedSound out = sound;
    const double step = static_cast<double>(sound.rate) * static_cast<double>(pitch) / static_cast<double>(kCaptureRate);
    for (size_t c = 0; c < sound.samples.size(); ++c) {
        const std::vector<float>& in = sound.samples[c];
        std::vector<float>& resampled = out.samples[c];
        resampled.clear();
        for (double cursor = 0; static_cast<size_t>(cursor) < in.size(); cursor += step) {
            const size_t k = static_cast<size_t>(cursor);
            const float f0 = in[k], f1 = k + 1 < in.size() ? in[k + 1] : f0;
            const float frac = static_cast<float>(cursor - static_cast<double>(k));
            resampled.push_back(f0 + (f1 - f0) * frac);
        }
    }
    return out;
}

TEST_F(BreakSoundWindow, AStoneThePlayerBreaksSoundsItsGroupsBreakSound) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools, sox, oggenc and python3");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
    // A tone that starts at its peak, so that its first frame shows in the capture.
    BankWorld world;
    const std::filesystem::path tone = world.folder.encode("stein", kCaptureRate, 1, "synth 0.5 sine 440 0 25 vol 0.5", 3);
    ASSERT_FALSE(tone.empty());
    world.add_sound("test/stein", tone);
    world.sounds_json(R"({"block.stone.break": {"sounds": [{"name": "test/stein"}]}})");
    const DecodedSound decoded = decode_with_reference(tone);
    ASSERT_TRUE(decoded.ok) << decoded.error;

    // Named blocks, so that the game knows the stone's sound group.
    TestJar jar;
    add_cube_blocks(jar, test_png_filled(16, 16, 200, 200, 200));
    const std::filesystem::path data = data_folder_with(jar);
    write_cube_block_list(data);
    SoundLoaderPlaces places;
    places.data_dir = data;
    std::filesystem::create_directories(data / "assets");
    std::filesystem::copy(world.objects, data / "assets" / "objects", std::filesystem::copy_options::recursive);
    write_bytes(sound_index_path(places), json_to_string(world.index()));

    const std::filesystem::path signals = signals_folder();
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-break-sound", "--seconds", "600",
                               "--record", record_file_.path.string(), "--signals", signals.string()});
    ASSERT_TRUE(peer);
    peer_.emplace(std::move(*peer));
    Listener ear{WavCapture{folder_ / "sounds.wav", {}}};
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}, {"ZARN_AUDIO", "wav:" + ear.capture.path.string()},
                             {"HOME", folder_.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}));
    // The focus goes to the window before the player spawns: a focus change after it
    // would open the game menu.
    std::ofstream(signals / "focused") << "\n";
    ASSERT_TRUE(record_.step("break", "ready"));
    EXPECT_TRUE(wait_pointer_free(false)) << "the game did not take the pointer";
    // The capture opens with silence, then the start-up jingle: the click comes once
    // the jingle is over.
    ASSERT_TRUE(ear.wait_departure({}, 0)) << "no start-up jingle";
    const size_t quiet = ear.wait_silence();
    xdotool({"click", "1"});
    EXPECT_TRUE(record_.step("break", "done"));

    // The stone's break: the group's volume 1 and pitch 1 give (1 + 1) / 2 and 0.8, at
    // the block's centre 3 blocks ahead of the eye (1.62 above the spawn's 65) and
    // 0.12 below it.
    const DecodedSound lowered = at_pitch(decoded, 0.8f);
    ear.heard_alone(placed(lowered, 1.0, 0, 66.5 - 66.62, 3, 16), quiet);

    close_and_finish();
}

#else

TEST_F(BreakSoundWindow, AStoneThePlayerBreaksSoundsItsGroupsBreakSound) {
    GTEST_SKIP() << "the reference, libvorbisfile, is not linked (Linux with libvorbis-dev only)";
}

#endif

}  // namespace
