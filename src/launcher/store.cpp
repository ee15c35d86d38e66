/*
 * Keeps the launcher's accounts, clients, servers and choices in one JSON file. store_load reads
 * the text and store_parse turns it into a record, leaving out list elements it cannot use and
 * filling missing fields with defaults; text that is no JSON object is moved aside and an empty
 * store takes its place. store_save writes the whole record back through store_to_text. The rest
 * are small helpers on the lists, and none of them saves or locks: a change reaches the disk only
 * when the caller saves.
 */
#include "launcher/store.h"

#include <chrono>
#include <cmath>

#include "base/utf8.h"
#include "foundation/math.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace {

// The reader returns nothing for an element it rejects, and only that element is lost. A key that
// holds no array gives an empty list.
template <class T, class Read>
std::vector<T> read_list(const JsonValue& root, std::string_view key, Read read) {
    std::vector<T> out;
    const JsonArray* array = json_index(root, key).as_array();
    if (!array) return out;
    for (const JsonValue& element : *array) {
        if (std::optional<T> item = read(element)) out.push_back(std::move(*item));
    }
    return out;
}

// The keys here and in the two writers below must match the ones store_parse reads: a key renamed
// on one side only comes back empty after the next load.
JsonValue account_json(const Account& a) {
    return JsonValue(JsonObject::from_members({{"id", JsonValue(a.id)},
                                               {"kind", JsonValue(a.kind)},
                                               {"name", JsonValue(a.name)},
                                               {"refresh", JsonValue(a.refresh)},
                                               {"uuid", JsonValue(a.uuid)}}));
}

JsonValue client_json(const ClientProfile& c) {
    return JsonValue(JsonObject::from_members({{"color", JsonValue(c.color)},
                                               {"created", JsonValue(c.created)},
                                               {"id", JsonValue(c.id)},
                                               {"last_played", JsonValue(c.last_played)},
                                               {"loader", JsonValue(c.loader)},
                                               {"name", JsonValue(c.name)},
                                               {"played", JsonValue(c.played)},
                                               {"preset", JsonValue(c.preset)},
                                               {"server", JsonValue(c.server)},
                                               {"version", JsonValue(c.version)}}));
}

JsonValue server_json(const ServerEntry& s) {
    return JsonValue(JsonObject::from_members(
        {{"address", JsonValue(s.address)}, {"id", JsonValue(s.id)}, {"name", JsonValue(s.name)}}));
}

template <class T, class Write>
JsonValue list_json(const std::vector<T>& items, Write write) {
    JsonArray array;
    array.reserve(items.size());
    for (const T& item : items) array.push_back(write(item));
    return JsonValue(std::move(array));
}

}  // namespace

// Only ASCII passes, so the size in bytes is also the number of characters. "Jo" is too short, and
// "Zoë" fails on the first byte of its last letter.
bool valid_player_name(std::string_view name) {
    if (name.size() < 3 || name.size() > 16) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// A missing key and a value of another type both give an empty string, so callers cannot tell them
// from a stored empty one.
std::string json_get_str(const JsonValue& value, std::string_view key) {
    const std::string* text = json_index(value, key).as_string();
    return text ? *text : std::string();
}

// The range is checked before the cast, because casting a double that does not fit is undefined.
// 12.9 gives 12, -3 gives 0 and 1e20 gives UINT64_MAX. As the value passes through a double, whole
// numbers are exact only up to 2^53.
uint64_t json_get_number(const JsonValue& value, std::string_view key) {
    const std::optional<double> number = json_index(value, key).as_number();
    if (!number || std::isnan(*number) || *number <= 0) return 0;
    // 2^64 as a double; anything at or above it saturates.
    if (*number >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(*number);
}

ParsedStore store_parse(std::string_view text) {
    ParsedStore out;
    if (!text_is_utf8(text)) return out;
    Result<JsonValue> parsed = json_parse(text);
    if (!parsed || !parsed->is_object()) return out;
    // Set as soon as the root proves to be an object. Rejected elements below do not undo it, so
    // one bad account does not make store_load move the whole file aside.
    out.readable = true;
    const JsonValue& root = *parsed;
    LauncherStore& store = out.store;
    store.accounts = read_list<Account>(root, "accounts", [](const JsonValue& e) -> std::optional<Account> {
        // Filled by position: the order must follow the members of Account, and as all five are
        // strings the compiler would not notice a swap.
        Account a{json_get_str(e, "id"), json_get_str(e, "name"), json_get_str(e, "kind"), json_get_str(e, "uuid"),
                  json_get_str(e, "refresh")};
        // An account dropped here is also gone from the file after the next save, as only the
        // parsed record is written.
        if (a.id.empty() || !valid_player_name(a.name)) return std::nullopt;
        return a;
    });
    store.active_account = json_get_str(root, "active_account");
    store.clients = read_list<ClientProfile>(root, "clients", [](const JsonValue& e) -> std::optional<ClientProfile> {
        ClientProfile c;
        c.id = json_get_str(e, "id");
        if (c.id.empty()) return std::nullopt;
        c.name = json_get_str(e, "name");
        c.version = json_get_str(e, "version");
        c.loader = json_get_str(e, "loader");
        // An entry without a loader gets the program's own; the other text fields may stay empty.
        if (c.loader.empty()) c.loader = "zarn";
        c.preset = json_get_str(e, "preset");
        c.color = json_get_str(e, "color");
        c.server = json_get_str(e, "server");
        c.created = json_get_number(e, "created");
        c.last_played = json_get_number(e, "last_played");
        c.played = json_get_number(e, "played");
        return c;
    });
    store.selected_client = json_get_str(root, "selected_client");
    store.servers = read_list<ServerEntry>(root, "servers", [](const JsonValue& e) -> std::optional<ServerEntry> {
        ServerEntry s{json_get_str(e, "id"), json_get_str(e, "name"), json_get_str(e, "address")};
        if (s.id.empty()) return std::nullopt;
        return s;
    });
    // Anything but a JSON boolean counts as false.
    store.close_on_launch = json_index(root, "close_on_launch").bool_or(false);
    return out;
}

std::string store_to_text(const LauncherStore& store) {
    JsonObject root;
    root.insert_or_assign("accounts", list_json(store.accounts, account_json));
    root.insert_or_assign("active_account", JsonValue(store.active_account));
    root.insert_or_assign("clients", list_json(store.clients, client_json));
    root.insert_or_assign("close_on_launch", JsonValue(store.close_on_launch));
    root.insert_or_assign("selected_client", JsonValue(store.selected_client));
    root.insert_or_assign("servers", list_json(store.servers, server_json));
    return json_to_string(JsonValue(std::move(root)));
}

LauncherStore store_load(const std::filesystem::path& path) {
    Result<std::string> text = file_read_all(path);
    // A file that cannot be read, as on a first start, gives an empty store and is left where it
    // is.
    if (!text) return {};
    ParsedStore parsed = store_parse(*text);
    // An empty file holds nothing worth keeping, so only unreadable text is set aside.
    if (!parsed.readable && !text->empty()) {
        std::filesystem::path aside = path;
        // Renamed so that the next save does not overwrite text that might still be repaired by
        // hand. The seconds in the name keep earlier copies apart.
        aside += ".kapot-" + std::to_string(unix_seconds_now());
        (void)file_rename(path, aside);
    }
    return std::move(parsed.store);
}

// Failures are not reported, so the caller cannot rely on the change being on disk.
void store_save(const LauncherStore& store, const std::filesystem::path& path) {
    // A name of this save's own: no other writer, in this process or another, can
    // write into the file that is about to become the store.
    std::filesystem::path temporary = path;
    // Added to the full path, so the temporary file lies in the same folder as the store.
    temporary += ".tmp-" + random_hex_id(16);
    (void)file_replace_private(path, temporary, store_to_text(store));
}

// The first match wins when an id occurs twice. The pointer goes into the vector, so adding or
// removing clients can leave it dangling.
const ClientProfile* store_find_client(const std::vector<ClientProfile>& clients, std::string_view id) {
    for (const ClientProfile& c : clients) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

ClientProfile* store_find_client(std::vector<ClientProfile>& clients, std::string_view id) {
    for (ClientProfile& c : clients) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// Removes every account with this id and does nothing when there is none. active_account is not
// touched; if it named the removed account, effective_account falls back to the first one left.
void store_remove_account(std::vector<Account>& accounts, std::string_view id) {
    std::erase_if(accounts, [&](const Account& a) { return a.id == id; });
}

// selected_client lives outside this list and keeps its old value, so a caller that removes the
// selected client has to choose another itself.
void store_remove_client(std::vector<ClientProfile>& clients, std::string_view id) {
    std::erase_if(clients, [&](const ClientProfile& c) { return c.id == id; });
}

void store_remove_server(std::vector<ServerEntry>& servers, std::string_view id) {
    std::erase_if(servers, [&](const ServerEntry& s) { return s.id == id; });
}

uint64_t unix_seconds_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives a negative count; it becomes 0 instead of wrapping to a huge
    // time.
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

// Pairs of name and address, in the store's order. The texts are copied, so the result stays valid
// after the lock is released or the servers change.
std::vector<std::pair<std::string, std::string>> launcher_server_list_entries(const std::vector<ServerEntry>& servers) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(servers.size());
    for (const ServerEntry& s : servers) out.emplace_back(s.name, s.address);
    return out;
}
