/*
 * Fetches Mojang's documents, jars and asset objects through curl and lets a file take its real
 * name only after its check. mojang_download handles one file: address prefix, part file, curl
 * run, check_mismatch, rename. mojang_version_json calls it twice, first for the version list and
 * then for the description that the list points at, and has version_jar read both jars out of that
 * description. setup_download_with_curl takes the same part-then-rename route for batches of
 * objects, but counts failures out instead of returning an error.
 */
#include "gamedata/mojang.h"

#include <algorithm>
#include <span>

#include "foundation/curl.h"
#include "foundation/json_file.h"
#include "foundation/math.h"
#include "foundation/sha.h"
#include "gamedata/game_version.h"
#include "platform/env.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// The last batch may be smaller: 130 entries make runs of 60, 60 and 10.
constexpr size_t kAssetBatch = 60;
// Documents are small; the caps only stop a service that sends something else.
constexpr uint64_t kMaxDocumentBytes = 32u << 20;
// AssetDownload carries no size, so asset runs use this fixed cap of 256 MiB per file where
// mojang_download can use the listed size.
constexpr uint64_t kMaxAssetBytes = 256u << 20;

// Only A to Z change, so a hash listed as "AB12..." compares equal to the lower-case digits that
// file_sha1_hex returns.
std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Why the file at path is not what check lists, or nothing when it is.
std::optional<std::string> check_mismatch(const fs::path& path, const DownloadCheck& check) {
    // The size goes first because it needs no reading: a file of the wrong length is refused
    // before file_sha1_hex loads it whole.
    auto size = ::file_size(path);
    if (!size) return "het bestand ontbreekt";
    if (check.size && *size != *check.size)
        return std::to_string(*size) + " bytes in plaats van " + std::to_string(*check.size);
    if (check.sha1) {
        auto digest = file_sha1_hex(path);
        // A file that cannot be read counts as a mismatch, with the read error as the reason.
        if (!digest) return digest.error().message;
        if (*digest != to_lower_ascii(*check.sha1)) return "de sha1 klopt niet";
    }
    return std::nullopt;
}

// Follows the keys one level at a time and gives null at the first one that is missing. The result
// points into root, so root must outlive it.
const JsonValue* object_path(const JsonValue& root, std::initializer_list<std::string_view> keys) {
    const JsonValue* at = &root;
    for (std::string_view key : keys) {
        at = json_get(*at, key);
        if (!at) return nullptr;
    }
    return at;
}

// Looks under downloads/<kind> and gives a jar only when address, hash and size are all usable; a
// caller cannot tell which of them was wrong.
std::optional<MojangJar> version_jar(const JsonValue& description, std::string_view kind) {
    const JsonValue* entry = object_path(description, {"downloads", kind});
    if (!entry) return std::nullopt;
    const std::string* url = json_index(*entry, "url").as_string();
    const std::string* sha1 = json_index(*entry, "sha1").as_string();
    const std::optional<double> size = json_index(*entry, "size").as_number();
    if (!url) return std::nullopt;
    // A jar that is run or kept is never taken on trust: without its hash and size
    // there is nothing to check it against.
    if (!sha1 || !is_sha1_hex(*sha1)) return std::nullopt;
    // Writing the test as !(size >= 0) also refuses NaN, for which each comparison is false. The
    // upper bound of 1e15 lies below 2^53, so whole sizes are exact in a double and the cast below
    // cannot overflow.
    if (!size || !(*size >= 0) || *size > 1e15) return std::nullopt;
    return MojangJar{*url, to_lower_ascii(*sha1), static_cast<uint64_t>(*size)};
}

}  // namespace

bool url_has_prefix(std::string_view url, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return url.starts_with(prefix); });
}

bool is_sha1_hex(std::string_view text) {
    if (text.size() != 40) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Holds the whole file in memory while hashing, so memory use follows the file's size.
Result<std::string> file_sha1_hex(const fs::path& path) {
    std::string bytes = TRY(file_read_all(path));
    return hex_encode(sha1_digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

// A folder or a missing path fails at is_file; with an empty check, an existing file is enough.
bool file_matches(const fs::path& path, const DownloadCheck& check) {
    return is_file(path) && !check_mismatch(path, check);
}

bool hide_child_windows() { return env_get("ZARN_DATA").has_value(); }

Result<void> mojang_download(std::string_view url, const fs::path& destination, DownloadNoise noise,
                             const DownloadCheck& check) {
    // The prefixes end in the slash after the host, so a longer host name that merely starts the
    // same way does not match.
    if (!url_has_prefix(url, {kMojangMetaPrefix, kMojangDataPrefix, kMojangResourcesPrefix}))
        return other_error("onverwacht download-adres: " + std::string(url));
    const fs::path part = part_path(destination);
    // Clears what an interrupted run left, so the check below cannot be judging old bytes.
    path_remove_quietly(part);
    CurlDownloadOptions options;
    options.progress = noise == DownloadNoise::Progress;
    options.silent = noise == DownloadNoise::Silent;
    // A listed size doubles as the transfer limit. The limit stays at least 1 even for a listed
    // size of 0; check_mismatch still demands the exact size afterwards.
    options.max_file_bytes = check.size ? std::max<uint64_t>(*check.size, 1) : kMaxDocumentBytes;
    // Half an hour for files with a listed size, two minutes for documents.
    options.max_time_seconds = check.size ? 1800 : 120;
    options.window = hide_child_windows() ? ConsoleWindow::Hidden : ConsoleWindow::Shared;
    const CurlFile file{std::string(url), part};
    // Failure comes in two layers: an error here means the run itself could not be carried out,
    // while a nonzero code below means curl ran and reported a failure.
    auto code = curl_download_files(std::span(&file, 1), options);
    if (!code) {
        path_remove_quietly(part);
        // This depends on the wording of the curl wrapper's message: if that text changes, the
        // hint about Windows is no longer added.
        if (code.error().message.starts_with("kon curl niet starten"))
            return other_error(code.error().message + ". Curl hoort bij Windows 10 en 11");
        return std::move(code).error();
    }
    if (*code != 0) {
        path_remove_quietly(part);
        return other_error("downloaden van " + std::string(url) + " is mislukt: " + curl_failure_reason(*code) +
                           ". Heb je internet?");
    }
    // The check reads the part file, before the rename, so a bad download never replaces an
    // earlier good destination.
    if (auto mismatch = check_mismatch(part, check)) {
        path_remove_quietly(part);
        return other_error(std::string(url) + " is niet goed binnengekomen: " + *mismatch);
    }
    Result<void> renamed = file_rename(part, destination);
    if (!renamed) path_remove_quietly(part);
    return renamed;
}

Result<MojangVersion> mojang_version_json(const fs::path& folder, DownloadNoise noise) {
    const fs::path manifest_path = folder / "manifest.json";
    TRY(mojang_download(std::string(kMojangMetaPrefix) + std::string(kVersionListPath), manifest_path, noise));
    const JsonValue manifest = TRY(json_read_file(manifest_path));
    const JsonArray* versions = json_index(manifest, "versions").as_array();
    if (!versions) return other_error("de versielijst van Mojang heeft een onverwachte vorm");
    const JsonValue* chosen = nullptr;
    // The id must equal kGameVersion exactly, and the search stops at the first match. chosen
    // points into manifest, which therefore has to stay alive until the address and hash are read.
    for (const JsonValue& entry : *versions) {
        const std::string* id = json_index(entry, "id").as_string();
        if (id && *id == kGameVersion) {
            chosen = &entry;
            break;
        }
    }
    if (!chosen) return other_error("Minecraft " + std::string(kGameVersion) + " staat niet in de versielijst van Mojang");
    const std::string* url = json_index(*chosen, "url").as_string();
    if (!url) return other_error("versie zonder adres");
    // The list names the description's hash: a description that does not match it
    // could point at any jar.
    DownloadCheck check;
    if (const std::string* sha1 = json_index(*chosen, "sha1").as_string()) check.sha1 = *sha1;
    const fs::path version_path = folder / "version.json";
    // The check has no size, so this transfer falls under the document limits of 32 MiB and 120
    // seconds.
    TRY(mojang_download(*url, version_path, noise, check));
    MojangVersion version;
    version.description = TRY(json_read_file(version_path));
    // Both jars are required, even for a caller that needs just one or only the description.
    auto server = version_jar(version.description, "server");
    if (!server) return other_error("geen server-jar gevonden voor deze versie");
    auto client = version_jar(version.description, "client");
    if (!client) return other_error("geen client-jar gevonden voor deze versie");
    version.server = std::move(*server);
    version.client = std::move(*client);
    return version;
}

// Objects that are skipped, fail to arrive or fail their check are simply not counted, so a caller
// notices them by comparing the result with the number of entries.
size_t setup_download_with_curl(const std::vector<AssetDownload>& entries, DownloadNoise noise) {
    size_t in_place = 0;
    for (size_t start = 0; start < entries.size(); start += kAssetBatch) {
        const size_t end = std::min(entries.size(), start + kAssetBatch);
        std::vector<CurlFile> files;
        std::vector<const AssetDownload*> wanted;
        for (size_t i = start; i < end; ++i) {
            const AssetDownload& entry = entries[i];
            // An object's name is its SHA-1: anything else is no object of the store
            // and must not reach a path or an address.
            if (!is_sha1_hex(entry.hash)) continue;
            const fs::path part = part_path(entry.destination);
            path_remove_quietly(part);
            // Objects are stored under the first two digits of their hash: "ab12..." is fetched
            // from "ab/ab12...".
            files.push_back({std::string(kMojangResourcesPrefix) + entry.hash.substr(0, 2) + "/" + entry.hash, part});
            // files and wanted grow together, so one index names the same object in both; the loop
            // after the run relies on that. Skipped entries are in neither, which is why
            // entries[i] cannot be used there.
            wanted.push_back(&entry);
        }
        CurlDownloadOptions options;
        options.create_dirs = true;
        options.max_file_bytes = kMaxAssetBytes;
        options.window = hide_child_windows() ? ConsoleWindow::Hidden : ConsoleWindow::Shared;
        options.silent = noise == DownloadNoise::Silent;
        // The run's exit code says little once several files share it: each object is
        // judged by its own bytes below.
        (void)curl_download_files(files, options);
        for (size_t i = 0; i < wanted.size(); ++i) {
            const fs::path& part = files[i].destination;
            // A failed rename lands in the else branch as well, so the part is removed and the
            // object is not counted. A destination listed twice in one batch counts once, because
            // its part file is gone after the first rename.
            if (is_file(part) && !check_mismatch(part, {wanted[i]->hash, std::nullopt}) &&
                file_rename(part, wanted[i]->destination)) {
                ++in_place;
            } else {
                path_remove_quietly(part);
            }
        }
    }
    return in_place;
}
