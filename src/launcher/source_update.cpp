/*
 * Rebuilds the program from its source folder and restarts into the result. launcher_source_update
 * starts the build tool under the caller's lock and leaves the child to a waiting thread and two
 * readers, one for each output pipe. The readers put the tool's lines and progress into the
 * state's task; the waiting thread joins them, swaps the program file, closes the task and
 * restarts. These threads lock the shared mutex themselves. The other functions find out whether a
 * source folder and a working tool are there and whether the manifest offers a newer version, and
 * copy game data shipped with the source.
 */
#include "launcher/source_update.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "base/decimal_text.h"
#include "foundation/math.h"
#include "launcher/installer_files.h"
#include "launcher/update.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// The task shows the newest lines only; a long compiler error must not grow it
// without end.
constexpr size_t kBuildLinesKept = 200;

// Needs the lock held; without a task the line is dropped. Progress only rises: a task that stands
// at 0.9 after "Finished" stays there when another "Compiling" line (0.4) comes in.
void add_build_line(LauncherState& state, std::string_view line) {
    if (!state.task) return;
    LauncherTask& task = *state.task;
    task.lines.emplace_back(line);
    if (task.lines.size() > kBuildLinesKept)
        task.lines.erase(task.lines.begin(), task.lines.end() - static_cast<ptrdiff_t>(kBuildLinesKept));
    if (const std::optional<float> progress = build_progress_line(line))
        task.progress = std::max(task.progress, *progress);
    launcher_state_changed(state);
}

// Reads one output stream of the build line by line into the task until it closes.
void build_reader(const LauncherHandle& shared, Pipe pipe) {
    // Holds the bytes of a line that has not ended yet, since a read may stop anywhere: "Comp" and
    // then "iling\n" must count as one line.
    std::string pending;
    uint8_t buffer[4096];
    // Delivers each complete line and keeps the rest: "a\nb" delivers "a" and leaves "b" pending,
    // unless all is set. The lock is taken anew for each line, so routes get a turn during a burst
    // of output.
    auto flush_lines = [&](bool all) {
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string_view line = ascii_trim(std::string_view(pending).substr(start, end - start));
            std::lock_guard lock(shared->mutex);
            add_build_line(shared->state, line);
        }
        // Only after the loop, because the line views point into this string.
        pending.erase(0, start);
        if (all && !pending.empty()) {
            std::lock_guard lock(shared->mutex);
            add_build_line(shared->state, ascii_trim(pending));
            pending.clear();
        }
    };
    for (;;) {
        // Read without the lock: a build can be silent for a long time, and the page must be
        // answered meanwhile.
        Result<size_t> got = pipe.read(std::span(buffer, sizeof buffer));
        // A failed read ends the loop just like a closed pipe; what came before it is still
        // flushed below.
        if (!got || *got == 0) break;
        pending.append(reinterpret_cast<const char*>(buffer), *got);
        flush_lines(false);
    }
    flush_lines(true);
}

using Reader = std::shared_ptr<std::thread>;

void source_update_thread(const LauncherHandle& shared, const std::shared_ptr<ChildProcess>& build,
                          const Reader& out, const Reader& err, const fs::path& source_dir, const std::string& version) {
    const Result<int> code = process_wait(*build);
    // Joined before the lock is taken: the readers need the mutex for their last lines, so joining
    // while holding it would deadlock. It also gets the whole output into the task before done is
    // set.
    out->join();
    err->join();
    const bool built = code && *code == 0;
    std::lock_guard lock(shared->mutex);
    LauncherState& state = shared->state;
    // May come before the changes below, since the lock is held to the end and no other thread can
    // make a new document in between.
    launcher_state_changed(state);
    bool swapped = false;
    // The built program is expected under the running program's own file name, so a renamed
    // executable looks for that same name in the build folder.
    if (built) swapped = self_replace_exe(state.exe_path, source_dir / kBuildReleaseFolder / state.exe_path.filename()).ok();
    if (state.task) {
        // Set on failure too: a task that is not done would make launcher_source_update refuse
        // every later attempt as busy.
        state.task->done = true;
        state.task->ok = swapped;
        state.task->progress = 1.0f;
    }
    if (swapped) {
        launcher_restart(state, version);
        return;
    }
    launcher_notice(state, "error", "Bijwerken is mislukt (zie het logboek)");
}

}  // namespace

std::optional<fs::path> launcher_source_dir(const fs::path& program_file) {
    const std::optional<std::string> source = installed_source(program_file.parent_path());
    if (!source || source->empty()) return std::nullopt;
    const fs::path folder = path_from_utf8(*source);
    if (!is_file(folder / kBuildManifestName)) return std::nullopt;
    return folder;
}

std::string build_tool_program() {
    const std::optional<std::string> set = env_get("ZARN_BUILD_TOOL");
    return set && !set->empty() ? *set : std::string(kBuildToolName);
}

bool build_tool_answers() {
    ProcessOptions options;
    options.program = build_tool_program();
    options.args = {"--version"};
    // With all three streams closed off, the probe can neither wait for input nor stall on a pipe
    // that nobody reads.
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    Result<ChildProcess> probe = process_start(options);
    if (!probe) return false;
    const Result<int> code = process_wait(*probe);
    return code && *code == 0;
}

std::optional<std::string> manifest_version(const fs::path& source_dir) {
    Result<std::string> text = file_read_all(source_dir / kBuildManifestName);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a line end leaves nothing to scan, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with("version")) continue;
        // For version = "1.4.0" the quotes are at 10 and 16, so 5 characters from 11 on are taken.
        // A missing quote ends the search; later lines are not tried.
        const size_t open = line.find('"');
        if (open == std::string_view::npos) return std::nullopt;
        const size_t close = line.find('"', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(line.substr(open + 1, close - open - 1));
    }
    return std::nullopt;
}

bool copy_source_game_data(const fs::path& source_dir, const fs::path& data_dir) {
    const fs::path shipped = source_dir / "tovi-data";
    Result<std::string> blocks = file_read_all(shipped / "blocks.txt");
    if (!blocks) return false;
    std::string_view first = std::string_view(*blocks).substr(0, blocks->find('\n'));
    if (first.ends_with('\r')) first.remove_suffix(1);
    // The whole first line must match, here "tovi-blocks 1 26.3", so data made for another game
    // version is not copied.
    if (first != "tovi-blocks 1 " + std::string(kLauncherGameVersion)) return false;
    if (!dir_create_all(data_dir)) return false;
    bool copied = false;
    for (const fs::path& entry : fs_list_entries(shipped)) {
        // Folders are skipped. A file that fails to copy does not stop the others, and one success
        // is enough for true.
        if (is_file(entry) && file_copy_replace(entry, data_dir / entry.filename())) copied = true;
    }
    return copied;
}

void launcher_check_source_version(LauncherState& state) {
    if (state.update_server) {
        update_check_start(state);
        return;
    }
    if (!state.source_dir) return;
    std::optional<std::string> version = manifest_version(*state.source_dir);
    // An equal or older version counts as no offer, which also withdraws an earlier offer once the
    // manifest no longer exceeds the running version.
    if (version && !version_is_newer(*version)) version.reset();
    // Compared first, so that the regular check does not throw away the cached state document when
    // nothing changed.
    if (version != state.update_available) {
        state.update_available = std::move(version);
        launcher_state_changed(state);
    }
}

std::optional<float> build_progress_line(std::string_view line) {
    if (line.starts_with("Finished")) return 0.9f;
    if (line.starts_with("Compiling")) return 0.4f;
    return std::nullopt;
}

std::string build_start_error(const Error& error) { return "bouwen starten mislukt: " + error.message; }

// Needs the lock held and source_dir set. Every refusal comes before the task is replaced, so a
// failed start leaves the previous task as it was.
Result<void> launcher_source_update(LauncherState& state) {
    if (!state.build_tool_found)
        return other_error(std::string(kBuildToolName) + " is niet gevonden; installeer opnieuw met install.bat");
    if (state.game) return other_error("Sluit Zarn eerst af");
    if (state.task && !state.task->done) return other_error("De launcher is al bezig");
    // The threads own this handle, which keeps the record alive for as long as they run.
    LauncherHandle shared = state.self.lock();
    if (!shared) return other_error("launcher niet klaar");
    ProcessOptions options;
    options.program = build_tool_program();
    options.args = {"build", "--release", "--color", "never"};
    options.working_dir = path_to_utf8(*state.source_dir);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    options.window = ConsoleWindow::Hidden;
    Result<ChildProcess> started = process_start(options);
    if (!started) return other_error(build_start_error(started.error()));
    const std::string version = state.update_available.value_or(std::string(kLauncherVersion));
    LauncherTask task;
    task.kind = "update";
    task.title = "Bijwerken naar " + version;
    task.progress = 0.05f;
    state.task = std::move(task);
    launcher_state_changed(state);
    // Shared pointers keep the lambda given to run_update_thread copyable, which a std::thread
    // captured by value would not allow.
    auto build = std::make_shared<ChildProcess>(std::move(started).value());
    auto reader = [&shared](Pipe& pipe) {
        return std::make_shared<std::thread>(
            [shared, pipe = std::move(pipe)]() mutable { build_reader(shared, std::move(pipe)); });
    };
    // Both pipes are read at the same time: if one were left until the other closed, it could fill
    // up and block the build.
    Reader out = reader(build->stdout_pipe);
    Reader err = reader(build->stderr_pipe);
    run_update_thread([shared, build, out, err, source = *state.source_dir, version] {
        source_update_thread(shared, build, out, err, source, version);
    });
    return {};
}
