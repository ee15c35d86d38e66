/*
 * Checks how a sound bank is built from an asset index and its sounds.json, and how the bank's
 * objects are then found on disk. Most tests fill a BankWorld, which lists content under its SHA-1
 * in an index held in memory and stores the file only when asked, so an asset can be listed yet
 * absent. Loading needs sounds.json both listed and stored, so it is added before the bank is
 * made. The finished bank is then asked for the path of an asset or walked for sound files that
 * are still missing.
 */
#include "audio/soundlib_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "audio/sound_bank_fixture.h"

namespace {

namespace fs = std::filesystem;

// Unwraps the result without a check, so it is for literals that are valid JSON; broken texts are
// stored as files and reach the loader that way.
JsonValue parsed(std::string_view text) { return json_parse(text).value(); }

TEST(SoundEntryParse, FieldsDefaultsAndRefusals) {
    struct Case {
        const char* json;
        // Empty where the parser must refuse the entry.
        std::optional<SoundEntry> entry;
    };
    const SoundEntry plain{.name = "mob/cow/say1"};
    // Only a missing or non-text name, or a value that is neither text nor object, refuses an
    // entry. Other fields of the wrong type keep their defaults, and "Event" with a capital is not
    // "event". Weights are cut to a whole number and clamped to 32 bits: -4 gives 0, 2.9 gives 2
    // and 1e20 gives 4294967295.
    const std::vector<Case> cases = {
        {R"("mob/cow/say1")", plain},
        {R"({"name":"mob/cow/say1"})", plain},
        {R"({"name":"x","volume":0.5,"pitch":2,"weight":3,"attenuation_distance":8,"stream":true,"type":"event"})",
         SoundEntry{"x", 0.5f, 2.0f, 3, 8.0f, true, true}},
        {R"({"name":"x","weight":-4})", SoundEntry{.name = "x", .weight = 0}},
        {R"({"name":"x","weight":2.9})", SoundEntry{.name = "x", .weight = 2}},
        {R"({"name":"x","weight":1e20})", SoundEntry{.name = "x", .weight = 4294967295u}},
        {R"({"name":"x","type":"Event","stream":"yes","volume":"loud"})", SoundEntry{.name = "x"}},
        {R"({"name":7})", std::nullopt},
        {R"({"volume":1})", std::nullopt},
        {R"(12)", std::nullopt},
        {R"(["x"])", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(soundlib_parse_sound_entry(parsed(c.json)), c.entry) << c.json;
}

TEST(SoundBankLoad, EventsAndObjectsFromTheIndex) {
    BankWorld world;
    // Only events whose "sounds" is an array are kept, even an empty one, which leaves two of the
    // five. A bad entry inside an array is dropped without losing its neighbours.
    world.sounds_json(R"({
        "mob.cow.say": {"sounds": ["mob/cow/say1", {"name": 5}, {"name": "mob/cow/say2", "weight": 2}]},
        "empty.list": {"sounds": []},
        "as.text": {"sounds": "mob/cow/say1"},
        "not.object": 12,
        "no.sounds": {"subtitle": "x"}
    })");
    // Not stored: an object is listed in the bank whether or not its file exists.
    const std::string say = world.add("minecraft/sounds/mob/cow/say1.ogg", "say", false);
    // These four entries must be left out: a hash with path steps, one in capitals, one too short
    // and one missing. An accepted hash becomes part of a file path, so its form matters.
    world.index_objects.insert_or_assign("minecraft/sounds/climb.ogg", parsed(R"({"hash":"../../../etc/passwd"})"));
    world.index_objects.insert_or_assign("minecraft/sounds/upper.ogg",
                                         parsed(R"({"hash":"ABCDEF0123456789ABCDEF0123456789ABCDEF01"})"));
    world.index_objects.insert_or_assign("minecraft/sounds/short.ogg", parsed(R"({"hash":"ab"})"));
    world.index_objects.insert_or_assign("minecraft/sounds/nohash.ogg", parsed(R"({"size":3})"));
    world.add("minecraft/lang/nl_nl.json", "{}");
    // A well-formed hash shared by three entries, so that only their sizes differ. An odd size
    // does not drop the object: -5 and the text "3" become 0, and 1e30 becomes the largest 64-bit
    // value.
    const std::string h = std::string(40, 'a');
    world.index_objects.insert_or_assign("minecraft/sounds/neg.ogg", parsed(R"({"hash":")" + h + R"(","size":-5})"));
    world.index_objects.insert_or_assign("minecraft/sounds/huge.ogg", parsed(R"({"hash":")" + h + R"(","size":1e30})"));
    world.index_objects.insert_or_assign("minecraft/sounds/text.ogg", parsed(R"({"hash":")" + h + R"(","size":"3"})"));

    const SoundBank bank = world.bank();
    EXPECT_FALSE(bank.requests.has_value());
    EXPECT_EQ(bank.object_dirs, std::vector<fs::path>{world.objects});
    ASSERT_EQ(bank.events.size(), 2u);
    EXPECT_EQ(bank.events.at("mob.cow.say"),
              (std::vector<SoundEntry>{{.name = "mob/cow/say1"}, {.name = "mob/cow/say2", .weight = 2}}));
    EXPECT_TRUE(bank.events.at("empty.list").empty());

    std::vector<std::string> names;
    for (const auto& [name, object] : bank.objects) names.push_back(name);
    // Sorted so that the comparison does not depend on the table's iteration order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"minecraft/sounds.json", "minecraft/sounds/huge.ogg",
                                               "minecraft/sounds/mob/cow/say1.ogg", "minecraft/sounds/neg.ogg",
                                               "minecraft/sounds/text.ogg"}));
    EXPECT_EQ(bank.objects.at("minecraft/sounds/mob/cow/say1.ogg").hash, say);
    EXPECT_EQ(bank.objects.at("minecraft/sounds/mob/cow/say1.ogg").size, 3u);
    EXPECT_EQ(bank.objects.at("minecraft/sounds/neg.ogg").size, 0u);
    EXPECT_EQ(bank.objects.at("minecraft/sounds/huge.ogg").size, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(bank.objects.at("minecraft/sounds/text.ogg").size, 0u);
}

TEST(SoundBankLoad, NoBankWithoutObjectsOrAReadableSoundsJson) {
    // An "objects" value that is an array gives no bank, just like an index without one.
    EXPECT_FALSE(soundlib_load_sounds_json(parsed(R"({"objects":[]})"), {}).has_value());
    EXPECT_FALSE(soundlib_load_sounds_json(parsed(R"({})"), {}).has_value());
    struct Case {
        std::string text;
        bool store;
        bool bank;
        size_t events;
    };
    // A sounds.json that is absent, not UTF-8 or not JSON gives no bank at all, while valid JSON
    // of the wrong shape gives a bank without events.
    const std::vector<Case> cases = {
        {R"({"a":{"sounds":[]}})", false, false, 0},  // listed, not present
        {"{\"a\":\"\xff\"}", true, false, 0},         // not UTF-8
        {R"({"a":)", true, false, 0},                 // not JSON
        {R"(["a"])", true, true, 0},                  // not an object: an empty table
        {R"({"a":{"sounds":[]}})", true, true, 1},
    };
    for (const Case& c : cases) {
        BankWorld world;
        world.add("minecraft/sounds.json", c.text, c.store);
        // Calls the loader directly, because BankWorld::bank() reports a failure when there is no
        // bank.
        const std::optional<SoundBank> bank = soundlib_load_sounds_json(world.index(), {world.objects});
        ASSERT_EQ(bank.has_value(), c.bank) << c.text;
        if (bank) {
            EXPECT_EQ(bank->events.size(), c.events) << c.text;
        }
    }
}

TEST(SoundBankLoad, TheFileIsTakenFromTheFirstFolderWithItsListedSize) {
    BankWorld world;
    world.sounds_json("{}");
    const fs::path first = world.folder.path / "first", second = world.folder.path / "second";
    const std::string hash = world.add("minecraft/sounds/a.ogg", "four", false);
    // A listed size of 0 means the length is not compared, so the longer file stored for it below
    // is accepted.
    const std::string any = world.add("minecraft/sounds/b.ogg", "any", false, JsonValue(0));
    const std::string unsized = world.add("minecraft/sounds/c.ogg", "unsized", false);
    // Replaces the entry that add() made with one that has no size, which must behave like size 0.
    world.index_objects.insert_or_assign("minecraft/sounds/c.ogg", parsed(R"({"hash":")" + unsized + R"("})"));
    write_bytes(object_file_path(first, hash), "five!");  // wrong length
    write_bytes(object_file_path(second, hash), "four");
    write_bytes(object_file_path(second, any), "a different length");
    write_bytes(object_file_path(first, unsized), "longer than listed");
    // The order of the folders is the order of the search. For a.ogg the first folder holds five
    // bytes where four are listed, so the second folder's copy is taken.
    std::optional<SoundBank> bank = soundlib_load_sounds_json(world.index(), {first, second, world.objects});
    ASSERT_TRUE(bank.has_value());  // sounds.json only in the third folder
    EXPECT_EQ(asset_object_path(*bank, "minecraft/sounds/a.ogg"), object_file_path(second, hash));
    EXPECT_EQ(asset_object_path(*bank, "minecraft/sounds/b.ogg"), object_file_path(second, any));
    EXPECT_EQ(asset_object_path(*bank, "minecraft/sounds/c.ogg"), object_file_path(first, unsized));
    EXPECT_EQ(asset_object_path(*bank, "minecraft/sounds/zzz.ogg"), std::nullopt);
    // The disk is looked at again on each call. With the right copy gone only the one of the wrong
    // length remains, and that does not count as found.
    fs::remove(object_file_path(second, hash));
    EXPECT_EQ(asset_object_path(*bank, "minecraft/sounds/a.ogg"), std::nullopt);
}

TEST(SoundAssetName, NamespaceSplitAtTheFirstColon) {
    EXPECT_EQ(sound_asset_name("mob/cow/say1"), "minecraft/sounds/mob/cow/say1.ogg");
    EXPECT_EQ(sound_asset_name("minecraft:mob/cow/say1"), "minecraft/sounds/mob/cow/say1.ogg");
    // Only the first colon separates the namespace; a later one stays in the file name.
    EXPECT_EQ(sound_asset_name("mod:a:b"), "mod/sounds/a:b.ogg");
}

TEST(SoundObjectWalk, OnlyMissingSoundFilesOutsideMusicRecordsAndTheSkipSet) {
    BankWorld world;
    world.sounds_json("{}");
    const std::string missing = world.add("minecraft/sounds/dig/stone1.ogg", "stone", false);
    // Stored by default, so it is not missing and the walk must pass it over.
    world.add("minecraft/sounds/dig/present.ogg", "here");
    world.add("minecraft/sounds/music/game/calm1.ogg", "calm", false);
    world.add("minecraft/sounds/records/cat.ogg", "cat", false);
    world.add("minecraft/sounds/ambient/long.ogg", "long", false);
    world.add("minecraft/sounds/mob/x.oga", "x", false);
    // Holds ".ogg" and "sounds.json" in its name but does not end in ".ogg", so it is no sound
    // file.
    world.add("minecraft/sounds/lost.json.ogg.sounds.json", "y", false);
    // Sounds of other namespaces are walked too.
    const std::string other = world.add("mod/sounds/a.ogg", "modded", false);
    const SoundBank bank = world.bank();
    const std::unordered_set<std::string> skip = {"minecraft/sounds/ambient/long.ogg"};
    SoundObjectWalk walk = sound_object_walk(bank, skip);
    std::vector<std::string> hashes;
    while (std::optional<ObjectRequest> request = soundlib_next_sound_object(walk)) {
        // The request names the place in the object folder where the missing file belongs.
        EXPECT_EQ(request->path, object_file_path(world.objects, request->hash));
        hashes.push_back(request->hash);
    }
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::string> expected = {missing, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hashes, expected);
}

}  // namespace
