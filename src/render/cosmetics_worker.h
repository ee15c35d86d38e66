// The "cosmetics" worker: which cape each player chose on the vendor service (asked
// in batches of up to 100 players, each again about once a minute while present), the
// images of those capes, and the capes of the players' game profiles. The game
// thread queues the work and takes the results without waiting; nothing is reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "foundation/png.h"
#include "world/entity_store.h"

inline constexpr size_t kLookupBatch = 100;
inline constexpr uint64_t kLookupIntervalNanos = 60'000'000'000;

struct LookupPlayers {
    std::vector<Uuid> uuids;
};
struct FetchCosmetic {
    std::string id;
};
struct FetchProfileCape {
    std::string texture_id;
    Uuid uuid;
};
using CosmeticsRequest = std::variant<LookupPlayers, FetchCosmetic, FetchProfileCape>;

struct PlayerCosmetic {
    Uuid uuid;
    std::optional<std::string> cape;
};
struct CosmeticPlayers {
    std::vector<PlayerCosmetic> players;
};
struct CosmeticImage {
    std::string id;
    PngImage image;
};
struct ProfileCapeImage {
    PngImage image;
    Uuid uuid;
};
using CosmeticsResult = std::variant<CosmeticPlayers, CosmeticImage, ProfileCapeImage>;

struct CosmeticsClient {
    // Made, moved and freed in this library, once, not inline in every file of the game.
    CosmeticsClient() noexcept;
    CosmeticsClient(CosmeticsClient&&) noexcept;
    CosmeticsClient& operator=(CosmeticsClient&&) noexcept;
    ~CosmeticsClient();

    std::optional<ChannelSender<CosmeticsRequest>> requests;  // absent when the worker did not start
    ChannelReceiver<CosmeticsResult> results;
    std::unordered_map<Uuid, uint64_t, UuidHash> last_lookup;  // monotonic nanoseconds
    std::unordered_set<Uuid, UuidHash> capes_requested;
    std::unordered_set<std::string> ids_requested;
};

// Starts the detached thread "cosmetics" over the vendor address and the data folder.
CosmeticsClient cosmetics_thread_start();

// 1 to 32 bytes of "a" to "z", "0" to "9", "_" and "-".
bool cosmetic_id_valid(std::string_view id);

// The UUID as 32 lower-case hex digits, as the vendor service names players.
std::string uuid_hex(const Uuid& uuid);

// The lookup address for a batch: base + "/api/cosmetics/players?uuids=" + the UUIDs
// joined by ",".
std::string cosmetics_lookup_address(std::string_view base, const std::vector<Uuid>& uuids);

// Each UUID's cape by the vendor's reply, in the batch's order: the reply's member of
// that UUID must be an object whose "cape" is a valid id, else the player has none
// (so a reply that is not a JSON object clears the whole batch).
std::vector<PlayerCosmetic> cosmetics_lookup_reply(std::string_view body, const std::vector<Uuid>& uuids);

// Once a frame: looks up at most 100 player entities that were never looked up or
// last more than 60 s before now.
void cosmetics_request_players(CosmeticsClient& client, const std::unordered_map<int32_t, Entity, EntityIdHash>& entities,
                               uint64_t now_nanos);

// The profile cape of the player's property, queued once per UUID and run.
void cape_request_from_profile(CosmeticsClient& client, const Uuid& uuid, std::string_view property);

// A valid id's image, requested once per run.
void cosmetics_register_id(CosmeticsClient& client, const std::string& id);

// One finished result, never waiting.
std::optional<CosmeticsResult> cosmetics_results_recv(CosmeticsClient& client);

// The worker loop, one request at a time in arrival order, until every requests end
// is gone.
void cosmetics_fetch(ChannelReceiver<CosmeticsRequest>& requests, const ChannelSender<CosmeticsResult>& results,
                     const std::string& base, const std::filesystem::path& data_folder);
