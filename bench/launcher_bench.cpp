// The launcher's local server under load, measured on the real program: `zarn` runs
// pinned to core 0 (through taskset when it is there) with a store of 3 accounts, 10
// clients and 10 servers, and 4 client threads on the other cores send one request
// per connection: GET /api/state and GET /. Beside it, the ceiling: a bare
// accept-reply-close loop (this program with --bare-server, pinned the same way) that
// answers every connection with a fixed reply of the state document's size. Also
// reported: the time from starting the program to the first page, and the program's
// resident memory when idle and after 100,000 requests.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_check.h"
#include "launcher/launcher_main.h"
#include "launcher/store.h"
#include "platform/process.h"
#include "platform/socket.h"

namespace {

constexpr int kClients = 4;

std::filesystem::path self_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

struct Server {
    ChildProcess process;
    uint16_t port = 0;
    std::string token;
};

std::filesystem::path scratch_home() {
    static const std::filesystem::path home = [] {
        auto dir = std::filesystem::temp_directory_path() / ("zarn-launcher-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "local");
        LauncherStore store;
        for (int i = 0; i < 3; ++i) store.accounts.push_back({"acc" + std::to_string(i), "Speler_" + std::to_string(i), "offline", "", ""});
        store.active_account = "acc0";
        for (int i = 0; i < 10; ++i) {
            store.clients.push_back({"client" + std::to_string(i), "Client " + std::to_string(i), "26.3", "zarn", "auto",
                                     "#C6F35E", "mc.example:25565", 1700000000, 1700000100, 3600});
            store.servers.push_back({"server" + std::to_string(i), "Server " + std::to_string(i),
                                     "mc" + std::to_string(i) + ".example:25565"});
        }
        store_save(store, dir / "launcher.json");
        return dir;
    }();
    return home;
}

ProcessOptions pinned(std::vector<std::string> command) {
    ProcessOptions options;
    if (find_program("taskset")) {
        options.program = "taskset";
        options.args = {"-c", "0"};
        options.args.insert(options.args.end(), command.begin(), command.end());
    } else {
        options.program = command[0];
        options.args.assign(command.begin() + 1, command.end());
    }
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Null;
    return options;
}

std::string read_lock_when_there(const std::filesystem::path& lock) {
    for (int i = 0; i < 4000; ++i) {
        std::ifstream in(lock);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find(' ') != std::string::npos) return text;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    bench_fail("the launcher wrote no launcher.lock");
}

Server start_launcher() {
    const auto home = scratch_home();
    std::filesystem::remove(home / "local" / "launcher.lock");
    ProcessOptions options = pinned({(self_dir() / "zarn").string()});
    options.env = {{"ZARN_HOME", home.string()}, {"PATH", (home / "no-browser").string()}};
    Server server;
    server.process = MUST(process_start(options));
    const std::optional<LockFile> lock = parse_lock_file(read_lock_when_there(home / "local" / "launcher.lock"));
    if (!lock) bench_fail("launcher.lock holds no port and token");
    server.port = lock->port;
    server.token = lock->token;
    return server;
}

Server start_bare(size_t reply_size) {
    ProcessOptions options = pinned({std::filesystem::read_symlink("/proc/self/exe").string(), "--bare-server",
                                     std::to_string(reply_size)});
    Server server;
    server.process = MUST(process_start(options));
    char digits[16] = {};
    size_t got = 0;
    while (got < sizeof digits - 1) {
        auto n = MUST(server.process.stdout_pipe.read(std::span(reinterpret_cast<uint8_t*>(digits + got), 1)));
        if (n == 0 || digits[got] == '\n') break;
        ++got;
    }
    server.port = static_cast<uint16_t>(std::atoi(digits));
    return server;
}

void stop(Server& server) {
    (void)process_kill(server.process);
    (void)process_wait(server.process);
}

// One request on its own connection; the reply's size, 0 on any failure.
size_t one_request(uint16_t port, const std::string& request) {
    SocketAddress address;
    address.bytes = {127, 0, 0, 1};
    address.port = port;
    Result<Socket> socket = socket_connect(address, std::chrono::milliseconds(2000));
    if (!socket) return 0;
    if (!socket_send_all(*socket, std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size()))) return 0;
    uint8_t buffer[65536];
    size_t total = 0;
    for (;;) {
        Result<size_t> n = socket_receive(*socket, buffer);
        if (!n || *n == 0) break;
        total += *n;
    }
    return total;
}

std::string get(const Server& server, const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
           "\r\nX-Zarn-Token: " + server.token + "\r\n\r\n";
}

// Runs `total` requests from kClients threads; false when any failed.
bool hammer(const Server& server, const std::string& request, size_t total) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            while (next.fetch_add(1) < total) {
                if (one_request(server.port, request) == 0) failed = true;
            }
        });
    }
    for (auto& t : clients) t.join();
    return !failed;
}

long resident_kib(int64_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    return -1;
}

void run_requests(benchmark::State& state, Server& server, const std::string& request) {
    constexpr size_t kBatch = 2000;
    for (auto _ : state) {
        if (!hammer(server, request, kBatch)) state.SkipWithError("a request failed");
    }
    state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                      benchmark::Counter::kIsRate);
}

size_t state_reply_size() {
    Server server = start_launcher();
    const size_t size = one_request(server.port, get(server, "/api/state"));
    stop(server);
    return size;
}

void BM_BareAcceptReplyClose(benchmark::State& state) {
    Server server = start_bare(state_reply_size());
    run_requests(state, server, "GET /api/state HTTP/1.1\r\nHost: x\r\n\r\n");
    stop(server);
}
BENCHMARK(BM_BareAcceptReplyClose)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LauncherState(benchmark::State& state) {
    Server server = start_launcher();
    run_requests(state, server, get(server, "/api/state"));
    stop(server);
}
BENCHMARK(BM_LauncherState)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LauncherPage(benchmark::State& state) {
    Server server = start_launcher();
    run_requests(state, server, get(server, "/?t=" + server.token));
    stop(server);
}
BENCHMARK(BM_LauncherPage)->UseRealTime()->Unit(benchmark::kMillisecond);

// Start to first page, and memory idle and after 100,000 requests.
void BM_LauncherStartAndMemory(benchmark::State& state) {
    double first_page_ms = 0;
    long idle = 0, after = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Server server = start_launcher();
        if (one_request(server.port, get(server, "/?t=" + server.token)) == 0) state.SkipWithError("no page");
        first_page_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        idle = resident_kib(server.process.id);
        if (!hammer(server, get(server, "/api/state"), 100000)) state.SkipWithError("a request failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        after = resident_kib(server.process.id);
        stop(server);
    }
    state.counters["first_page_ms"] = first_page_ms;
    state.counters["rss_idle_kib"] = static_cast<double>(idle);
    state.counters["rss_after_100k_kib"] = static_cast<double>(after);
}
BENCHMARK(BM_LauncherStartAndMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The ceiling: accept, read the request head, write a fixed reply, close.
[[noreturn]] void bare_server(size_t reply_size) {
    Socket listener = MUST(socket_listen_loopback(0));
    std::printf("%u\n", static_cast<unsigned>(MUST(socket_local_port(listener))));
    std::fflush(stdout);
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(reply_size) + "\r\nConnection: close\r\n\r\n" + std::string(reply_size, 'x');
    uint8_t buffer[8192];
    for (;;) {
        Result<Socket> client = socket_accept(listener);
        if (!client) continue;
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            Result<size_t> n = socket_receive(*client, buffer);
            if (!n || *n == 0) break;
            head.append(reinterpret_cast<const char*>(buffer), *n);
        }
        (void)socket_send_all(*client, std::span(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()));
        (void)socket_shutdown(*client, ShutdownDirection::Write);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--bare-server") == 0) bare_server(std::strtoul(argv[2], nullptr, 10));
    return bench_main(argc, argv, [] {
        Server server = start_launcher();
        const size_t page = one_request(server.port, get(server, "/?t=" + server.token));
        const size_t state = one_request(server.port, get(server, "/api/state"));
        stop(server);
        bench_require(page > 1000 && state > 1000, "the launcher answers its page and its state");
    });
}
