// The launcher's outside services against the stand-in of tests/tools, which answers
// as the vendor service and the update server at once, over https with a certificate
// made for the run (trusted through CURL_CA_BUNDLE, as in the tests). Each is timed
// beside the bare work it cannot avoid, in turns within one loop so that both halves
// see the same load:
//   - GET "/api/zarn" through the launcher's router with a signed-in account: the
//     catalogue and the player's own cosmetics, two curl runs. Beside it: two bare curl
//     runs asking the same addresses. Aim: within 10 ms of them.
//   - An update of a 10 MB program: the download, its SHA-256 check and the swap of
//     the program file. Beside it: the download alone, by the same curl runner with the
//     same options, of the same file.
// Each prints the launcher's time per iteration, the bare one and their difference.
// Needs python3 and openssl.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_check.h"
#include "foundation/curl.h"
#include "foundation/json.h"
#include "foundation/sha.h"
#include "launcher/router.h"
#include "launcher/secret.h"
#include "launcher/stand_in_services.h"
#include "launcher/update.h"
#include "launcher/vendor.h"
#include "platform/env.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kProgramBytes = 10u << 20;
constexpr std::string_view kLauncherToken = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kVendorToken = "vendor-bench-token";

fs::path g_root;
ChildProcess* g_services = nullptr;
std::string g_base;  // the stand-in's https address
UpdateOffer g_offer;
std::string g_program_bytes;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs bare and ours in turns, one of each an iteration. The launcher's time is the
// benchmark's own (manual time); the bare time and the difference are counters in
// milliseconds.
template <class Bare, class Ours>
void side_by_side(benchmark::State& state, const char* bare_name, Bare&& bare, Ours&& ours) {
    double ours_total = 0, bare_total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bare();
        bare_total += seconds_since(start);
        start = std::chrono::steady_clock::now();
        ours();
        const double ours_time = seconds_since(start);
        ours_total += ours_time;
        state.SetIterationTime(ours_time);
    }
    const double rounds = double(state.iterations());
    if (rounds == 0) return;
    state.counters[bare_name] = bare_total / rounds * 1e3;
    state.counters["ours_ms"] = ours_total / rounds * 1e3;
    state.counters["difference_ms"] = (ours_total - bare_total) / rounds * 1e3;
}

std::shared_ptr<LauncherShared> signed_in_state() {
    auto shared = std::make_shared<LauncherShared>();
    LauncherState& s = shared->state;
    s.store_path = g_root / "home" / "launcher.json";
    s.token = std::string(kLauncherToken);
    s.port = 4242;
    s.self = shared;
    s.store.accounts.push_back(Account{"acc1", "Speler", "offline", "", ""});
    s.store.active_account = "acc1";
    vendor_save_account(s.store_path, "acc1", std::string(kVendorToken));
    return shared;
}

HttpRequest zarn_request() {
    HttpRequest r;
    r.method = "GET";
    r.path = "/api/zarn";
    r.headers = {{"Host", "127.0.0.1:4242"}, {"X-Zarn-Token", std::string(kLauncherToken)}};
    return r;
}

std::string route_body(LauncherShared& shared, const HttpRequest& request) {
    const RouteOutcome out = launcher_route(shared, request);
    if (out.response.status != 200) bench_fail("GET /api/zarn answered " + out.response.body);
    return out.response.shared_body ? *out.response.shared_body : out.response.body;
}

// One curl run with nothing but the address (and the bearer header for "/api/me"):
// what any client of the service pays at the least.
std::string bare_curl(const std::string& path, bool with_token) {
    ProcessOptions options;
    options.program = "curl";
    options.args = {"-sS"};
    if (with_token) options.args.insert(options.args.end(), {"-H", "Authorization: Bearer " + std::string(kVendorToken)});
    options.args.push_back(g_base + path);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    Result<ChildProcess> child = process_start(options);
    if (!child) bench_fail("curl: " + child.error().message);
    Result<ProcessOutput> output = process_communicate(*child, "", {});
    if (!output || output->exit_code != 0) bench_fail("curl " + path + " failed");
    return output->out;
}

std::string canonical(std::string_view json) {
    Result<JsonValue> doc = json_parse(json);
    if (!doc) bench_fail("no JSON: " + std::string(json));
    return json_to_string(*doc);
}

void check_vendor_state() {
    auto shared = signed_in_state();
    const Result<JsonValue> doc = json_parse(route_body(*shared, zarn_request()));
    if (!doc) bench_fail("the vendor state is no JSON");
    bench_require(json_index(*doc, "online").as_bool() == std::optional<bool>(true), "the vendor state is offline");
    bench_require(json_to_string(json_index(*doc, "catalog")) == canonical(bare_curl("/api/cosmetics/catalog", false)),
                  "the catalogue differs from curl's");
    bench_require(json_to_string(json_index(*doc, "me")) == canonical(bare_curl("/api/me", true)),
                  "the player's cosmetics differ from curl's");
}

void vendor_state_beside_two_curl_runs(benchmark::State& state) {
    auto shared = signed_in_state();
    const HttpRequest request = zarn_request();
    side_by_side(
        state, "two_curl_runs_ms",
        [] {
            benchmark::DoNotOptimize(bare_curl("/api/cosmetics/catalog", false));
            benchmark::DoNotOptimize(bare_curl("/api/me", true));
        },
        [&] { benchmark::DoNotOptimize(route_body(*shared, request)); });
}
BENCHMARK(vendor_state_beside_two_curl_runs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

fs::path program_path() { return g_root / "install" / "zarn"; }

// The download alone: the launcher's curl runner with the options the update uses.
void download_only(const fs::path& destination) {
    const CurlFile file{g_offer.url, destination};
    Result<int> code = curl_download_files(std::span(&file, 1), update_download_options());
    if (!code || *code != 0) bench_fail("the download alone failed");
}

void update_program() {
    if (Result<void> swapped = update_fetch_and_swap(program_path(), g_offer); !swapped)
        bench_fail("the update failed: " + swapped.error().message);
}

void check_update() {
    const fs::path program = program_path();
    update_program();
    bench_require(file_read_all(program).value_or("") == g_program_bytes, "the program is not the offered file");
    fs::path old = program;
    old.replace_extension("old.exe");
    bench_require(path_exists(old), "the previous program was not kept aside");
    const fs::path alone = g_root / "download-alone";
    download_only(alone);
    bench_require(file_read_all(alone).value_or("") == g_program_bytes, "the download alone differs");
    path_remove_quietly(alone);
}

void update_beside_download_alone(benchmark::State& state) {
    const fs::path alone = g_root / "download-alone";
    side_by_side(
        state, "download_alone_ms",
        [&] {
            download_only(alone);
            path_remove_quietly(alone);
        },
        update_program);
}
BENCHMARK(update_beside_download_alone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void check_both() {
    check_vendor_state();
    check_update();
}

// The stand-in's queue for one route, set through its control address.
void set_reply(std::string_view route, const std::string& reply) {
    const std::string body = "{\"" + std::string(route) + "\": [" + reply + "]}";
    Result<CurlResult> done = curl_request("POST", g_base + "/control", std::string("application/json"), std::nullopt, body);
    if (!done || done->status != 200) bench_fail("the stand-in took no control request");
}

// Also on the way out of a failed check, which ends the program with exit(): the
// stand-in would outlive it otherwise.
void clean_up() {
    stop_services(g_services);
    if (!g_root.empty()) fs::remove_all(g_root);
    g_root.clear();
}

bool set_up() {
    g_root = fs::temp_directory_path() / ("zarn-services-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(g_root / "home");
    fs::create_directories(g_root / "install");
    if (std::string why = make_test_certificate(g_root); !why.empty()) {
        std::fprintf(stderr, "no test certificate (openssl): %s\n", why.c_str());
        return false;
    }
    g_services = start_services({"--tls", (g_root / "cert.pem").string(), (g_root / "key.pem").string()}, g_base);
    if (!g_services || g_base.size() <= std::string_view("http://127.0.0.1:").size()) {
        std::fprintf(stderr, "the stand-in services did not start (python3)\n");
        return false;
    }
    g_base = "https" + g_base.substr(4);
    (void)env_set("NO_PROXY", "127.0.0.1,localhost");
    (void)env_set("no_proxy", "127.0.0.1,localhost");
    (void)env_set("CURL_CA_BUNDLE", (g_root / "cert.pem").string());
    (void)env_set("ZARN_UPDATE_URL", g_base);

    std::mt19937_64 random(2026);
    g_program_bytes.resize(kProgramBytes);
    for (char& c : g_program_bytes) c = static_cast<char>(random() >> 56);
    const fs::path offered = g_root / "offered.bin";
    if (!file_write_replace(offered, g_program_bytes)) return false;
    set_reply("download", "{\"status\": 200, \"file\": " + json_to_string(JsonValue(offered.string())) + "}");
    g_offer.version = "99.0.0";
    g_offer.url = g_base + "/files/zarn";
    g_offer.sha256 = sha256_digest(std::span(reinterpret_cast<const uint8_t*>(g_program_bytes.data()), kProgramBytes));
    g_offer.size = kProgramBytes;
    // The program the first update replaces: the running one's size, other bytes.
    std::string running = g_program_bytes;
    running[0] = static_cast<char>(running[0] ^ 1);
    return file_write_replace(program_path(), running).ok();
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(clean_up);
    return set_up() ? bench_main(argc, argv, check_both) : 1;
}
