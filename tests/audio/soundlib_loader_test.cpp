/*
 * Runs the loader thread and its download queue against scratch folders, with a fake curl on PATH,
 * and judges them by the bank sent over a channel, the files left on disk and the log of curl
 * runs. A bank carries the sending end of the request channel. While that end lives, an online
 * loader thread waits for requests, so a test must drop its bank before it joins the thread. An
 * offline thread ends by itself after sending. Each test works in a scratch folder named after it,
 * so cached indexes and logs don't mix.
 */
#include "audio/soundlib_loader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "audio/sound_bank_fixture.h"
#include "audio/soundlib_play.h"
#include "gamedata/setup_fixture.h"
#include "platform/env.h"

namespace {

namespace fs = std::filesystem;
using setup_test::curl_runs;

constexpr const char* kObjectHost = "resources.download.minecraft.net/";

// A data folder, a HOME with a launcher's objects, and the fake curl on PATH serving
// scratch/serve.
class SoundLoader : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("the fake curl is a Python program");
        (void)setup_test::fixture_root();
        scratch_ = setup_test::make_scratch("SoundLoader." +
                                            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The guards are made before the variables change, since one made later would see the
        // fixture's values. PATH is then replaced, not extended, so a real curl elsewhere cannot
        // answer by mistake.
        for (const char* name : {"PATH", "FAKE_CURL_ROOT", "FAKE_CURL_LOG"}) saved_.emplace_back(name);
        (void)env_set("PATH", (setup_test::fixture_root() / "bin-curl").string());
        (void)env_set("FAKE_CURL_ROOT", (scratch_ / "serve").string());
        (void)env_set("FAKE_CURL_LOG", (scratch_ / "curl.log").string());
        places_.data_dir = scratch_ / "data";
        places_.app_data = scratch_ / "home";
    }
    fs::path data_objects() const { return places_.data_dir / "assets" / "objects"; }
    fs::path launcher_objects() const { return *places_.app_data / ".minecraft" / "assets" / "objects"; }
    // An object offered by the fake service (its bytes changed when `tampered`).
    void serve_object(std::string_view bytes, bool tampered = false) {
        // Hashed before tampering: a tampered object is offered under the name of the proper
        // bytes, so it takes a check of the content to notice.
        const std::string hash = sha1_hex_of(bytes);
        write_bytes(scratch_ / "serve" / kObjectHost / hash.substr(0, 2) / hash, tampered ? "tampered" : bytes);
    }
    void copy_objects(const BankWorld& world) {
        // fs::copy makes the last folder of its target but not the parents. It also fails on a
        // file that already exists, so a test can copy a world just once.
        fs::create_directories(data_objects());
        fs::copy(world.objects, data_objects(), fs::copy_options::recursive);
    }
    void write_index(const JsonValue& index) { write_bytes(sound_index_path(places_), json_to_string(index)); }
    // Runs the thread to its end: the bank when one was sent (the thread then runs on
    // until the bank is dropped, at the end of the caller's use).
    std::optional<SoundBank> run_loader(std::thread& thread) {
        // The thread gets its own copy of places_, so later changes to the member don't reach it.
        // When it ends without sending, its sender is gone and receive() returns nothing instead
        // of waiting on.
        auto [sender, receiver] = channel_new<SoundBank>();
        thread = std::thread(soundlib_loader_thread, std::move(sender), places_);
        return receiver.receive();
    }
    fs::path scratch_;
    SoundLoaderPlaces places_;
    std::vector<EnvGuard> saved_;
};

// The false in add lists a.ogg in the index without writing its file, so copying the world brings
// over sounds.json but not the sound. The sound lies in the launcher's folder alone and must still
// count as present.
TEST_F(SoundLoader, ACachedIndexNeedsNoRequestAndPresentObjectsNoDownload) {
    BankWorld world;
    world.sounds_json(R"({"a": {"sounds": ["a"]}})");
    world.add("minecraft/sounds/a.ogg", "a-bytes", false);
    write_bytes(object_file_path(launcher_objects(), sha1_hex_of("a-bytes")), "a-bytes");
    write_index(world.index());
    copy_objects(world);
    std::thread thread;
    std::optional<SoundBank> bank = run_loader(thread);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->object_dirs,
              (std::vector<fs::path>{data_objects(), launcher_objects(), *places_.app_data / "ATLauncher" / "assets" / "objects",
                                     *places_.app_data / "PrismLauncher" / "assets" / "objects"}));
    EXPECT_TRUE(bank->requests.has_value());
    EXPECT_EQ(asset_object_path(*bank, "minecraft/sounds/a.ogg"), object_file_path(launcher_objects(), sha1_hex_of("a-bytes")));
    bank.reset();  // the game's end: the thread's request loop ends with it
    thread.join();
    EXPECT_EQ(curl_runs(scratch_), std::vector<std::string>{});
}

TEST_F(SoundLoader, OfflineWithoutAnIndexThereIsNoBankAndTheClickIsTheBuiltInOne) {
    places_.offline = true;
    std::thread thread;
    auto [sender, receiver] = channel_new<SoundBank>();
    // Started by hand, not with run_loader, because the library needs the receiver itself. After
    // the join it meets a channel whose sender has gone without leaving a bank.
    thread = std::thread(soundlib_loader_thread, std::move(sender), places_);
    thread.join();
    SoundLibrary library = soundlib_new(mixer_new(), pcm_i16_to_f32(std::vector<int16_t>(10, 5)), std::move(receiver));
    EXPECT_FALSE(sound_play_event(library, "a", std::nullopt, 1, 1, 0));
    EXPECT_EQ(sound_play_click(library), 1u);
    MixerLock lock(*library.mixer);
    ASSERT_EQ(lock.mixer().voices.size(), 1u);
    EXPECT_EQ(lock.mixer().voices[0].volume, 1.0f);
    EXPECT_EQ(std::get<SharedPcm>(lock.mixer().voices[0].source), library.fallback_click);
    EXPECT_EQ(curl_runs(scratch_), std::vector<std::string>{});
}

TEST_F(SoundLoader, OfflineWithAnIndexStillFetchesSoundsJsonOnceAndNothingElse) {
    places_.offline = true;
    BankWorld world;
    world.add("minecraft/sounds.json", R"({"a": {"sounds": ["a"]}})", false);
    world.add("minecraft/sounds/a.ogg", "a-bytes", false);
    serve_object(R"({"a": {"sounds": ["a"]}})");
    // Offered although it must not be fetched: the file's absence at the end then shows that
    // nobody asked, not that a download failed.
    serve_object("a-bytes");
    write_index(world.index());
    std::thread thread;
    std::optional<SoundBank> bank = run_loader(thread);
    thread.join();  // offline: it ends once the bank is sent
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->events.size(), 1u);
    EXPECT_EQ(curl_runs(scratch_).size(), 1u);
    soundlib_request_load(*bank, "minecraft/sounds/a.ogg");  // nobody listens: dropped
    EXPECT_FALSE(asset_object_path(*bank, "minecraft/sounds/a.ogg"));
}

// The version list, a description naming the index, and the index itself.
void serve_version(const fs::path& serve, std::string_view index_text, std::string_view listed_sha1,
                        bool with_asset_index = true) {
    const std::string meta = "piston-meta.mojang.com/";
    write_bytes(serve / meta / "v1/index/26.json", index_text);
    const std::string jar = R"({"url":"https://piston-data.mojang.com/x.jar","sha1":")" + std::string(40, 'c') + R"(","size":1})";
    std::string description = R"({"id":"26.3","downloads":{"server":)" + jar + R"(,"client":)" + jar + "}";
    if (with_asset_index) {
        // The size is the true one whatever hash is listed, so a wrong listed_sha1 is the single
        // mismatch the loader can find in the index.
        description += R"(,"assetIndex":{"id":"26","url":"https://piston-meta.mojang.com/v1/index/26.json","sha1":")" +
                       std::string(listed_sha1) + R"(","size":)" + std::to_string(index_text.size()) + "}";
    }
    description += "}";
    write_bytes(serve / meta / "v1/26.3.json", description);
    // The manifest lists the description's hash, so the description must be complete before this
    // point. This hash is right in every case, which leaves the index as the part that can be
    // refused.
    write_bytes(serve / meta / "mc/game/version_manifest_v2.json",
                R"({"versions":[{"id":"26.3","url":"https://piston-meta.mojang.com/v1/26.3.json","sha1":")" +
                    sha1_hex_of(description) + R"("}]})");
}

TEST_F(SoundLoader, ADownloadedIndexIsKeptOnlyWhenItMatchesTheDescription) {
    BankWorld world;
    // An event without sounds leaves nothing to fetch in the background, so the index request
    // stays the newest run in the log, which the check with back() relies on.
    world.sounds_json(R"({"a": {"sounds": []}})");
    copy_objects(world);
    const std::string index_text = json_to_string(world.index());
    struct Case {
        std::string name;
        std::string listed_sha1;
        bool asset_index;
        bool kept;
    };
    // The good case has to come last: it leaves a cached index behind, after which the loader
    // would no longer ask for the refused ones.
    const std::vector<Case> cases = {
        {"wrong sha1", std::string(40, '0'), true, false},
        {"no asset index", sha1_hex_of(index_text), false, false},
        {"good", sha1_hex_of(index_text), true, true},
    };
    for (const Case& c : cases) {
        serve_version(scratch_ / "serve", index_text, c.listed_sha1, c.asset_index);
        std::thread thread;
        std::optional<SoundBank> bank = run_loader(thread);
        EXPECT_EQ(bank.has_value(), c.kept) << c.name;
        EXPECT_EQ(fs::exists(sound_index_path(places_)), c.kept) << c.name;
        EXPECT_FALSE(fs::exists(places_.data_dir / "tmp-index")) << c.name;
        // The index was fetched (and refused) whenever the description named it.
        EXPECT_EQ(curl_runs(scratch_).back().find("v1/index/26.json") != std::string::npos, c.asset_index) << c.name;
        // Drops the request sender with the bank; the online thread would otherwise wait for
        // requests and join would hang. After a refusal there is no bank and this does nothing.
        bank.reset();
        thread.join();
    }
    EXPECT_EQ(file_bytes(sound_index_path(places_)), index_text);
    // Kept: the next start asks nothing for the index.
    const size_t runs = curl_runs(scratch_).size();
    std::thread thread;
    // The returned bank is a temporary that dies within this statement, which lets the join below
    // return.
    EXPECT_TRUE(run_loader(thread).has_value());
    thread.join();
    EXPECT_EQ(curl_runs(scratch_).size(), runs);
}

// Two names with the bytes "same" share one hash and must give one entry. The stream flag excludes
// ambient/long, a file, but not long.ogg: there the streamed entry has type event, so its name is
// no file name.
TEST_F(SoundLoader, TheMissingListSkipsStreamedSoundsAndRepeatsOfOneObject) {
    BankWorld world;
    world.sounds_json(R"({"long": {"sounds": [{"name": "ambient/long", "stream": true}, {"name": "long", "type": "event", "stream": true}]}})");
    const std::string shared = world.add("minecraft/sounds/a1.ogg", "same", false);
    world.add("minecraft/sounds/a2.ogg", "same", false);
    world.add("minecraft/sounds/ambient/long.ogg", "long", false);
    const std::string other = world.add("minecraft/sounds/long.ogg", "event name, not a file", false);
    const std::vector<ObjectRequest> missing = soundlib_missing_list(world.bank());
    std::vector<ObjectRequest> expected = {{shared, object_file_path(world.objects, shared)},
                                           {other, object_file_path(world.objects, other)}};
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
    EXPECT_EQ(missing, expected);
}

TEST_F(SoundLoader, TheGamesRequestGoesFirstThenBatchesOfFortyAndABadObjectIsRemoved) {
    std::vector<ObjectRequest> missing;
    // 81 objects make batches of 40, 40 and 1, the last showing that a short rest is still
    // fetched. With the run for the asked object that gives the four runs expected below.
    for (int i = 0; i < 81; ++i) {
        const std::string bytes = "background " + std::to_string(i);
        serve_object(bytes, i == 3);
        const std::string hash = sha1_hex_of(bytes);
        missing.push_back({hash, object_file_path(data_objects(), hash)});
    }
    // Batches follow the list's order, so entry 39 closes the first background run and entry 40
    // opens the next.
    std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
    const std::string tampered_hash = sha1_hex_of("background 3");
    serve_object("asked for");
    const std::string asked = sha1_hex_of("asked for");
    const std::string present = sha1_hex_of("present");
    write_bytes(object_file_path(data_objects(), present), "present");
    auto [sender, receiver] = channel_new<ObjectRequest>();
    ASSERT_TRUE(sender.send({asked, object_file_path(data_objects(), asked)}));
    ASSERT_TRUE(sender.send({present, object_file_path(data_objects(), present)}));
    // soundlib_serve_requests runs on this thread and returns once the channel is closed and the
    // list is done. Without this reset it would wait forever; the two requests already queued are
    // still delivered.
    sender.reset();
    soundlib_serve_requests(receiver, missing);

    const std::vector<std::string> runs = curl_runs(scratch_);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_NE(runs[0].find(asked), std::string::npos);
    EXPECT_EQ(runs[0].find(present), std::string::npos);  // already there: not fetched again
    EXPECT_EQ(runs[0].find(missing[0].hash), std::string::npos);
    EXPECT_NE(runs[1].find(missing[39].hash), std::string::npos);
    EXPECT_EQ(runs[1].find(missing[40].hash), std::string::npos);
    EXPECT_NE(runs[3].find(missing[80].hash), std::string::npos);
    EXPECT_TRUE(fs::exists(object_file_path(data_objects(), asked)));
    // One bad object costs just itself: the others of its batch stay on disk.
    for (const ObjectRequest& request : missing) EXPECT_EQ(fs::exists(request.path), request.hash != tampered_hash);
}

// Standard error of this process (and of the children it starts) goes to a file while
// one of these lives.
class StderrToFile {
public:
    // Swaps the descriptor, not the stdio stream, so child processes such as curl inherit the
    // file. The flush first sends text still buffered to the old target; descriptor 2 keeps the
    // file open after the extra one is closed.
    explicit StderrToFile(const fs::path& path) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StderrToFile() {
        // Flushed while descriptor 2 is still the file, or text buffered during the capture would
        // escape to the real standard error.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_ = -1;
};

TEST_F(SoundLoader, FailedDownloadsLeaveNoLineOnStandardError) {
    // Nothing is served: the version list, the description and an asked-for object
    // all fail, and curl would say so on the shared standard error.
    const fs::path said = scratch_ / "stderr.txt";
    {
        StderrToFile capture(said);
        std::thread thread;
        EXPECT_FALSE(run_loader(thread).has_value());
        thread.join();
        const std::string hash = sha1_hex_of("never served");
        auto [sender, receiver] = channel_new<ObjectRequest>();
        ASSERT_TRUE(sender.send({hash, object_file_path(data_objects(), hash)}));
        sender.reset();
        soundlib_serve_requests(receiver, {});
    }
    // One run for the version list, whose failure leaves no address for a description, and one for
    // the asked object.
    EXPECT_EQ(curl_runs(scratch_).size(), 2u);
    EXPECT_EQ(file_bytes(said), "");
}

}  // namespace
