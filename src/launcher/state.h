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
#include <string_view>
#include <vector>

#include "launcher/hardware_info.h"
#include "launcher/store.h"
#include "launcher/task.h"
#include "platform/process.h"

// From the build manifest (zarn-build.toml), through the build.
inline constexpr std::string_view kLauncherVersion = ZARN_VERSION;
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

// A Microsoft sign-in as the page shows it. The serial ties the record to the thread
// that runs it: after a cancel and a new start, an older thread must find its own
// sign-in gone instead of taking over the newer one.
struct MsSignin {
    std::string state;  // "starting", "waiting", "checking", "done" or "error"
    std::string code;
    std::string uri;
    std::string message;
    uint64_t serial = 0;
};

// The update server's description of the newest program file.
struct UpdateOffer {
    std::string version;
    std::string url;     // absolute https address of the program file
    std::string sha256;  // 64 lower-case hexadecimal digits
    std::string notes;
    uint64_t size = 0;
};

struct LauncherShared;

struct RunningGame {
    ChildProcess process;
    std::string client_id;
    LauncherClock::time_point started;
    // Ended through "/api/stop": its exit code is then no failure to report.
    bool stop_requested = false;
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
    std::optional<MsSignin> ms;
    uint64_t ms_serial = 0;  // the serial last handed to a sign-in
    // The handle this record lives in, for routes that start background threads.
    // Empty until the launcher has registered it.
    std::weak_ptr<LauncherShared> self;
    std::string token;
    std::optional<std::string> data_reason;
    // A set-up ran this run and left the game playable, if without the mobs' shapes (no
    // internet, say): a play does not ask for it again, the game shows plain shapes.
    bool setup_left_playable = false;
    std::optional<LauncherTask> task;
    std::optional<HardwareInfo> hardware;
    std::optional<std::string> update_available;
    std::optional<UpdateOffer> update_offer;
    bool update_check_started = false;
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
    // The app window's browser ended before any request came; from then on the
    // launcher waits as it does after a closed window.
    bool window_ended_unused = false;
    // The page forwarder that carries the token to the browser (launcher/app_window.h);
    // removed once the page has been loaded with it.
    std::optional<std::filesystem::path> forwarder;
    // The page with this run's token in it and the security policy that allows its
    // one inline script; made once at start-up and never changed, so the unlocked
    // page route can share them.
    std::shared_ptr<const LauncherPage> page;
    // The state document as sent, made when first asked for after a change and shared
    // by every reply until the next one (launcher_state_changed).
    std::shared_ptr<const std::string> state_document;
};

struct LauncherShared {
    std::mutex mutex;
    LauncherState state;
};

using LauncherHandle = std::shared_ptr<LauncherShared>;

// The effective account: the one named by active_account, else the first; nothing
// without accounts.
const Account* effective_account(const LauncherStore& store);

// The state document's text: the one made since the last change, else a new one. A
// running game's seconds count on, so while a game runs it is made anew each time.
const std::shared_ptr<const std::string>& launcher_state_document(LauncherState& state);
// Every change to what the state document shows must call this (the router does so
// before any request that is not a plain read).
inline void launcher_state_changed(LauncherState& state) { state.state_document.reset(); }

// The store written to the state's store path (failures are silent).
void launcher_save(const LauncherState& state);

// Appends a page notice ("ok" or "error"); only the newest 20 are kept. The caller
// holds the lock.
void launcher_notice(LauncherState& state, std::string_view kind, std::string_view text);
void launcher_notice_owned(LauncherState& state, std::string_view kind, std::string text);
