// The console client's input path and the senders: splitting typed lines, reading
// "#click" numbers, rebuilding a creative slot's component patch (beside a plain copy
// of the same bytes, the least any rebuild could cost), and whole sends of a container
// click and a chat message through a ConnWriter on a loopback socket that a second
// thread drains.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/bot_console.h"
#include "drained_sender.h"
#include "platform/console_input.h"
#include "platform/socket.h"
#include "net/play_send.h"
#include "net/conn.h"
#include "net/session.h"

namespace {

void console_lines(benchmark::State& state) {
    std::string text;
    const char* typical[] = {"hallo\r\n", "/gamemode creative\n", "?/tp\n", "#click 0 1 5 0 0\n",
                             "een wat langere chatregel met wat meer woorden erin\n"};
    for (int i = 0; i < 1024; ++i) text += typical[i % 5];
    size_t lines = 0;
    for (auto _ : state) {
        ConsoleInput input;
        input.pending = text;
        input.ended = true;
        ConsoleLine line;
        while (console_take_line(input, line)) {
            benchmark::DoNotOptimize(line.text.data());
            ++lines;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(lines));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void click_numbers(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_click_numbers("0 1 x 5 0 0"));
    state.SetItemsProcessed(state.iterations());
}

std::vector<uint8_t> sample_patch() {
    // added: damage 5, max damage 300, max stack size 64, empty custom data, glint
    // override on; removed: unbreakable
    return {0x05, 0x01, 0x03, 0x05, 0x02, 0xac, 0x02, 0x01, 0x40, 0x00, 0x0a, 0x00, 0x15, 0x01, 0x04};
}

void creative_patch(benchmark::State& state) {
    const std::vector<uint8_t> patch = sample_patch();
    if (!creative_patch_from_received(patch)) state.SkipWithError("sample patch does not read");
    for (auto _ : state) benchmark::DoNotOptimize(creative_patch_from_received(patch));
    state.SetItemsProcessed(state.iterations());
}

void creative_patch_copy(benchmark::State& state) {
    const std::vector<uint8_t> patch = sample_patch();
    for (auto _ : state) {
        std::vector<uint8_t> copy(patch.begin(), patch.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void send_click(benchmark::State& state) {
    DrainedSender rig;
    for (auto _ : state) benchmark::DoNotOptimize(send_container_click(rig.sender, 0, 1, 5, 0, 0, {}, ItemStack{}).ok());
    state.SetItemsProcessed(state.iterations());
}

void send_chat_line(benchmark::State& state) {
    DrainedSender rig;
    for (auto _ : state) benchmark::DoNotOptimize(send_chat(rig.sender, "  hallo wereld, dit is een chatregel  ").ok());
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(console_lines);
BENCHMARK(click_numbers);
BENCHMARK(creative_patch);
BENCHMARK(creative_patch_copy);
BENCHMARK(send_click);
BENCHMARK(send_chat_line);
BENCHMARK_MAIN();
