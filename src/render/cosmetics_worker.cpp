/*
 * Keeps the network and disk work for capes off the calling thread by means of two channels. The
 * functions that take a CosmeticsClient check what was already asked, note the new request and
 * queue it. On the worker, cosmetics_fetch takes each request, does the slow fetch and sends a
 * result, which the caller collects through cosmetics_results_recv. A failed fetch sends nothing.
 * Images are not queued again after that, because their ids or UUIDs stay marked, while player
 * lookups fall due again after the interval.
 */
#include "render/cosmetics_worker.h"

#include <memory>

#include "base/utf8.h"
#include "foundation/folders.h"
#include "foundation/json.h"
#include "platform/thread.h"
#include "render/skin_download.h"
#include "render/skin_profile.h"

namespace {

constexpr size_t kCosmeticsWorkerStack = 512 * 1024;
// Past this many remembered lookups the stale ones go: a player looked up more than a
// minute ago is due again anyway, so forgetting it changes nothing.
constexpr size_t kLookupMemory = 4096;

bool lookup_due(const CosmeticsClient& client, const Uuid& uuid, uint64_t now) {
    const auto last = client.last_lookup.find(uuid);
    if (last == client.last_lookup.end()) return true;
    // A time earlier than the stored one counts as age 0; the unsigned subtraction would otherwise
    // wrap to a huge age and make the player due at once.
    const uint64_t age = now > last->second ? now - last->second : 0;
    return age > kLookupIntervalNanos;
}

void forget_stale_lookups(CosmeticsClient& client, uint64_t now) {
    // The entries erased here are ones lookup_due would let through anyway. The map can stay above
    // the limit while its entries are fresh.
    if (client.last_lookup.size() <= kLookupMemory) return;
    std::erase_if(client.last_lookup, [now](const auto& entry) {
        return now > entry.second && now - entry.second > kLookupIntervalNanos;
    });
}

void serve_lookup(const LookupPlayers& lookup, const ChannelSender<CosmeticsResult>& results, const std::string& base) {
    const std::optional<std::string> body = curl_fetch(cosmetics_lookup_address(base, lookup.uuids));
    // No body means no result at all, whereas a body that does not parse still yields an answer
    // that gives every player in the batch no cape.
    if (!body) return;
    (void)results.send(CosmeticPlayers{cosmetics_lookup_reply(*body, lookup.uuids)});
}

}  // namespace

CosmeticsClient::CosmeticsClient() noexcept = default;
CosmeticsClient::CosmeticsClient(CosmeticsClient&&) noexcept = default;
CosmeticsClient& CosmeticsClient::operator=(CosmeticsClient&&) noexcept = default;
CosmeticsClient::~CosmeticsClient() = default;

CosmeticsClient cosmetics_thread_start() {
    auto [request_sender, request_receiver] = channel_new<CosmeticsRequest>();
    auto [result_sender, result_receiver] = channel_new<CosmeticsResult>();
    CosmeticsClient client;
    client.results = std::move(result_receiver);
    // The lambda below is not mutable, so its captures are const; going through a pointer still
    // gives cosmetics_fetch the non-const receiver it takes.
    auto receiver = std::make_shared<ChannelReceiver<CosmeticsRequest>>(std::move(request_receiver));
    // The address and the folder are read while the captures are set up, on the calling thread,
    // and the worker keeps its own copies.
    auto started = thread_start_named(
        "cosmetics",
        [receiver, results = result_sender, base = vendor_base_url(), folder = data_dir()] {
            cosmetics_fetch(*receiver, results, base, folder);
        },
        kCosmeticsWorkerStack);
    // Without a thread the sender stays absent. The queueing functions test for that before they
    // send, but still mark their requests as made.
    if (started.ok()) client.requests = std::move(request_sender);
    return client;
}

// Ids become part of a file name and of an address, and this alphabet has neither a dot nor a
// slash. The direct comparisons do not depend on the locale.
bool cosmetic_id_valid(std::string_view id) {
    if (id.empty() || id.size() > 32) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

std::string uuid_hex(const Uuid& uuid) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // The highest four bits come first: i = 0 shifts by 60 and i = 15 by 0, so a half with the
        // value 1 prints as fifteen zeros and a 1.
        out[size_t(i)] = kDigits[(uuid.most >> (60 - 4 * i)) & 15];
        out[size_t(16 + i)] = kDigits[(uuid.least >> (60 - 4 * i)) & 15];
    }
    return out;
}

std::string cosmetics_lookup_address(std::string_view base, const std::vector<Uuid>& uuids) {
    std::string address = std::string(base) + "/api/cosmetics/players?uuids=";
    for (size_t i = 0; i < uuids.size(); ++i) {
        if (i) address += ',';
        address += uuid_hex(uuids[i]);
    }
    return address;
}

std::vector<PlayerCosmetic> cosmetics_lookup_reply(std::string_view body, const std::vector<Uuid>& uuids) {
    auto parsed = json_parse(utf8_lossy(body));
    const JsonValue root = parsed.ok() ? std::move(parsed).value() : JsonValue{};
    std::vector<PlayerCosmetic> players;
    players.reserve(uuids.size());
    for (const Uuid& uuid : uuids) {
        PlayerCosmetic player{uuid, std::nullopt};
        const JsonValue* entry = json_get(root, uuid_hex(uuid));
        if (entry && entry->is_object()) {
            const JsonValue* cape = json_get(*entry, "cape");
            if (cape && cape->as_string() && cosmetic_id_valid(*cape->as_string())) player.cape = *cape->as_string();
        }
        players.push_back(std::move(player));
    }
    return players;
}

void cosmetics_request_players(CosmeticsClient& client, const std::unordered_map<int32_t, Entity, EntityIdHash>& entities,
                               uint64_t now_nanos) {
    std::vector<Uuid> picked;
    for (const auto& [id, entity] : entities) {
        if (entity.type_name != "player" || entity.uuid == Uuid{} || !lookup_due(client, entity.uuid, now_nanos)) continue;
        picked.push_back(entity.uuid);
        // Players beyond the batch are not marked, so the next call finds them still due. With 250
        // new players, three calls take 100, 100 and 50.
        if (picked.size() == kLookupBatch) break;
    }
    if (picked.empty()) return;
    forget_stale_lookups(client, now_nanos);
    // The time is stored when the lookup is queued, not when it is answered, so a slow or failed
    // one is not repeated every frame. This has to happen before picked is moved into the request.
    for (const Uuid& uuid : picked) client.last_lookup[uuid] = now_nanos;
    if (client.requests) (void)client.requests->send(LookupPlayers{std::move(picked)});
}

void cape_request_from_profile(CosmeticsClient& client, const Uuid& uuid, std::string_view property) {
    if (client.capes_requested.contains(uuid)) return;
    // Marked before the property is read, so a property without textures or without a cape is not
    // parsed again on later calls.
    client.capes_requested.insert(uuid);
    const std::optional<JsonValue> textures = profile_textures_json(property);
    if (!textures) return;
    std::optional<std::string> id = profile_cape_id(*textures);
    if (!id || !client.requests) return;
    (void)client.requests->send(FetchProfileCape{std::move(*id), uuid});
}

void cosmetics_register_id(CosmeticsClient& client, const std::string& id) {
    // The order of the tests matters: an invalid id is never remembered, and a repeated one stops
    // at the insert, whose second member is then false.
    if (!cosmetic_id_valid(id) || !client.ids_requested.insert(id).second || !client.requests) return;
    (void)client.requests->send(FetchCosmetic{id});
}

std::optional<CosmeticsResult> cosmetics_results_recv(CosmeticsClient& client) { return client.results.poll(); }

void cosmetics_fetch(ChannelReceiver<CosmeticsRequest>& requests, const ChannelSender<CosmeticsResult>& results,
                     const std::string& base, const std::filesystem::path& data_folder) {
    // An empty optional from receive ends the loop. A result that cannot be sent is dropped and
    // the loop goes on.
    while (std::optional<CosmeticsRequest> request = requests.receive()) {
        if (const auto* lookup = std::get_if<LookupPlayers>(&*request)) {
            serve_lookup(*lookup, results, base);
        } else if (const auto* cosmetic = std::get_if<FetchCosmetic>(&*request)) {
            // Written through ".part" like the skins, so a crash mid-write cannot leave a
            // truncated image that every later run would fail on.
            std::optional<PngImage> image = cached_image_fetch(data_folder / "cosmetics" / (cosmetic->id + ".png"),
                                                               base + "/cosmetics/" + cosmetic->id + ".png");
            if (image) (void)results.send(CosmeticImage{cosmetic->id, std::move(*image)});
        } else if (const auto* cape = std::get_if<FetchProfileCape>(&*request)) {
            // Both the path and the address come from the texture id, so players with the same
            // cape share one file. The UUID travels along to tell whose cape the result is.
            std::optional<PngImage> image = cached_image_fetch(skin_cache_path(data_folder, cape->texture_id),
                                                               texture_server_address(cape->texture_id));
            if (image) (void)results.send(ProfileCapeImage{std::move(*image), cape->uuid});
        }
    }
}
