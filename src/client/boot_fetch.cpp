#include "client/boot_fetch.h"

#include "base/error.h"
#include "client/boot_loaders.h"
#include "foundation/json_file.h"
#include "gamedata/mojang.h"
#include "platform/files.h"
#include "platform/game_dirs.h"

namespace fs = std::filesystem;

namespace {

std::string to_lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The hash of the asset in the index, only when it is a SHA-1: it becomes a folder,
// a file name and part of an address.
std::optional<std::string> index_hash(const JsonValue& index, const std::string& name) {
    const std::string* hash = index["objects"][name]["hash"].as_string();
    if (!hash || !is_sha1_hex(*hash)) return std::nullopt;
    return to_lower_ascii(*hash);
}

// Copies the object from the first asset store that holds it with the right bytes.
bool copy_from_store(const UserHomeDirs& homes, const std::string& hash, const fs::path& target) {
    for (const fs::path& store : asset_store_places(homes.app_data, homes.local_app_data)) {
        const fs::path object = store / "objects" / path_from_utf8(hash.substr(0, 2)) / path_from_utf8(hash);
        if (!boot_asset_file_present(object) || !file_matches(object, {hash, std::nullopt})) continue;
        if (file_copy_replace(object, target)) return true;
    }
    return false;
}

// How many listed files could not be fetched, or why the fetch stopped.
Result<size_t> fetch(const fs::path& data_folder, const fs::path& work, const std::vector<std::string>& missing,
                     const UserHomeDirs& homes) {
    TRY(dir_create_all(work));
    const MojangVersion version = TRY(mojang_version_json(work));
    const JsonValue& asset_index = version.description["assetIndex"];
    const std::string* url = asset_index["url"].as_string();
    if (!url) return other_error("geen asset-index voor deze versie");
    // The description lists the index's hash and size the way it lists the jars'.
    DownloadCheck check;
    if (const std::string* sha1 = asset_index["sha1"].as_string(); sha1 && is_sha1_hex(*sha1)) check.sha1 = *sha1;
    if (auto size = asset_index["size"].as_number(); size && *size >= 0 && *size <= 1e12)
        check.size = static_cast<uint64_t>(*size);
    const fs::path index_path = work / "index.json";
    TRY(mojang_download(*url, index_path, DownloadNoise::Errors, check));
    const JsonValue index = TRY(json_read_file(index_path));

    size_t failed = 0;
    for (const std::string& name : missing) {
        auto hash = index_hash(index, name);
        if (!hash) continue;
        const fs::path target = data_folder / "assets" / path_from_utf8(name);
        (void)dir_create_all(target.parent_path());
        if (copy_from_store(homes, *hash, target)) continue;
        const std::string address = std::string(kMojangResourcesPrefix) + hash->substr(0, 2) + "/" + *hash;
        if (!mojang_download(address, target, DownloadNoise::Errors, {*hash, std::nullopt})) ++failed;
    }
    return failed;
}

}  // namespace

std::optional<std::string> boot_fetch_extra_files(const fs::path& data_folder, const std::vector<std::string>& missing,
                                                  const UserHomeDirs& homes) {
    const fs::path work = data_folder / "tmp-assets";
    Result<size_t> failed = fetch(data_folder, work, missing, homes);
    (void)path_remove_all(work);
    std::string reason;
    if (!failed) {
        reason = failed.error().message;
    } else if (*failed > 0) {
        reason = std::to_string(*failed) + " bestand(en) niet opgehaald";
    } else {
        return std::nullopt;
    }
    return "Extra Minecraft-bestanden niet opgehaald: " + reason;
}
