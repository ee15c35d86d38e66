#include "singleplayer/world_backup.h"

#include <string>
#include <system_error>

#include "foundation/folders.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

Error backup_error(const std::string& why) { return other_error("reservekopie mislukt: " + why); }

Error backup_fs_error(const std::error_code& error, const fs::path& path) {
    return backup_error(error.message() + ": " + path_to_utf8(path));
}

Result<void> copy_world_tree(const fs::path& source, const fs::path& target) {
    std::error_code error;
    // The source first: a world that cannot be read leaves no empty backup behind.
    fs::directory_iterator it(source, error);
    if (error) return backup_fs_error(error, source);
    fs::create_directories(target, error);
    if (error) return backup_fs_error(error, target);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::path entry = it->path();
        const fs::path name = entry.filename();
        if (name == "session.lock") continue;
        // The entry itself, not what a link points to.
        const fs::file_status status = fs::symlink_status(entry, error);
        if (error) return backup_fs_error(error, entry);
        if (fs::is_directory(status)) {
            TRY(copy_world_tree(entry, target / name));
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry, target / name, fs::copy_options::overwrite_existing, error);
            if (error) return backup_fs_error(error, entry);
        } else {
            return backup_error("geen gewoon bestand of map: " + path_to_utf8(entry));
        }
    }
    if (error) return backup_fs_error(error, source);
    return {};
}

// "{folder}_{seconds}", or with "_2", "_3"... when a backup of this second exists.
fs::path free_backup_folder(const fs::path& backups, const std::string& base) {
    std::error_code error;
    fs::path candidate = backups / base;
    for (uint32_t n = 2; fs::exists(fs::symlink_status(candidate, error)); ++n)
        candidate = backups / (base + "_" + std::to_string(n));
    return candidate;
}

}  // namespace

Result<fs::path> world_backup_at(const WorldEntry& world, const fs::path& backups, uint64_t unix_seconds) {
    const fs::path target = free_backup_folder(backups, world.folder + "_" + std::to_string(unix_seconds));
    TRY(copy_world_tree(world_folder_path(world), target));
    return target;
}

Result<fs::path> world_backup(const WorldEntry& world) {
    return world_backup_at(world, path_make_absolute(data_dir()) / "backups", clock_unix_nanos() / 1'000'000'000);
}
