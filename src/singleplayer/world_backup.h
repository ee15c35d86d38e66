// A copy of a whole world folder, made before a world of an older version is opened
// so the player can go back to it: "backups/{folder}_{seconds}" in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/error.h"
#include "menu/world_entry.h"

// The new backup folder, or "reservekopie mislukt: " and why. Every "session.lock"
// is left out. Two backups in the same second get folders of their own ("_2", "_3",
// ...), so one never mixes into another. Only plain files and folders are copied:
// a link, a pipe or a device in the world stops the copy with its name (following a
// link could copy a loop without end, reading a pipe could wait for ever); what was
// copied so far stays.
Result<std::filesystem::path> world_backup(const WorldEntry& world);

// The same into `backups` at the given time: what the tests call.
Result<std::filesystem::path> world_backup_at(const WorldEntry& world, const std::filesystem::path& backups,
                                              uint64_t unix_seconds);
