// The item models' cache file: models read back from it are the models the builder
// makes, field by field, and draw the same icons (on the game-data fixture and on a
// small jar with a flat item, a block item and an entity item); a second start reads
// the file; a changed jar or item list gives the new models; a file cut short,
// damaged or made for other inputs is rebuilt, never trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/item_icon_atlas.h"
#include "gamedata/item_models_cache.h"
#include "platform/files.h"
#include "support/gamedata_fixture.h"
#include "support/test_jar.h"

namespace {
namespace item_models_cache_test {

namespace fs = std::filesystem;

// Floats are compared exactly, without a tolerance, because a cache has to give back the values it
// was given. The sizes are compared first so that the loops can index both entries by the same
// position.
bool same_entry(const ItemModelEntry& a, const ItemModelEntry& b) {
    if (a.kind != b.kind || a.layers.size() != b.layers.size() || a.quads.size() != b.quads.size()) return false;
    for (size_t i = 0; i < a.layers.size(); ++i)
        if (a.layers[i].texture != b.layers[i].texture || a.layers[i].tint != b.layers[i].tint) return false;
    for (size_t i = 0; i < a.quads.size(); ++i) {
        const ItemQuad& x = a.quads[i];
        const ItemQuad& y = b.quads[i];
        if (x.uvs != y.uvs || x.positions != y.positions || x.texture != y.texture || x.tint != y.tint) return false;
    }
    // The keys and paths are C strings that may lie at different addresses in a built and a
    // decoded entry, so they are compared by content. Null is mapped to a text first, since making
    // a std::string from a null pointer is undefined.
    const auto text = [](const char* s) { return s ? std::string(s) : std::string("(none)"); };
    return a.gui_transform == b.gui_transform && a.gui_light_side == b.gui_light_side &&
           text(a.model_key) == text(b.model_key) && text(a.texture_path) == text(b.texture_path) &&
           a.transforms == b.transforms;
}

// The size and presence checks are fatal because the code after them indexes or dereferences both
// sides. A fatal failure leaves only this helper; the calling test carries on.
void expect_same_models(const ItemModels& a, const ItemModels& b) {
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (size_t i = 0; i < a.textures.size(); ++i)
        ASSERT_TRUE(a.textures[i].width == b.textures[i].width && a.textures[i].height == b.textures[i].height &&
                    a.textures[i].rgba == b.textures[i].rgba)
            << "texture " << i;
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) {
        ASSERT_EQ(a.entries[i].has_value(), b.entries[i].has_value()) << "entry " << i;
        if (a.entries[i]) {
            ASSERT_TRUE(same_entry(*a.entries[i], *b.entries[i])) << "entry " << i;
        }
    }
    EXPECT_EQ(a.in_hand, b.in_hand);
    EXPECT_EQ(a.icon_entry_count, b.icon_entry_count);
}

// A view, not a copy: the string must outlive the span. Passing a temporary is fine when the span
// is used within the same full expression, as in the decode calls below.
std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ItemModelsCache, FixtureModelsReadBackAreTheBuiltOnesAndDrawTheSameIcons) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    ZipArchive jar = MUST(zip_open((*gamedata_fixture_dir() / "client.jar").string()));
    const std::string prefix = "assets/minecraft/items/";
    std::vector<std::string> names;
    // The 5 taken off is the length of ".json". For "assets/minecraft/items/stick.json", 33
    // characters less the 23 of the prefix less 5 leaves the 5 of "stick".
    for (const auto& [name, entry] : jar.entries)
        if (name.starts_with(prefix) && name.ends_with(".json"))
            names.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 5));
    // Entries follow the order of the names, so sorting makes the table independent of the order
    // in which the jar lists its files.
    std::sort(names.begin(), names.end());
    const ItemModels built = assets_load_item_models(names, jar, nullptr);
    // Without any in-hand entry, comparing that map would prove nothing.
    ASSERT_FALSE(built.in_hand.empty());
    const CacheKey key{1, 2, 3};
    const std::string file = item_models_cache_encode(built, key);
    Result<ItemModels> read = item_models_cache_decode(bytes_of(file), key);
    ASSERT_TRUE(read) << read.error().message;
    expect_same_models(built, *read);
    // Encoding the decoded models again must give identical bytes, which also covers anything
    // encoded that the field comparison does not look at.
    EXPECT_EQ(item_models_cache_encode(*read, key), file);
    EXPECT_TRUE(icons_render_atlas(*read, 32).rgba == icons_render_atlas(built, 32).rgba);
}

// A data folder over a small jar whose flat item's texture has the given red value.
struct SmallData {
    // Must stay declared before jar, whose initialiser uses it. Copying a SmallData copies the
    // path and does not run this initialiser, so the copy shares the folder, the jar and the cache
    // file.
    fs::path folder = test_scratch_dir("item-models-cache");
    fs::path jar = folder / "client.jar";
    std::vector<std::string> names{"stick", "stone", "shield"};

    // Writes to the same path on every call. The file time also depends on the red value: 100 sets
    // it 3 hours back and 160 sets it 7 hours back, so the two jars differ in time as well as in
    // content.
    void write_jar(uint8_t red) const {
        TestJar{}
            .model("item/generated", R"({"parent":"builtin/generated"})")
            .model("item/stick", R"({"parent":"item/generated","textures":{"layer0":"item/stick"}})")
            .model("block/stone", R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{
                "up":{"texture":"#all"},"north":{"texture":"#all"}}}],"textures":{"all":"block/stone"},
                "display":{"gui":{"rotation":[30,225,0],"scale":[0.625,0.625,0.625]}}})")
            .model("item/shield", R"({"display":{"firstperson_righthand":{"scale":[1.5,1.5,1.5]}}})")
            .texture("item/stick", test_png_filled(16, 16, red, 20, 30))
            .texture("block/stone", test_png_filled(16, 16, 90, 90, 90))
            .add("assets/minecraft/items/stick.json", R"({"model":{"type":"model","model":"item/stick"}})")
            .add("assets/minecraft/items/stone.json", R"({"model":{"type":"model","model":"block/stone"}})")
            .add("assets/minecraft/items/shield.json",
                 R"({"model":{"type":"special","base":"item/shield","model":{"type":"shield"}}})")
            .write(jar);
        // Older than its digest record will be, so the record stands for it.
        fs::last_write_time(jar, fs::file_time_type::clock::now() - std::chrono::hours(1 + red % 7));
    }
    // Opens the jar anew on each call, as a fresh start of the program would, and goes through the
    // cache in the folder.
    ItemModels load() const {
        ZipArchive archive = MUST(zip_open(jar.string()));
        return item_models_load_cached(folder, jar.string(), names, archive, nullptr);
    }
    // Makes the models straight from the jar without touching the cache, as the reference for what
    // load() must return.
    ItemModels build() const {
        ZipArchive archive = MUST(zip_open(jar.string()));
        return assets_load_item_models(names, archive, nullptr);
    }
    fs::path cache() const { return folder / std::string(kItemModelsCacheName); }
    std::string cache_bytes() const { return MUST(file_read_all(cache())); }
    // Follows entry 0 to its first layer, then to that layer's texture, and reads the first byte
    // of the first pixel. The stick must therefore be first in names and have an entry.
    static uint8_t red_of_stick(const ItemModels& models) {
        return models.textures.at(models.entries.at(0)->layers.at(0).texture).rgba[0];
    }
};

TEST(ItemModelsCache, SecondStartReadsTheFileAndChangedInputsRebuild) {
    SmallData data;
    data.write_jar(100);
    const ItemModels first = data.load();
    ASSERT_TRUE(first.entries[0] && first.entries[1] && first.entries[2]);
    EXPECT_EQ(first.entries[1]->kind, ItemModelKind::Quads);
    EXPECT_EQ(first.entries[2]->kind, ItemModelKind::Entity);
    expect_same_models(first, data.build());
    EXPECT_EQ(SmallData::red_of_stick(first), 100);
    const std::string file = data.cache_bytes();

    // The unchanged write time shows that the second load did not write the file again; equal
    // bytes alone could not tell, as a rebuild gives the same content.
    const auto written = fs::last_write_time(data.cache());
    expect_same_models(first, data.load());
    EXPECT_EQ(fs::last_write_time(data.cache()), written);
    EXPECT_EQ(data.cache_bytes(), file);

    // Another jar at the same path.
    data.write_jar(160);
    EXPECT_EQ(SmallData::red_of_stick(data.load()), 160);
    EXPECT_NE(data.cache_bytes(), file);

    // Another item list: the stick alone.
    SmallData fewer = data;
    // The folder still holds the cache made for three names, which would give a count of 7. One
    // name plus the 4 entries added to every list gives 5, so the old file was not used.
    fewer.names = {"stick"};
    EXPECT_EQ(fewer.load().icon_entry_count, 1u + 4);
}

TEST(ItemModelsCache, DamagedFilesAreRebuiltNeverTrusted) {
    SmallData data;
    data.write_jar(100);
    const ItemModels built = data.build();
    (void)data.load();
    const std::string good = data.cache_bytes();
    // The header takes 56 bytes, so the byte changed below, at offset 76, lies in the body. The
    // size check ensures that it exists.
    const size_t header = 8 + 20 + 8 + 20;
    ASSERT_GT(good.size(), header + 100);
    std::string flipped = good;
    // Exclusive or with a non-zero mask changes the byte whatever its value was.
    flipped[header + 20] ^= 0x40;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, header)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"a byte changed", flipped},
        {"a byte more", good + "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream is a temporary, closed at the end of this statement, so the damaged bytes are
        // on file before load() opens it. Binary mode keeps newline bytes as they are.
        std::ofstream(data.cache(), std::ios::binary | std::ios::trunc) << c.bytes;
        expect_same_models(built, data.load());
        // The rebuilt file must replace the damaged one with exactly the first file's bytes, which
        // also requires that encoding the same models gives the same result each time.
        EXPECT_EQ(data.cache_bytes(), good);
    }
}

// A file whose digest holds but whose indices point outside the models, as a faulty
// writer would make, is refused.
TEST(ItemModelsCache, DecodeRefusesIndicesOutsideTheModels) {
    SmallData data;
    data.write_jar(100);
    const ItemModels built = data.build();
    const CacheKey key{7};
    // The untouched models must decode; otherwise the refusals below could come from something
    // other than the spoiled field.
    EXPECT_TRUE(item_models_cache_decode(bytes_of(item_models_cache_encode(built, key)), key));
    EXPECT_FALSE(item_models_cache_decode(bytes_of(item_models_cache_encode(built, key)), CacheKey{8}));
    // Each call spoils its own copy, so changes do not add up. Encoding happens after spoiling,
    // which makes the digest match the bad content and leaves the check of the content itself as
    // the reason to refuse.
    const auto refused = [&](const char* what, auto&& spoil) {
        ItemModels models = built;
        spoil(models);
        EXPECT_FALSE(item_models_cache_decode(bytes_of(item_models_cache_encode(models, key)), key)) << what;
    };
    // The number of textures is the smallest index out of range, so a check that is off by one
    // would let it through.
    const auto textures = static_cast<uint32_t>(built.textures.size());
    refused("layer texture", [&](ItemModels& m) { m.entries[0]->layers[0].texture = textures; });
    refused("quad texture", [&](ItemModels& m) { m.entries[1]->quads[0].texture = textures; });
    refused("hand entry", [&](ItemModels& m) { m.in_hand[0] = static_cast<uint32_t>(m.entries.size()); });
    // A count, unlike an index, may equal the number of entries, so the first bad value is one
    // more than that.
    refused("icon entries", [&](ItemModels& m) { m.icon_entry_count = static_cast<uint32_t>(m.entries.size() + 1); });
    // Only the kind changes and every index stays in range, so the decoder must also check that an
    // entry's fields suit its kind.
    refused("entity without model", [&](ItemModels& m) { m.entries[0]->kind = ItemModelKind::Entity; });
}

}  // namespace item_models_cache_test
}  // namespace
