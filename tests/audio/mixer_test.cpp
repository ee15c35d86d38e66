// The mixer's operations: ids, the voice limit and its eviction, refusals, gains with
// distance and pan, category volumes, stops and volume changes by id.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/mix.h"
#include "audio/mixer.h"

namespace {

// Every sample has the same value. The max keeps the buffer filled even when the channel count is
// 0.
SharedPcm sound(uint64_t channels, uint32_t rate = 44100, size_t frames = 1000, float value = 0.5f) {
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->channels = channels;
    pcm->rate = rate;
    pcm->samples.assign(frames * std::max<uint64_t>(channels, 1), value);
    return pcm;
}

VoiceParams looping() {
    VoiceParams p;
    p.looping = true;
    return p;
}

// The pointer goes into the mixer's own vector, so it holds only until voices are added or
// removed.
const Voice* voice_by_id(const Mixer& mixer, uint64_t id) {
    for (const Voice& v : mixer.voices)
        if (v.id == id) return &v;
    return nullptr;
}

TEST(Mixer, TheFullMixerEvictsTheOldestVoiceThatDoesNotLoopOrRefusesWithoutUsingAnId) {
    // 254 looping voices and, newest, one that does not loop: that one makes room.
    MixerHandle shared = mixer_new();
    // Ids start at 1, since 0 is the answer for a refusal; voice i therefore gets id i + 1.
    for (int i = 0; i < 254; ++i) ASSERT_EQ(mixer_submit(*shared, sound(1), looping()), uint64_t(i + 1));
    ASSERT_EQ(mixer_submit(*shared, sound(1), VoiceParams{}), 255u);
    // With 255 voices the mixer is full. Voice 255 is the newest but the only one that does not
    // loop, so it goes, and the looping voice 1 stays although it is older.
    EXPECT_EQ(mixer_submit(*shared, sound(1), looping()), 256u);
    ASSERT_EQ(shared->mixer.voices.size(), 255u);
    EXPECT_EQ(voice_by_id(shared->mixer, 255), nullptr);
    EXPECT_EQ(shared->mixer.voices.front().id, 1u);
    EXPECT_EQ(shared->mixer.voices.back().id, 256u);

    // Now all 255 loop: refused, and the id is not used up.
    SharedPcm refused = sound(1);
    EXPECT_EQ(mixer_submit(*shared, refused, VoiceParams{}), 0u);
    // Only the local pointer is left, so the mixer kept no share of the buffer it turned down.
    EXPECT_EQ(refused.use_count(), 1) << "the refused buffer is released";
    EXPECT_EQ(shared->mixer.next_id, 257u);
    // Index 2 holds id 3. Making it the only voice that does not loop lets the next submission in,
    // which takes 257, the id the refusal left unused.
    shared->mixer.voices[2].looping = false;  // as if it had been submitted without a loop
    EXPECT_EQ(mixer_submit(*shared, sound(1), VoiceParams{}), 257u);
    EXPECT_EQ(voice_by_id(shared->mixer, 3), nullptr);
}

TEST(Mixer, NonFiniteSubmissionsAreRefusedAndNonFiniteChangesIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    MixerHandle shared = mixer_new();
    struct Case {
        const char* what;
        VoiceParams params;
    };
    std::vector<Case> cases;
    for (float bad : {nan, inf, -inf}) {
        VoiceParams p;
        p.volume = bad;
        cases.push_back({"volume", p});
        // Starting from defaults again leaves one bad field per case, so a refusal can only come
        // from the field named in `what`.
        p = {};
        p.pitch = bad;
        cases.push_back({"pitch", p});
        p = {};
        p.position = SoundPosition{{0, static_cast<double>(bad), 0}, 16};
        cases.push_back({"position", p});
        p.position = SoundPosition{{0, 0, 0}, bad};
        cases.push_back({"attenuation", p});
    }
    for (const Case& c : cases) EXPECT_EQ(mixer_submit(*shared, sound(1), c.params), 0u) << c.what;
    // Twelve refusals, three bad values in four places, must leave the counter at its start.
    EXPECT_EQ(shared->mixer.next_id, 1u);
    EXPECT_TRUE(shared->mixer.voices.empty());

    const uint64_t id = mixer_submit(*shared, sound(1), VoiceParams{});
    ASSERT_EQ(id, 1u);
    mixer_set_voice_volume(*shared, id, 0.25f);
    mixer_set_voice_volume(*shared, id, nan);
    EXPECT_EQ(shared->mixer.voices[0].volume, 0.25f);
    mixer_set_listener(*shared, 1, 2, 3, 90);
    // One bad coordinate or a bad yaw discards the whole call. Both calls carry values that would
    // change x, so x still being 1 shows that neither was applied in part.
    mixer_set_listener(*shared, nan, 0, 0, 0);
    mixer_set_listener(*shared, 0, 0, 0, inf);
    EXPECT_EQ(shared->mixer.listener.x, 1.0);
    // The NaN at index 1 must reject the whole array: had the valid 0.5 at index 0 been taken, the
    // master gain would no longer be 1.
    const std::array<float, 11> volumes = {0.5f, nan, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    mixer_set_category_volumes(*shared, volumes);
    EXPECT_EQ(shared->mixer.gains[0], 1.0f);
}

TEST(Mixer, StepsFollowRateAndClampedPitch) {
    struct Case {
        uint32_t rate;
        float pitch;
        double step;
    };
    // The step is the sound's rate over 48000, times the pitch clamped to 0.5 to 2. So 44100 at
    // pitch 1 gives 0.91875, while 48000 at pitch 4 gives 2 and at pitch 0.1 gives 0.5.
    const Case cases[] = {
        {44100, 1.0f, 0.91875}, {48000, 4.0f, 2.0}, {48000, 0.1f, 0.5}, {22050, 1.0f, 0.459375}, {48000, 1.5f, 1.5},
    };
    for (const Case& c : cases) {
        Mixer mixer;
        VoiceParams p;
        p.pitch = c.pitch;
        ASSERT_NE(mixer_add_voice(mixer, sound(1, c.rate), p), 0u);
        EXPECT_EQ(mixer.voices[0].step, c.step) << c.rate << " at " << c.pitch;
    }
}

TEST(Mixer, GainsByDistancePanAndChannels) {
    // A centred mono sound gets the square root of 0.5, about 0.707, in each ear, so that the two
    // squared gains add up to 1.
    const float half = std::sqrt(0.5f);
    struct Case {
        const char* what;
        uint64_t channels;
        std::optional<SoundPosition> at;
        float left, right;
    };
    // Gain falls linearly to 0 at the attenuation distance. At z 18 the source is 8 of 16 away, so
    // each ear gets half of 0.707. At x 6 it is 4 away, which leaves 0.75, and lies exactly along
    // the right-ear vector, so the right ear gets all of it. Sounds that are not mono ignore
    // distance and pan.
    const Case cases[] = {
        {"mono, not placed", 1, std::nullopt, half, half},
        {"mono at the listener", 1, SoundPosition{{10, 64, 10}, 16}, half, half},
        {"mono halfway, straight ahead", 1, SoundPosition{{10, 64, 18}, 16}, half * 0.5f, half * 0.5f},
        {"mono on the right", 1, SoundPosition{{6, 64, 10}, 16}, 0.0f, 0.75f},
        {"mono on the left", 1, SoundPosition{{14, 64, 10}, 16}, 0.75f, 0.0f},
        {"mono at the attenuation distance", 1, SoundPosition{{10, 80, 10}, 16}, 0.0f, 0.0f},
        {"mono beyond it", 1, SoundPosition{{10, 64, 100}, 16}, 0.0f, 0.0f},
        {"attenuation 0", 1, SoundPosition{{10, 64, 10}, 0}, 0.0f, 0.0f},
        {"stereo, placed far away", 2, SoundPosition{{500, 64, 10}, 16}, 1.0f, 1.0f},
        {"four channels, placed on the right", 4, SoundPosition{{6, 64, 10}, 16}, 1.0f, 1.0f},
        {"positions at the ends of the doubles", 1, SoundPosition{{-1.7e308, 1.7e308, 0}, 16}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        VoiceParams p;
        p.position = c.at;
        Mixer one;
        one.listener = {10, 64, 10};
        // The right ear points to negative x, which is why a smaller x is on the right in the
        // cases above.
        one.listener_right = {-1, 0, 0};  // yaw 0
        ASSERT_NE(mixer_add_voice(one, sound(c.channels), p), 0u) << c.what;
        // A position survives only on a mono voice; for other channel counts it is dropped when
        // the voice is added.
        EXPECT_EQ(one.voices[0].position.has_value(), c.at && c.channels == 1) << c.what;
        const auto [left, right] = mixer_voice_gains(one, one.voices[0]);
        EXPECT_NEAR(left, c.left, 1e-6) << c.what;
        EXPECT_NEAR(right, c.right, 1e-6) << c.what;
        // The first buffer starts where the gains are, with no fade-in.
        EXPECT_EQ(one.voices[0].last_gain_left, left) << c.what;
    }
}

TEST(Mixer, CategoryGainsIncludeTheMasterButMasterItselfOnlyOnce) {
    MixerHandle shared = mixer_new();
    std::array<float, 11> volumes;
    volumes.fill(1.0f);
    volumes[0] = 0.5f;
    volumes[1] = 0.5f;
    volumes[2] = 1.7f;  // clamped
    mixer_set_category_volumes(*shared, volumes);
    // Index 0 is the master and multiplies the others: 0.5 x 0.5 is 0.25 at index 1, and 1.7 is
    // clamped to 1 before it becomes 0.5 at index 2.
    EXPECT_EQ(shared->mixer.gains[0], 0.5f);
    EXPECT_EQ(shared->mixer.gains[1], 0.25f);
    EXPECT_EQ(shared->mixer.gains[2], 0.5f);
    VoiceParams master;
    master.category = SoundCategory::Master;
    // A stereo sound has no pan factor, so the gain checked next is the category's alone. It would
    // be 0.25 if the master were applied twice.
    ASSERT_EQ(mixer_submit(*shared, sound(2), master), 1u);
    EXPECT_EQ(mixer_voice_gains(shared->mixer, shared->mixer.voices[0]).first, 0.5f);
}

TEST(Mixer, StopsAndVolumeChangesFindTheirVoicesOnly) {
    MixerHandle shared = mixer_new();
    const SoundCategory categories[] = {SoundCategory::Ambient, SoundCategory::Block, SoundCategory::Ambient,
                                        SoundCategory::Music};
    for (SoundCategory c : categories) {
        VoiceParams p;
        p.category = c;
        ASSERT_NE(mixer_submit(*shared, sound(1), p), 0u);
    }
    // One character per voice in submission order, x for stopped, so a single comparison also
    // shows which voices were left alone.
    const auto stopped = [&] {
        std::string out;
        for (const Voice& v : shared->mixer.voices) out += v.stopped ? 'x' : '.';
        return out;
    };
    // Id 0 is the refusal value and 99 was not handed out, so neither may touch a voice.
    mixer_stop_voice(*shared, 0);
    mixer_stop_voice(*shared, 99);
    mixer_set_voice_volume(*shared, 0, 0.1f);
    EXPECT_EQ(stopped(), "....");
    for (const Voice& v : shared->mixer.voices) EXPECT_EQ(v.volume, 1.0f);
    // Number 8 stands for Ambient, the category of the first and third voices.
    mixer_stop_category(*shared, 8);
    EXPECT_EQ(stopped(), "x.x.");
    // Id 2 is the voice at index 1; a negative volume is clamped to 0 rather than ignored as NaN
    // is.
    mixer_set_voice_volume(*shared, 2, -3.0f);
    EXPECT_EQ(shared->mixer.voices[1].volume, 0.0f);
    mixer_stop_category(*shared, kEveryCategory);
    EXPECT_EQ(stopped(), "xxxx");
    EXPECT_EQ(sound_category_from_source(8), SoundCategory::Ambient);
    // A number past the last category falls back to Master.
    EXPECT_EQ(sound_category_from_source(11), SoundCategory::Master);
}

TEST(Mixer, ListenerYawTurnsTheRightEar) {
    MixerHandle shared = mixer_new();
    mixer_set_listener(*shared, 1, 2, 3, 90.0f);
    EXPECT_EQ(shared->mixer.listener.z, 3.0);
    // From negative x at yaw 0 the right ear turns to negative z at 90 degrees and to positive x
    // at 180. The comparison is approximate because the cosine of 90 degrees does not come out as
    // exactly 0.
    EXPECT_NEAR(shared->mixer.listener_right.x, 0.0, 1e-12);
    EXPECT_NEAR(shared->mixer.listener_right.z, -1.0, 1e-12);
    mixer_set_listener(*shared, 0, 0, 0, 180.0f);
    EXPECT_NEAR(shared->mixer.listener_right.x, 1.0, 1e-12);
}

TEST(Mixer, APoisonedMixerRefusesChangesNothingAndMixesSilence) {
    MixerHandle shared = mixer_new();
    ASSERT_EQ(mixer_submit(*shared, sound(1), looping()), 1u);
    // The lock is destroyed while the exception unwinds, and that is what marks the mixer as
    // poisoned; the handler only keeps the test running.
    try {
        MixerLock lock(*shared);
        throw std::runtime_error("an operation failed halfway");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(shared->poisoned);
    EXPECT_EQ(mixer_submit(*shared, sound(1), VoiceParams{}), 0u);
    mixer_stop_voice(*shared, 1);
    EXPECT_FALSE(shared->mixer.voices[0].stopped);
    AudioMixState state{shared, {}};
    // Filled with 7 so that silence must really be written: a mix that returned without touching
    // the buffer would fail the comparison.
    std::vector<int16_t> out(1024, 7);
    audio_mix_into(state, out);
    EXPECT_EQ(out, std::vector<int16_t>(1024, 0));
}

}  // namespace
