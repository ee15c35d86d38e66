/*
 * Decides which folders count as an installation, reads their install record, and removes what an
 * install and the launcher leave behind. The plain file "install.json" is the mark that the
 * removals in a program folder depend on, so it has to outlive the other files. Removal goes in
 * stages: remove_install_files and remove_launcher_entries work while the program still runs, and
 * remove_after_end takes the rest, with the record near the end. Folders that may hold other
 * things are removed only when empty, from the inside outwards.
 */
#include "launcher/installer_files.h"

#include <system_error>

#include "foundation/json.h"
#include "launcher/launcher_main.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/program_names.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRefusal = "Kies een lege map of je bestaande Zarn-map";

// symlink_status does not follow links, so a link to a regular file is not a plain file here. A
// failed query gives another type and so false.
bool is_plain_file(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// A link to a folder is not a real folder, which keeps recursive removal away from the link's
// target.
bool is_real_dir(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// Slashes and blanks are stripped together at the end, so "a/b/ / " becomes "a/b". A text of
// nothing but these becomes empty, which update_base_url treats as not set.
std::string trimmed_address(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' ||
                             text.back() == '/'))
        text.remove_suffix(1);
    return std::string(text);
}

// An unreadable file, bad JSON and JSON that is not an object all give nullopt, so callers need
// one check. Byte-order marks are skipped first because the parser is to see the text from its
// first real character.
std::optional<JsonValue> read_record(const fs::path& folder) {
    Result<std::string> text = file_read_all(folder / kInstallRecordName);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (rest.starts_with(kBom)) rest.remove_prefix(kBom.size());
    Result<JsonValue> parsed = json_parse(rest);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<std::string> record_text(const fs::path& folder, std::string_view member) {
    const std::optional<JsonValue> record = read_record(folder);
    if (!record) return std::nullopt;
    const std::string* text = json_index(*record, member).as_string();
    if (!text) return std::nullopt;
    return *text;
}

// Whether a path is a link or something other than a folder: removed as one entry.
void remove_entry(const fs::path& path) {
    if (is_real_dir(path)) {
        (void)path_remove_all(path);
    } else {
        path_remove_quietly(path);
    }
}

// equivalent compares the files themselves, so two spellings or a link to the same file match, but
// it fails when a path does not exist. The comparison by text then decides: "a/./b" equals "a/b",
// while a difference in case counts as another path.
bool same_path(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    return a.lexically_normal() == b.lexically_normal();
}

// A folder without entries also gives true.
bool holds_only(const fs::path& folder, const fs::path& child_name) {
    for (const fs::path& entry : fs_list_entries(folder)) {
        if (entry.filename() != child_name) return false;
    }
    return true;
}

}  // namespace

fs::path installer_dir() {
    if (const std::optional<std::string> local = env_get("LOCALAPPDATA"); local && !local->empty())
        return path_from_utf8(*local) / "Programs" / "Zarn Client";
    return data_home_dir() / "Programs" / "Zarn Client";
}

fs::path program_folder(const std::optional<fs::path>& program_file) {
    if (!program_file || !program_file->has_parent_path()) return installer_dir();
    return program_file->parent_path();
}

bool is_installation(const fs::path& folder) { return is_plain_file(folder / kInstallRecordName); }

// A link is refused even when it leads to an empty folder, because its own type is looked at. An
// existing installation is accepted before the empty check, as it is not empty.
Result<void> install_folder_allowed(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (status.type() == fs::file_type::not_found) return {};
    if (status.type() != fs::file_type::directory) return other_error(std::string(kRefusal));
    if (is_installation(folder)) return {};
    const bool empty = fs::is_empty(folder, error);
    // A folder that cannot be listed is refused like one that has things in it.
    if (error || !empty) return other_error(std::string(kRefusal));
    return {};
}

std::optional<std::string> installed_version(const fs::path& folder) { return record_text(folder, "version"); }

std::optional<std::string> installed_source(const fs::path& folder) { return record_text(folder, "source"); }

std::optional<std::string> update_base_url(const fs::path& program_file) {
    // A variable that is set but blank does not hide the record: "  " trims to empty and the
    // lookup goes on to "update_url".
    if (const std::optional<std::string> set = env_get("ZARN_UPDATE_URL")) {
        std::string address = trimmed_address(*set);
        if (!address.empty()) return address;
    }
    if (const std::optional<JsonValue> record = read_record(program_file.parent_path())) {
        if (const std::string* url = json_index(*record, "update_url").as_string()) {
            std::string address = trimmed_address(*url);
            if (!address.empty()) return address;
        }
    }
    return std::nullopt;
}

// remove_install_files deletes exactly these names, so a file that the install starts to write has
// to be added here or it stays behind and keeps the folder from being empty.
std::vector<std::string> installed_file_names() {
    return {std::string(kProgramFileName), std::string(kProgramDownloadName), std::string(kProgramOldName),
            "zarn.ico"};
}

bool remove_install_files(const fs::path& folder, const fs::path& running_program) {
    if (!is_installation(folder)) return false;
    for (const std::string& name : installed_file_names()) {
        const fs::path path = folder / name;
        // Windows does not let a running program's file be deleted, so it is left for
        // remove_after_end. The record also stays, because remove_after_end needs it to recognise
        // the folder.
        if (same_path(path, running_program)) continue;
        // A folder of that name is not one of the install's files.
        if (is_real_dir(path)) continue;
        path_remove_quietly(path);
    }
    return true;
}

std::vector<fs::path> remove_launcher_entries(const fs::path& home, const fs::path& local, const fs::path& program_dir) {
    for (const char* name : {"launcher.json", "zarn-account.json"}) path_remove_quietly(home / name);
    for (const char* name : {"clients", "data"}) (void)path_remove_all(home / name);
    // The listing is read after the removals above, so an entry that could not be removed turns up
    // in it and is returned with the rest.
    std::vector<fs::path> left;
    for (const fs::path& entry : fs_list_entries(home)) {
        const std::string name = path_to_utf8(entry.filename());
        if (name.starts_with("launcher.json.tmp") && !is_real_dir(entry)) {
            path_remove_quietly(entry);
            // A leftover is dropped from the result only when it is really gone; one that is still
            // in use falls through to the list.
            if (!path_exists(entry)) continue;
        }
        // Removed once the program has ended.
        if (same_path(entry, local)) continue;
        // "Programs" is passed over only when the installation is its sole entry, since
        // remove_after_end can then clear it. With a second folder beside "Zarn Client" it will
        // stay, so it is reported.
        if (name == "Programs" && same_path(program_dir.parent_path(), entry) && is_installation(program_dir) &&
            holds_only(entry, program_dir.filename()))
            continue;
        left.push_back(entry);
    }
    return left;
}

// The folder is checked as a real one, so a link to an empty folder stays. A failure is ignored
// and leaves the folder in place.
void remove_if_empty(const fs::path& folder) {
    std::error_code error;
    if (is_real_dir(folder) && fs::is_empty(folder, error) && !error) fs::remove(folder, error);
}

// The order runs from inner to outer folders, because each is removed only when empty: local and
// the program folder may lie inside home, so home comes last.
void remove_after_end(const fs::path& program_dir, const fs::path& program_file, const fs::path& local,
                      const std::optional<fs::path>& home) {
    for (const fs::path& entry : fs_list_entries(local)) {
        const std::string name = path_to_utf8(entry.filename());
        const bool ours = name == "launcher.lock" || name == "webview" || name == "installer" ||
                          (name.starts_with("open-") && name.ends_with(".html"));
        if (ours) remove_entry(entry);
    }
    remove_if_empty(local);
    // Tested once, before the record is deleted below; afterwards the folder would no longer count
    // as an installation.
    if (is_installation(program_dir)) {
        // The program file is deleted only if it lies directly in the installation folder, so a
        // program run from elsewhere keeps its file.
        if (same_path(program_file.parent_path(), program_dir)) path_remove_quietly(program_file);
        path_remove_quietly(program_dir / kInstallRecordName);
        remove_if_empty(program_dir);
        const fs::path programs = program_dir.parent_path();
        const fs::path home_dir = home ? *home : data_home_dir();
        // Both the name and the parent must match, so an empty "Programs" folder that belongs to
        // the system, such as the one under LOCALAPPDATA, is left alone unless that parent is the
        // home folder itself.
        if (programs.filename() == "Programs" && same_path(programs.parent_path(), home_dir)) remove_if_empty(programs);
    }
    if (home) remove_if_empty(*home);
}
