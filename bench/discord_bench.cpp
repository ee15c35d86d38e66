// The presence's cost on the game thread, twice a second: building the activity for
// the scene, and handing it over when nothing changed (a comparison, no send), beside
// a real hand-over to a channel nobody drains quickly. The game thread never touches
// the endpoint, so these are its whole share.
//
// Run: build-*/discord_bench
#include <benchmark/benchmark.h>

#include "client/discord_activity.h"
#include "client/discord_presence.h"

namespace {

const DiscordScene kServer{true, false, "mc.example.net", 25566, 1};

void BM_DiscordActivityBuild(benchmark::State& bench) {
    DiscordActivityTrack track;
    for (auto _ : bench) {
        DiscordActivity activity = discord_activity_build(kServer, track, 1700000000);
        benchmark::DoNotOptimize(activity);
    }
}
BENCHMARK(BM_DiscordActivityBuild);

void BM_DiscordUpdateUnchanged(benchmark::State& bench) {
    auto [sender, receiver] = channel_new<DiscordMessage>();
    DiscordPresence presence{sender, std::nullopt};
    DiscordActivityTrack track;
    const DiscordActivity activity = discord_activity_build(kServer, track, 1700000000);
    discord_activity_update(presence, activity);
    for (auto _ : bench) discord_activity_update(presence, activity);
}
BENCHMARK(BM_DiscordUpdateUnchanged);

void BM_DiscordUpdateChanged(benchmark::State& bench) {
    auto [sender, receiver] = channel_new<DiscordMessage>();
    DiscordPresence presence{sender, std::nullopt};
    DiscordActivity activity{"Speelt op mc.example.net:25566", "Creative", 0};
    for (auto _ : bench) {
        ++activity.start;
        discord_activity_update(presence, activity);
        benchmark::DoNotOptimize(receiver.poll());
    }
}
BENCHMARK(BM_DiscordUpdateChanged);

void BM_DiscordSetActivityPayload(benchmark::State& bench) {
    const DiscordActivity activity{"Speelt op mc.example.net:25566", "Creative", 1700000000};
    uint64_t nonce = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(discord_set_activity_payload(++nonce, activity, 4242));
}
BENCHMARK(BM_DiscordSetActivityPayload);

}  // namespace

BENCHMARK_MAIN();
