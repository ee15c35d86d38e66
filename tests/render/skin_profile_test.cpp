// The textures property of a game profile: which addresses are trusted, which model
// the skin asks for, and that each player's property is read at most once.
#include "render/skin_profile.h"

#include <gtest/gtest.h>

#include "render/skin_fixture.h"
#include "render/skins_worker.h"

namespace {

// A table test in which each row pairs an address with the id expected from it, or nullopt where
// the address must be refused. An id is the whole rest of the path and consists of one or more
// ASCII letters and digits.
TEST(SkinProfile, OnlyTextureServerAddressesGiveAnId) {
    struct Case {
        const char* url;
        std::optional<std::string> id;
    };
    // The first three rows pass: http and https both count, and one character is enough. The
    // refused rows each bend one part of the address: an empty id, something after the id, another
    // character in it, a port, a user name, another host or scheme. Matching is case-sensitive, so
    // capitals in the scheme, host or path also fail.
    const Case cases[] = {
        {"https://textures.minecraft.net/texture/abc123DEF", "abc123DEF"},
        {"http://textures.minecraft.net/texture/abc123", "abc123"},
        {"https://textures.minecraft.net/texture/a", "a"},
        {"https://textures.minecraft.net/texture/", std::nullopt},
        {"http://textures.minecraft.net/texture/", std::nullopt},
        {"https://textures.minecraft.net/texture/abc/", std::nullopt},
        {"https://textures.minecraft.net/texture/abc/def", std::nullopt},
        {"https://textures.minecraft.net/texture/abc?x=1", std::nullopt},
        {"https://textures.minecraft.net/texture/abc#x", std::nullopt},
        {"https://textures.minecraft.net/texture/ab-c", std::nullopt},
        {"https://textures.minecraft.net/texture/ab.c", std::nullopt},
        {"https://textures.minecraft.net/texture/..", std::nullopt},
        {"https://textures.minecraft.net:443/texture/abc", std::nullopt},
        {"https://textures.minecraft.net.evil.example/texture/abc", std::nullopt},
        {"https://evil.example/texture/abc", std::nullopt},
        {"https://user@textures.minecraft.net/texture/abc", std::nullopt},
        {"HTTPS://textures.minecraft.net/texture/abc", std::nullopt},
        {"https://TEXTURES.minecraft.net/texture/abc", std::nullopt},
        {"ftp://textures.minecraft.net/texture/abc", std::nullopt},
        {"https://textures.minecraft.net/Texture/abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(texture_id_from_url(c.url), c.id) << c.url;
    // An id carries no scheme, so one that was read from an http address is turned back into an
    // https one.
    EXPECT_EQ(texture_server_address("abc123"), "https://textures.minecraft.net/texture/abc123");
}

// Decoding and reading are separate steps. profile_textures_json accepts JSON of whatever shape,
// even [1], and profile_skin and profile_cape_id then find nothing where a member is missing or
// has the wrong type.
TEST(SkinProfile, ReadsSkinModelAndCapeFromTheProperty) {
    struct Case {
        std::string json;
        std::optional<std::string> skin;
        bool slim;
        std::optional<std::string> cape;
    };
    // The SKIN object is left open here, so that a row can close it at once or first add metadata
    // to it; the CAPE text below is complete.
    const std::string skin = R"("SKIN":{"url":"http://textures.minecraft.net/texture/aa11")";
    const std::string cape = R"("CAPE":{"url":"https://textures.minecraft.net/texture/cc22"})";
    // The model must be exactly "slim": a capital or a trailing space gives the wide model.
    // Metadata of the wrong type costs the slim flag but not the skin itself.
    const Case cases[] = {
        {"{\"textures\":{" + skin + "}," + cape + "}}", "aa11", false, "cc22"},
        {"{\"textures\":{" + skin + R"(,"metadata":{"model":"slim"}}}})", "aa11", true, std::nullopt},
        {"{\"textures\":{" + skin + R"(,"metadata":{"model":"Slim"}}}})", "aa11", false, std::nullopt},
        {"{\"textures\":{" + skin + R"(,"metadata":{"model":"slim "}}}})", "aa11", false, std::nullopt},
        {"{\"textures\":{" + skin + R"(,"metadata":"slim"}}})", "aa11", false, std::nullopt},
        {"{\"textures\":{" + cape + "}}", std::nullopt, false, "cc22"},
        {R"({"textures":{"SKIN":{"url":7}}})", std::nullopt, false, std::nullopt},
        {R"({"textures":{"SKIN":"http://textures.minecraft.net/texture/aa11"}})", std::nullopt, false, std::nullopt},
        {R"({"textures":[]})", std::nullopt, false, std::nullopt},
        {R"([1])", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The assertion has to stop the test on failure, because the lines after it dereference
        // textures.
        const auto textures = profile_textures_json(skin_test::encoded(c.json));
        ASSERT_TRUE(textures) << c.json;
        const auto found = profile_skin(*textures);
        EXPECT_EQ(found ? std::optional(found->texture_id) : std::nullopt, c.skin) << c.json;
        // A missing skin counts as not slim here, so the rows without a skin carry false.
        EXPECT_EQ(found && found->slim, c.slim) << c.json;
        EXPECT_EQ(profile_cape_id(*textures), c.cape) << c.json;
    }
    // Not base64, not UTF-8, not JSON, nested past the reader's limit.
    for (const std::string& bad : {std::string("e30=."), skin_test::encoded("{\"a\":\"\xff\"}"), skin_test::encoded("{"),
                                   skin_test::encoded(std::string(10000, '[') + std::string(10000, ']'))})
        EXPECT_FALSE(profile_textures_json(bad)) << bad.substr(0, 40);
}

// The player is marked as asked before the outcome is known, so an unreadable property uses up the
// one chance as much as a good one does.
TEST(SkinProfile, EachPlayerIsReadOnceWhateverItsPropertySaid) {
    auto [sender, receiver] = channel_new<SkinRequest>();
    SkinsClient client;
    client.requests = sender;
    const Uuid alex{1, 2}, bob{3, 4};
    const std::string good = skin_test::skin_property("aa11", true);
    skin_request_from_profile(client, alex, "niet base64!");
    skin_request_from_profile(client, alex, good);  // too late: never asked again this run
    skin_request_from_profile(client, bob, good);
    skin_request_from_profile(client, bob, good);
    // Four calls leave one request in the channel. That it is bob's shows that neither of alex's
    // calls sent anything, and the empty second poll shows that bob's repeat was dropped.
    const auto first = receiver.poll();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uuid, bob);
    EXPECT_EQ(first->texture_id, "aa11");
    EXPECT_TRUE(first->slim);
    EXPECT_FALSE(receiver.poll());

    // Without a worker nothing is sent, and the player still counts as asked.
    SkinsClient offline;
    skin_request_from_profile(offline, alex, good);
    EXPECT_TRUE(offline.requested.contains(alex));
}

// An id of a single character is its own folder name, so "a" gives a/a. The id goes into the path
// unchanged.
TEST(SkinProfile, CacheFilesSitUnderTheIdsFirstTwoCharacters) {
    EXPECT_EQ(skin_cache_path("data", "abcdef"), std::filesystem::path("data/skins/ab/abcdef"));
    EXPECT_EQ(skin_cache_path("data", "a"), std::filesystem::path("data/skins/a/a"));
}

}  // namespace
