/*
 * Runs mojang_download and setup_download_with_curl inside the test process, against a fake curl
 * that answers from a folder tree. A test lays the bytes to serve under scratch/serve, downloads,
 * and then judges the outcome by the returned result or count, by the files on disk and by the
 * fake curl's log. The log separates an address refused before curl starts from a download that
 * curl itself reports as failed. The environment variables are changed for the whole process, so
 * the fixture makes its guards before it sets them.
 */
#include "gamedata/mojang.h"

#include <gtest/gtest.h>

#include "gamedata/setup_fixture.h"
#include "platform/env.h"
#include "platform/files.h"
#include "support/platform_skip.h"

namespace {

using namespace setup_test;

std::string sha1_of(const fs::path& path) { return file_sha1_hex(path).value(); }

// The fake curl on PATH, serving scratch/serve, in this process.
class MojangDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
        (void)fixture_root();  // made with python3 from PATH, before PATH changes below
        // make_scratch empties the folder first, so a curl log or served file left by an earlier
        // run of the same test is not counted.
        scratch_ = make_scratch("MojangDownload." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        for (const char* name : {"PATH", "FAKE_CURL_ROOT", "FAKE_CURL_LOG"}) saved_.emplace_back(name);
        (void)env_set("PATH", (fixture_root() / "bin-curl").string());
        (void)env_set("FAKE_CURL_ROOT", (scratch_ / "serve").string());
        (void)env_set("FAKE_CURL_LOG", (scratch_ / "curl.log").string());
    }
    // url_path is host plus path without the scheme, because the served tree has a folder per
    // host. The returned path lets a test take the hash of exactly the bytes being served.
    fs::path serve(const std::string& url_path, std::string_view bytes) {
        write_text(scratch_ / "serve" / url_path, bytes);
        return scratch_ / "serve" / url_path;
    }
    fs::path scratch_;
    std::vector<EnvGuard> saved_;
};

TEST_F(MojangDownload, AddressesOutsideThePrefixesNeverReachCurl) {
    // Each address misses an accepted prefix in one way: the scheme, the letter case of the host,
    // a host name that goes on, no closing slash, or no text. The slash matters because without it
    // a longer host name would also begin with the prefix.
    for (const std::string url : {"http://piston-meta.mojang.com/x", "https://PISTON-META.mojang.com/x",
                                  "https://piston-meta.mojang.com.evil.example/x", "https://piston-meta.mojang.com",
                                  "https://resources.download.minecraft.net.example/ab/ab", ""}) {
        auto result = mojang_download(url, scratch_ / "out", DownloadNoise::Errors);
        ASSERT_FALSE(result.ok()) << url;
        EXPECT_EQ(result.error().message, "onverwacht download-adres: " + url);
    }
    // A log that was never written reads as empty text, which gives an empty list of runs.
    EXPECT_TRUE(curl_runs(scratch_).empty());
    // Exactly a prefix passes the check; the fake service has nothing there.
    auto exact = mojang_download(std::string(kMojangDataPrefix), scratch_ / "out", DownloadNoise::Errors);
    ASSERT_FALSE(exact.ok());
    EXPECT_EQ(exact.error().message, "downloaden van https://piston-data.mojang.com/ is mislukt: de server gaf een foutcode "
              "(curl-foutcode 22). Heb je internet?");
    // The refused addresses above added no run, so the one counted here belongs to the bare
    // prefix.
    EXPECT_EQ(curl_runs(scratch_).size(), 1u);
}

TEST_F(MojangDownload, AFileReachesItsNameOnlyWhenItsSizeAndHashMatch) {
    const fs::path served = serve("piston-data.mojang.com/x.jar", "new bytes");
    const std::string url = "https://piston-data.mojang.com/x.jar";
    const fs::path target = scratch_ / "x.jar";
    // The target already holds a file, so a failed download can be seen to leave the old bytes in
    // place.
    write_text(target, "good old bytes");
    struct Case {
        std::string sha1;
        uint64_t size;
        std::string error;
    };
    // "new bytes" is 9 bytes long. A wrong hash with size 9 fails on the hash, size 10 is noticed
    // by counting what arrived, and size 8 makes curl stop by itself.
    const std::vector<Case> cases = {
        {"0000000000000000000000000000000000000000", 9, url + " is niet goed binnengekomen: de sha1 klopt niet"},
        {sha1_of(served), 10, url + " is niet goed binnengekomen: 9 bytes in plaats van 10"},
        // over curl's size cap
        {sha1_of(served), 8,
         "downloaden van " + url + " is mislukt: het bestand is groter dan verwacht (curl-foutcode 63). Heb je internet?"},
    };
    for (const Case& c : cases) {
        auto result = mojang_download(url, target, DownloadNoise::Errors, DownloadCheck{c.sha1, c.size});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.error);
        EXPECT_EQ(read_text(target), "good old bytes");
        EXPECT_FALSE(fs::exists(part_path(target)));
    }
    ASSERT_TRUE(mojang_download(url, target, DownloadNoise::Errors, {sha1_of(served), 9}).ok());
    EXPECT_EQ(read_text(target), "new bytes");
}

TEST_F(MojangDownload, AssetObjectsComeSixtyToARunAndAreCheckedByTheirHash) {
    std::vector<AssetDownload> entries;
    for (int i = 0; i < 61; ++i) {
        const std::string bytes = "object " + std::to_string(i);
        const fs::path tmp_path = scratch_ / "tmp";
        write_text(tmp_path, bytes);
        const std::string hash = sha1_of(tmp_path);
        // Object 5 is served with other bytes under its proper name. Object 7 is served correctly,
        // but its entry below carries a text that is not its hash.
        serve("resources.download.minecraft.net/" + hash.substr(0, 2) + "/" + hash, i == 5 ? "tampered" : bytes);
        entries.push_back({i == 7 ? "ABC" : hash, scratch_ / "objects" / hash.substr(0, 2) / hash});
    }
    // The hash field here holds a relative path, and the entry must add nothing to the count.
    entries.push_back({"../../etc/passwd", scratch_ / "escape"});
    // There are 61 objects, and numbers 5 and 7 fail, which leaves 59.
    EXPECT_EQ(setup_download_with_curl(entries), 59u);
    const std::vector<std::string> runs = curl_runs(scratch_);
    // 62 entries at sixty to a run need two runs.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0].find(R"("--create-dirs")"), std::string::npos);
    EXPECT_FALSE(fs::exists(entries[5].destination));
    EXPECT_FALSE(fs::exists(entries[7].destination));
    // Object 60 lies past the first sixty entries, so the failures before it did not end the work.
    EXPECT_TRUE(fs::exists(entries[60].destination));
    EXPECT_EQ(part_files(scratch_ / "objects"), std::vector<std::string>{});
    // An empty list starts no curl at all, so the log stays at two runs.
    EXPECT_EQ(setup_download_with_curl({}), 0u);
    EXPECT_EQ(curl_runs(scratch_).size(), 2u);
}

}  // namespace
