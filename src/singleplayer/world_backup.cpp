/*
 * Copies a world folder into a new folder and reports the first failure as one Dutch message.
 * world_backup supplies the data folder and the time; world_backup_at then opens the source as a
 * test, has new_backup_folder make the target, and lets copy_dir_recursive fill it. File-system
 * errors travel as Result values, while entries that are passed over collect in one list shared by
 * all levels of the recursion.
 */
#include "singleplayer/world_backup.h"

#include <string>
#include <system_error>

#include "foundation/folders.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

Error copy_fs_error(const std::error_code& error, const fs::path& path) {
    return other_error(error.message() + " (os error " + std::to_string(error.value()) + "): " + path_to_utf8(path));
}

// "{folder}_{seconds}", else "_2", "_3"...: made here, so a folder that another
// backup of the same second made in the meantime is never shared.
Result<fs::path> new_backup_folder(const fs::path& backups, const std::string& base) {
    std::error_code error;
    fs::create_directories(backups, error);
    if (error) return copy_fs_error(error, backups);
    for (uint32_t n = 1;; ++n) {
        const fs::path candidate = backups / (n == 1 ? base : base + "_" + std::to_string(n));
        // Testing and making are one step, so two backups cannot both get the same name. If
        // "Base_1700000000" is there, the next try is "Base_1700000000_2".
        if (fs::create_directory(candidate, error)) return candidate;
        // An existing folder gives false without an error, and an existing file may give
        // file_exists; both lead to the next number. Other errors must end the loop, since a
        // higher number would not cure them.
        if (error && error != std::errc::file_exists) return copy_fs_error(error, candidate);
        error.clear();
    }
}

}  // namespace

Result<void> copy_dir_recursive(const fs::path& source, const fs::path& target, std::vector<fs::path>& skipped) {
    std::error_code error;
    fs::create_directories(target, error);
    if (error) return copy_fs_error(error, target);
    fs::directory_iterator it(source, error);
    if (error) return copy_fs_error(error, source);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::path entry = it->path();
        const fs::path name = entry.filename();
        // Tested by name before the type is known, so a folder of this name is left out too, and
        // neither is added to `skipped`.
        if (name == "session.lock") continue;
        // The entry itself, never what a link points to.
        const fs::file_status status = fs::symlink_status(entry, error);
        if (error) return copy_fs_error(error, entry);
        if (fs::is_directory(status)) {
            TRY(copy_dir_recursive(entry, target / name, skipped));
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry, target / name, fs::copy_options::overwrite_existing, error);
            if (error) return copy_fs_error(error, entry);
        } else {
            skipped.push_back(entry);
        }
    }
    // A failed increment turns the iterator into the end iterator, so a listing that broke off
    // would pass for a complete one without this check.
    if (error) return copy_fs_error(error, source);
    return {};
}

Result<WorldBackup> world_backup_at(const WorldEntry& world, const fs::path& backups, uint64_t unix_seconds) {
    const fs::path source = world_folder_path(world);
    const auto failed = [](Error error) { return other_error("reservekopie mislukt: " + error.message); };
    // A world that cannot be read leaves no empty backup behind.
    std::error_code error;
    fs::directory_iterator probe(source, error);
    if (error) return failed(copy_fs_error(error, source));
    Result<fs::path> folder = new_backup_folder(backups, world.folder + "_" + std::to_string(unix_seconds));
    if (!folder) return failed(std::move(folder).error());
    WorldBackup backup{*folder, {}};
    Result<void> copied = copy_dir_recursive(source, backup.folder, backup.skipped);
    if (!copied) return failed(std::move(copied).error());
    return backup;
}

Result<WorldBackup> world_backup(const WorldEntry& world) {
    return world_backup_at(world, path_make_absolute(data_dir()) / "backups", clock_unix_nanos() / 1'000'000'000);
}
