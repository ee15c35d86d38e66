/*
 * Takes the loader from start to end on its own thread: index, bank, hand-over, then downloads.
 * Two channels join it to the game: one carries the bank out, the other carries requests back, and
 * its sending end travels inside the bank. Whatever the thread itself needs from the bank must
 * therefore be worked out before the bank is sent.
 */
#include "audio/soundlib_loader.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "foundation/folders.h"
#include "foundation/json_file.h"
#include "foundation/sha.h"
#include "gamedata/game_version.h"
#include "gamedata/mojang.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/thread.h"

namespace {

namespace fs = std::filesystem;

// A request from the game waits for the batch that is running, so this size limits that delay.
constexpr size_t kBackgroundBatch = 40;
constexpr size_t kLoaderStack = 1 << 20;

// Lower-case digits with the high half first (0x3f gives "3f"), so the text can be compared with
// the hashes in the bank.
std::string sha1_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto digest = sha1_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    std::string hex;
    hex.reserve(40);
    for (uint8_t b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// symlink_status does not follow links, so a link counts as no file, as does a missing path or an
// error.
bool is_regular_file_itself(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

Result<JsonValue> download_index(const fs::path& tmp, const fs::path& index_file) {
    const MojangVersion version = TRY(mojang_version_json(tmp, DownloadNoise::Silent));
    const JsonValue& asset_index = version.description["assetIndex"];
    const std::string* url = asset_index["url"].as_string();
    const std::string* sha1 = asset_index["sha1"].as_string();
    // The test below is written as !(>= 0) so that it refuses NaN as well as negative sizes before
    // the cast to unsigned.
    const std::optional<double> size = asset_index["size"].as_number();
    // The index is kept for good, so it is checked as every kept download is.
    if (!url || !sha1 || !size || !(*size >= 0)) return other_error("geen asset-index voor deze versie");
    const fs::path downloaded = tmp / "index.json";
    TRY(mojang_download(*url, downloaded, DownloadNoise::Silent, DownloadCheck{*sha1, static_cast<uint64_t>(*size)}));
    // Parsed before it is moved into place, so text that is not JSON does not become the cached
    // index.
    JsonValue index = TRY(json_read_file(downloaded));
    (void)dir_create_all(index_file.parent_path());
    // A rename can fail, for instance between volumes, hence the copy. If both fail, the index in
    // memory still serves this run.
    if (!file_rename(downloaded, index_file).ok()) (void)file_copy_replace(downloaded, index_file);
    return index;
}

void download_and_verify(const std::vector<ObjectRequest>& batch) {
    std::vector<ObjectRequest> wanted;
    for (const ObjectRequest& request : batch) {
        // Spares a second download when the game asks for a file that a background batch has
        // already brought.
        if (!is_regular_file_itself(request.path)) wanted.push_back(request);
    }
    if (wanted.empty()) return;
    std::vector<AssetDownload> downloads;
    downloads.reserve(wanted.size());
    for (const ObjectRequest& request : wanted) downloads.push_back({request.hash, request.path});
    (void)setup_download_with_curl(downloads, DownloadNoise::Silent);
    for (const ObjectRequest& request : wanted) {
        Result<std::string> bytes = file_read_all(request.path);
        // The bank judges a file by its length alone, so the hash is compared here. A file that
        // fails is removed, or later lookups could take it for the sound.
        if (!bytes.ok() || sha1_hex(*bytes) != request.hash) path_remove_quietly(request.path);
    }
}

}  // namespace

SoundLoaderPlaces sound_loader_places() {
    SoundLoaderPlaces places;
    places.data_dir = data_dir();
    if (std::optional<std::string> app_data = user_home_dirs().app_data) places.app_data = path_from_utf8(*app_data);
    // Being set is enough: ZARN_OFFLINE=0 means offline too.
    places.offline = env_get("ZARN_OFFLINE").has_value();
    return places;
}

fs::path sound_index_path(const SoundLoaderPlaces& places) {
    return places.data_dir / "assets" / ("index-" + std::string(kGameVersion) + ".json");
}

Result<JsonValue> soundlib_asset_index(const SoundLoaderPlaces& places) {
    const fs::path index_file = sound_index_path(places);
    if (Result<JsonValue> cached = json_read_file(index_file); cached.ok()) return cached;
    if (places.offline) return other_error("offline");
    const fs::path tmp = places.data_dir / "tmp-index";
    TRY(dir_create_all(tmp));
    // Held as a Result without TRY, so that the folder is also removed after a failed download.
    Result<JsonValue> index = download_index(tmp, index_file);
    (void)path_remove_all(tmp);
    return index;
}

std::vector<fs::path> soundlib_object_dirs(const SoundLoaderPlaces& places) {
    std::vector<fs::path> dirs = {places.data_dir / "assets" / "objects"};
    if (places.app_data) {
        for (const char* launcher : {".minecraft", "ATLauncher", "PrismLauncher"})
            dirs.push_back(*places.app_data / launcher / "assets" / "objects");
    }
    return dirs;
}

std::vector<ObjectRequest> soundlib_missing_list(const SoundBank& bank) {
    std::unordered_set<std::string> streamed;
    for (const auto& [event, entries] : bank.events) {
        for (const SoundEntry& entry : entries) {
            // Stored as asset names, the form the walk compares. One streamed entry leaves the
            // file out, even when another entry plays it unstreamed. An entry that names an event
            // has no file of its own.
            if (entry.stream && !entry.is_event) streamed.insert(sound_asset_name(entry.name));
        }
    }
    std::vector<ObjectRequest> missing;
    SoundObjectWalk walk = sound_object_walk(bank, streamed);
    while (std::optional<ObjectRequest> request = soundlib_next_sound_object(walk)) missing.push_back(std::move(*request));
    // std::unique drops equal neighbours, so equal requests must be brought together first. They
    // arise when two asset names have the same contents and so share a hash and a path.
    std::sort(missing.begin(), missing.end(), [](const ObjectRequest& a, const ObjectRequest& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.path < b.path;
    });
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    return missing;
}

void soundlib_serve_requests(ChannelReceiver<ObjectRequest>& requests, std::vector<ObjectRequest> missing) {
    size_t next_missing = 0;
    for (;;) {
        std::vector<ObjectRequest> batch;
        while (std::optional<ObjectRequest> waiting = requests.poll()) batch.push_back(std::move(*waiting));
        if (batch.empty() && next_missing < missing.size()) {
            // With 100 missing files the batches are 0 to 39, 40 to 79 and 80 to 99, and the
            // game's requests are looked at between them.
            const size_t end = std::min(missing.size(), next_missing + kBackgroundBatch);
            batch.assign(missing.begin() + static_cast<ptrdiff_t>(next_missing), missing.begin() + static_cast<ptrdiff_t>(end));
            next_missing = end;
        }
        if (batch.empty()) {
            // Blocks here once no request waits and the background list is used up, so an idle
            // loader does not spin.
            std::optional<ObjectRequest> request = requests.receive();
            if (!request) return;  // the game dropped its bank
            batch.push_back(std::move(*request));
        }
        download_and_verify(batch);
    }
}

void soundlib_loader_thread(ChannelSender<SoundBank> bank_sender, SoundLoaderPlaces places) {
    Result<JsonValue> index = soundlib_asset_index(places);
    if (!index.ok()) return;
    const std::vector<fs::path> dirs = soundlib_object_dirs(places);
    auto [request_sender, request_receiver] = channel_new<ObjectRequest>();
    std::optional<SoundBank> bank = soundlib_load_sounds_json(*index, dirs);
    if (!bank) {
        // Fetched even offline: without it no sound has a name.
        const std::string* hash = (*index)["objects"]["minecraft/sounds.json"]["hash"].as_string();
        if (!hash) return;
        (void)setup_download_with_curl({AssetDownload{*hash, object_file_path(dirs.front(), *hash)}}, DownloadNoise::Silent);
        bank = soundlib_load_sounds_json(*index, dirs);
        if (!bank) return;
    }
    // Has to come before the send, which moves the bank away.
    std::vector<ObjectRequest> missing = soundlib_missing_list(*bank);
    // The sending end now lives and dies with the bank: destroying the bank closes the channel,
    // which ends the serving loop.
    bank->requests = std::move(request_sender);
    // Nobody to download for when the game has gone before the bank arrived.
    if (!bank_sender.send(std::move(*bank)) || places.offline) return;
    bank_sender.reset();
    soundlib_serve_requests(request_receiver, std::move(missing));
}

ChannelReceiver<SoundBank> soundlib_start_loader() {
    auto [sender, receiver] = channel_new<SoundBank>();
    SoundLoaderPlaces places = sound_loader_places();
    (void)thread_start_named(
        "geluiden laden",
        [sender = std::move(sender), places = std::move(places)]() mutable {
            soundlib_loader_thread(std::move(sender), std::move(places));
        },
        kLoaderStack);
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(receiver);
}
