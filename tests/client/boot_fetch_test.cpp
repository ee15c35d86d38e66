// Fetching the extra game files with the setup tests' fake curl on PATH, which serves
// Mojang's hosts from a folder: what is copied from another launcher's asset store,
// what is downloaded, what counts as not fetched, and when nothing runs at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/boot_put_back.h"
#include "client/boot.h"
#include "client/boot_fetch.h"
#include "client/boot_language.h"
#include "foundation/math.h"
#include "foundation/sha.h"
#include "gamedata/setup_fixture.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"
#include "support/test_jar.h"

namespace {

namespace fs = std::filesystem;

// Serves two ends: the tests join it to a file name both as a key in the asset index and as a path
// below data/assets, so a fetched file is expected at the same relative path as its index name.
const std::string kPanorama = "minecraft/textures/gui/title/background/panorama_";

// The digest runs over the raw bytes, so the result can serve as an object's name in the index, in
// a store and on the host alike.
std::string sha1_of(std::string_view text) {
    return hex_encode(sha1_digest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

// An output stream does not create folders, hence the create_directories first. An existing file
// is truncated, which lets publish() run twice in one world.
void put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch world: the data folder, two launchers' asset stores, and Mojang's
// services as the fake curl serves them (the version list, the description, the asset
// index and the objects given to `serve_object`).
struct FetchWorld {
    fs::path root, data, serve;
    UserHomeDirs homes;
    std::string index_objects;  // members of the index's "objects"
    // The guards are members so that they are built before the constructor body sets the
    // variables, and are destroyed only after the destructor body has removed the folder.
    EnvGuard path_guard = env_override("PATH", (setup_test::fixture_root() / "bin-curl").string());
    EnvGuard root_guard{"FAKE_CURL_ROOT"};
    EnvGuard log_guard{"FAKE_CURL_LOG"};

    // Only the data folder is made here. The serve folder and the stores appear once something is
    // put in them, so a world without publish() points the fake curl at a folder that does not
    // exist.
    explicit FetchWorld(const char* name) : root(test_scratch_dir(name)) {
        data = root / "data";
        serve = root / "serve";
        homes.app_data = (root / "roaming").string();
        homes.local_app_data = (root / "local").string();
        (void)env_set("FAKE_CURL_ROOT", serve.string());
        (void)env_set("FAKE_CURL_LOG", (root / "curl.log").string());
        fs::create_directories(data);
    }
    ~FetchWorld() { fs::remove_all(root); }

    // Collects one member for the next publish(); until then the served index does not change.
    // Name and hash go in unescaped, so they must hold no quotes or backslashes. The size is 1
    // whatever the object holds, and the tests still expect such objects to be accepted.
    void list(const std::string& name, const std::string& hash) {
        index_objects += std::string(index_objects.empty() ? "" : ",") + "\"" + name + "\":{\"hash\":\"" + hash + "\",\"size\":1}";
    }
    // Objects lie under the first two characters of their hash: "ab12..." becomes ab/ab12.... Hash
    // and bytes are separate arguments so that a test can serve bytes that do not match the name.
    void serve_object(const std::string& hash, std::string_view bytes) {
        put(serve / "resources.download.minecraft.net" / hash.substr(0, 2) / hash, bytes);
    }
    void store_object(const fs::path& store, const std::string& hash, std::string_view bytes) {
        put(store / "objects" / hash.substr(0, 2) / hash, bytes);
    }
    // The description with `asset_index` as its member, or without it when empty.
    void publish(bool with_asset_index = true) {
        // The order matters from here on: the description carries the index's hash and size, and
        // the version list carries the description's hash. Any change to the index therefore
        // alters all three files, and list() needs a publish() after it.
        const std::string index = "{\"objects\":{" + index_objects + "}}";
        put(serve / "piston-meta.mojang.com/v1/packages/i/30.json", index);
        // Server and client share this entry. Nothing in this world is served at its address, so
        // it only fills out the description.
        const std::string jar = R"({"url":"https://piston-data.mojang.com/x.jar","sha1":")" + std::string(40, 'a') +
                                R"(","size":1})";
        std::string description = R"({"downloads":{"server":)" + jar + ",\"client\":" + jar + "}";
        if (with_asset_index)
            description += R"(,"assetIndex":{"id":"30","url":"https://piston-meta.mojang.com/v1/packages/i/30.json","sha1":")" +
                           sha1_of(index) + "\",\"size\":" + std::to_string(index.size()) + "}";
        description += "}";
        put(serve / "piston-meta.mojang.com/v1/packages/d/26.3.json", description);
        put(serve / "piston-meta.mojang.com/mc/game/version_manifest_v2.json",
            R"({"versions":[{"id":"26.3","url":"https://piston-meta.mojang.com/v1/packages/d/26.3.json","sha1":")" +
                sha1_of(description) + "\"}]}");
    }
    std::string curl_log() const { return read(root / "curl.log"); }
};

TEST(BootFetch, CopiesFromAnotherStoreDownloadsTheRestAndCountsWhatFailed) {
    ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
    FetchWorld world("boot-fetch");
    const std::string copied = "gezicht 0", downloaded = "gezicht 1", overlay = "overlay", dutch = R"({"a":"b"})";
    // The hash for "nergens" is well formed, but no store or host gets an object for it. The one
    // for "gezicht 3" does get objects, with other bytes.
    const std::string h_copied = sha1_of(copied), h_downloaded = sha1_of(downloaded), h_overlay = sha1_of(overlay),
                      h_dutch = sha1_of(dutch), h_nowhere = sha1_of("nergens"), h_wrong = sha1_of("gezicht 3");
    world.list(kPanorama + "0.png", h_copied);
    world.list(kPanorama + "1.png", h_downloaded);
    world.list(kPanorama + "2.png", h_nowhere);
    world.list(kPanorama + "3.png", h_wrong);
    // Joined to data/tmp-assets or data/assets, this hash would lead to x in the scratch root. A
    // file is put there below, and its unchanged text shows that nothing was written over it.
    world.list(kPanorama + "4.png", "../../x");
    world.list(kPanorama + "overlay.png", h_overlay);
    world.list("minecraft/lang/nl_nl.json", h_dutch);
    world.publish();
    world.store_object(world.root / "roaming/.minecraft/assets", h_copied, copied);
    // The host has different bytes under the same hash, so a download in place of the copy would
    // show in the file as well as in the curl log.
    world.serve_object(h_copied, "must not be downloaded");
    world.serve_object(h_downloaded, downloaded);
    world.serve_object(h_overlay, overlay);
    world.store_object(world.root / "local/PrismLauncher/assets", h_dutch, dutch);
    // Face 3: bytes that are not what its hash names, in a store and on the host.
    world.store_object(world.root / "local/ATLauncher/assets", h_wrong, "vervalst");
    world.serve_object(h_wrong, "vervalst");
    put(world.root / "x", "buiten");

    std::vector<std::string> missing;
    for (std::string_view name : kBootExtraAssetFiles) missing.emplace_back(name);
    const auto line = boot_fetch_extra_files(world.data, missing, world.homes);
    // Faces 2 and 3 failed; 4 (a hash that is no SHA-1) and 5 (not in the index) do not count.
    EXPECT_EQ(line, "Extra Minecraft-bestanden niet opgehaald: 2 bestand(en) niet opgehaald");
    const fs::path assets = world.data / "assets";
    EXPECT_EQ(read(assets / (kPanorama + "0.png")), copied);
    EXPECT_EQ(read(assets / (kPanorama + "1.png")), downloaded);
    EXPECT_EQ(read(assets / (kPanorama + "overlay.png")), overlay);
    EXPECT_EQ(read(assets / "minecraft/lang/nl_nl.json"), dutch);
    for (const char* face : {"2.png", "3.png", "4.png", "5.png"}) EXPECT_FALSE(fs::exists(assets / (kPanorama + face))) << face;
    EXPECT_EQ(read(world.root / "x"), "buiten");
    // Two of the files failed in this run, so these checks also cover cleaning up after a failure.
    EXPECT_FALSE(fs::exists(world.data / "tmp-assets"));
    EXPECT_TRUE(setup_test::part_files(world.data).empty());
    const std::string runs = world.curl_log();
    EXPECT_EQ(runs.find(h_copied), std::string::npos) << runs;
    EXPECT_NE(runs.find("https://resources.download.minecraft.net/" + h_downloaded.substr(0, 2) + "/" + h_downloaded),
              std::string::npos) << runs;
    // Covers face 4 from the other side: its hash must not have reached curl as part of an address
    // either.
    EXPECT_EQ(runs.find("../"), std::string::npos) << runs;

    // Once what can be fetched is there, fetching the same names again succeeds.
    const auto again = boot_fetch_extra_files(world.data, {kPanorama + "1.png", kPanorama + "5.png"}, world.homes);
    // No line means no failure: face 1 is already in place, and face 5 is not in the index and so
    // does not count.
    EXPECT_EQ(again, std::nullopt);
}

TEST(BootFetch, AFetchThatCannotStartSaysWhy) {
    ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
    struct Case {
        const char* what;
        // asset_index is read only when publish is true, so its value in the first case has no
        // effect.
        bool publish, asset_index;
        const char* reason_start;
    };
    const Case cases[] = {
        {"no version list", false, true, "downloaden van https://piston-meta.mojang.com/mc/game/version_manifest_v2.json is mislukt"},
        {"no asset index", true, false, "geen asset-index voor deze versie"},
    };
    for (const Case& c : cases) {
        // Each round builds its own world under the same name; the previous one has been removed
        // by then, so nothing published carries over.
        FetchWorld world("boot-fetch-stop");
        if (c.publish) world.publish(c.asset_index);
        const auto line = boot_fetch_extra_files(world.data, {kPanorama + "0.png"}, world.homes);
        // An assertion rather than an expectation, because the next line dereferences the result.
        ASSERT_TRUE(line) << c.what;
        // Only the start is compared, which leaves room for more text after the reason.
        EXPECT_TRUE(line->starts_with(std::string("Extra Minecraft-bestanden niet opgehaald: ") + c.reason_start)) << *line;
        EXPECT_FALSE(fs::exists(world.data / "tmp-assets")) << c.what;
    }
}

TEST(BootFetch, TheBootRunsNoCurlOfflineOrWithEveryFilePresent) {
    ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
    FetchWorld world("boot-fetch-boot");
    world.publish();
    const BootPutBack put_back;
    BootProgress progress;
    {
        // Lives only in this block. The assets are still missing here, so it is the offline
        // setting that must keep curl from running.
        const EnvGuard offline = env_override("ZARN_OFFLINE", "");
        const GameData data = boot_load_game_data(progress, {world.data, (world.root / "zarn-settings.txt").string()});
        // Each of the three boots is expected to give the same four lines, so an added line about
        // fetching would show up as a fifth.
        EXPECT_EQ(data.log_lines.size(), 4u);
    }
    EXPECT_FALSE(fs::exists(world.root / "curl.log"));
    // The environment the tests run in may carry this variable itself; left set, it would hide
    // whether the present files alone keep curl from running, and would block the fetch at the
    // end.
    EnvGuard offline("ZARN_OFFLINE");
    (void)env_unset("ZARN_OFFLINE");
    // These bytes match no hash in the index, which is still empty here, so the boot must be
    // satisfied by the files being present.
    for (std::string_view name : kBootExtraAssetFiles) put(world.data / "assets" / name, "er");
    const GameData data = boot_load_game_data(progress, {world.data, (world.root / "zarn-settings.txt").string()});
    EXPECT_EQ(data.log_lines.size(), 4u);
    EXPECT_FALSE(fs::exists(world.root / "curl.log"));
    EXPECT_FALSE(fs::exists(world.data / "tmp-assets"));
    // With one missing the boot fetches it and says nothing more when that works.
    fs::remove(world.data / "assets" / (kPanorama + "2.png"));
    // The index published at the start named no objects, so the face has to be listed and
    // everything published again before the boot can find it. No store holds it, which leaves the
    // download as its only source.
    world.list(kPanorama + "2.png", sha1_of("twee"));
    world.serve_object(sha1_of("twee"), "twee");
    world.publish();
    const GameData fetched = boot_load_game_data(progress, {world.data, (world.root / "zarn-settings.txt").string()});
    EXPECT_EQ(fetched.log_lines.size(), 4u);
    EXPECT_EQ(read(world.data / "assets" / (kPanorama + "2.png")), "twee");
}

}  // namespace
