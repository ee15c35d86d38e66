/*
 * Runs an install or an uninstall from start to end and removes what can only go after the program
 * has stopped. Both runs copy their inputs out of the shared state under its lock, then work
 * without it, because each progress update takes that same lock. Install steps end at the first
 * hard error, while smaller failures become notes for the user, and one closing update publishes
 * the outcome. An uninstall leaves a last removal for the end of the process, done directly or by
 * a helper copy that receives its paths as arguments.
 */
#include "launcher/installer_work.h"

#include <system_error>

#include "foundation/json.h"
#include "foundation/math.h"
#include "launcher/installer_files.h"
#include "launcher/installer_icon.h"
#include "launcher/update.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_names.h"
#include "platform/running_copies.h"
#include "platform/shortcuts.h"
#include "platform/uninstall_entry.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPinNote =
    "Windows liet Zarn niet automatisch vastzetten op de taakbalk. Zoek Zarn in Start, klik er met rechts op en "
    "kies \"Vastmaken aan taakbalk\".";

// The names the program has in an installation folder.
std::vector<std::string> program_names() {
    // A running copy can carry any of these names, since an update moves the old file aside and a
    // download has its own name, so both runs stop processes under all three.
    return {std::string(kProgramFileName), std::string(kProgramOldName), std::string(kProgramDownloadName)};
}

// The file system comparison fails when either path does not exist, as with a first install; the
// normalized text then decides, so "a/../b" still equals "b".
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) || a.lexically_normal() == b.lexically_normal();
}

// Puts the source at the target; a target that cannot be overwritten (a program
// still running from it) is first moved aside.
Result<void> place_program(const fs::path& source, const fs::path& target, const fs::path& folder) {
    if (path_exists(target)) {
        if (file_copy_replace(source, target)) return {};
        const fs::path old = folder / kProgramOldName;
        // Clears the old name first, so that an earlier leftover does not stand in the way of the
        // rename.
        path_remove_quietly(old);
        if (Result<void> moved = file_rename(target, old); !moved)
            return other_error("zarn.exe is in gebruik (" + moved.error().message + ")");
    }
    if (Result<void> copied = file_copy_replace(source, target); !copied)
        return other_error("kan zarn.exe niet schrijven (" + copied.error().message + ")");
    return {};
}

// The steps of an install; the error that ends it, or the notes of a finished run.
Result<std::vector<std::string>> install_steps(InstallerShared& shared, const InstallChoice& choice,
                                               const fs::path& program, const std::optional<std::string>& server) {
    const fs::path& folder = choice.folder;
    installer_set_step(shared, 0.05f, "Map maken");
    if (Result<void> allowed = install_folder_allowed(folder); !allowed) return std::move(allowed).error();
    if (Result<void> made = dir_create_all(folder); !made)
        return other_error("kan " + path_to_utf8(folder) + " niet maken: " + made.error().message);

    // A newer version on the update server is installed in place of the running
    // file, but only once its download has passed the offer's checks.
    fs::path source = program;
    // Follows the file that gets installed: it changes only after a verified download, so the
    // record and the Windows entry name the version that was placed.
    std::string version(kLauncherVersion);
    if (server) {
        // A failed query or an offer that is not newer is no error: the running program is
        // installed instead. Once a newer offer is accepted, a failed download does end the
        // install.
        if (Result<UpdateOffer> offer = update_query_latest(*server); offer && version_is_newer(offer->version)) {
            installer_set_step(shared, 0.15f, "Versie " + offer->version + " downloaden");
            // Downloads under a separate name, so a broken or rejected download never touches the
            // installed program.
            source = folder / kProgramDownloadName;
            if (Result<void> fetched = download_verified(*offer, source); !fetched) return std::move(fetched).error();
            version = offer->version;
        }
    }

    installer_set_step(shared, 0.45f, "Zarn installeren");
    stop_processes_running_from(folder, program_names());
    const fs::path target = folder / kProgramFileName;
    // When the program already runs from its target there is nothing to copy, and copying a file
    // onto itself must be avoided. The icon, record and shortcuts below are still renewed.
    if (!same_file(source, target)) {
        if (Result<void> placed = place_program(source, target, folder); !placed) {
            path_remove_quietly(folder / kProgramDownloadName);
            return std::move(placed).error();
        }
        if (Result<void> runnable = file_set_executable(target); !runnable)
            return other_error("kan zarn.exe niet schrijven (" + runnable.error().message + ")");
    }
    path_remove_quietly(folder / kProgramDownloadName);
    const std::vector<uint8_t> icon = zarn_icon_file();
    const fs::path icon_path = folder / "zarn.ico";
    if (Result<void> written =
            file_write_replace(icon_path, std::string_view(reinterpret_cast<const char*>(icon.data()), icon.size()));
        !written)
        return std::move(written).error();
    JsonObject record;
    record.insert_or_assign("dir", path_to_utf8(folder));
    // Without an update server the key is still written, with a null value.
    record.insert_or_assign("update_url", server ? JsonValue(*server) : JsonValue());
    record.insert_or_assign("version", version);
    // The record marks the folder as an installation: without it nothing is installed.
    if (Result<void> written = file_write_replace(folder / kInstallRecordName, json_to_string(JsonValue(record)));
        !written)
        return other_error("kan install.json niet schrijven (" + written.error().message + ")");

    installer_set_step(shared, 0.65f, "Snelkoppelingen maken");
    // From here the program is installed, so a shortcut that fails adds a note instead of ending
    // the run.
    std::vector<std::string> notes;
    const ShortcutTarget shortcut{target, folder, icon_path};
    if (choice.desktop && !shortcut_create(ShortcutPlace::Desktop, shortcut))
        notes.emplace_back("De snelkoppeling op het bureaublad kon niet worden gemaakt.");
    if (choice.start_menu && !shortcut_create(ShortcutPlace::ProgramList, shortcut))
        notes.emplace_back("De snelkoppeling in Start kon niet worden gemaakt.");
    if (choice.taskbar) {
        installer_set_step(shared, 0.75f, "Vastzetten op de taakbalk");
        // Pinning is tried only once the Start shortcut has been made, so this choice creates one
        // even when the Start menu option is off.
        if (!shortcut_create(ShortcutPlace::ProgramList, shortcut) || !shortcut_pin_taskbar())
            notes.emplace_back(kPinNote);
    }

    installer_set_step(shared, 0.9f, "Aanmelden bij Windows");
    // The leading "::" picks the project's function; a plain call with a path argument would also
    // find the one in std::filesystem. An unreadable size is registered as 0.
    const Result<uint64_t> size = ::file_size(target);
    uninstall_entry_write(UninstallEntry{version, folder, target, icon_path, size ? *size : 0});
    return notes;
}

}  // namespace

// Step, progress and line change under one lock, so a reader holding it sees them together. The
// mutex is not recursive: a caller that already holds it would deadlock.
void installer_set_step(InstallerShared& shared, float progress, std::string_view text) {
    std::lock_guard lock(shared.mutex);
    shared.state.progress = progress;
    shared.state.step = std::string(text);
    shared.state.lines.emplace_back(text);
}

void installer_finish_run(InstallerShared& shared, std::optional<std::string> error, std::vector<std::string> notes,
                          std::optional<fs::path> launch_path) {
    std::lock_guard lock(shared.mutex);
    InstallerState& state = shared.state;
    state.busy = false;
    state.done = true;
    state.progress = 1;
    // On an error the step text stays at the step that failed, although progress is already 1, and
    // the notes are dropped. The line is copied first because the next statement moves the text
    // away.
    if (error) {
        state.lines.push_back(*error);
        state.error = std::move(error);
        return;
    }
    state.step = "Klaar";
    state.notes = std::move(notes);
    state.launch_path = std::move(launch_path);
}

void installer_install(const InstallerHandle& shared, const InstallChoice& choice) {
    std::optional<std::string> server;
    fs::path program;
    {
        // The lock covers only these copies; holding it during the steps would deadlock at the
        // first progress update.
        std::lock_guard lock(shared->mutex);
        server = shared->state.update_server;
        program = shared->state.folders.program_file;
    }
    Result<std::vector<std::string>> notes = install_steps(*shared, choice, program, server);
    if (!notes) {
        installer_finish_run(*shared, notes.error().message, {}, std::nullopt);
        return;
    }
    installer_finish_run(*shared, std::nullopt, std::move(notes).value(), choice.folder / kProgramFileName);
}

void installer_uninstall(const InstallerHandle& shared, bool full, bool keep_data) {
    InstallerFolders folders;
    {
        std::lock_guard lock(shared->mutex);
        folders = shared->state.folders;
        // Kept in the shared state because installer_self_delete needs it later to decide whether
        // the home folder goes too.
        shared->state.full_removal = full;
    }
    const fs::path& program_dir = folders.program_dir;
    const fs::path& home = folders.home_dir;
    installer_set_step(*shared, 0.1f, "Zarn afsluiten");
    stop_processes_running_from(program_dir, program_names());
    installer_set_step(*shared, 0.3f, "Snelkoppelingen weghalen");
    shortcut_remove(ShortcutPlace::Desktop);
    shortcut_remove(ShortcutPlace::ProgramList);
    installer_set_step(*shared, 0.45f, "Afmelden bij Windows");
    uninstall_entry_remove();

    std::vector<std::string> notes;
    if (full) {
        installer_set_step(*shared, 0.65f, "Accounts, clients en instellingen wissen");
        if (!remove_launcher_entries(home, folders.local_dir, program_dir).empty())
            notes.push_back("Niet alles in " + path_to_utf8(home) + " kon worden gewist; je kunt die map zelf weggooien.");
    } else {
        // The choice to keep game data counts only here; a full uninstall does not look at it.
        if (!keep_data) {
            installer_set_step(*shared, 0.65f, "Spelgegevens wissen");
            (void)path_remove_all(home / "data");
        }
        notes.push_back("Je accounts, clients en instellingen staan nog in " + path_to_utf8(home) +
                        ". Installeer je Zarn opnieuw, dan is alles er weer.");
    }
    installer_set_step(*shared, 0.85f, "Programmabestanden opruimen");
    if (!remove_install_files(program_dir, folders.program_file))
        notes.push_back(path_to_utf8(program_dir) + " is geen geïnstalleerde Zarn-map; die is niet aangeraakt.");
    // An uninstall has no error outcome: whatever could not be removed is reported in the notes.
    installer_finish_run(*shared, std::nullopt, std::move(notes), std::nullopt);
}

void installer_self_delete(const InstallerState& state) {
    const InstallerFolders& f = state.folders;
    const std::optional<fs::path> home = state.full_removal ? std::optional<fs::path>(f.home_dir) : std::nullopt;
    if (kRunningProgramRemovable) {
        remove_after_end(f.program_dir, f.program_file, f.local_dir, home);
        return;
    }
    // A copy of the program in the temporary folder removes the rest once this
    // process has ended; every path goes to it as an argument of its own.
    std::error_code error;
    // The random part gives each helper a name of its own. A failure to find the temporary folder
    // is checked on the next line, before the path is used.
    const fs::path helper = fs::temp_directory_path(error) / ("zarn-remove-" + random_hex_id(8) + ".exe");
    if (error || !file_copy_replace(f.program_file, helper)) return;
    ProcessOptions options;
    options.program = path_to_utf8(helper);
    // The order must match what installer_late_removal reads: process id at index 0, then program
    // folder, program file and local folder, with the home folder at index 4. The flag itself is
    // not counted there.
    options.args = {"--remove-after", std::to_string(current_process_id()), path_to_utf8(f.program_dir),
                    path_to_utf8(f.program_file), path_to_utf8(f.local_dir)};
    if (home) options.args.push_back(path_to_utf8(*home));
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    // Windows refuses to remove a folder that is some process's working directory, so the helper
    // must not inherit one inside the folders it has to remove.
    options.working_dir = path_to_utf8(helper.parent_path());
    (void)process_start(options);
}

void installer_late_removal(const std::vector<std::string>& args) {
    // At most 18 digits keeps the sum below within int64_t, whose largest value has 19. An
    // argument list that is too short or an id that is not purely digits removes nothing.
    if (args.size() < 4 || args[0].empty() || args[0].size() > 18) return;
    int64_t id = 0;
    for (char c : args[0]) {
        if (c < '0' || c > '9') return;
        id = id * 10 + (c - '0');
    }
    // If the process has not ended within 30 seconds, nothing is removed.
    if (!wait_for_process_end(id, std::chrono::seconds(30))) return;
    // The presence of a fifth argument is what tells a full removal from one that keeps the home
    // folder.
    const std::optional<fs::path> home = args.size() > 4 ? std::optional<fs::path>(path_from_utf8(args[4])) : std::nullopt;
    remove_after_end(path_from_utf8(args[1]), path_from_utf8(args[2]), path_from_utf8(args[3]), home);
}
