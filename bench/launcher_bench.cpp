// The launcher's local server under load, measured on the real program: `zarn` runs
// pinned to core 0 (through taskset when it is there) with a store of 3 accounts, 10
// clients and 10 servers, and client threads on the other cores send one request per
// connection: GET /api/state and GET /. Beside it, the ceiling: a bare
// accept-reply-close loop (this program with --bare-server, pinned the same way) that
// answers every connection with a fixed reply of the state document's size. Also
// reported: the time from starting the program to the first page, and the program's
// resident memory when idle and after 100,000 requests.
//
// Side by side with a mature server: nginx (Debian's nginx-light, one worker process
// pinned to the same core, access log off, sendfile, open files cached, every queued
// connection accepted at once) serves the very bytes of the page and the
// state document from files, and 32 client threads ask both with one request per
// connection ("Connection: close"), taking turns, the best of three turns each. Then
// the page before and after ten seconds of state requests (the page must not stay
// slower after a burst), and the state beside 1,000 connections that send nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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

// The CPU time the process has used so far, all its threads together.
double cpu_seconds(int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; user and system time are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::atof(field.c_str());
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Rate {
    double per_second = 0;
    double cpu_us_each = 0;  // the server's CPU time per request
};

// Requests answered in `seconds` by `clients` threads, one request per connection; 0
// when any failed.
double rate(uint16_t port, const std::string& request, int clients, double seconds);

Rate measured_rate(const Server& server, const std::string& request, int clients, double seconds) {
    const double cpu_before = cpu_seconds(server.process.id);
    const auto start = std::chrono::steady_clock::now();
    Rate out;
    out.per_second = rate(server.port, request, clients, seconds);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (out.per_second > 0)
        out.cpu_us_each = (cpu_seconds(server.process.id) - cpu_before) * 1e6 / (out.per_second * elapsed);
    return out;
}

double rate(uint16_t port, const std::string& request, int clients, double seconds) {
    std::atomic<bool> stop{false}, failed{false};
    std::atomic<size_t> done{0};
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            while (!stop) {
                if (one_request(port, request) == 0) failed = true;
                ++done;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed ? 0.0 : static_cast<double>(done) / elapsed;
}

std::string body_of(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

std::string fetch(uint16_t port, const std::string& request) {
    SocketAddress address;
    address.bytes = {127, 0, 0, 1};
    address.port = port;
    Socket socket = MUST(socket_connect(address, std::chrono::milliseconds(2000)));
    MUST(socket_send_all(socket, std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size())));
    std::string reply;
    uint8_t buffer[65536];
    for (;;) {
        Result<size_t> n = socket_receive(socket, buffer);
        if (!n || *n == 0) break;
        reply.append(reinterpret_cast<const char*>(buffer), *n);
    }
    return reply;
}

uint16_t free_port() {
    Socket probe = MUST(socket_listen_loopback(0));
    return MUST(socket_local_port(probe));
}

// nginx serving the launcher's page and state document as files; nothing when it is
// not installed.
std::optional<Server> start_nginx(const std::string& page, const std::string& state) {
    std::optional<std::string> nginx = find_program("nginx");
    if (!nginx && std::filesystem::exists("/usr/sbin/nginx")) nginx = "/usr/sbin/nginx";
    if (!nginx) return std::nullopt;
    const auto dir = scratch_home() / "nginx";
    std::filesystem::create_directories(dir / "temp");
    std::ofstream(dir / "page.html", std::ios::binary) << page;
    std::ofstream(dir / "state.json", std::ios::binary) << state;
    Server server;
    server.port = free_port();
    const std::string d = dir.string();
    std::ofstream(dir / "nginx.conf")
        << "daemon off; master_process off; worker_processes 1; pid " << d << "/nginx.pid;\n"
        << "error_log " << d << "/error.log;\n"
        << "events { worker_connections 8192; multi_accept on; }\n"
        << "http { access_log off; client_body_temp_path " << d << "/temp/body; proxy_temp_path " << d
        << "/temp/proxy; fastcgi_temp_path " << d << "/temp/fastcgi; uwsgi_temp_path " << d
        << "/temp/uwsgi; scgi_temp_path " << d << "/temp/scgi;\n"
        << "  keepalive_timeout 0; sendfile on; tcp_nodelay on; open_file_cache max=16 inactive=60s;\n"
        << "  server { listen 127.0.0.1:" << server.port << ";\n"
        << "    location = /page { alias " << d << "/page.html; default_type \"text/html; charset=utf-8\"; }\n"
        << "    location = /api/state { alias " << d << "/state.json; default_type \"application/json; charset=utf-8\"; }\n"
        << "  }\n}\n";
    ProcessOptions options = pinned({*nginx, "-p", d, "-c", d + "/nginx.conf"});
    server.process = MUST(process_start(options));
    for (int i = 0; i < 400; ++i) {
        if (one_request(server.port, "GET /api/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") > 0)
            return server;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop(server);
    bench_fail("nginx did not answer (see " + d + "/error.log)");
}

std::string get_close(uint16_t port, const std::string& target, const std::string& token) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Zarn-Token: " + token +
           "\r\nConnection: close\r\n\r\n";
}

// The page and the state at 32 connections, ours beside nginx; the best of three turns.
void BM_BesideNginx32(benchmark::State& state) {
    constexpr int kConnections = 32;
    constexpr double kTurn = 1.5;
    Server ours = start_launcher();
    const std::string page_request = get_close(ours.port, "/?t=" + ours.token, ours.token);
    const std::string state_request = get_close(ours.port, "/api/state", ours.token);
    std::optional<Server> nginx = start_nginx(body_of(fetch(ours.port, page_request)),
                                              body_of(fetch(ours.port, state_request)));
    if (!nginx) {
        stop(ours);
        state.SkipWithError("nginx is missing: bash scripts/install-deps.sh --tests");
        return;
    }
    // The same bytes from both, checked once before any timing.
    if (body_of(fetch(nginx->port, get_close(nginx->port, "/page", ""))) != body_of(fetch(ours.port, page_request))) {
        stop(ours);
        stop(*nginx);
        bench_fail("nginx serves the launcher's page");
    }
    // Per figure the best turn: the most requests a second, the least CPU time each.
    Rate best[4];
    const auto keep = [](Rate& into, const Rate& r) {
        into.per_second = std::max(into.per_second, r.per_second);
        if (r.cpu_us_each > 0) into.cpu_us_each = into.cpu_us_each == 0 ? r.cpu_us_each : std::min(into.cpu_us_each, r.cpu_us_each);
    };
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            keep(best[0], measured_rate(ours, page_request, kConnections, kTurn));
            keep(best[1], measured_rate(*nginx, get_close(nginx->port, "/page", ""), kConnections, kTurn));
            keep(best[2], measured_rate(ours, state_request, kConnections, kTurn));
            keep(best[3], measured_rate(*nginx, get_close(nginx->port, "/api/state", ""), kConnections, kTurn));
        }
    }
    stop(ours);
    stop(*nginx);
    for (const Rate& r : best) {
        if (r.per_second == 0) state.SkipWithError("a request failed");
    }
    state.counters["page_ours/s"] = best[0].per_second;
    state.counters["page_nginx/s"] = best[1].per_second;
    state.counters["page_ratio"] = best[0].per_second / best[1].per_second;
    state.counters["state_ours/s"] = best[2].per_second;
    state.counters["state_nginx/s"] = best[3].per_second;
    state.counters["state_ratio"] = best[2].per_second / best[3].per_second;
    // On a busy machine the rates follow the scheduler (a process of many threads gets
    // more of a shared core than one of a single thread); the CPU time per request
    // does not.
    state.counters["page_ours_cpu_us"] = best[0].cpu_us_each;
    state.counters["page_nginx_cpu_us"] = best[1].cpu_us_each;
    state.counters["state_ours_cpu_us"] = best[2].cpu_us_each;
    state.counters["state_nginx_cpu_us"] = best[3].cpu_us_each;
}
BENCHMARK(BM_BesideNginx32)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The page fresh, and again after ten seconds of state requests, at 32 connections.
void BM_PageAfterStateBurst(benchmark::State& state) {
    constexpr int kConnections = 32;
    Server ours = start_launcher();
    const std::string page_request = get_close(ours.port, "/?t=" + ours.token, ours.token);
    Rate fresh, after;
    for (auto _ : state) {
        fresh = measured_rate(ours, page_request, kConnections, 2.0);
        (void)rate(ours.port, get_close(ours.port, "/api/state", ours.token), kConnections, 10.0);
        after = measured_rate(ours, page_request, kConnections, 2.0);
    }
    stop(ours);
    if (fresh.per_second == 0 || after.per_second == 0) state.SkipWithError("a request failed");
    state.counters["page_fresh/s"] = fresh.per_second;
    state.counters["page_after_burst/s"] = after.per_second;
    state.counters["after/fresh"] = after.per_second / fresh.per_second;
    state.counters["fresh_cpu_us"] = fresh.cpu_us_each;
    state.counters["after_cpu_us"] = after.cpu_us_each;
}
BENCHMARK(BM_PageAfterStateBurst)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// State requests, one at a time, while 1,000 connections that send nothing are held
// open (each one the launcher closes is opened again at once).
void BM_StateBeside1000Idle(benchmark::State& state) {
    Server ours = start_launcher();
    std::atomic<bool> stop_keeper{false};
    std::thread keeper([&] {
        SocketAddress address;
        address.bytes = {127, 0, 0, 1};
        address.port = ours.port;
        std::vector<Socket> held;
        while (!stop_keeper) {
            std::erase_if(held, [](Socket& s) {
                uint8_t byte;
                if (!socket_set_nonblocking(s, true)) return true;
                Result<std::optional<size_t>> got = socket_receive_ready(s, std::span(&byte, 1));
                return !got || got->has_value();
            });
            while (held.size() < 1000 && !stop_keeper) {
                Result<Socket> s = socket_connect(address, std::chrono::milliseconds(2000));
                if (s) held.push_back(std::move(s).value());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string request = get_close(ours.port, "/api/state", ours.token);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (one_request(ours.port, request) == 0) state.SkipWithError("a request failed");
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    stop_keeper = true;
    keeper.join();
    stop(ours);
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["slowest_ms"] = times.back();
}
BENCHMARK(BM_StateBeside1000Idle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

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
