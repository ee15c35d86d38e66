// The skin and cosmetics workers against the fake curl, the lookup batching on a
// driven clock, and the game thread's intake of what they send back.
#include <gtest/gtest.h>

#include "render/cosmetics_worker.h"
#include "render/player_models.h"
#include "render/skin_download.h"
#include "render/skin_fixture.h"
#include "render/skin_intake.h"
#include "render/skins_worker.h"
#include "support/platform_skip.h"

namespace {
namespace skin_workers_test {

namespace fs = std::filesystem;
using skin_test::DownloadWorld;

// A skin of 64 wide in one colour: height 32 is the old layout, 64 the new one. The red value
// tells textures apart, and the alpha of 200 gives the later check for an opaque leg something to
// prove.
std::vector<uint8_t> skin_png(uint32_t height, uint8_t red) { return test_png_filled(64, height, red, 10, 20, 200); }

// Runs the worker's main function on the test's own thread. All requests are queued first, and the
// results are collected after it returns, in the order of the requests that succeeded.
std::vector<SkinResult> run_skins(const DownloadWorld& world, const std::vector<SkinRequest>& requests) {
    auto [request_sender, request_receiver] = channel_new<SkinRequest>();
    auto [result_sender, result_receiver] = channel_new<SkinResult>();
    for (const SkinRequest& request : requests) request_sender.send(request);
    // Dropping the sender closes the channel, which is how the worker learns that no more requests
    // will come. With the sender still open the call below would keep waiting.
    request_sender.reset();
    skins_thread_main(request_receiver, result_sender, world.data);
    std::vector<SkinResult> results;
    while (auto result = result_receiver.poll()) results.push_back(std::move(*result));
    return results;
}

// The same arrangement for the cosmetics worker, with the fake vendor's address passed in. The
// requests are taken by value because they are moved into the channel.
std::vector<CosmeticsResult> run_cosmetics(const DownloadWorld& world, std::vector<CosmeticsRequest> requests) {
    auto [request_sender, request_receiver] = channel_new<CosmeticsRequest>();
    auto [result_sender, result_receiver] = channel_new<CosmeticsResult>();
    for (CosmeticsRequest& request : requests) request_sender.send(std::move(request));
    request_sender.reset();
    cosmetics_fetch(request_receiver, result_sender, world.vendor_base(), world.data);
    std::vector<CosmeticsResult> results;
    while (auto result = result_receiver.poll()) results.push_back(std::move(*result));
    return results;
}

std::vector<fs::path> files_under(const fs::path& folder) {
    std::vector<fs::path> files;
    // Iterating a folder that does not exist would throw, and a run that cached nothing may not
    // have made one.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
    // Directory iteration has no fixed order, so the paths are sorted before tests compare them
    // with a list.
    std::sort(files.begin(), files.end());
    return files;
}

// Six requests name five different ids. Three give a result: alex and bob share aa11, and carl has
// bb22. The other three fail in different ways: not served, one byte over the download cap, and a
// PNG of the wrong size.
TEST(SkinsWorker, DownloadsEachTextureOnceOverHttpsIntoTheCache) {
    ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
    DownloadWorld world("SkinsWorker.Downloads");
    world.serve_texture("aa11", skin_png(32, 100));
    world.serve_texture("bb22", skin_png(64, 150));
    world.serve_texture("big1", std::vector<uint8_t>(kImageDownloadCap + 1, 7));
    world.serve_texture("wide", test_png_filled(128, 128, 1, 2, 3));
    const Uuid alex{0, 1}, bob{0, 2}, carl{0, 3}, dave{0, 4}, eve{0, 5}, fay{0, 6};
    const auto results = run_skins(world, {{alex, "aa11", false}, {bob, "aa11", true}, {carl, "bb22", false},
                                           {dave, "gone", false}, {eve, "big1", false}, {fay, "wide", false}});
    // Failed requests send no result at all, so the three successes sit at indexes 0 to 2.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].uuid, alex);
    EXPECT_FALSE(results[0].slim);
    EXPECT_EQ(results[1].uuid, bob);
    EXPECT_TRUE(results[1].slim);
    EXPECT_EQ(results[2].uuid, carl);
    for (const SkinResult& result : results) {
        EXPECT_EQ(result.image.width, 64u);
        EXPECT_EQ(result.image.height, 64u);
    }
    // The old layout came back in the new one: its left leg is a copy, opaque.
    EXPECT_EQ(results[0].image.rgba[(size_t(52) * 64 + 20) * 4], 100);
    // Pixel (20, 52) lies below the 32 rows that were served, so it can only have been filled by
    // the conversion to the new layout. Its fourth byte is alpha, which was 200 in the served
    // image.
    EXPECT_EQ(results[0].image.rgba[(size_t(52) * 64 + 20) * 4 + 3], 255);

    // One download per texture id; the second player read the cache. Nothing of the
    // missing or oversized files stays; the image of the wrong size stays cached.
    EXPECT_EQ(files_under(world.data), (std::vector<fs::path>{"skins/aa/aa11", "skins/bb/bb22", "skins/wi/wide"}));
    const auto runs = world.curl_runs();
    ASSERT_EQ(runs.size(), 5u);
    for (const char* id : {"aa11", "bb22", "gone", "big1", "wide"}) {
        // The closing quote is part of the search text, so an id that merely begins with the
        // wanted one is not counted.
        const auto named = std::count_if(runs.begin(), runs.end(), [&](const std::string& run) {
            return run.find(std::string("\"https://textures.minecraft.net/texture/") + id + "\"") != std::string::npos;
        });
        EXPECT_EQ(named, 1) << id;
    }
    // Curl writes to a name ending in .part. The listing above has no such name left, so a
    // finished download gets its final name afterwards and failed ones leave nothing behind.
    EXPECT_NE(runs[0].find((world.data / "skins/aa/aa11.part").string()), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find("\"--max-filesize\", \"1048576\""), std::string::npos) << runs[0];

    // A later run finds the cache and downloads nothing.
    const auto again = run_skins(world, {{dave, "aa11", false}});
    // Dave's own request failed before, yet he gets a skin now: the cache goes by texture id and
    // not by player. The run count is cumulative, so five means that nothing new was fetched.
    EXPECT_EQ(again.size(), 1u);
    EXPECT_EQ(world.curl_runs().size(), 5u);
}

// Covers the three kinds of request in one run: a lookup for several players, a cosmetic image by
// id, and a profile cape by texture id.
TEST(CosmeticsWorker, LooksUpCapesAndFetchesTheirImages) {
    ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
    DownloadWorld world("CosmeticsWorker.Lookups");
    // Alex's digits all differ within each half, so swapped halves or bytes would show. Bob's
    // value is nearly all zeros and checks that leading zeros are kept, which makes 32 digits
    // without dashes.
    const Uuid alex{0x0123456789abcdefULL, 0xfedcba9876543210ULL}, bob{0, 2}, carl{0, 3};
    const std::string bob_hex = uuid_hex(bob);
    EXPECT_EQ(uuid_hex(alex), "0123456789abcdeffedcba9876543210");
    EXPECT_EQ(bob_hex, "00000000000000000000000000000002");
    // The reply names alex and bob but leaves out carl, who must still get an entry in the result,
    // without a cape.
    world.serve_vendor("api/cosmetics/players",
                       R"({")" + uuid_hex(alex) + R"(":{"cape":"rood_1"},")" + bob_hex + R"(":{"cape":"Rood"}})");
    const auto cape = test_png_filled(64, 32, 200, 0, 0);
    DownloadWorld::write(world.serve / skin_test::kVendorHost / "cosmetics/rood_1.png", cape);
    world.serve_texture("cc33", test_png_filled(64, 32, 0, 0, 200));

    auto results = run_cosmetics(world, {LookupPlayers{{alex, bob, carl}}, FetchCosmetic{"rood_1"},
                                         FetchCosmetic{"geen"}, FetchProfileCape{"cc33", carl}});
    // Four requests give three results, because "geen" is not served and its failure is silent.
    // The rest keep the order of the requests.
    ASSERT_EQ(results.size(), 3u);
    const auto& players = std::get<CosmeticPlayers>(results[0]).players;
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0].cape, std::optional<std::string>("rood_1"));
    EXPECT_EQ(players[1].cape, std::nullopt);  // capitals are no id
    EXPECT_EQ(players[2].cape, std::nullopt);
    EXPECT_EQ(std::get<CosmeticImage>(results[1]).id, "rood_1");
    const auto& profile = std::get<ProfileCapeImage>(results[2]);
    EXPECT_EQ(profile.uuid, carl);
    EXPECT_EQ(profile.image.height, 32u);  // capes are not normalised
    // Cosmetic images are cached under their id, while profile capes come from the texture server
    // and share the cache folders of the skins.
    EXPECT_EQ(files_under(world.data), (std::vector<fs::path>{"cosmetics/rood_1.png", "skins/cc/cc33"}));
    const auto runs = world.curl_runs();
    ASSERT_FALSE(runs.empty());
    // The whole batch goes out as one request, with the uuids separated by commas in the order
    // given.
    EXPECT_NE(runs[0].find("\"https://vendor.test/api/cosmetics/players?uuids=" + uuid_hex(alex) + "," + bob_hex + "," +
                           uuid_hex(carl) + "\""),
              std::string::npos)
        << runs[0];

    // A reply that is not JSON clears the batch; a failed request sends nothing.
    world.serve_vendor("api/cosmetics/players", "<html>storing</html>");
    results = run_cosmetics(world, {LookupPlayers{{alex}}});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(std::get<CosmeticPlayers>(results[0]).players[0].cape, std::nullopt);
    // Without the served file the request itself fails. No result is then sent, unlike the
    // unreadable reply above, which did send one with empty capes.
    fs::remove(world.serve / skin_test::kVendorHost / "api/cosmetics/players");
    EXPECT_TRUE(run_cosmetics(world, {LookupPlayers{{alex}}}).empty());
}

// The lookup reply is capped where curl's output is read: a reply of exactly the cap is
// read, one far past it is cut off and the batch's capes stay as they were.
TEST(CosmeticsWorker, ALookupReplyPastItsCapChangesNothing) {
    ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
    DownloadWorld world("CosmeticsWorker.ReplyCap");
    const Uuid alex{0, 1};
    // The valid cape comes first and a filler member follows, so the length can be chosen freely
    // while the text stays valid JSON.
    std::string reply = R"({")" + uuid_hex(alex) + R"(":{"cape":"rood"},"opvulling":")";
    const std::string close = "\"}";
    // The filler takes what is left after the opening text and the two closing characters, which
    // makes the total exactly kLookupReplyCap.
    reply += std::string(kLookupReplyCap - reply.size() - close.size(), 'x') + close;
    ASSERT_EQ(reply.size(), kLookupReplyCap);
    world.serve_vendor("api/cosmetics/players", reply);
    auto results = run_cosmetics(world, {LookupPlayers{{alex}}});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(std::get<CosmeticPlayers>(results[0]).players.at(0).cape, std::optional<std::string>("rood"));

    // Inserting 50 MiB before the closing characters keeps the JSON valid. The empty outcome below
    // therefore comes from the size: unreadable JSON would have sent one result that clears the
    // cape.
    reply.insert(reply.size() - close.size(), std::string(50u << 20, 'x'));
    world.serve_vendor("api/cosmetics/players", reply);
    EXPECT_TRUE(run_cosmetics(world, {LookupPlayers{{alex}}}).empty());
}

// Calls the reply parser directly, without a worker or curl, so this test also runs on Windows.
TEST(CosmeticsWorker, LookupReplyRules) {
    const Uuid alex{0, 1};
    const std::string key = uuid_hex(alex);
    struct Case {
        std::string body;
        std::optional<std::string> cape;
    };
    // The rows mark the edges of a valid id: 32 characters pass and 33 do not, and an empty one
    // fails. Lowercase letters, digits, dash and underscore are accepted. A key written with
    // dashes does not match its player.
    const Case cases[] = {
        {R"({")" + key + R"(":{"cape":")" + std::string(32, 'a') + R"("}})", std::string(32, 'a')},
        {R"({")" + key + R"(":{"cape":"a-z_0-9"}})", "a-z_0-9"},
        {R"({")" + key + R"(":{"cape":")" + std::string(33, 'a') + R"("}})", std::nullopt},
        {R"({")" + key + R"(":{"cape":""}})", std::nullopt},
        {R"({")" + key + R"(":{"cape":"a.b"}})", std::nullopt},
        {R"({")" + key + R"(":{"cape":"a b"}})", std::nullopt},
        {R"({")" + key + R"(":{"cape":7}})", std::nullopt},
        {R"({")" + key + R"(":"rood"})", std::nullopt},
        {R"({"00000000-0000-0000-0000-000000000001":{"cape":"rood"}})", std::nullopt},
        {R"({"0000000000000000000000000000000A":{"cape":"rood"}})", std::nullopt},
        {R"([{"cape":"rood"}])", std::nullopt},
        {std::string(100000, '['), std::nullopt},
        {"{\"" + key + "\":{\"cape\":\"rood\",\"x\":\"\xff\"}}", "rood"},  // bad UTF-8 is replaced, not fatal
    };
    // Index 0 exists even for a body that is no JSON object, since the reply holds one entry per
    // uuid asked about.
    for (const Case& c : cases) EXPECT_EQ(cosmetics_lookup_reply(c.body, {alex})[0].cape, c.cape) << c.body.substr(0, 80);
    for (std::string_view id : {"a", "rood_1", "x-y"}) EXPECT_TRUE(cosmetic_id_valid(id)) << id;
    // An accepted id becomes a file name under cosmetics/, as the worker test shows, so dots and
    // slashes must not get through.
    for (std::string_view id : {"", "Rood", "a.b", "é", "a/b"}) EXPECT_FALSE(cosmetic_id_valid(id)) << id;
}

// The map holds count + 2 entities: the numbered players, whose uuids run from {7, 1} to {7,
// count}, plus a player with the nil uuid and a zombie. Lookups should ask about the numbered ones
// and skip the two extras.
std::unordered_map<int32_t, Entity, EntityIdHash> players_in_store(int count) {
    std::unordered_map<int32_t, Entity, EntityIdHash> entities;
    for (int i = 0; i < count; ++i) {
        Entity player;
        player.type_name = "player";
        player.uuid = Uuid{7, uint64_t(i + 1)};
        entities.emplace(i, player);
    }
    Entity nobody;
    nobody.type_name = "player";  // the nil UUID
    entities.emplace(-1, nobody);
    Entity zombie;
    zombie.type_name = "zombie";
    zombie.uuid = Uuid{9, 9};
    entities.emplace(-2, zombie);
    return entities;
}

// Each call to cosmetics_request_players stands for one game frame and asks about at most a
// hundred players who are due, so 250 players take three frames.
TEST(CosmeticsLookups, ComeInBatchesOfAHundredAndAgainAfterAMinute) {
    auto channel = channel_new<CosmeticsRequest>();
    ChannelReceiver<CosmeticsRequest>& receiver = channel.second;
    CosmeticsClient client;
    client.requests = channel.first;
    const auto entities = players_in_store(250);
    const uint64_t t0 = 5'000'000'000;
    std::vector<size_t> batches;
    std::unordered_set<Uuid, UuidHash> asked;
    // Plays one frame at the given time, empties the channel, and records the batch size, or 0 if
    // nothing was sent.
    const auto frame = [&](uint64_t now) {
        cosmetics_request_players(client, entities, now);
        size_t n = 0;
        while (auto request = receiver.poll()) {
            for (const Uuid& uuid : std::get<LookupPlayers>(*request).uuids) {
                EXPECT_EQ(uuid.most, 7u);  // never the nil UUID or the zombie
                asked.insert(uuid);
            }
            n = std::get<LookupPlayers>(*request).uuids.size();
        }
        batches.push_back(n);
    };
    for (uint64_t f = 0; f < 4; ++f) frame(t0 + f);
    EXPECT_EQ(batches, (std::vector<size_t>{100, 100, 50, 0}));
    EXPECT_EQ(asked.size(), 250u);
    // Exactly a minute after the first batch it is not yet due; a moment later it is.
    batches.clear();
    frame(t0 + kLookupIntervalNanos);
    // The first hundred were asked at t0 and are now one nanosecond past the interval. The second
    // hundred were asked at t0 + 1, so they are exactly at it and must wait for the next frame.
    frame(t0 + kLookupIntervalNanos + 1);
    frame(t0 + kLookupIntervalNanos + 2);
    EXPECT_EQ(batches, (std::vector<size_t>{0, 100, 100}));
    // A clock that went back counts as no time passed.
    batches.clear();
    // The earlier lookup times now lie in the future. A plain unsigned subtraction would wrap to a
    // huge elapsed time and make every player due at once.
    frame(0);
    EXPECT_EQ(batches, (std::vector<size_t>{0}));
}

// Each wave replaces all players by new ones, so the notes of earlier waves are of no more use and
// have to be dropped somewhere along the way.
TEST(CosmeticsLookups, ManyPlayersOverTimeKeepTheMemoryBounded) {
    CosmeticsClient client;  // no worker: lookups are only noted
    uint64_t now = 1;
    for (int wave = 0; wave < 20; ++wave) {
        auto entities = players_in_store(1000);
        // This also gives the nil player a real uuid, so a wave has 1,001 players to ask about.
        // Eleven frames of a hundred are needed to reach them all.
        for (auto& [id, entity] : entities) entity.uuid.most = uint64_t(100 + wave);
        for (int f = 0; f < 11; ++f) cosmetics_request_players(client, entities, now += 1000);
        // The jump of two intervals makes the notes of this wave out of date before the next one
        // begins.
        now += 2 * kLookupIntervalNanos;
    }
    // Without any clearing the map would hold 20 waves of 1,001 players, or 20,020 entries,
    // against a bound of 5,096.
    EXPECT_LE(client.last_lookup.size(), 4096u + 1000u);
}

// The two indexes must follow the order of the skin_models list: the slim geometry is at 0 and the
// wide one at 1.
EntityTextures player_textures() {
    EntityTextures textures = entity_textures_new();
    textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    textures.slim_model = 0;
    textures.wide_model = 1;
    return textures;
}

// Already decoded pixels, four bytes each, as a worker would send them. The cast makes the
// multiplication run in size_t and not in 32 bits.
PngImage image_of(uint32_t w, uint32_t h) { return PngImage{std::vector<uint8_t>(size_t(w) * h * 4, 9), w, h}; }

// The test plays both workers: it keeps the far ends of four channels, reads the requests that the
// intake sends, and feeds it results by hand.
TEST(SkinIntake, QueuesEachListedPlayerOnceAndReportsOneChangeForManyArrivals) {
    auto [skin_sender, skin_receiver] = channel_new<SkinRequest>();
    auto [skin_result_sender, skin_results] = channel_new<SkinResult>();
    auto [cosmetic_sender, cosmetic_receiver] = channel_new<CosmeticsRequest>();
    auto [cosmetic_result_sender, cosmetic_results] = channel_new<CosmeticsResult>();
    SkinsClient skins;
    skins.requests = skin_sender;
    skins.results = std::move(skin_results);
    CosmeticsClient cosmetics;
    cosmetics.requests = cosmetic_sender;
    cosmetics.results = std::move(cosmetic_results);
    EntityTextures textures = player_textures();
    EntityStore store;
    const Uuid alex{1, 1}, bob{1, 2}, carl{1, 3};
    store.players[alex].uuid = alex;
    store.players[alex].textures = skin_test::skin_property("aa11", false, "cc11");
    store.players[bob].uuid = bob;  // no property: skipped
    store.entities = players_in_store(3);

    // Three frames in a row send requests but report no change, because the return value speaks of
    // arrived images and not of questions asked.
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(skin_intake_frame(skins, cosmetics, textures, store, 10 + frame));
    ASSERT_TRUE(skin_receiver.poll());
    EXPECT_FALSE(skin_receiver.poll());
    std::vector<size_t> kinds;
    while (auto request = cosmetic_receiver.poll()) kinds.push_back(request->index());
    // The profile cape once, one lookup of the three entities, nothing more.
    EXPECT_EQ(kinds, (std::vector<size_t>{2, 0}));

    // Twenty skins in one frame: one change reported.
    for (uint64_t i = 0; i < 20; ++i) skin_result_sender.send(SkinResult{Uuid{2, i}, image_of(64, 64), i % 2 == 0});
    // One frame empties the whole result queue, so the next frame has nothing left and returns
    // false.
    EXPECT_TRUE(skin_intake_frame(skins, cosmetics, textures, store, 20));
    EXPECT_FALSE(skin_intake_frame(skins, cosmetics, textures, store, 21));
    EXPECT_EQ(textures.player_skins.size(), 20u);
    EXPECT_EQ(textures.player_skins.at(Uuid{2, 0}).model, textures.slim_model);

    // Capes: two players with one id ask for its image once; the cosmetic cape wins
    // over the profile cape once its image is there, and a removed cosmetic cape shows
    // the profile cape again.
    cosmetic_result_sender.send(ProfileCapeImage{image_of(64, 32), alex});
    // This reply arrives before the image of "rood". Alex keeps showing the profile cape
    // meanwhile, and carl, who has none, shows nothing.
    cosmetic_result_sender.send(CosmeticPlayers{{{alex, "rood"}, {carl, "rood"}}});
    EXPECT_TRUE(skin_intake_frame(skins, cosmetics, textures, store, 22));
    ASSERT_TRUE(player_cape_texture(textures, alex));
    // The layer number is copied out so that later lookups can be compared with it after the
    // cosmetic cape has taken over.
    const float profile_layer = player_cape_texture(textures, alex)->layer;
    EXPECT_FALSE(player_cape_texture(textures, carl));
    kinds.clear();
    while (auto request = cosmetic_receiver.poll()) {
        kinds.push_back(request->index());
        if (const auto* fetch = std::get_if<FetchCosmetic>(&*request)) {
            EXPECT_EQ(fetch->id, "rood");
        }
    }
    // Kind 1 is FetchCosmetic; in the earlier list 2 was the profile cape and 0 the lookup. A
    // single entry shows that two players with the same id lead to one fetch.
    EXPECT_EQ(kinds, (std::vector<size_t>{1}));
    cosmetic_result_sender.send(CosmeticImage{"rood", image_of(64, 32)});
    cosmetic_result_sender.send(CosmeticImage{"reus", image_of(512, 32)});  // larger than a layer: dropped
    EXPECT_TRUE(skin_intake_frame(skins, cosmetics, textures, store, 23));
    EXPECT_NE(player_cape_texture(textures, alex)->layer, profile_layer);
    // Both players point at the same layer, since a cosmetic image is stored once per id and not
    // per player.
    EXPECT_EQ(player_cape_texture(textures, carl)->layer, player_cape_texture(textures, alex)->layer);
    EXPECT_FALSE(textures.cosmetic_textures.contains("reus"));
    cosmetic_result_sender.send(CosmeticPlayers{{{alex, std::nullopt}}});
    // Alex's cape does change here, but no image arrived, so the frame reports no change.
    EXPECT_FALSE(skin_intake_frame(skins, cosmetics, textures, store, 24));
    // The profile cape kept its layer while the cosmetic one covered it, so it is back without a
    // new download.
    EXPECT_EQ(player_cape_texture(textures, alex)->layer, profile_layer);
}

}  // namespace skin_workers_test
}  // namespace
