// What the launcher's threads share: one record behind one mutex, reached through a
// reference-counted handle. Every route and every background thread touches the
// record only while it holds the mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "launcher/store.h"
#include "platform/process.h"

inline constexpr std::string_view kLauncherVersion = "0.40.2";
inline constexpr std::string_view kLauncherGameVersion = "26.3";

using LauncherClock = std::chrono::steady_clock;

struct LauncherPage {
    std::string html;
    std::string policy;
};

struct Notice {
    std::string kind;
    uint64_t seq = 0;
    std::string text;
};

struct RunningGame {
    ChildProcess process;
    std::string client_id;
    LauncherClock::time_point started;
};

struct LauncherState {
    std::optional<RunningGame> game;
    std::optional<ChildProcess> app_window;
    LauncherStore store;
    std::filesystem::path store_path;
    std::filesystem::path game_data_dir;
    std::filesystem::path clients_dir;
    std::filesystem::path lock_path;
    std::filesystem::path local_dir;
    std::filesystem::path exe_path;
    std::optional<std::filesystem::path> source_dir;
    std::optional<std::string> update_server;
    std::vector<Notice> notices;
    std::string token;
    std::optional<std::string> data_reason;
    std::optional<std::string> update_available;
    LauncherClock::time_point last_request;
    uint64_t notice_seq = 0;
    uint16_t port = 0;
    bool build_tool_found = false;
    // Set by "/api/account/deselect", cleared by a login or a select: the page then
    // shows its sign-in view while the game start keeps the effective account.
    bool account_deselected = false;
    // Whether any request with the token has come. Until one has, the launcher waits
    // the long idle time even without a window it can watch: the page may be opening
    // in a browser it could not track, or the user may be typing the printed address.
    bool request_seen = false;
    // The page forwarder that carries the token to the browser (launcher/app_window.h);
    // removed once the page has been loaded with it.
    std::optional<std::filesystem::path> forwarder;
    // The page with this run's token in it and the security policy that allows its
    // one inline script; made once at start-up and never changed, so the unlocked
    // page route can share them.
    std::shared_ptr<const LauncherPage> page;
};

struct LauncherShared {
    std::mutex mutex;
    LauncherState state;
};

using LauncherHandle = std::shared_ptr<LauncherShared>;

// The effective account: the one named by active_account, else the first; nothing
// without accounts.
const Account* effective_account(const LauncherStore& store);

// The store written to the state's store path (failures are silent).
void launcher_save(const LauncherState& state);
