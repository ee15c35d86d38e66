// From a window event to the socket: a key that the frame's event pump delivers is
// written to the server within that same frame. The whole frame loop runs in process
// (frame_run with a joined, spawned game and no window: the pump hands over a press
// and a release of a hotbar key, drawing and presenting do nothing), and the server's
// end of a loopback connection reads on its own thread, stamping each packet as it
// arrives. Per frame:
// - the held-item packet of that frame's key must arrive before a marker packet that
//   the bench writes once frame_run has returned (otherwise the run stops: the event
//   was not written in its frame);
// - the delay is its arrival less the instant the pump delivered the key.
// The counters give the median and the 90th percentile of that delay; the iteration
// time is the delay itself (manual time).
//
// Run: build-*/event_socket_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "client/frame_loop.h"
#include "client/game_state.h"
#include "net/conn.h"
#include "net/play_send.h"
#include "net/session.h"
#include "platform/socket.h"
#include "world/block_lookup.h"

namespace {

constexpr int32_t kHeldItemId = 54;
constexpr int32_t kMarkerId = 127;  // no serverbound packet has this id

[[noreturn]] void stop(const char* why) {
    std::fprintf(stderr, "event_socket_bench: %s\n", why);
    std::exit(1);
}

uint64_t now_nanos() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The server's end: every packet with the instant it was read.
struct Arrivals {
    struct Packet {
        int32_t id;
        std::vector<uint8_t> body;
        uint64_t at;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Packet> packets;
    bool ended = false;

    void read_all(Connection& server) {
        for (;;) {
            Result<ReceivedPacket> packet = conn_read_packet(server);
            const uint64_t at = now_nanos();
            std::lock_guard<std::mutex> guard(lock);
            if (!packet) {
                ended = true;
                changed.notify_all();
                return;
            }
            packets.push_back({packet->id, std::move(packet->body), at});
            changed.notify_all();
        }
    }

    // Waits for the marker and takes everything up to it.
    std::vector<Packet> take_to_marker() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] {
            return ended || std::any_of(packets.begin(), packets.end(), [](const Packet& p) { return p.id == kMarkerId; });
        });
        if (ended) stop("the connection ended");
        const auto marker = std::find_if(packets.begin(), packets.end(), [](const Packet& p) { return p.id == kMarkerId; });
        std::vector<Packet> taken(std::make_move_iterator(packets.begin()), std::make_move_iterator(marker));
        packets.erase(packets.begin(), marker + 1);
        return taken;
    }
};

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

void BM_KeyToSocket(benchmark::State& bench) {
    Socket listener = MUST(socket_listen_loopback(0));
    const uint16_t port = MUST(socket_local_port(listener));
    Connection client = MUST(conn_connect("127.0.0.1", port));
    Connection server = MUST(conn_open(MUST(socket_accept(listener))));
    Arrivals arrivals;
    std::thread reader([&] { arrivals.read_all(server); });

    GameState game =
        game_state_new(std::make_shared<BlockStateTable>(block_table_fallback()), ChannelSender<MeshJob>(), "bench");
    game.play_sender = session_new_handles(client.writer, std::make_shared<ClientSettings>());
    game.in_game = true;
    game.spawned = true;
    game.mouse_grabbed = true;
    game.player.x = 8.5, game.player.y = 65, game.player.z = 8.5;

    FrameState state;
    state.game = &game;
    state.focused = true;
    state.options.fps_limit = 0;
    uint64_t pumped_at = 0;
    uint32_t key = '1';
    FrameIo io;
    io.clock = frame_clock_system();
    io.pump_events = [&](std::vector<WindowEvent>& events) {
        pumped_at = now_nanos();
        events.push_back(WindowEvent::plain(WindowEventTag::Key, 1, key));
        events.push_back(WindowEvent::plain(WindowEventTag::Key, 0, key));
    };
    io.client_size = [] { return std::pair<uint32_t, uint32_t>(1280, 720); };
    io.draw_title_backdrop = [](uint32_t, uint32_t) {};
    io.present = [] {};
    io.set_title = [](std::string_view) {};
    io.is_fullscreen = [] { return false; };
    io.toggle_fullscreen = [] {};
    io.save_options = [](const GameOptions&) {};
    state.timing.previous_instant = io.clock.now_nanos();

    std::vector<double> delays;
    for (auto _ : bench) {
        key = key == '9' ? '1' : key + 1;
        if (frame_run(state, io) != FrameEnd::Continue) stop("the frame loop ended");
        if (!conn_send_packet(*client.writer, kMarkerId, {}).ok()) stop("the marker could not be written");
        const std::vector<Arrivals::Packet> frame = arrivals.take_to_marker();
        const auto held = std::find_if(frame.begin(), frame.end(), [&](const Arrivals::Packet& p) {
            return p.id == kHeldItemId && p.body == std::vector<uint8_t>{0, static_cast<uint8_t>(key - '1')};
        });
        if (held == frame.end()) stop("the key's held-item packet was not written in the frame that read the key");
        const double seconds = static_cast<double>(held->at - pumped_at) / 1e9;
        delays.push_back(seconds);
        bench.SetIterationTime(seconds);
    }
    bench.counters["median_us"] = percentile(delays, 0.5) * 1e6;
    bench.counters["p90_us"] = percentile(delays, 0.9) * 1e6;

    conn_shutdown(play_sender_of(*game.play_sender));
    reader.join();
}
BENCHMARK(BM_KeyToSocket)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
