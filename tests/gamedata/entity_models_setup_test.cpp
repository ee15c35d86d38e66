// The set-up step for the mobs' shapes against a local https server and a local
// folder holding hand-made geometry files under a fixture manifest: a good source
// writes "entity-models.txt"; every way a file can arrive wrong ends with a Dutch
// message and leaves the previous file as it was.
#include "gamedata/entity_models_setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>

#include "foundation/math.h"
#include "foundation/sha.h"
#include "gamedata/check_data.h"
#include "platform/process.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"
#include "support/server_port.h"
#include "support/test_certificate.h"
#include "support/test_paths.h"

namespace {
namespace entity_models_setup_test {

namespace fs = std::filesystem;

// Current layout. The single leg0 has its box from x -6 to -2, which makes it the right leg in the
// converted text. The manifest takes its size and SHA-1 from this very string, so edits here need
// no change there.
const std::string kCowFile =
    R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":"geometry.cow_like",)"
    R"("texture_width":64,"texture_height":32},"bones":[{"name":"head","pivot":[0,20,-8],)"
    R"("cubes":[{"origin":[-4,16,-14],"size":[8,8,6],"uv":[0,0]}]},)"
    R"({"name":"leg0","pivot":[-4,12,7],"cubes":[{"origin":[-6,0,5],"size":[4,12,4],"uv":[0,16]}]}]}]})";
// Older layout, so one run of the set-up covers both parsers' input.
const std::string kArrowFile =
    R"({"format_version":"1.8.0","geometry.dart":{"texturewidth":32,"textureheight":32,"bones":[)"
    R"({"name":"body","pivot":[0,24,0],"cubes":[{"origin":[-1,24,-8],"size":[2,2,16],"uv":[0,0]}]}]}})";

// Views the characters as bytes without copying them and gives the digest as hex, the form an "f"
// line holds.
std::string sha1_text(std::string_view bytes) {
    return hex_encode(sha1_digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

// Reads in binary so that line ends are compared as stored. A file that cannot be opened reads as
// an empty string, which differs from the previous file's text and so still fails the comparison.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture manifest: two files, three layers (one of them without geometry).
GeometryFacts facts_for(const std::string& cow_sha1, uint64_t cow_size) {
    // Only the cow's hash and size can be varied; the dart file's entry is always right, so a
    // failure can be pinned on one file. The order of the "l" lines is also the order of the
    // result lists.
    return geometry_facts_parse("commit 1111111111111111111111111111111111111111\n"
                                "f models/entity/cow_like.geo.json " + std::to_string(cow_size) + " " + cow_sha1 + "\n"
                                "f models/mobs.json " + std::to_string(kArrowFile.size()) + " " + sha1_text(kArrowFile) + "\n"
                                "l cow#main models/entity/cow_like.geo.json geometry.cow_like likely 64 32\n"
                                "l arrow#main models/mobs.json geometry.dart partial 32 32\n"
                                "l boat#main - - none 128 64\n");
}

// Gives each test its own source folder, a data folder with an earlier result in it and, when
// asked for, a local https server.
class EntityModelsSetup : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests running side by side do not write in each
        // other's folders.
        root_ = fs::path(test_binary_dir()) / "entity_models_setup" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder is left behind after a test for inspection, so whatever an earlier run wrote
        // must go first.
        fs::remove_all(root_);
        fs::create_directories(root_ / "source" / "models" / "entity");
        fs::create_directories(root_ / "data");
        // Binary, because the manifest counts the bytes of the string; translated line ends would
        // change size and hash. The temporary stream closes at the end of the statement, so the
        // file is complete before it is used.
        std::ofstream(root_ / "source" / "models" / "entity" / "cow_like.geo.json", std::ios::binary) << kCowFile;
        std::ofstream(root_ / "source" / "models" / "mobs.json", std::ios::binary) << kArrowFile;
        std::ofstream(data() / "entity-models.txt", std::ios::binary) << kPrevious;
    }
    void TearDown() override {
        // Empty in tests that never started a server. The kill comes before the wait, as the wait
        // would otherwise hang on a server that is still serving.
        if (server_) {
            (void)process_kill(*server_);
            (void)process_wait(*server_);
        }
    }
    fs::path data() const { return root_ / "data"; }

    // The https server over the source folder; its base address without the route.
    std::string start_server() {
        // An empty result means that the server cannot be made here. The caller has to do the
        // skipping, since GTEST_SKIP only leaves the function it stands in.
        if (!find_program("openssl")) return {};
        keep_off_proxies();
        // An empty string means success. The cert.pem and key.pem passed to the server below come
        // from this step, so it has to run before the start.
        EXPECT_EQ(make_test_certificate(root_), "");
        ProcessOptions options;
        options.program = "python3";
        options.args = {test_source_path("/tests/tools/geometry_server.py"), (root_ / "source").string(), "--tls",
                        (root_ / "cert.pem").string(), (root_ / "key.pem").string()};
        options.stdin_mode = StdioMode::Null;
        // The server tells its port on standard output, so that has to be a pipe for the read
        // below.
        options.stdout_mode = StdioMode::Pipe;
        auto started = process_start(options);
        if (!started) return {};
        // Stored before the port is read, so TearDown also stops a server whose port line never
        // came.
        server_.emplace(std::move(started).value());
        const std::string port = server_port_line(*server_);
        return "https://127.0.0.1:" + port + "/";
    }

    // A proxy set for the machine must not take the requests to the local server.
    EnvGuard no_proxy_{"NO_PROXY"}, no_proxy_lower_{"no_proxy"};
    void keep_off_proxies() {
        (void)env_set("NO_PROXY", "127.0.0.1");
        (void)env_set("no_proxy", "127.0.0.1");
    }

    // Runs the whole set-up into the test's data folder with short limits. Progress lines are
    // added to printed_ without a separator and pile up over several runs in one test.
    Result<ConvertedModels> run(const std::string& source, const GeometryFacts& facts) {
        GeometryFetchLimits limits;
        limits.connect_timeout_seconds = 5;
        limits.max_time_seconds = 3;  // the stalled server is given up after this
        return setup_entity_models(data(), source, facts, [this](std::string_view line) { printed_ += line; }, limits);
    }

    // A well-formed file whose first line names another commit. It serves both as the text that
    // failed runs must leave alone and as the stale file in the check test.
    static constexpr std::string_view kPrevious = "# zarn entity-models earlier\nm cow#main 64 32\n# einde\n";
    fs::path root_;
    std::optional<ChildProcess> server_;
    std::string printed_;
};

TEST_F(EntityModelsSetup, AGoodSourceWritesTheConvertedLayersAndNamesTheStandIns) {
    ZARN_SKIP_ON_WINDOWS("the stand-in server is a Python program");
    const GeometryFacts facts = facts_for(sha1_text(kCowFile), kCowFile.size());
    const std::string https = start_server();
    if (https.empty()) GTEST_SKIP() << "openssl and python3 make the https server";
    EnvGuard bundle("CURL_CA_BUNDLE");
    (void)env_set("CURL_CA_BUNDLE", (root_ / "cert.pem").string());
    // The same files by two roads, first over https and then straight from the folder; both must
    // give the same layers and text.
    for (const std::string& source : {https + "files", (root_ / "source").string()}) {
        SCOPED_TRACE(source);
        // Without this the second round could pass on the file the first one wrote.
        fs::remove(data() / "entity-models.txt");
        auto models = run(source, facts);
        ASSERT_TRUE(models.ok()) << models.error().message;
        EXPECT_EQ(models->converted, (std::vector<std::string>{"cow#main", "arrow#main"}));
        EXPECT_EQ(models->stand_ins, std::vector<std::string>{"boat#main"});
        const std::string written = read_text(data() / "entity-models.txt");
        // What is on disk is exactly the text returned, with no line ends translated on the way.
        EXPECT_EQ(written, models->text);
        // The line feeds on both sides make this match a whole line rather than part of a longer
        // one.
        EXPECT_NE(written.find("\nm cow#main 64 32\n"), std::string::npos);
        // The leg's pivot y of 12 turns over to 24 - 12 = 12, and a lone leg gets its side but no
        // front or hind in its name.
        EXPECT_NE(written.find("\np 1 right_leg -4 12 7 0 0 0 1 1 1\n"), std::string::npos) << written;
        EXPECT_TRUE(written.ends_with("\n# einde\n"));
        EXPECT_EQ(entity_models_check(data(), facts), std::nullopt);
        // The work folder for the downloads must be gone once the run is over.
        EXPECT_FALSE(fs::exists(data() / "tmp-geometry"));
    }
    EXPECT_NE(printed_.find("2 lagen omgezet, 1 blijven eenvoudig"), std::string::npos) << printed_;
}

// The cases share one data folder and the earlier file is not put back between them, so each run
// also starts from what the one before it left.
TEST_F(EntityModelsSetup, EveryBadTransferEndsInADutchMessageAndKeepsThePreviousFile) {
    ZARN_SKIP_ON_WINDOWS("the stand-in server is a Python program");
    const std::string https = start_server();
    if (https.empty()) GTEST_SKIP() << "openssl and python3 make the https server";
    EnvGuard bundle("CURL_CA_BUNDLE");
    (void)env_set("CURL_CA_BUNDLE", (root_ / "cert.pem").string());
    const GeometryFacts good = facts_for(sha1_text(kCowFile), kCowFile.size());
    // The size stays right, so the hash alone can turn the file down.
    const GeometryFacts wrong_sha1 = facts_for(sha1_text("something else"), kCowFile.size());
    // The hash stays right and the listed size is far below the real one. Over https the listed
    // size works as a cap that stops the transfer; from a folder the whole size is known and named
    // in the message.
    const GeometryFacts too_small = facts_for(sha1_text(kCowFile), 100);
    struct Case {
        const char* what;
        std::string source;
        // Points at the three manifests above, which live until the end of the test.
        const GeometryFacts* facts;
        std::string message;
    };
    const std::string cow_url = "models/entity/cow_like.geo.json";
    // Transfers that break off share one general message about the download, while a file that did
    // arrive gets a message saying what is wrong with it: half its bytes, or another hash. The
    // plain http address is refused by its scheme, so nothing needs to listen on port 1.
    const std::vector<Case> cases = {
        {"wrong SHA-1", https + "files", &wrong_sha1, https + "files/" + cow_url + " is niet goed binnengekomen: de sha1 klopt niet"},
        {"over the size cap", https + "files", &too_small, "downloaden van " + https + "files/" + cow_url + " is mislukt. Heb je internet?"},
        {"redirect to http", https + "redirect", &good, "downloaden van " + https + "redirect/" + cow_url + " is mislukt. Heb je internet?"},
        {"truncated", https + "truncated", &good,
         https + "truncated/" + cow_url + " is niet goed binnengekomen: " + std::to_string(kCowFile.size() / 2) +
             " bytes in plaats van " + std::to_string(kCowFile.size())},
        {"never answers", https + "stall", &good, "downloaden van " + https + "stall/" + cow_url + " is mislukt. Heb je internet?"},
        {"plain http", "http://127.0.0.1:1/", &good, "alleen https-adressen zijn toegestaan: 127.0.0.1:1"},
        {"folder, wrong SHA-1", (root_ / "source").string(), &wrong_sha1, cow_url + " is niet het goede bestand: de sha1 klopt niet"},
        {"folder, larger than listed", (root_ / "source").string(), &too_small,
         cow_url + " is niet het goede bestand: " + std::to_string(kCowFile.size()) + " bytes in plaats van 100"},
        {"neither folder nor address", (root_ / "nowhere").string(), &good, (root_ / "nowhere").string() + " is geen map en geen https-adres"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto models = run(c.source, *c.facts);
        // Has to stop the test here, because error() below is only meaningful for a failed result.
        ASSERT_FALSE(models.ok());
        EXPECT_EQ(models.error().message, c.message);
        EXPECT_EQ(read_text(data() / "entity-models.txt"), kPrevious);
        // Cleaning up holds for failed runs as well, so no half-fetched file can be picked up by a
        // later one.
        EXPECT_FALSE(fs::exists(data() / "tmp-geometry"));
    }
}

// Needs no server: the check only looks at the data folder and the commit in the facts.
TEST_F(EntityModelsSetup, CheckDataNamesAMissingOrStaleFile) {
    const GeometryFacts facts = facts_for(sha1_text(kCowFile), kCowFile.size());
    // The file's first line says "earlier" where the facts have forty ones, so it counts as being
    // of another version.
    EXPECT_EQ(entity_models_check(data(), facts), "entity-models.txt is van een andere versie");
    // Missing and stale have messages of their own, so the file has to be really gone here.
    fs::remove(data() / "entity-models.txt");
    EXPECT_EQ(entity_models_check(data(), facts), "nog geen vormen van mobs (entity-models.txt)");
    // Binary: a text-mode stream on Windows would write the line end as "\r\r\n".
    std::ofstream(data() / "entity-models.txt", std::ios::binary)
        << "# zarn entity-models 1111111111111111111111111111111111111111\r\n";
    // A carriage return before the line feed does not make the commit differ. The file holds
    // nothing but its first line and still passes, so this check goes by that line and not by the
    // layers.
    EXPECT_EQ(entity_models_check(data(), facts), std::nullopt);
}

}  // namespace entity_models_setup_test
}  // namespace
