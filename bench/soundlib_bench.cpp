// The sound bank at a real game's size: building it from an asset index of about 4,000
// sound objects and a 1 MB sounds.json (both made here), the walk of the missing files
// beside it, resolving an event, and one ambient tick with three additions and a mood.
// The check first makes sure the bank holds every event and object it was given.
//
// Run: build-*/soundlib_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "audio/soundlib_ambient.h"
#include "audio/soundlib_bank.h"
#include "audio/soundlib_loader.h"
#include "bench_check.h"
#include "foundation/json.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 4000;
constexpr int kEvents = 1600;

// The multiplication wraps modulo 2^32, and because the multiplier is odd, different values of i
// keep different hashes. %040x pads with zeros to 40 hex digits, and the 41st char holds the
// terminator: 0 gives forty zeros, 1 gives 32 zeros and then 9e3779b1.
std::string hash_of(int i) {
    char text[41];
    std::snprintf(text, sizeof text, "%040x", i * 2654435761u);
    return text;
}

// Writes only sounds.json to disk; the sound objects exist solely as index entries, which is what
// gives the missing walk its work. The process id in the folder name keeps runs at the same time
// apart.
struct World {
    fs::path objects = fs::temp_directory_path() / ("zarn-soundlib-bench-" + std::to_string(getpid()));
    JsonValue index;
    World() {
        std::string sounds = "{";
        for (int e = 0; e < kEvents; ++e) {
            if (e) sounds += ",";
            sounds += "\"event." + std::to_string(e) + "\":{\"subtitle\":\"subtitles.some.long.text." + std::to_string(e) +
                      "\",\"sounds\":[";
            for (int k = 0; k < 5; ++k) {
                // 1,600 events of five sounds make 8,000 references to 4,000 objects, so each
                // object is named twice: events 0 and 800 both list sounds 0 to 4.
                const int object = (e * 5 + k) % kObjects;
                if (k) sounds += ",";
                sounds += "{\"name\":\"group/sub/sound" + std::to_string(object) +
                          "\",\"volume\":0.8,\"pitch\":1.1,\"weight\":2,\"attenuation_distance\":24,\"stream\":false}";
            }
            sounds += "]}";
        }
        sounds += "}";
        // 4001 lies outside the sounds' range of 0 to 3999 and the textures' range from 100000, so
        // no other entry shares this hash.
        const std::string sounds_hash = hash_of(kObjects + 1);
        // An ofstream creates no folders, so the parent must exist before the write.
        fs::create_directories(object_file_path(objects, sounds_hash).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // bank reads it.
        std::ofstream(object_file_path(objects, sounds_hash), std::ios::binary) << sounds;
        JsonObject entries;
        for (int i = 0; i < kObjects; ++i) {
            JsonObject entry;
            entry.insert_or_assign("hash", hash_of(i));
            entry.insert_or_assign("size", 12345);
            entries.insert_or_assign("minecraft/sounds/group/sub/sound" + std::to_string(i) + ".ogg", std::move(entry));
            // The index also lists textures and languages, which the bank leaves out.
            JsonObject other;
            other.insert_or_assign("hash", hash_of(i + 100000));
            other.insert_or_assign("size", 100);
            entries.insert_or_assign("minecraft/textures/block/t" + std::to_string(i) + ".png", std::move(other));
        }
        JsonObject sounds_entry;
        sounds_entry.insert_or_assign("hash", sounds_hash);
        sounds_entry.insert_or_assign("size", static_cast<double>(sounds.size()));
        entries.insert_or_assign("minecraft/sounds.json", std::move(sounds_entry));
        JsonObject root;
        root.insert_or_assign("objects", std::move(entries));
        index = std::move(root);
    }
    ~World() { fs::remove_all(objects); }
};

// Made on the first call and shared from then on. BM_BuildBank calls this inside its timed loop,
// so the check's earlier call keeps the making of the files out of the timing.
World& world() {
    static World w;
    return w;
}

void check_same() {
    std::optional<SoundBank> bank = soundlib_load_sounds_json(world().index, {world().objects});
    bench_require(bank.has_value(), "a bank");
    bench_require(bank->events.size() == kEvents, "every event");
    bench_require(bank->objects.size() == kObjects + 1, "every sound object and sounds.json");
    // Counts 4,000 and not 4,001, because sounds.json is the one listed object that was written.
    bench_require(soundlib_missing_list(*bank).size() == kObjects, "every sound file missing");
    // The events are written without a namespace, so this also covers a lookup with the minecraft:
    // prefix.
    bench_require(soundlib_resolve_event(*bank, "minecraft:event.7").has_value(), "an event resolves");
}

void BM_BuildBank(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(soundlib_load_sounds_json(world().index, {world().objects}));
}
BENCHMARK(BM_BuildBank)->Unit(benchmark::kMillisecond);

void BM_MissingWalk(benchmark::State& state) {
    // Neither folder holds a sound file, so no sound is found in the first one and the second has
    // to be tried too.
    const SoundBank bank = *soundlib_load_sounds_json(world().index, {world().objects, world().objects / "nowhere"});
    for (auto _ : state) benchmark::DoNotOptimize(soundlib_missing_list(bank));
}
BENCHMARK(BM_MissingWalk)->Unit(benchmark::kMillisecond);

void BM_ResolveEvent(benchmark::State& state) {
    SoundBank bank = *soundlib_load_sounds_json(world().index, {world().objects});
    int e = 0;
    // Built before the loop so that string making is not timed. The highest name is event 63 * 17
    // = 1071, below kEvents, so every lookup names an existing event.
    const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 64; ++i) n.push_back("minecraft:event." + std::to_string(i * 17));
        return n;
    }();
    // The mask wraps the index at 64, the number of names, and works because that is a power of
    // two.
    for (auto _ : state) benchmark::DoNotOptimize(soundlib_resolve_event(bank, names[e++ & 63]));
}
BENCHMARK(BM_ResolveEvent);

void BM_AmbientTick(benchmark::State& state) {
    SoundLibrary library = soundlib_new(mixer_new(), nullptr, std::nullopt);
    // A bank that is present but has no events, so none of the names below is defined in it.
    library.bank = SoundBank{};
    AmbientState ambient = ambient_state_new();
    AmbientSounds sounds;
    sounds.loop = "ambient.cave";
    sounds.additions = {{"a.one", 0.0111}, {"a.two", 0.0111}, {"a.three", 0.0111}};
    sounds.mood = AmbientMood{"ambient.cave", 6000, 8, 2.0};
    const AmbientPlace place{10.5, 64, -3.2, 65.62, false};
    // Light that depends only on the position, so runs repeat. The mask keeps negative coordinates
    // within 0 to 255: (10, 64, -3) gives 183.
    const LightAt light = [](int32_t x, int32_t y, int32_t z) { return static_cast<uint8_t>((x ^ y ^ z) & 0xff); };
    // The ambient state carries over from one tick to the next, so the time is an average over a
    // running sequence, not over equal first ticks.
    for (auto _ : state) sound_ambient_tick(ambient, library, sounds, place, light);
}
BENCHMARK(BM_AmbientTick);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
