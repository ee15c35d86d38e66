// The "skins" worker: every player seen in the player list once gets the skin of its
// game profile, downloaded into the skin cache, normalised and handed back to the
// game thread. The game thread never waits on it, and nothing here is reported:
// whatever fails leaves the player in the default skin for the rest of the run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/channel.h"
#include "foundation/png.h"
#include "world/entity_store.h"

struct SkinRequest {
    Uuid uuid;
    std::string texture_id;
    bool slim = false;
};

struct SkinResult {
    Uuid uuid;
    PngImage image;  // 64 x 64 RGBA
    bool slim = false;
};

struct SkinsClient {
    // Made, moved and freed in this library, once, not inline in every file of the game.
    SkinsClient() noexcept;
    SkinsClient(SkinsClient&&) noexcept;
    SkinsClient& operator=(SkinsClient&&) noexcept;
    ~SkinsClient();

    std::optional<ChannelSender<SkinRequest>> requests;  // absent when the worker did not start
    ChannelReceiver<SkinResult> results;
    std::unordered_set<Uuid, UuidHash> requested;  // never cleared: one attempt per player and run
};

// Starts the detached thread "skins" over the data folder's cache; without a thread
// the client has no requests end and every request is dropped.
SkinsClient skins_thread_start();

// Queues the skin download of one player the first time it is called for the UUID;
// a property that does not name a skin on the texture server queues nothing, and the
// player is not looked at again either way.
void skin_request_from_profile(SkinsClient& client, const Uuid& uuid, std::string_view property);

// The worker loop, one request at a time in arrival order, until every requests end
// is gone.
void skins_thread_main(ChannelReceiver<SkinRequest>& requests, const ChannelSender<SkinResult>& results,
                       const std::filesystem::path& data_folder);
