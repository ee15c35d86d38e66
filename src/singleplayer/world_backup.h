// A copy of a whole world folder, made before a world is played when the player asked
// for one, so the player can go back to it: "backups/{folder}_{seconds}" in the data
// folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.h"
#include "menu/world_entry.h"

struct WorldBackup {
    std::filesystem::path folder;
    // Entries left out because they are neither a plain file nor a folder: following a
    // link could copy a loop without end or a whole other tree, reading a pipe could
    // wait for ever. The caller names them in the log.
    std::vector<std::filesystem::path> skipped;
};

// The new backup, or "reservekopie mislukt: " and why. Every "session.lock" is left
// out. Each backup gets a folder that did not exist before ("_2", "_3", ... within one
// second), so one never mixes into another. What was copied before a failure stays.
Result<WorldBackup> world_backup(const WorldEntry& world);

// The same into `backups` at the given time: what the tests call.
Result<WorldBackup> world_backup_at(const WorldEntry& world, const std::filesystem::path& backups,
                                    uint64_t unix_seconds);

// Copies the plain files and folders of `source` into `target` (made with its
// parents), leaving out "session.lock" and adding every other kind of entry to
// `skipped`. The first file-system failure ends the copy.
Result<void> copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target,
                                std::vector<std::filesystem::path>& skipped);
