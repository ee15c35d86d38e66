/*
 * Runs skin downloads on a thread of their own, joined to the game by two channels. The game side
 * sends requests through the client; the worker fetches and normalises each image and sends it
 * back for the game to poll. The loop ends once the client's sending end is gone, which is what
 * stops the thread.
 */
#include "render/skins_worker.h"

#include <memory>

#include "foundation/folders.h"
#include "platform/thread.h"
#include "render/skin_download.h"
#include "render/skin_normalise.h"
#include "render/skin_profile.h"

namespace {

// curl runs as a child process; the worker itself only decodes a small PNG.
constexpr size_t kSkinsWorkerStack = 512 * 1024;

}  // namespace

SkinsClient::SkinsClient() noexcept = default;
SkinsClient::SkinsClient(SkinsClient&&) noexcept = default;
SkinsClient& SkinsClient::operator=(SkinsClient&&) noexcept = default;
SkinsClient::~SkinsClient() = default;

SkinsClient skins_thread_start() {
    auto [request_sender, request_receiver] = channel_new<SkinRequest>();
    auto [result_sender, result_receiver] = channel_new<SkinResult>();
    SkinsClient client;
    client.results = std::move(result_receiver);
    // The closure shares ownership of the receiver, which so outlives this function; the data
    // folder is looked up on the caller's thread.
    auto receiver = std::make_shared<ChannelReceiver<SkinRequest>>(std::move(request_receiver));
    auto started = thread_start_named(
        "skins",
        [receiver, results = result_sender, folder = data_dir()] { skins_thread_main(*receiver, results, folder); },
        kSkinsWorkerStack);
    // On failure the sender dies with this function, and the empty requests member makes
    // skin_request_from_profile drop what it is given.
    if (started.ok()) client.requests = std::move(request_sender);
    return client;
}

void skin_request_from_profile(SkinsClient& client, const Uuid& uuid, std::string_view property) {
    // Every frame asks again for every listed player: the plain lookup keeps that cheap.
    if (client.requested.contains(uuid)) return;
    // Marked before decoding, so that a property that fails is not decoded again on every frame.
    client.requested.insert(uuid);
    const std::optional<JsonValue> textures = profile_textures_json(property);
    if (!textures) return;
    std::optional<ProfileSkin> skin = profile_skin(*textures);
    if (!skin || !client.requests) return;
    (void)client.requests->send(SkinRequest{uuid, std::move(skin->texture_id), skin->slim});
}

void skins_thread_main(ChannelReceiver<SkinRequest>& requests, const ChannelSender<SkinResult>& results,
                       const std::filesystem::path& data_folder) {
    while (std::optional<SkinRequest> request = requests.receive()) {
        const std::optional<PngImage> image = cached_image_fetch(skin_cache_path(data_folder, request->texture_id),
                                                                 texture_server_address(request->texture_id));
        // A failure sends nothing back; the worker goes on to the next request.
        if (!image) continue;
        std::optional<PngImage> skin = skin_normalise(*image);
        if (!skin) continue;
        (void)results.send(SkinResult{request->uuid, std::move(*skin), request->slim});
    }
}
