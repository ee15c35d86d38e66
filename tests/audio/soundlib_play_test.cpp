/*
 * Follows a sound from its event name through resolving, loading and decoding to a voice in the
 * mixer. PlayWorld encodes short tones, lists them in an index and a sounds.json, and sends the
 * finished bank through a channel, from which the library takes it at the first play. The fixture
 * keeps the receiving end of the request channel, where a loader thread would listen, so a test
 * can see what the library asks for. Whole sounds are cached in the bank, while streamed ones are
 * opened anew for each play.
 */
#include "audio/soundlib_play.h"

#include <gtest/gtest.h>

#include "audio/sound_bank_fixture.h"

namespace {

namespace fs = std::filesystem;

// The decoder keeps one array per channel, while the mixer's buffers hold frame after frame: for
// stereo channel 0, channel 1, channel 0 and so on.
std::vector<float> interleaved(const DecodedSound& sound) {
    std::vector<float> out;
    for (uint64_t f = 0; f < sound.frames(); ++f)
        for (uint64_t c = 0; c < sound.channels; ++c) out.push_back(sound.samples[c][f]);
    return out;
}

SoundBank bank_of(std::string_view sounds_json) {
    BankWorld world;
    world.sounds_json(sounds_json);
    return world.bank();
}

TEST(SoundResolve, NamespacePrefixReferencesAndTheLookupLimit) {
    // Volumes and pitches multiply along a chain of references: a gives 0.5 * 0.5 * 0.8 = 0.2 and
    // 2 * 1 * 0.75 = 1.5, where b's missing pitch counts as 1. Distance and streaming come from
    // the entry that names the file.
    SoundBank bank = bank_of(R"({
        "a": {"sounds": [{"name": "minecraft:b", "type": "event", "volume": 0.5, "pitch": 2}]},
        "b": {"sounds": [{"name": "c", "type": "event", "volume": 0.5}]},
        "c": {"sounds": [{"name": "x/y", "volume": 0.8, "pitch": 0.75, "attenuation_distance": 24, "stream": true}]},
        "self": {"sounds": [{"name": "minecraft:self", "type": "event"}]},
        "minecraft": {"sounds": ["short"]},
        "none": {"sounds": []},
        "zero": {"sounds": [{"name": "z", "weight": 0}]},
        "e0": {"sounds": [{"name": "e1", "type": "event"}]},
        "e1": {"sounds": [{"name": "e2", "type": "event"}]},
        "e2": {"sounds": [{"name": "e3", "type": "event"}]},
        "e3": {"sounds": [{"name": "e4", "type": "event"}]},
        "e4": {"sounds": [{"name": "e5", "type": "event"}]},
        "e5": {"sounds": [{"name": "e6", "type": "event"}]},
        "e6": {"sounds": [{"name": "e7", "type": "event"}]},
        "e7": {"sounds": [{"name": "e8", "type": "event"}]},
        "e8": {"sounds": ["end"]}
    })");
    for (const char* name : {"a", "minecraft:a"}) {
        const std::optional<ResolvedSound> r = soundlib_resolve_event(bank, name);
        ASSERT_TRUE(r) << name;
        EXPECT_EQ(r->file, "x/y");
        EXPECT_FLOAT_EQ(r->volume, 0.2f);
        EXPECT_FLOAT_EQ(r->pitch, 1.5f);
        EXPECT_FLOAT_EQ(r->attenuation_distance, 24.0f);
        EXPECT_TRUE(r->stream);
    }
    EXPECT_EQ(soundlib_resolve_event(bank, "minecraft")->file, "short");  // 9 bytes: looked up as it is
    // Six ways to find nothing: self refers to itself until the limit ends it, none has no
    // entries, zero has a total weight of 0, missing is unknown, "minecraft:" has nothing after
    // the prefix, and e0 needs nine lookups (e0 to e8) where eight are allowed.
    for (const char* name : {"self", "none", "zero", "missing", "minecraft:", "e0"})
        EXPECT_FALSE(soundlib_resolve_event(bank, name)) << name;
    EXPECT_EQ(soundlib_resolve_event(bank, "e1")->file, "end");  // eight lookups
}

TEST(SoundResolve, WeightsChooseByTheDrawAndZeroIsNeverChosen) {
    SoundBank bank = bank_of(R"({"w": {"sounds": [{"name": "zero", "weight": 0}, {"name": "two", "weight": 2}, "one"]}})");
    bank.rng = 12345;
    int counts[2] = {0, 0};
    for (int i = 0; i < 300; ++i) {
        // A draw from a copy foretells what the resolver will draw. The weights add up to 3: a
        // remainder of 0 or 1 lands on two, 2 lands on one, and zero has no remainder of its own.
        uint64_t copy = bank.rng;
        const uint64_t r = xorshift64_next(copy) % 3;
        const std::string file = soundlib_resolve_event(bank, "w")->file;
        EXPECT_EQ(file, r < 2 ? "two" : "one") << i;
        ++counts[file == "one"];
    }
    EXPECT_GT(counts[0], counts[1]);
    EXPECT_GT(counts[1], 0);
}

struct PlayWorld : ::testing::Test {
    void SetUp() override {
        ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
        mono = world.folder.encode("mono", 44100, 1, "synth 0.3 sine 440", 2);
        stereo = world.folder.encode("stereo", 48000, 2, "synth 0.2 sine 300 sine 500", 2);
        later = world.folder.encode("later", 22050, 1, "synth 0.1 square 200", 0);
        ASSERT_FALSE(mono.empty());
        ASSERT_FALSE(later.empty());
        ASSERT_FALSE(stereo.empty());
        world.add_sound("tone/mono", mono);
        world.add_sound("tone/stereo", stereo);
        world.add_sound("tone/stream", stereo);
        world.add("minecraft/sounds/tone/broken.ogg", "not an ogg file");
        // Listed in the index but not written, with the hash kept so that a request for it can be
        // recognized.
        missing_hash = world.add_sound("tone/missing", later, false);
        world.sounds_json(R"({
            "tone.mono": {"sounds": [{"name": "tone/mono", "volume": 0.5, "attenuation_distance": 10}]},
            "tone.mono.ns": {"sounds": ["minecraft:tone/mono"]},
            "tone.stereo": {"sounds": [{"name": "tone/stereo", "pitch": 1.5}]},
            "tone.stream": {"sounds": [{"name": "tone/stream", "stream": true}]},
            "tone.broken": {"sounds": ["tone/broken"]},
            "tone.broken.stream": {"sounds": [{"name": "tone/broken", "stream": true}]},
            "tone.missing": {"sounds": ["tone/missing"]},
            "ui.button.click": {"sounds": ["tone/mono"]}
        })");
        auto [sender, receiver] = channel_new<SoundBank>();
        auto [request_sender, request_receiver] = channel_new<ObjectRequest>();
        SoundBank bank = world.bank();
        bank.requests = std::move(request_sender);
        requests = std::move(request_receiver);
        // The sender ends with SetUp, but a bank already queued can still be received at the first
        // play.
        ASSERT_TRUE(sender.send(std::move(bank)));
        library = soundlib_new(mixer_new(), pcm_i16_to_f32(std::vector<int16_t>(100, 1000)), std::move(receiver));
    }
    // A Voice can't be copied whole because its source may be a stream held by unique_ptr. A
    // streamed voice therefore comes back with a default source, and a test of the stream itself
    // has to read the mixer directly.
    std::vector<Voice> voices() {
        MixerLock lock(*library.mixer);
        std::vector<Voice> copy;
        for (const Voice& v : lock.mixer().voices) {
            Voice c;
            c.id = v.id;
            c.position = v.position;
            c.attenuation = v.attenuation;
            c.volume = v.volume;
            c.step = v.step;
            c.looping = v.looping;
            c.category = v.category;
            if (const auto* pcm = std::get_if<SharedPcm>(&v.source)) c.source = *pcm;
            copy.push_back(std::move(c));
        }
        return copy;
    }
    BankWorld world;
    fs::path mono, stereo, later;
    std::string missing_hash;
    SoundLibrary library;
    ChannelReceiver<ObjectRequest> requests;
};

TEST_F(PlayWorld, AWholeSoundIsDecodedOnceAndPlaysAtItsGainAndPlace) {
    const std::optional<uint64_t> id = sound_play_event(library, "tone.mono", SoundPlace{1, 2, 3}, 0.5f, 1.0f, 4);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 1u);
    EXPECT_FALSE(library.bank_receiver.has_value());
    // The entry's 0.5 times the caller's 8 gives volume 4, and a volume above 1 stretches the
    // distance, 10 * 4 = 40. The first play, at 0.5 * 0.5 = 0.25, keeps 10. Category 99 is out of
    // range and falls back to Master.
    ASSERT_TRUE(sound_play_event(library, "tone.mono", SoundPlace{0, 0, 0}, 8.0f, 1.0f, 99));
    const std::vector<Voice> v = voices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(v[0].attenuation, 10.0f);  // quiet: the entry's distance
    EXPECT_EQ(v[0].position->x, 1.0);
    EXPECT_EQ(v[0].category, SoundCategory::Block);
    EXPECT_FLOAT_EQ(v[1].attenuation, 40.0f);  // volume 4: four times as far
    EXPECT_EQ(v[1].category, SoundCategory::Master);
    const SharedPcm& pcm = std::get<SharedPcm>(v[0].source);
    EXPECT_EQ(pcm, std::get<SharedPcm>(v[1].source));  // one decode, shared
    EXPECT_EQ(pcm->samples, interleaved(decode_with_ours(read_file_bytes(mono))));

    ASSERT_TRUE(sound_play_event(library, "tone.stereo", std::nullopt, 1.0f, 1.0f, 6));
    const SharedPcm stereo_pcm = std::get<SharedPcm>(voices()[2].source);
    EXPECT_EQ(stereo_pcm->channels, 2u);
    EXPECT_EQ(stereo_pcm->rate, 48000u);
    EXPECT_EQ(stereo_pcm->samples, interleaved(decode_with_ours(read_file_bytes(stereo))));
    EXPECT_NEAR(voices()[2].step, 1.5, 1e-9);  // pitch 1.5 at the output's own rate

    // The same file under a second name is a second cache entry.
    ASSERT_TRUE(sound_play_event(library, "tone.mono.ns", std::nullopt, 1.0f, 1.0f, 0));
    // The three are tone/mono, tone/stereo and minecraft:tone/mono: the key is the name as the
    // entry writes it, prefix included.
    EXPECT_EQ(library.bank->cache.size(), 3u);
    EXPECT_TRUE(library.bank->cache.contains("minecraft:tone/mono"));
}

TEST_F(PlayWorld, AStreamedSoundIsOpenedOnEveryPlayAndNeverCached) {
    ASSERT_TRUE(sound_play_event(library, "tone.stream", std::nullopt, 1.0f, 1.0f, 1));
    ASSERT_TRUE(sound_play_event(library, "tone.stream", std::nullopt, 1.0f, 1.0f, 1));
    MixerLock lock(*library.mixer);
    ASSERT_EQ(lock.mixer().voices.size(), 2u);
    for (const Voice& v : lock.mixer().voices) {
        const auto& stream = std::get<std::unique_ptr<StreamSource>>(v.source);
        EXPECT_EQ(stream->channels, 2u);
        EXPECT_EQ(stream->rate, 48000u);
        EXPECT_EQ(v.category, SoundCategory::Music);
    }
    EXPECT_TRUE(library.bank->cache.empty());
}

TEST_F(PlayWorld, ABrokenFileFailsForGoodWholeButIsTriedAgainStreamed) {
    EXPECT_FALSE(sound_play_event(library, "tone.broken", std::nullopt, 1, 1, 0));
    // The whole path notes the name in failed and won't try the file again. The streamed path
    // keeps no such note, which is what lets it succeed after the mend.
    EXPECT_TRUE(library.bank->failed.contains("tone/broken"));
    EXPECT_FALSE(sound_play_event(library, "tone.broken.stream", std::nullopt, 1, 1, 0));
    // Mended on disk under the same hash: the whole path keeps its verdict, the stream plays.
    const fs::path path = *asset_object_path(*library.bank, "minecraft/sounds/tone/broken.ogg");
    // The new file's length differs from the one in the index; with a recorded size of 0 it is
    // still accepted.
    library.bank->objects.at("minecraft/sounds/tone/broken.ogg").size = 0;
    write_bytes(path, file_bytes(stereo));
    EXPECT_FALSE(sound_play_event(library, "tone.broken", std::nullopt, 1, 1, 0));
    EXPECT_TRUE(sound_play_event(library, "tone.broken.stream", std::nullopt, 1, 1, 0));
    // A broken file is present on disk, so no download is asked for.
    EXPECT_EQ(requests.poll(), std::nullopt);
}

TEST_F(PlayWorld, AMissingFileIsAskedForOnceAndPlaysOnceItIsThere) {
    EXPECT_FALSE(sound_play_event(library, "tone.missing", std::nullopt, 1, 1, 0));
    EXPECT_FALSE(sound_play_event(library, "tone.missing", std::nullopt, 1, 1, 0));
    const std::optional<ObjectRequest> request = requests.poll();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->hash, missing_hash);
    EXPECT_EQ(request->path, object_file_path(world.objects, missing_hash));
    EXPECT_EQ(requests.poll(), std::nullopt);
    // A name outside the index is never sent, also not later.
    soundlib_request_load(*library.bank, "minecraft/sounds/nowhere.ogg");
    // The first call settled the name although it sent nothing, so adding it to the index now
    // changes nothing.
    library.bank->objects["minecraft/sounds/nowhere.ogg"] = AssetObject{std::string(40, 'b'), 0};
    soundlib_request_load(*library.bank, "minecraft/sounds/nowhere.ogg");
    EXPECT_EQ(requests.poll(), std::nullopt);
    // Has the effect of a finished download. A missing file isn't noted as failed, so the next
    // play looks for it again.
    write_bytes(request->path, file_bytes(later));
    EXPECT_TRUE(sound_play_event(library, "tone.missing", std::nullopt, 1, 1, 0));
}

TEST_F(PlayWorld, TheClickIsTheGamesOnceTheBankIsThereAndTheBuiltInOneBefore) {
    // Shares the mixer and the click buffer with library, so both clicks land in one voice list,
    // but has neither bank nor receiver, which keeps it on the built-in click.
    SoundLibrary without = soundlib_new(library.mixer, library.fallback_click, std::nullopt);
    EXPECT_FALSE(sound_play_event(without, "tone.mono", std::nullopt, 1, 1, 0));
    ASSERT_TRUE(sound_play_click(without));
    ASSERT_TRUE(sound_play_click(library));
    const std::vector<Voice> v = voices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(std::get<SharedPcm>(v[0].source), library.fallback_click);
    EXPECT_FLOAT_EQ(v[0].volume, 1.0f);
    EXPECT_EQ(v[0].category, SoundCategory::Ui);
    EXPECT_NE(std::get<SharedPcm>(v[1].source), library.fallback_click);
    // The game's click goes out at a quarter: the entry gives no volume, which counts as 1, times
    // 0.25. The built-in one plays at full volume.
    EXPECT_FLOAT_EQ(v[1].volume, 0.25f);
    EXPECT_EQ(v[1].category, SoundCategory::Ui);
}

TEST_F(PlayWorld, ALoopStartsSilentWithTheResolvedPitchEvenWhenStreamed) {
    // A loop begins at volume 0 so that it can be faded in. A streamed entry can loop as well, but
    // a file that isn't on disk gives no voice.
    const std::optional<uint64_t> loop = sound_play_looping(library, "tone.stream");
    ASSERT_TRUE(loop);
    const std::vector<Voice> v = voices();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(v[0].looping);
    EXPECT_EQ(v[0].volume, 0.0f);
    EXPECT_EQ(v[0].category, SoundCategory::Ambient);
    EXPECT_FALSE(v[0].position.has_value());
    EXPECT_FALSE(sound_play_looping(library, "tone.missing"));
}

}  // namespace
