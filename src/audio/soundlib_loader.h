// The sound loader thread "geluiden laden": finds the asset index (cached in the data
// folder or downloaded), builds the sound bank, hands it to the game once, and then
// downloads missing sound objects: every one the game asks for first, the likely ones
// in the background, at most 40 at a time. It reports nothing; a sound whose file
// never arrives simply stays silent.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "audio/soundlib_bank.h"
#include "base/channel.h"
#include "base/error.h"
#include "foundation/json.h"

struct SoundLoaderPlaces {
    std::filesystem::path data_dir;
    std::optional<std::filesystem::path> app_data;  // where launchers keep their folders
    bool offline = false;                           // ZARN_OFFLINE: no downloads but sounds.json
};

// From ZARN_DATA, APPDATA (else HOME) and ZARN_OFFLINE.
SoundLoaderPlaces sound_loader_places();

// "assets/index-26.3.json" in the data folder.
std::filesystem::path sound_index_path(const SoundLoaderPlaces& places);

// The cached index, else (online) the version's index downloaded, checked against the
// SHA-1 and size the version description lists, and kept. "tmp-index" is gone after.
Result<JsonValue> soundlib_asset_index(const SoundLoaderPlaces& places);

// The data folder's objects first (the download target), then the launchers'.
std::vector<std::filesystem::path> soundlib_object_dirs(const SoundLoaderPlaces& places);

// The requests of the walk over the bank's missing files, streamed sounds left out,
// sorted by hash and path without repeats.
std::vector<ObjectRequest> soundlib_missing_list(const SoundBank& bank);

// Serves the game's requests before the missing list's batches until the game drops
// its bank (the channel closes).
void soundlib_serve_requests(ChannelReceiver<ObjectRequest>& requests, std::vector<ObjectRequest> missing);

void soundlib_loader_thread(ChannelSender<SoundBank> bank_sender, SoundLoaderPlaces places);

// Starts the thread; the bank arrives on the returned end, or never.
ChannelReceiver<SoundBank> soundlib_start_loader();
