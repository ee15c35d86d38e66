/*
 * Keeps the running program current: it asks an update server for its newest version, downloads
 * that program file, checks its digest, swaps it in and restarts. A check leaves its offer in the
 * launcher state; a later install request copies that offer and hands it to a second thread. Both
 * threads do their network work without the state lock and take it only to post the outcome, while
 * the functions that take a LauncherState expect the caller to hold it. A thread count and a
 * replaceable exit function let others wait for the threads and intercept the end of the process.
 */
#include "launcher/update.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "foundation/curl.h"
#include "foundation/json.h"
#include "foundation/math.h"
#include "foundation/sha.h"
#include "launcher/installer_files.h"
#include "launcher/launcher_main.h"
#include "launcher/source_update.h"
#include "platform/files.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "platform/uninstall_entry.h"

namespace {

namespace fs = std::filesystem;

// Goes up before a thread starts and down after its body has been destroyed, so zero also means
// that no update thread still holds a state handle.
std::atomic<size_t> g_update_threads{0};
std::mutex g_update_exit_mutex;
// Guarded by g_update_exit_mutex. While it is empty, end_process really ends the process.
std::function<void(int)> g_update_exit;

// The function is copied under the mutex and called after its release, so it may itself call
// update_use_exit without a deadlock. std::_Exit runs no destructors or exit handlers, so a state
// lock held by the caller does not get in the way.
void end_process(int code) {
    std::function<void(int)> exit;
    {
        std::lock_guard lock(g_update_exit_mutex);
        exit = g_update_exit;
    }
    if (exit) return exit(code);
    std::_Exit(code);
}

// Capitals are refused, because download_verified compares digests as exact text. Callers with
// outside text pass it through lower_ascii first.
bool is_sha256_text(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A JSON number cut to 64 bits: the fraction dropped, negative and NaN to 0, too
// large to the largest value.
uint64_t announced_size(const JsonValue& value) {
    const std::optional<double> number = value.as_number();
    if (!number || !(*number > 0)) return 0;
    // The bound is 2^64, the first double past the range; casting it or anything larger would be
    // undefined. A value of 1536.9 passes both tests and gives 1536.
    if (*number >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(*number);
}

std::string text_member(const JsonValue& root, std::string_view name) {
    const std::string* text = json_index(root, name).as_string();
    return text ? *text : std::string();
}

// The folder the download waits in: beside the program, on the same disk so the
// swap is a rename, and readable by this user only until it is checked.
fs::path update_work_dir(const fs::path& program) {
    // For "app.exe" this gives ".app.exe.update" in the same folder.
    return program.parent_path() / ("." + path_to_utf8(program.filename()) + ".update");
}

void update_install_thread(const LauncherHandle& shared, fs::path program, UpdateOffer offer) {
    // Runs before the lock is taken, so the launcher stays usable during a download that may last
    // minutes.
    Result<void> outcome = update_fetch_and_swap(program, offer);
    std::lock_guard lock(shared->mutex);
    LauncherState& state = shared->state;
    launcher_state_changed(state);
    // Setting done lets launcher_update accept a new request. Progress goes to 1 after a failure
    // too; ok and the added line tell the two outcomes apart.
    if (state.task) {
        state.task->done = true;
        state.task->ok = outcome.ok();
        state.task->progress = 1.0f;
        if (!outcome) state.task->lines.push_back(outcome.error().message);
    }
    if (!outcome) {
        launcher_notice_owned(state, "error", "Bijwerken is mislukt: " + outcome.error().message);
        return;
    }
    // Must come before the restart, which normally does not return. By now the file at exe_path is
    // the new one, so the size recorded for it is the new size.
    installer_record_version(state.exe_path, offer.version);
    launcher_restart(state, offer.version);
}

void update_check_thread(const LauncherHandle& shared, std::string base) {
    Result<UpdateOffer> offer = update_query_latest(base);
    std::lock_guard lock(shared->mutex);
    LauncherState& state = shared->state;
    // Cleared before the failure return below; otherwise one failed check would block
    // update_check_start from then on.
    state.update_check_started = false;
    // A failed check changes nothing: the next one tries again.
    if (!offer) return;
    // Reads offer->version before the next line moves the offer away. The offer is remembered even
    // when it is not newer, so launcher_update compares the versions again.
    state.update_available = version_is_newer(offer->version) ? std::optional(offer->version) : std::nullopt;
    state.update_offer = std::move(offer).value();
    launcher_state_changed(state);
}

}  // namespace

Result<void> update_fetch_and_swap(const fs::path& program, const UpdateOffer& offer) {
    const fs::path work = update_work_dir(program);
    (void)path_remove_all(work);
    if (Result<void> made = dir_create_private(work); !made) return made;
    const fs::path fresh = work / program.filename();
    // Each step runs only if the one before it succeeded, so the installed program is not touched
    // until the download has passed its check and been made executable.
    Result<void> outcome = download_verified(offer, fresh);
    if (outcome) outcome = file_set_executable(fresh);
    if (outcome) outcome = self_replace_exe(program, fresh);
    (void)path_remove_all(work);
    return outcome;
}

void run_update_thread(std::function<void()> body) {
    // Counted here and not inside the thread, so a waiter cannot read zero between this call and
    // the thread's first step.
    ++g_update_threads;
    std::thread([body = std::move(body)]() mutable {
        body();
        // The state handle the body holds goes before the count does, so whoever
        // waits for the count finds the handle released.
        body = nullptr;
        --g_update_threads;
    }).detach();
}

void launcher_restart(LauncherState& state, std::string_view version) {
    ProcessOptions options;
    options.program = path_to_utf8(state.exe_path);
    options.stdin_mode = StdioMode::Null;
    // The lock file stays; only its hold goes, so the new launcher takes it at once
    // instead of asking this one, which is about to end, for its window.
    launcher_lock_let_go();
    Result<ChildProcess> started = process_start(options);
    if (!started) {
        // The lock was let go for a successor that did not start, so this launcher claims it again
        // with its own port and token.
        launcher_lock_take_back(state.lock_path, state.port, state.token);
        launcher_notice_owned(state, "error",
                              "Zarn " + std::string(version) + " staat klaar maar start niet (" + started.error().message +
                                  "); start Zarn opnieuw");
        return;
    }
    // The window is a separate process and std::_Exit would not clean it up, so it is ended and
    // waited for here. It is moved out of the state first, leaving no handle to a dead process
    // there.
    if (state.app_window) {
        ChildProcess window = std::move(*state.app_window);
        state.app_window.reset();
        (void)process_kill(window);
        (void)process_wait(window);
    }
    // Returns only when update_use_exit has set a function that returns; callers must therefore
    // cope with both cases.
    end_process(0);
}

bool version_is_newer(std::string_view version) {
    const std::vector<uint32_t> offered = version_numbers(version);
    const std::vector<uint32_t> running = version_numbers(kLauncherVersion);
    // Numbers are compared and not text, so 1.10 is newer than 1.9. Equal lists give false, and
    // 1.2.0 counts as newer than 1.2 because the shorter list sorts first.
    return std::lexicographical_compare(running.begin(), running.end(), offered.begin(), offered.end());
}

Result<UpdateOffer> read_update_reply(uint16_t status, std::string_view body, std::string_view base) {
    if (status != 200) return other_error("de updateserver (" + std::string(base) + ") gaf geen antwoord");
    Result<JsonValue> root = json_parse(body);
    if (!root) return other_error("vreemd antwoord van de updateserver: " + root.error().message);
    // Both pointers look into root, so their texts are copied into the offer before root goes out
    // of scope.
    const std::string* version = json_index(*root, "version").as_string();
    const std::string* url = json_index(*root, "url").as_string();
    if (!root->as_object() || !version || !url) return other_error("de updateserver heeft nog geen versie");
    UpdateOffer offer;
    offer.version = *version;
    offer.url = url->starts_with("http") ? *url : std::string(base) + *url;
    offer.sha256 = lower_ascii(text_member(*root, "sha256"));
    offer.notes = text_member(*root, "notes");
    offer.size = announced_size(json_index(*root, "size"));
    if (!is_sha256_text(offer.sha256))
        return other_error("de updateserver noemt geen geldige SHA-256 voor de download");
    // Tests the joined address, so a relative url under a plain http base is refused as well.
    if (!offer.url.starts_with("https://"))
        return other_error("de updateserver biedt de download niet via https aan");
    return offer;
}

Result<UpdateOffer> update_query_latest(std::string_view base) {
    CurlLimits limits;
    limits.max_time_seconds = 15;
    limits.max_response_bytes = 1u << 20;
    Result<CurlResult> reply =
        curl_request("GET", std::string(base) + "/api/latest", std::nullopt, std::nullopt, std::nullopt, limits);
    if (!reply) return other_error("de updateserver (" + std::string(base) + ") gaf geen antwoord");
    // The status is passed on unjudged; read_update_reply turns anything but 200 into an error.
    return read_update_reply(reply->status, reply->body, base);
}

CurlDownloadOptions update_download_options() {
    CurlDownloadOptions options;
    options.window = ConsoleWindow::Hidden;
    options.silent = true;
    options.max_time_seconds = 600;
    options.max_file_bytes = 1ull << 30;
    return options;
}

Result<void> download_verified(const UpdateOffer& offer, const fs::path& destination) {
    // Checked again here: an offer may come from elsewhere than read_update_reply.
    if (!is_sha256_text(offer.sha256)) return other_error("de download heeft geen geldige SHA-256");
    const CurlFile file{offer.url, destination};
    Result<int> code = curl_download_files(std::span(&file, 1), update_download_options());
    // No code means that curl gave no result at all; a non-zero code means that it ran and failed.
    // Either way a partial file may be left, so the destination is removed first.
    if (!code || *code != 0) {
        path_remove_quietly(destination);
        if (!code) return std::move(code).error();
        return other_error("downloaden van " + offer.url + " is mislukt");
    }
    // Reads the whole file into memory; the download's size cap bounds how much that can be.
    Result<std::string> bytes = file_read_all(destination);
    if (!bytes) {
        path_remove_quietly(destination);
        return std::move(bytes).error();
    }
    const std::string digest = sha256_digest(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    if (digest != offer.sha256) {
        path_remove_quietly(destination);
        return other_error("de download is beschadigd (SHA-256 klopt niet)");
    }
    return {};
}

Result<void> self_replace_exe(const fs::path& program, const fs::path& fresh) {
    fs::path old = program;
    // "app.exe" becomes "app.old.exe". A leftover of that name from an earlier update is removed
    // first to free it for the rename, and after a successful swap this function leaves the old
    // program there.
    old.replace_extension("old.exe");
    path_remove_quietly(old);
    // A running program file can be moved but not always overwritten: move it aside
    // first, then copy the new one in (a rebuild's output stays where it was built).
    if (Result<void> aside = file_rename(program, old); !aside) return aside;
    Result<void> placed = file_copy_replace(fresh, program);
    if (placed) placed = file_set_executable(program);
    // A half-written copy would occupy the program's name, so it is removed before the old file is
    // moved back.
    if (!placed) {
        path_remove_quietly(program);
        (void)file_rename(old, program);
    }
    return placed;
}

void installer_record_version(const fs::path& program, std::string_view version) {
    const fs::path folder = program.parent_path();
    const fs::path record = folder / kInstallRecordName;
    Result<std::string> text = file_read_all(record);
    if (!text) return;
    std::string_view rest = *text;
    while (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    Result<JsonValue> root = json_parse(rest);
    if (!root || !root->as_object()) return;
    // Changes this one member and leaves the rest of the record as it was read.
    root->as_object()->insert_or_assign("version", JsonValue(std::string(version)));
    std::string out;
    json_write(*root, out);
    fs::path temporary = record;
    temporary += ".tmp";
    // The system's list is updated only after the record has been written, so it does not run
    // ahead of the record.
    if (!file_replace_private(record, temporary, out)) return;
    UninstallEntry entry;
    entry.version = std::string(version);
    entry.folder = folder;
    entry.program = program;
    entry.icon = folder / "zarn.ico";
    entry.program_bytes = ::file_size(program).value_or(0);
    uninstall_entry_write(entry);
}

void update_check_start(LauncherState& state) {
    if (!state.update_server || state.update_check_started) return;
    // The handle keeps the state alive for as long as the thread runs. Without one the flag stays
    // unset, so a later call can still start a check.
    LauncherHandle shared = state.self.lock();
    if (!shared) return;
    // Set under the caller's lock before the thread exists, so a second call cannot start a
    // parallel check.
    state.update_check_started = true;
    run_update_thread([shared, base = *state.update_server] { update_check_thread(shared, base); });
}

Result<void> launcher_update(LauncherState& state) {
    if (!state.update_server) {
        if (state.source_dir) return launcher_source_update(state);
        return other_error("Geen updateserver of bronmap bekend (installeer opnieuw)");
    }
    if (state.game) return other_error("Sluit Zarn eerst af");
    if (state.task && !state.task->done) return other_error("De launcher is al bezig");
    if (!state.update_offer) return other_error("De updateserver is nog niet bereikt; probeer het zo opnieuw");
    // A copy, because a check that finishes during the download may replace the remembered offer.
    const UpdateOffer offer = *state.update_offer;
    if (!version_is_newer(offer.version))
        return other_error("Zarn " + offer.version + " is niet nieuwer dan deze versie (" +
                           std::string(kLauncherVersion) + ")");
    LauncherHandle shared = state.self.lock();
    if (!shared) return other_error("launcher niet klaar");
    LauncherTask task;
    task.kind = "update";
    task.title = "Bijwerken naar " + offer.version;
    task.lines.push_back("Downloaden van " + *state.update_server);
    task.progress = 0.1f;
    // Replaces a finished task, if there is one. Its done flag is false, which makes the test
    // above refuse a second update until the install thread has ended this one.
    state.task = std::move(task);
    launcher_state_changed(state);
    run_update_thread([shared, program = state.exe_path, offer] { update_install_thread(shared, program, offer); });
    return {};
}

void update_use_exit(std::function<void(int)> exit) {
    std::lock_guard lock(g_update_exit_mutex);
    g_update_exit = std::move(exit);
}

size_t update_threads_running() { return g_update_threads.load(); }
