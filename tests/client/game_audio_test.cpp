// The game's side of the mixer: the option volumes at start-up and after a change in
// the menu, and the listener that follows the camera every frame.
#include <gtest/gtest.h>

#include "client/frame_loop.h"
#include "client/game_audio.h"
#include "client/game_fixture.h"

namespace {

// Option percentages are followed into the mixer's category gains, and the camera's position into
// its listener, without a window or a real clock. The FrameIo built here runs on a counter: each
// clock read adds 1 ms, and sleeps and pauses add their time at once. Saved options land in a
// vector; both it and the counter are captured by reference, so they must outlive the FrameIo.
FrameIo quiet_io(uint64_t& now, std::vector<GameOptions>& saved) {
    FrameIo io;
    io.clock.now_nanos = [&now] { return now += 1'000'000; };
    io.clock.sleep_nanos = [&now](uint64_t nanos) { now += nanos; };
    io.clock.pause = [&now] { now += 100'000; };
    io.pump_events = [](std::vector<WindowEvent>&) {};
    io.client_size = [] { return std::pair<uint32_t, uint32_t>(1280, 720); };
    io.draw_title_backdrop = [](uint32_t, uint32_t) {};
    io.present = [] {};
    io.set_title = [](std::string_view) {};
    io.is_fullscreen = [] { return false; };
    io.toggle_fullscreen = [] {};
    io.save_options = [&saved](const GameOptions& options) { saved.push_back(options); };
    return io;
}

TEST(GameAudio, OptionVolumesReachTheCategoryGainsAtStartUpAndOnEachSoundSetting) {
    GameOptions options;
    options.volume = 50;
    options.music = 40;
    options.sound[6] = 0;  // ambient, category 8
    const std::array<float, 11> volumes = option_volumes(options);
    // option_volumes only scales percentages to fractions: music stays 0.4 here, not yet
    // multiplied by the master volume.
    EXPECT_EQ(volumes[0], 0.5f);
    EXPECT_EQ(volumes[1], 0.4f);
    EXPECT_EQ(volumes[8], 0.0f);
    EXPECT_EQ(volumes[10], 1.0f);

    uint64_t now = 0;
    std::vector<GameOptions> saved;
    FrameIo io = quiet_io(now, saved);
    FrameState state;
    state.mixer = mixer_new();
    state.options = options;
    game_audio_apply_volumes(*state.mixer, options);
    // The master is folded into the category gain on applying: 0.5 * 0.4 = 0.2.
    EXPECT_EQ(state.mixer->mixer.gains[1], 0.2f);
    struct Case {
        uint8_t id;
        size_t category;
        float gain;
    };
    // The order matters, since the state carries over: the first case raises the master to 100, so
    // music 60 gives 0.6 and sound 30 gives 0.3.
    const Case cases[] = {{setting_id::kVolume, 0, 1.0f}, {setting_id::kMusic, 1, 0.6f}, {setting_id::kSoundCategory, 8, 0.3f}};
    for (const Case& c : cases) {
        if (c.id == setting_id::kVolume) state.options.volume = 100;
        if (c.id == setting_id::kMusic) state.options.music = 60;
        if (c.id == setting_id::kSoundCategory) state.options.sound[6] = 30;
        apply_setting_change(state, io, c.id);
        EXPECT_EQ(state.mixer->mixer.gains[c.category], c.gain) << int{c.id};
    }
    // Each setting change saves the options once; applying the volumes at start-up saves nothing.
    EXPECT_EQ(saved.size(), 3u);
}

TEST(GameAudio, EveryFrameMovesTheListenerToTheCamera) {
    uint64_t now = 0;
    std::vector<GameOptions> saved;
    FrameIo io = quiet_io(now, saved);
    GameFixture f;
    FrameState state;
    state.game = &f.game;
    state.mixer = mixer_new();
    // Previous and current positions are equal, so blending between them cannot shift the expected
    // values.
    f.game.player.x = f.game.player.prev_x = 3.5;
    f.game.player.y = f.game.player.prev_y = 70.0;
    f.game.player.z = f.game.player.prev_z = -2.5;
    f.game.yaw = 90.0f;
    f.game.spawned = true;  // the camera follows the player once it is placed
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    const Mixer& mixer = state.mixer->mixer;
    EXPECT_EQ(mixer.listener.x, 3.5);
    // The eyes sit 1.62 above the player's y of 70.
    EXPECT_NEAR(mixer.listener.y, 71.62, 1e-5);  // at the eyes
    EXPECT_EQ(mixer.listener.z, -2.5);
    // At yaw 90 the listener's right points along negative z.
    EXPECT_NEAR(mixer.listener_right.z, -1.0, 1e-9);
}

}  // namespace
