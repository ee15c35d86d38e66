/*
 * Turns an encoded profile property into texture ids, and an id into a download address and a
 * cache path. The property is decoded to JSON, in which skin and cape are looked up separately.
 * Both pass their url through texture_id_from_url, so the address fetched is rebuilt from the bare
 * id instead of being taken from the property.
 */
#include "render/skin_profile.h"

#include "base/utf8.h"
#include "foundation/base64.h"
#include "platform/files.h"

namespace {

bool is_ascii_alphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The pointer refers into textures and is valid only while that value lives; it is null when
// either level is missing or not an object.
const JsonValue* texture_entry(const JsonValue& textures, std::string_view kind) {
    const JsonValue* all = json_get(textures, "textures");
    if (!all || !all->is_object()) return nullptr;
    const JsonValue* entry = json_get(*all, kind);
    return entry && entry->is_object() ? entry : nullptr;
}

std::optional<std::string> entry_texture_id(const JsonValue* entry) {
    if (!entry) return std::nullopt;
    const JsonValue* url = json_get(*entry, "url");
    if (!url || !url->as_string()) return std::nullopt;
    return texture_id_from_url(*url->as_string());
}

}  // namespace

std::optional<std::string> texture_id_from_url(std::string_view url) {
    if (url.starts_with("https://")) url.remove_prefix(8);
    else if (url.starts_with("http://")) url.remove_prefix(7);
    else return std::nullopt;
    // A longer host that merely starts with this name passes here but fails the next test, which
    // wants the path directly after it.
    if (!url.starts_with(kTextureServerHost)) return std::nullopt;
    url.remove_prefix(kTextureServerHost.size());
    if (!url.starts_with("/texture/")) return std::nullopt;
    url.remove_prefix(9);
    if (url.empty()) return std::nullopt;
    // Letters and digits alone also keep separators and dots out of the file name that
    // skin_cache_path builds.
    for (char c : url)
        if (!is_ascii_alphanumeric(c)) return std::nullopt;
    return std::string(url);
}

std::string texture_server_address(std::string_view texture_id) {
    return "https://" + std::string(kTextureServerHost) + "/texture/" + std::string(texture_id);
}

std::optional<JsonValue> profile_textures_json(std::string_view property) {
    auto bytes = base64_decode(property);
    if (!bytes.ok() || !text_is_utf8(bytes.value())) return std::nullopt;
    auto parsed = json_parse(bytes.value());
    if (!parsed.ok()) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<ProfileSkin> profile_skin(const JsonValue& textures) {
    const JsonValue* skin = texture_entry(textures, "SKIN");
    std::optional<std::string> id = entry_texture_id(skin);
    if (!id) return std::nullopt;
    // An id was found, so skin cannot be null here.
    const JsonValue* model = json_get(json_index(*skin, "metadata"), "model");
    const bool slim = model && model->as_string() && *model->as_string() == "slim";
    return ProfileSkin{std::move(*id), slim};
}

std::optional<std::string> profile_cape_id(const JsonValue& textures) {
    return entry_texture_id(texture_entry(textures, "CAPE"));
}

// The id abc123 gives skins/ab/abc123.
std::filesystem::path skin_cache_path(const std::filesystem::path& data_folder, std::string_view texture_id) {
    return data_folder / "skins" / path_from_utf8(texture_id.substr(0, 2)) / path_from_utf8(texture_id);
}
