// The local server's console output turned into what the game shows: progress lines
// while the world loads, the moment it is ready to join, and at the end a normal stop
// or a Dutch text that says why the server failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "menu/world_entry.h"
#include "platform/process.h"
#include "singleplayer/level_dat_tag.h"

struct LocalServerEvent {
    enum class Kind : uint16_t { Progress, Ready, Failed, Stopped };
    Kind kind = Kind::Progress;
    std::string text;   // Progress and Failed
    uint16_t port = 0;  // Ready: the game port on 127.0.0.1

    bool operator==(const LocalServerEvent&) const = default;
};

// The server process, shared by the game thread (which may end it) and the watcher
// (which looks whether it has ended).
struct SharedChild {
    std::mutex mutex;
    ChildProcess process;
};

// What the game thread and the watcher share besides the child.
struct LocalServerFlags {
    std::atomic<bool> exited{false};          // set once by the watcher, after its work at the end
    std::atomic<bool> stop_requested{false};  // set by the game thread when it sends "stop"
};

// Cuts a byte stream into lines at "\n", dropping a "\r" before it. Bytes that are
// not UTF-8 become U+FFFD, so one bad byte never ends the reading and leaves the
// server blocked on a full pipe. A line longer than kMaxLine is handed on in pieces.
class LineSplitter {
public:
    static constexpr size_t kMaxLine = 64 * 1024;
    // Whole runs up to the next "\n" are copied at once: a server that floods its
    // console sends tens of megabytes.
    template <class Emit>
    void feed(std::string_view bytes, Emit&& emit) {
        while (!bytes.empty()) {
            const std::string_view run = bytes.substr(0, kMaxLine - pending_.size());
            const size_t newline = run.find('\n');
            pending_.append(run.substr(0, newline));
            if (newline != std::string_view::npos) {
                if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
                emit(take());
                bytes.remove_prefix(newline + 1);
            } else {
                bytes.remove_prefix(run.size());
                if (pending_.size() >= kMaxLine) emit(take());
            }
        }
    }
    // The last line, when the stream ended without "\n".
    template <class Emit>
    void finish(Emit&& emit) {
        if (!pending_.empty()) emit(take());
    }

private:
    std::string take();
    std::string pending_;
};

// The channel from the two output readers to the watcher. Bounded, so a server that
// floods its console (a plugin that logs every tick) costs a fixed amount of memory
// however far the watcher falls behind: the oldest lines give way and are counted.
inline constexpr size_t kQueuedLines = 4096;
inline constexpr size_t kQueuedLineBytes = size_t{4} << 20;
std::pair<ChannelSender<std::string>, ChannelReceiver<std::string>> server_line_channel();
// The server's line that the world is ready to join ("Done (…)! For help, …").
bool server_line_says_ready(std::string_view line);

// Reads the stream to its end (or to a read failure, or until nobody listens),
// sending each line.
void server_output_reader(Pipe stream, ChannelSender<std::string> lines);

// The last `count` lines that are not blank and do not start with a TAB (a stack
// trace's continuation lines), newest first.
std::vector<std::string> server_log_last_lines(const std::deque<std::string>& lines, size_t count);

// The Dutch text for a run that ended without a normal stop, from its last lines.
// A shown line longer than kShownLineBytes is cut there with "…"; lines the output
// queue had to drop are named by their number ("… N regels overgeslagen") before the
// last lines, so the player knows there was more.
inline constexpr size_t kShownLineBytes = 512;
std::string server_failure_text(const std::deque<std::string>& lines, uint64_t skipped = 0);

// The watcher's reading of the output, without threads or a process: the game's
// events for each line, and the final event once the process has ended.
class ServerWatch {
public:
    static constexpr size_t kKeptLines = 200;
    explicit ServerWatch(uint16_t game_port) : port_(game_port) {}

    void on_line(std::string line, std::vector<LocalServerEvent>& events);
    // A line that arrived after the end: kept for the failure text, under the same
    // bound as the others (the queue before it already dropped what it could not hold).
    void on_late_line(std::string line);
    // Lines the queue dropped before the watcher saw them: counted for the failure text.
    void on_skipped(uint64_t count) { skipped_ += count; }
    // Stopped only for a run that was ready and then ended cleanly: exit code 0, or a
    // save announced after a stop this client asked for. A crash after readiness that
    // happens to print "Saving worlds" on its way down is still a failure.
    LocalServerEvent final_event(int exit_code, bool stop_requested) const;

    bool ready() const { return ready_; }
    const std::deque<std::string>& last_lines() const { return last_lines_; }
    uint64_t skipped() const { return skipped_; }

private:
    uint16_t port_;
    bool ready_ = false;
    uint64_t skipped_ = 0;
    std::deque<std::string> last_lines_;
};

// The watcher thread's body: reads lines until the process has ended, then waits a
// little for the lines still in the pipes, does the world's work after the run,
// removes "server.pid", marks the run as exited and sends the final event.
struct WatchSetup {
    std::shared_ptr<SharedChild> child;
    std::shared_ptr<LocalServerFlags> flags;
    ChannelReceiver<std::string> lines;
    ChannelSender<LocalServerEvent> events;
    uint16_t game_port = 0;
    std::filesystem::path pid_file;
    WorldEntry world;                        // the watcher's own copy
    PlayerUuid offline_uuid{};               // the player as the offline server knows them
};

// The player's files between the world's own player UUID and the offline one. At
// readiness the world's player (from the entry, else from level.dat as it is now)
// gets a copy under the offline UUID; after the end the copy goes back, or, for a
// world that named no player, level.dat gets the offline UUID as its player.
class PlayerFileBridge {
public:
    PlayerFileBridge(WorldEntry world, const PlayerUuid& offline_uuid);
    void at_readiness();
    void after_exit();

private:
    WorldEntry world_;
    PlayerUuid offline_;
    std::optional<PlayerUuid> player_;
    bool moved_ = false;
};
void local_server_watch(WatchSetup setup);
