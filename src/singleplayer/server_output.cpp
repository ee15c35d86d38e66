/*
 * Turns the server's console output and its exit into events for the game. server_output_reader
 * cuts a pipe into lines and sends them through the bounded channel to local_server_watch, which
 * feeds them to ServerWatch and passes the resulting events on. ServerWatch keeps the recent
 * lines, from which it judges at the end whether the server stopped or failed. PlayerFileBridge
 * copies the player's files at readiness and again after the exit, and the watcher sends the final
 * event after that work.
 */
#include "singleplayer/server_output.h"

#include <array>
#include <chrono>
#include <utility>

#include "base/utf8.h"
#include "menu/level_dat.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "singleplayer/player_files.h"

namespace {

constexpr std::string_view kWorldInUse =
    "Deze wereld is al open in een ander programma (bijvoorbeeld Minecraft). Sluit hem daar eerst.";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool blank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return false;
    return true;
}

// How long the watcher waits, once the process has ended, for the readers to hand
// over what was still in the pipes: the last lines are what explains a crash.
constexpr uint64_t kDrainMillis = 2000;

// Cut at a character boundary, so the text stays UTF-8.
std::string shown_line(const std::string& line) {
    if (line.size() <= kShownLineBytes) return line;
    // If the cut falls inside a character, the end moves back to its first byte and the whole
    // character is dropped. The ellipsis adds three bytes, so the result can be slightly longer
    // than kShownLineBytes.
    size_t end = kShownLineBytes;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    return line.substr(0, end) + "\xE2\x80\xA6";
}

}  // namespace

std::pair<ChannelSender<std::string>, ChannelReceiver<std::string>> server_line_channel() {
    // A line's bytes plus what the string and the queue's slot cost beside them.
    // The line that says the world is ready is never among those that give way: lost,
    // the game would wait for a server that is long running.
    return channel_new_bounded<std::string>(
        kQueuedLines, kQueuedLineBytes, [](const std::string& line) { return line.size() + 64; },
        [](const std::string& line) { return server_line_says_ready(line); });
}

std::string LineSplitter::take() {
    // UTF-8 is checked on the gathered line and not on each read, because a read may end in the
    // middle of a character. A moved-from string has no set content, hence the clear below.
    std::string line = text_is_utf8(pending_) ? std::move(pending_) : utf8_lossy(pending_);
    pending_.clear();
    return line;
}

void server_output_reader(Pipe stream, ChannelSender<std::string> lines) {
    LineSplitter splitter;
    std::array<uint8_t, 8192> buffer;
    bool listening = true;
    const auto send = [&](std::string line) {
        // A refused send means the receiver has closed. The flag then drops the remaining lines of
        // this read and ends the loop.
        if (listening && !lines.send(std::move(line))) listening = false;
    };
    while (listening) {
        Result<size_t> got = stream.read(buffer);
        if (!got || *got == 0) break;
        splitter.feed(std::string_view(reinterpret_cast<const char*>(buffer.data()), *got), send);
    }
    // Runs after the loop however it ended, so a last line without a line end, often the one that
    // explains a crash, still gets through.
    splitter.finish(send);
}

// Returns the newest line first. Java starts the frames of a stack trace with a tab, so skipping
// those lines leaves the exception's own message among the few that are shown.
std::vector<std::string> server_log_last_lines(const std::deque<std::string>& lines, size_t count) {
    std::vector<std::string> out;
    for (auto it = lines.rbegin(); it != lines.rend() && out.size() < count; ++it) {
        if (blank(*it) || it->starts_with('\t')) continue;
        out.push_back(*it);
    }
    return out;
}

std::string server_failure_text(const std::deque<std::string>& lines, uint64_t skipped) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    // The tests below run in order and the first match decides, so a locked world is named even
    // when the log also holds a later cause. The lower-case copy serves messages whose capitals
    // may differ.
    const std::string lower = ascii_lower(text);
    if (contains(text, "session.lock") || contains(lower, "vergrendeld") || contains(lower, "locked a portion") ||
        contains(lower, "already locked") || contains(lower, "directorylock"))
        return std::string(kWorldInUse);
    if (contains(text, "UnsupportedClassVersionError"))
        return "De Java op deze computer is te oud voor deze Minecraft-versie.";
    if (contains(text, "incompatible version"))
        return "Deze wereld is gemaakt met een Minecraft-versie die Zarn niet kan openen.";
    if (contains(text, "must be opened in an older version"))
        return "Deze wereld is te oud: open hem eerst in een oudere Minecraft-versie.";
    if (contains(text, "Failed to bind to port") || contains(text, "FAILED TO BIND"))
        return "De server kon geen poort openen op je computer.";
    std::vector<std::string> last = server_log_last_lines(lines, 4);
    std::string out = "De server is gestopt. Laatste regels:\n";
    if (skipped > 0) out += "\xE2\x80\xA6 " + std::to_string(skipped) + " regels overgeslagen\n";
    // The list is newest first, so it is walked backwards: from a log a, b, c, d, e it holds e, d,
    // c, b, and the player reads b, c, d, e.
    for (auto it = last.rbegin(); it != last.rend(); ++it) {
        if (it != last.rbegin()) out += '\n';
        out += shown_line(*it);
    }
    return out;
}

bool server_line_says_ready(std::string_view line) { return contains(line, "Done (") && contains(line, "For help"); }

// Gives at most one step of progress per line, and Ready once, because ready_ closes that branch.
// The line is stored last since storing moves it away.
void ServerWatch::on_line(std::string line, std::vector<LocalServerEvent>& events) {
    using Kind = LocalServerEvent::Kind;
    if (contains(line, "Preparing level")) {
        events.push_back({Kind::Progress, "Wereld voorbereiden...", 0});
    } else if (contains(line, "Upgrading") || contains(line, "file fix") || contains(line, "Fixing")) {
        events.push_back({Kind::Progress, "Wereld omzetten naar deze versie...", 0});
    } else if (!ready_ && server_line_says_ready(line)) {
        events.push_back({Kind::Progress, "Verbinden met de wereld...", 0});
        events.push_back({Kind::Ready, "", port_});
        ready_ = true;
    }
    on_late_line(std::move(line));
}

void ServerWatch::on_late_line(std::string line) {
    last_lines_.push_back(std::move(line));
    // Drops the oldest 100 lines in one go instead of one for each new line. kKeptLines must
    // therefore be at least 99, or the erase would run past the end.
    if (last_lines_.size() > kKeptLines) last_lines_.erase(last_lines_.begin(), last_lines_.begin() + 100);
}



// An exit before readiness is a failure even with code 0. After readiness, code 0 is a normal
// stop; another code, as from a process ended by force, still counts as stopped if a stop was
// requested and a kept line shows that saving had begun.
LocalServerEvent ServerWatch::final_event(int exit_code, bool stop_requested) const {
    if (ready_) {
        if (exit_code == 0) return {LocalServerEvent::Kind::Stopped, "", 0};
        if (stop_requested)
            for (const std::string& line : last_lines_)
                if (contains(line, "Saving worlds") || contains(line, "ThreadedAnvilChunkStorage"))
                    return {LocalServerEvent::Kind::Stopped, "", 0};
    }
    return {LocalServerEvent::Kind::Failed, server_failure_text(last_lines_, skipped_), 0};
}

// player_ is taken from world_ because the parameter has been moved from by then, so world_ must
// be declared before player_ in the class. With a known player moved_ starts true, and after_exit
// copies back even if readiness never came.
PlayerFileBridge::PlayerFileBridge(WorldEntry world, const PlayerUuid& offline_uuid)
    : world_(std::move(world)), offline_(offline_uuid), player_(world_.player_uuid), moved_(player_.has_value()) {}

void PlayerFileBridge::at_readiness() {
    if (!player_) {
        // Without a known player, level.dat is read again, since the server may have written a
        // UUID there while it loaded the world.
        if (std::optional<WorldEntry> read = read_level_dat(world_.saves_folder, world_.folder, world_.from_launcher))
            player_ = read->player_uuid;
        moved_ = false;
    }
    if (player_) {
        world_copy_player_files(world_folder_path(world_), *player_, offline_);
        moved_ = true;
    }
}

void PlayerFileBridge::after_exit() {
    // Must run after the process has ended, so that the server's last save is what gets copied. If
    // nothing was moved across, the offline UUID goes into level.dat instead.
    if (moved_ && player_) world_copy_player_files(world_folder_path(world_), offline_, *player_);
    else (void)level_dat_add_singleplayer_uuid(world_folder_path(world_), offline_);
}

void local_server_watch(WatchSetup setup) {
    ServerWatch watch(setup.game_port);
    PlayerFileBridge bridge(std::move(setup.world), setup.offline_uuid);
    std::vector<LocalServerEvent> events;
    int exit_code = 0;
    std::deque<std::string> batch;
    for (;;) {
        // Everything that is ready at once: one pass per line with a process check each
        // would fall behind a server that floods its console.
        const bool waiting = setup.lines.wait_for(std::chrono::milliseconds(100));
        if (const uint64_t skipped = setup.lines.drain_into(batch)) watch.on_skipped(skipped);
        for (std::string& line : batch) {
            // Compares readiness before and after the line, so the copy happens on the one line
            // that changes it.
            const bool was_ready = watch.ready();
            watch.on_line(std::move(line), events);
            // The files are in place before the game hears it may join.
            if (!was_ready && watch.ready()) bridge.at_readiness();
            for (LocalServerEvent& event : events) setup.events.send(std::move(event));
            events.clear();
        }
        batch.clear();
        // Once the readers are gone, waiting for lines may return at once; the sleep keeps the
        // loop from spinning until the process ends.
        if (!waiting && setup.lines.senders_gone()) clock_sleep_millis(50);
        // Taken after the wait for lines and released at the end of each pass, so other holders of
        // the child get their turn. An error from the check counts as still running, and the next
        // pass tries again.
        std::lock_guard lock(setup.child->mutex);
        Result<std::optional<int>> ended = process_try_wait(setup.child->process);
        if (ended && *ended) {
            exit_code = **ended;
            break;
        }
    }
    const uint64_t deadline = clock_monotonic_millis() + kDrainMillis;
    for (;;) {
        const uint64_t now = clock_monotonic_millis();
        // `now < deadline` is tested first because the unsigned subtraction would wrap once the
        // deadline has passed.
        const bool waiting = now < deadline && setup.lines.wait_for(std::chrono::milliseconds(deadline - now));
        if (const uint64_t skipped = setup.lines.drain_into(batch)) watch.on_skipped(skipped);
        // Late lines go to the kept log without raising events, so a server that has already ended
        // cannot be announced as ready.
        for (std::string& line : batch) watch.on_late_line(std::move(line));
        batch.clear();
        if (!waiting && (now >= deadline || setup.lines.senders_gone())) break;
    }
    // A reader that is still running finds its next send refused and stops.
    setup.lines.close();
    // The copy back and the removal of the pid file come before the final event, so whoever
    // receives it finds the world's files finished.
    bridge.after_exit();
    path_remove_quietly(setup.pid_file);
    const LocalServerEvent final_event = watch.final_event(exit_code, setup.flags->stop_requested.load());
    // The event goes first: an owner that sees the flag and polls once more before it
    // drops the handle is sure to find it.
    setup.events.send(final_event);
    setup.flags->exited.store(true);
}
