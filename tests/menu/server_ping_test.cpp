// Status pings of the saved servers against the scripted test server, the bounded
// ping threads, and what a server row shows for each ping state.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "menu/server_row.h"
#include "menu/title_menu.h"
#include "menu_fixture.h"
#include "platform/clock.h"
#include "support/scripted_peer.h"

namespace {

const PingState* ping_of(const TitleMenu& menu, const std::string& address) {
    auto found = menu.pings.find(address);
    return found == menu.pings.end() ? nullptr : &found->second;
}

bool is_pending(const PingState* state) { return state && std::holds_alternative<PingState::Pending>(state->value); }

// Drains until no saved address is pending; false after 30 s.
bool drain_until_settled(TitleMenu& menu) {
    for (int i = 0; i < 3000; ++i) {
        server_pings_drain(menu);
        bool pending = false;
        for (const ServerListEntry& entry : menu.servers) pending = pending || is_pending(ping_of(menu, entry.address));
        if (!pending) return true;
        clock_sleep_millis(10);
    }
    return false;
}

ServerRowView row_of(const TitleMenu& menu, const std::string& address) {
    return server_row_view(ping_of(menu, address), clock_monotonic_nanos());
}

TEST(ServerPings, ScriptedServersEndAsTheirRowsShow) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    std::optional<ScriptedPeer> current = start_test_server("status", {"--description", "  \xC2\xA7" "aHello \xC2\xA7lWorld  "});
    std::optional<ScriptedPeer> older = start_test_server("status", {"--protocol", "776", "--version-name", "1.21.9"});
    std::optional<ScriptedPeer> silent = start_test_server("silent");
    std::optional<ScriptedPeer> broken = start_test_server("invalid-json");
    ASSERT_TRUE(current && older && silent && broken);
    auto address = [](const ScriptedPeer& peer) { return "127.0.0.1:" + std::to_string(peer.port); };

    MenuScratchDir dir;
    // One-second time-outs keep the silent server's wait short; the rules are the same.
    TitleMenu menu = title_menu_new({}, dir.path / "servers.json",
                                    [](const std::string& a) { return server_ping_address(a, 1); });
    menu.servers = {{"nu", address(*current)},   {"oud", address(*older)},      {"stil", address(*silent)},
                    {"kapot", address(*broken)}, {"dubbel", address(*current)}, {"fout", "host:99999"}};
    title_menu_set_screen(menu, MenuScreen{MenuScreen::Multiplayer{}});
    EXPECT_EQ(row_of(menu, address(*silent)).status_text, "Pingen...");
    ASSERT_TRUE(drain_until_settled(menu));

    const PingState* done = ping_of(menu, address(*current));
    ASSERT_TRUE(done && std::holds_alternative<PingState::Done>(done->value));
    const PingResult& result = std::get<PingState::Done>(done->value).result;
    EXPECT_EQ(result.motd, "\xC2\xA7" "aHello \xC2\xA7" "lWorld");  // trimmed, its codes kept
    EXPECT_EQ(result.version, "26.3");
    EXPECT_TRUE(result.compatible);
    EXPECT_EQ(row_of(menu, address(*current)),
              (ServerRowView{"server_list/ping_" + std::to_string(ping_bars(result.latency_ms)), result.motd, "3/20"}));

    EXPECT_EQ(row_of(menu, address(*older)),
              (ServerRowView{"server_list/incompatible", "Zarn testserver (andere versie: 1.21.9)", "3/20"}));
    const ServerRowView failed{"server_list/unreachable", "Kan geen verbinding maken met de server", ""};
    EXPECT_EQ(row_of(menu, address(*silent)), failed);
    EXPECT_EQ(row_of(menu, address(*broken)), failed);
    EXPECT_EQ(row_of(menu, "host:99999"), failed);
    // The two entries of one address share its state; the current server was pinged once.
    EXPECT_EQ(current->wait(), 0);
}

// A pinger that holds every ping until released, counting how many run at once.
struct HeldPings {
    std::mutex mutex;
    std::condition_variable changed;
    size_t running = 0, most = 0, started = 0;
    bool released = false;

    ServerPinger pinger() {
        return [this](const std::string&) -> std::optional<PingResult> {
            std::unique_lock lock(mutex);
            ++running, ++started;
            most = std::max(most, running);
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            --running;
            changed.notify_all();
            return PingResult{"motd", "26.3", 1, 2, 10, true};
        };
    }
    bool wait_for(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), condition);
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(ServerPings, RefreshesNeverRunMoreThanSixteenAtOnce) {
    HeldPings held;
    MenuScratchDir dir;
    TitleMenu menu = title_menu_new({}, dir.path / "servers.json", held.pinger());
    for (int i = 0; i < 100; ++i) menu.servers.push_back({"s", "server" + std::to_string(i) + ".example"});
    server_list_refresh_pings(menu);
    ASSERT_TRUE(held.wait_for([&] { return held.running == kPingWorkersMax; }));
    for (int refresh = 1; refresh < 20; ++refresh) server_list_refresh_pings(menu);
    EXPECT_EQ(menu.ping_workers.running(), kPingWorkersMax);
    // One place per address: the sixteen under way are asked again, nothing twice.
    EXPECT_EQ(menu.ping_workers.waiting(), 100u);
    for (const ServerListEntry& entry : menu.servers) EXPECT_TRUE(is_pending(ping_of(menu, entry.address)));

    held.release();
    ASSERT_TRUE(drain_until_settled(menu));
    EXPECT_EQ(held.most, kPingWorkersMax);
    // The list can settle on the first answers while the last re-asks still wait for a
    // worker: they all start in the end.
    EXPECT_TRUE(held.wait_for([&] { return held.started == 100u + kPingWorkersMax; }));
    for (int i = 0; i < 2000 && menu.ping_workers.running() > 0; ++i) clock_sleep_millis(10);
    EXPECT_EQ(menu.ping_workers.running(), 0u);  // idle threads end
}

TEST(ServerPings, OnlyAnEntryToTheServerListRestartsThem) {
    HeldPings held;
    held.release();
    MenuScratchDir dir;
    TitleMenu menu = title_menu_new({}, dir.path / "servers.json", held.pinger());
    menu.servers = {{"a", "a.example"}};
    title_menu_set_screen(menu, MenuScreen{MenuScreen::Multiplayer{}});
    ASSERT_TRUE(drain_until_settled(menu));
    title_menu_set_screen(menu, MenuScreen{MenuScreen::Multiplayer{}});
    EXPECT_FALSE(is_pending(ping_of(menu, "a.example")));
    title_menu_set_screen(menu, MenuScreen{MenuScreen::Title{}});
    title_menu_set_screen(menu, MenuScreen{MenuScreen::Multiplayer{}});
    EXPECT_TRUE(is_pending(ping_of(menu, "a.example")));
}

TEST(ServerRow, IconsAndTextsByPingState) {
    EXPECT_EQ(server_row_view(nullptr, 0), (ServerRowView{"server_list/unreachable", "", ""}));
    struct Frame {
        uint64_t elapsed_ms;
        const char* icon;
    };
    for (const Frame& f : {Frame{0, "server_list/pinging_1"}, Frame{99, "server_list/pinging_1"},
                           Frame{100, "server_list/pinging_2"}, Frame{499, "server_list/pinging_5"},
                           Frame{500, "server_list/pinging_1"}}) {
        const PingState pending{PingState::Pending{1'000'000'000}};
        EXPECT_EQ(server_row_view(&pending, 1'000'000'000 + f.elapsed_ms * 1'000'000),
                  (ServerRowView{f.icon, "Pingen...", ""}));
    }
    struct Bars {
        uint64_t latency_ms;
        uint32_t bars;
    };
    for (const Bars& b : {Bars{0, 5}, Bars{149, 5}, Bars{150, 4}, Bars{299, 4}, Bars{300, 3}, Bars{600, 2},
                          Bars{999, 2}, Bars{1000, 1}, Bars{UINT64_MAX, 1}}) {
        SCOPED_TRACE(b.latency_ms);
        const PingState done{PingState::Done{PingResult{"Hoi", "26.3", -1, 100, b.latency_ms, true}}};
        EXPECT_EQ(server_row_view(&done, 0),
                  (ServerRowView{"server_list/ping_" + std::to_string(b.bars), "Hoi", "-1/100"}));
    }
}

// The status's description as the row gets it: a component's colour and styles, and
// the codes a server writes into a plain string, stay as section-sign codes.
TEST(ServerRow, TheDescriptionKeepsItsColoursAndStyles) {
    const struct {
        const char* description;  // the status's "description" member as JSON
        const char* motd;
    } cases[] = {
        {R"({"text":"Welkom","color":"gold","bold":true})", "\xC2\xA7r\xC2\xA7" "6\xC2\xA7" "lWelkom"},
        {R"({"text":"","extra":[{"text":"Rood","color":"red"},{"text":" blauw","color":"blue"}]})",
         "\xC2\xA7r\xC2\xA7" "cRood\xC2\xA7r\xC2\xA7" "9 blauw"},
        {R"("  \u00a7aHello \u00a7lWorld  ")", "\xC2\xA7" "aHello \xC2\xA7" "lWorld"},  // trimmed, codes kept
        {R"("Welkom\nthuis")", "Welkom\nthuis"},                                           // two lines stay two
        {R"(" ")", ""},
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"version":{"name":"26.3","protocol":777},"description":)") +
                                 c.description + "}";
        const Result<ServerStatus> status = parse_server_status(json, std::chrono::nanoseconds(0));
        ASSERT_TRUE(status) << c.description;
        EXPECT_EQ(ping_result_from_status(*status).motd, c.motd) << c.description;
    }
    // An older server's row: the version note goes back to the row's own colour.
    PingState done{PingState::Done{PingResult{"\xC2\xA7" "6Goud", "1.8", 1, 2, 10, false}}};
    EXPECT_EQ(server_row_view(&done, 0).status_text, "\xC2\xA7" "6Goud\xC2\xA7" "r (andere versie: 1.8)");
    ServerStatus status;
    status.protocol_version = 776;
    status.latency = std::chrono::nanoseconds(1'999'999);
    EXPECT_EQ(ping_result_from_status(status).latency_ms, 1u);
    EXPECT_FALSE(ping_result_from_status(status).compatible);
}

}  // namespace
