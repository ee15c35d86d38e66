// The player's saved servers, "servers.json" in the client's folder: a JSON array of
// {"address", "name"} objects in the order the player put them. The title menu reads
// it once and writes it after every change; the launcher writes a client's first one
// with the same writer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "foundation/json.h"

inline constexpr const char* kServersFileName = "servers.json";
// A larger file is refused unread (and kept, as a damaged one is).
inline constexpr size_t kServersFileMaxBytes = size_t{64} << 20;

struct ServerListEntry {
    std::string name;
    std::string address;  // a host with an optional ":port", trimmed
    // The element's other members (a newer game's or another tool's), written back
    // beside name and address so that a save loses none of them.
    JsonObject extra = {};
    bool operator==(const ServerListEntry&) const = default;
};

inline ServerListEntry server_entry_clone(const ServerListEntry& entry) { return entry; }

// One array element: an object with a string "address" that is not blank. The name
// is kept exactly as stored when it is a string that is not blank, else it is the
// trimmed address.
std::optional<ServerListEntry> server_entry_from_json(const JsonValue& value);

struct ServerListRead {
    std::vector<ServerListEntry> entries;
    // The file exists but its content could not be used (unreadable, not UTF-8, not
    // JSON, not an array): saving over it would lose whatever it holds.
    bool damaged = false;
    std::string reason;  // why, for the log
    // Elements that gave no entry (no usable address, not an object), kept as they
    // came; the writer puts them after the entries.
    JsonArray kept = {};
    // Some kept element stood before an entry: the writer cannot give the file back
    // in its order, so the old file is copied aside before the first save.
    bool reordered = false;
};

// The entries of a file's text; leading byte order marks are skipped.
ServerListRead server_list_parse(std::string_view text);
// The file read and parsed; a missing file is an empty list, not a damaged one.
ServerListRead server_list_load(const std::filesystem::path& path);

// The compact JSON text: "[]" for no entries, "address" before "name" in each object
// (with an entry's other members in key order), then the kept elements.
std::string server_list_to_text(const std::vector<ServerListEntry>& entries, const JsonArray& kept = {});

// Writes the file whole through a temporary file and a rename, so a crash leaves the
// old list or the new one, never half of one. The error is the system's text.
Result<void> server_list_save(const std::filesystem::path& path, const std::vector<ServerListEntry>& entries,
                              const JsonArray& kept = {});

// Moves a damaged list aside to "<path>.kapot-<seconds since 1970>" (a number that is
// free), so the next save cannot destroy it; returns the new name.
Result<std::filesystem::path> server_list_move_aside(const std::filesystem::path& path);
// Copies a list the writer cannot give back as it was to "<path>.oud-<seconds>";
// returns the new name.
Result<std::filesystem::path> server_list_copy_aside(const std::filesystem::path& path);
