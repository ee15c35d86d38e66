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

#include "bench_check.h"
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

std::string hex(std::span<const uint8_t> bytes) {
    std::string out;
    for (uint8_t b : bytes) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
}

// The server's end of a loopback connection that keeps what arrives, so the packets
// the timed sends write can be read back and compared with their layout.
struct CaptureRig {
    Connection client;
    Connection server;
    PlaySender sender;

    CaptureRig() {
        Socket listener = MUST(socket_listen_loopback(0));
        const uint16_t port = MUST(socket_local_port(listener));
        client = MUST(conn_connect("127.0.0.1", port));
        server = MUST(conn_open(MUST(socket_accept(listener))));
        sender = play_sender_of(session_new_handles(client.writer, std::make_shared<ClientSettings>()));
    }
};

void check_results() {
    // The timed text: 1024 lines, CR LF read as a line end, in their order.
    const char* typical[] = {"hallo", "/gamemode creative", "?/tp", "#click 0 1 5 0 0",
                             "een wat langere chatregel met wat meer woorden erin"};
    ConsoleInput input;
    for (int i = 0; i < 1024; ++i) input.pending += std::string(typical[i % 5]) + (i % 5 == 0 ? "\r\n" : "\n");
    input.ended = true;
    ConsoleLine line;
    int count = 0;
    while (console_take_line(input, line)) {
        bench_require(line.text == typical[count % 5], "console line " + std::to_string(count));
        ++count;
    }
    bench_require(count == 1024, "1024 console lines");

    // Pieces that are not numbers are passed over.
    bench_require(parse_click_numbers("0 1 x 5 0 0") == std::array<int32_t, 5>{0, 1, 5, 0, 0},
                  "the timed click line gives its five numbers");

    // The sample with each added component's length before its value: damage 5 (1
    // byte), max damage 300 (2), max stack size 64 (1), custom data {} (2), glint on
    // (1); unbreakable removed as received.
    const std::optional<std::vector<uint8_t>> rebuilt = creative_patch_from_received(sample_patch());
    bench_require(rebuilt && hex(*rebuilt) == "0501" "030105" "0202ac02" "010140" "00020a00" "150101" "04",
                  "the creative patch of the sample, lengths added");

    // The two sends, read back: the container click as its fields lay out (window 0,
    // state 1, slot 5, button 0, mode 0, no changed slots, nothing carried), and the
    // chat message trimmed, unsigned and without acknowledgements.
    CaptureRig rig;
    bench_require(send_container_click(rig.sender, 0, 1, 5, 0, 0, {}, ItemStack{}).ok(), "the click is sent");
    const ReceivedPacket click = MUST(conn_read_packet(rig.server));
    bench_require(click.id == 18 && hex(click.body) == "0001000500000000", "container click " + hex(click.body));
    bench_require(send_chat(rig.sender, "  hallo wereld, dit is een chatregel  ").ok(), "the chat line is sent");
    const ReceivedPacket chat = MUST(conn_read_packet(rig.server));
    PacketReader reader = packet_reader(chat.body);
    bench_require(chat.id == 9 && packet_read_string(reader, 256).value_or("") == "hallo wereld, dit is een chatregel",
                  "chat message text");
    bench_require(packet_read_i64(reader).ok() && hex({reader.position, reader.remaining}) == "0000000000000000" "00" "00" "000000" "00",
                  "chat message: salt 0, unsigned, no acknowledgements");
}

}  // namespace

BENCHMARK(console_lines);
BENCHMARK(click_numbers);
BENCHMARK(creative_patch);
BENCHMARK(creative_patch_copy);
BENCHMARK(send_click);
BENCHMARK(send_chat_line);

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
