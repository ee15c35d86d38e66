/*
 * Turns the text of the saved server list into entries and back again. A load checks for the file,
 * its size and its encoding before the text is parsed, and reports trouble through `damaged` and
 * `reason` instead of an error result. Elements that give no entry travel beside the entries in
 * `kept`; a caller has to pass both back when it saves, or the kept ones are lost.
 */
#include "menu/server_list.h"

#include "base/terminal_text.h"
#include "base/utf8.h"
#include "foundation/json.h"
#include "foundation/settings_file.h"
#include "platform/clock.h"
#include "platform/files.h"

std::optional<ServerListEntry> server_entry_from_json(const JsonValue& value) {
    const std::string* address = json_index(value, "address").as_string();
    if (!address) return std::nullopt;
    const std::string_view trimmed = trim_white_space(*address);
    if (trimmed.empty()) return std::nullopt;
    ServerListEntry entry;
    entry.address = std::string(trimmed);
    const std::string* name = json_index(value, "name").as_string();
    // A name of blanks or of another type falls back to the address, while a usable one keeps its
    // outer white space.
    entry.name = name && !trim_white_space(*name).empty() ? *name : entry.address;
    // The dereference relies on the address found above, which takes an object. Both own keys are
    // then removed, so that `extra` holds just what the entry has no field for.
    entry.extra = *value.as_object();
    entry.extra.erase("address");
    entry.extra.erase("name");
    return entry;
}

ServerListRead server_list_parse(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    ServerListRead read;
    Result<JsonValue> root = json_parse(text);
    if (!root) {
        read.damaged = true;
        read.reason = root.error().message;
        return read;
    }
    const JsonArray* elements = root->as_array();
    if (!elements) {
        read.damaged = true;
        read.reason = "geen lijst";
        return read;
    }
    for (const JsonValue& element : *elements) {
        if (std::optional<ServerListEntry> entry = server_entry_from_json(element)) {
            read.entries.push_back(std::move(*entry));
            // The writer puts kept elements last. An unusable element followed by a good one
            // therefore sets this, while a good one followed by an unusable one does not.
            if (!read.kept.empty()) read.reordered = true;
        } else {
            read.kept.push_back(element);
        }
    }
    return read;
}

ServerListRead server_list_load(const std::filesystem::path& path) {
    // A link goes on to the read even when `path_exists` denies it, so a failure there is reported
    // as damaged and not taken for an empty list.
    if (!path_exists(path) && !path_is_link(path)) return {};
    // Regular files only, and no list of servers comes near this size.
    Result<std::string> text = file_read_capped(path, kServersFileMaxBytes);
    if (!text) return ServerListRead{{}, true, text.error().message};
    if (!text_is_utf8(*text)) return ServerListRead{{}, true, "geen UTF-8"};
    return server_list_parse(*text);
}

std::string server_list_to_text(const std::vector<ServerListEntry>& entries, const JsonArray& kept) {
    JsonArray array;
    array.reserve(entries.size() + kept.size());
    for (const ServerListEntry& entry : entries) {
        // Starts from the extra members and sets the two own fields last, so these win over an
        // equal key in `extra`.
        JsonObject object = entry.extra;
        object.insert_or_assign("address", JsonValue(entry.address));
        object.insert_or_assign("name", JsonValue(entry.name));
        array.emplace_back(std::move(object));
    }
    array.insert(array.end(), kept.begin(), kept.end());
    return json_to_string(JsonValue(std::move(array)));
}

Result<void> server_list_save(const std::filesystem::path& path, const std::vector<ServerListEntry>& entries,
                              const JsonArray& kept) {
    return file_write_replace(path, server_list_to_text(entries, kept));
}

Result<std::filesystem::path> server_list_move_aside(const std::filesystem::path& path) {
    return file_move_aside(path);
}

Result<std::filesystem::path> server_list_copy_aside(const std::filesystem::path& path) {
    return file_copy_aside(path, "oud");
}
