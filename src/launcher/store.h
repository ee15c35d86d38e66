// "launcher.json": the accounts, client profiles, server list and one option that
// outlive a run. Loaded once at start-up, written back whole after every change.
// Loading never fails: whatever cannot be read is left out or takes its default. A
// file that is there but cannot be read as a store is first moved aside, so that the
// next save cannot overwrite what may still be rescued by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json.h"

struct Account {
    std::string id;
    std::string name;
    std::string kind;     // "offline" or "microsoft"
    std::string uuid;
    std::string refresh;  // a protected text (launcher/secret.h); empty for offline accounts

    bool operator==(const Account&) const = default;
};

struct ClientProfile {
    std::string id;
    std::string name;
    std::string version;
    std::string loader;
    std::string preset;
    std::string color;
    std::string server;
    uint64_t created = 0;
    uint64_t last_played = 0;
    uint64_t played = 0;

    bool operator==(const ClientProfile&) const = default;
};

struct ServerEntry {
    std::string id;
    std::string name;
    std::string address;

    bool operator==(const ServerEntry&) const = default;
};

struct LauncherStore {
    std::vector<Account> accounts;
    std::string active_account;
    std::vector<ClientProfile> clients;
    std::string selected_client;
    std::vector<ServerEntry> servers;
    bool close_on_launch = false;

    bool operator==(const LauncherStore&) const = default;
};

// The store read from a text, and whether the text was a store at all (valid UTF-8,
// JSON, an object at the root). Pure; store_load adds the file handling.
struct ParsedStore {
    LauncherStore store;
    bool readable = false;
};
ParsedStore store_parse(std::string_view text);
std::string store_to_text(const LauncherStore& store);

// Reads the file. A file that exists, is not empty and is not a store is renamed to
// "launcher.json.kapot-<seconds>" first (a failed rename is ignored).
LauncherStore store_load(const std::filesystem::path& path);
// Writes the file for the owner alone, through a temporary file of a fresh random name
// beside it, flushed to the disk before and after the rename. Failures are silent; the store stays in memory.
void store_save(const LauncherStore& store, const std::filesystem::path& path);

const ClientProfile* store_find_client(const std::vector<ClientProfile>& clients, std::string_view id);
ClientProfile* store_find_client(std::vector<ClientProfile>& clients, std::string_view id);
void store_remove_account(std::vector<Account>& accounts, std::string_view id);
void store_remove_client(std::vector<ClientProfile>& clients, std::string_view id);
void store_remove_server(std::vector<ServerEntry>& servers, std::string_view id);

uint64_t unix_seconds_now();

// The member when it is a string, else the empty text.
std::string json_get_str(const JsonValue& value, std::string_view key);
// The member as an unsigned 64-bit count: missing, non-numbers, negatives and NaN are
// 0, fractions are cut off, too large values give the largest.
uint64_t json_get_number(const JsonValue& value, std::string_view key);

std::vector<std::pair<std::string, std::string>> launcher_server_list_entries(const std::vector<ServerEntry>& servers);

// A player name: 3 to 16 ASCII letters, digits or '_'.
bool valid_player_name(std::string_view name);
