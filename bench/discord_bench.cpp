// The presence's cost on the game thread, twice a second: building the activity for
// the scene, and handing it over when nothing changed (a comparison, no send), beside
// a real hand-over to a channel nobody drains quickly. The game thread never touches
// the endpoint, so these are its whole share.
//
// Run: build-*/discord_bench
#include <benchmark/benchmark.h>

#include "bench_check.h"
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


// Before timing: the activity names the server and the game mode, an unchanged
// activity is not sent again while a changed one is, and the payload carries its texts.
void check_result() {
    DiscordActivityTrack track;
    const DiscordActivity activity = discord_activity_build(kServer, track, 1700000000);
    bench_require(activity.details.find("mc.example.net") != std::string::npos && !activity.state.empty(),
                  "the activity names the server and the mode: " + activity.details + " / " + activity.state);
    auto [sender, receiver] = channel_new<DiscordMessage>();
    DiscordPresence presence{sender, std::nullopt};
    discord_activity_update(presence, activity);
    discord_activity_update(presence, activity);
    bench_require(receiver.poll().has_value() && !receiver.poll().has_value(), "an unchanged activity is sent once");
    DiscordActivity changed = activity;
    ++changed.start;
    discord_activity_update(presence, changed);
    bench_require(receiver.poll().has_value(), "a changed activity is sent");
    const std::string payload = discord_set_activity_payload(7, activity, 4242);
    bench_require(payload.find(activity.details) != std::string::npos && payload.find("4242") != std::string::npos,
                  "the payload carries the details and the process id: " + payload);
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
