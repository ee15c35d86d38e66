// The block table's cache file: a table read back from it is the table the builder
// makes, field by field (on the game-data fixture and on a small jar); a start with
// the same inputs reads the file instead of building; a changed jar or block list
// gives the new table; a file cut short, damaged or made for other inputs is never
// trusted but rebuilt and written again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/block_table_build.h"
#include "gamedata/block_table_cache.h"
#include "gamedata/cache_file.h"
#include "foundation/zip.h"
#include "platform/files.h"
#include "support/gamedata_fixture.h"
#include "support/test_jar.h"

namespace {
namespace block_table_cache_test {

// Every field the table has, compared so a failure names the first that differs.
void expect_same_table(const BlockStateTable& a, const BlockStateTable& b) {
    ASSERT_EQ(a.states.size(), b.states.size());
    for (size_t i = 0; i < a.states.size(); ++i) {
        const StateInfo& x = a.states[i];
        const StateInfo& y = b.states[i];
        ASSERT_TRUE(x.face_layers == y.face_layers && x.model == y.model && x.face_tints == y.face_tints &&
                    x.collision_shape == y.collision_shape && x.render_kind == y.render_kind)
            << "state " << i;
    }
    EXPECT_EQ(a.state_block, b.state_block);
    EXPECT_EQ(a.block_names, b.block_names);
    EXPECT_EQ(a.state_properties, b.state_properties);
    EXPECT_EQ(a.state_labels, b.state_labels);
    EXPECT_EQ(a.state_fluid, b.state_fluid);
    EXPECT_EQ(a.state_see_through, b.state_see_through);
    EXPECT_EQ(a.state_leaves, b.state_leaves);
    EXPECT_EQ(a.state_particle, b.state_particle);
    EXPECT_EQ(a.state_outline_shape, b.state_outline_shape);
    ASSERT_EQ(a.state_model_choices.size(), b.state_model_choices.size());
    for (size_t i = 0; i < a.state_model_choices.size(); ++i) {
        ASSERT_EQ(a.state_model_choices[i].size(), b.state_model_choices[i].size()) << "state " << i;
        for (size_t k = 0; k < a.state_model_choices[i].size(); ++k)
            ASSERT_TRUE(a.state_model_choices[i][k].model == b.state_model_choices[i][k].model &&
                        a.state_model_choices[i][k].weight == b.state_model_choices[i][k].weight)
                << "state " << i;
    }
    EXPECT_EQ(a.state_rotation_set, b.state_rotation_set);
    EXPECT_EQ(a.rotation_sets, b.rotation_sets);
    ASSERT_EQ(a.models.size(), b.models.size());
    for (size_t m = 0; m < a.models.size(); ++m) {
        ASSERT_EQ(a.models[m].size(), b.models[m].size()) << "model " << m;
        for (size_t q = 0; q < a.models[m].size(); ++q) {
            const BakedQuad& x = a.models[m][q];
            const BakedQuad& y = b.models[m][q];
            ASSERT_TRUE(x.corners == y.corners && x.corner_words == y.corner_words && x.layer == y.layer &&
                        x.has_cullface == y.has_cullface && x.cullface == y.cullface)
                << "model " << m << " quad " << q;
        }
    }
    EXPECT_EQ(a.shapes, b.shapes);
    EXPECT_TRUE(a.texture_layers == b.texture_layers);
    ASSERT_EQ(a.texture_animations.size(), b.texture_animations.size());
    for (size_t i = 0; i < a.texture_animations.size(); ++i) {
        const TextureAnimation& x = a.texture_animations[i];
        const TextureAnimation& y = b.texture_animations[i];
        EXPECT_TRUE(x.frame_images == y.frame_images && x.frame_count == y.frame_count && x.layer == y.layer &&
                    x.interpolate == y.interpolate && x.opaque == y.opaque)
            << "animation " << i;
        ASSERT_EQ(x.frames.size(), y.frames.size());
        for (size_t f = 0; f < x.frames.size(); ++f)
            EXPECT_TRUE(x.frames[f].index == y.frames[f].index && x.frames[f].time == y.frames[f].time);
    }
    EXPECT_EQ(a.cube_face_textures, b.cube_face_textures);
    EXPECT_EQ(a.model_face_textures, b.model_face_textures);
    for (auto [x, y] : {std::pair{&a.grass_colormap, &b.grass_colormap}, std::pair{&a.foliage_colormap, &b.foliage_colormap}}) {
        ASSERT_EQ(x->has_value(), y->has_value());
        if (*x) {
            EXPECT_TRUE((*x)->width == (*y)->width && (*x)->height == (*y)->height && (*x)->rgba == (*y)->rgba);
        }
    }
    EXPECT_EQ(a.tint_colours.colours, b.tint_colours.colours);
    EXPECT_EQ(a.fluid_layers, b.fluid_layers);
    EXPECT_EQ(a.summary, b.summary);
}

std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr const char* kCube = R"({"parent":"block/cube_all_base","textures":{"all":"block/shade"}})";
constexpr const char* kCubeBase = R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{
  "down":{"texture":"#all"},"up":{"texture":"#all"},"north":{"texture":"#all"},
  "south":{"texture":"#all"},"west":{"texture":"#all"},"east":{"texture":"#all"}}}]})";
constexpr const char* kSlab = R"({"elements":[{"from":[0,0,0],"to":[16,8,16],"faces":{
  "down":{"texture":"#all","cullface":"down"},"up":{"texture":"#all"},"north":{"texture":"#all","cullface":"north"},
  "south":{"texture":"#all"},"west":{"texture":"#all"},"east":{"texture":"#all","tintindex":0}}}],
  "textures":{"all":"block/shade","particle":"block/shade"}})";
constexpr const char* kBlockList = "tovi-blocks 1 26.3\n0\tair\t\n1\tshade_block\t\n2\tshade_slab\ttype=bottom\n3\twater\tlevel=0\n";

// A data folder over a small jar whose one texture has the given red value.
struct SmallData {
    std::filesystem::path folder;
    std::filesystem::path jar;

    explicit SmallData(std::string_view name) {
        folder = test_scratch_dir(name);
        jar = folder / "client.jar";
        std::ofstream(folder / "blocks.txt", std::ios::binary) << kBlockList;
        std::ofstream(folder / "client-jar.txt", std::ios::binary) << jar.string() << "\n";
    }
    void write_jar(uint8_t red) const {
        TestJar{}
            .model("block/cube_all_base", kCubeBase)
            .model("block/shade_block", kCube)
            .model("block/shade_slab", kSlab)
            .texture("block/shade", test_png_filled(16, 16, red, 20, 30))
            .texture("block/water_still", test_png_filled(16, 16, 0, 0, 200))
            .blockstate("shade_block", R"({"variants":{"":{"model":"block/shade_block"}}})")
            .blockstate("shade_slab", R"({"variants":{"type=bottom":{"model":"block/shade_slab","y":90}}})")
            .write(jar);
    }
    std::filesystem::path cache() const { return folder / std::string(kBlockTableCacheName); }
    std::string cache_bytes() const { return MUST(file_read_all(cache())); }
    uint8_t red_of_cube(const BlockStateTable& table) const {
        return table.texture_layers[table.states[1].face_layers[0]][0];
    }
};

// The fixture's table built on one thread, once for the program: each build of the
// whole block list under the sanitizers costs seconds, and both tests below start from
// the same table.
const BlockStateTable& fixture_serial_table() {
    static const BlockStateTable table = [] {
        const std::filesystem::path& dir = *gamedata_fixture_dir();
        const std::vector<BlockListLine> lines = block_list_parse(MUST(file_read_all(dir / "blocks.txt")));
        ZipArchive jar = MUST(zip_open((dir / "client.jar").string()));
        return blocks_build_state_table(lines, jar, nullptr, 1);
    }();
    return table;
}

TEST(BlockTableCache, FixtureTableReadBackIsTheBuiltTable) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const BlockStateTable& built = fixture_serial_table();
    const BlockTableCacheKey key{1, 2, 3};
    const std::string file = block_table_cache_encode(built, key);
    Result<BlockStateTable> read = block_table_cache_decode(bytes_of(file), key);
    ASSERT_TRUE(read) << read.error().message;
    expect_same_table(built, *read);
    // The same table always makes the same bytes.
    EXPECT_EQ(block_table_cache_encode(*read, key), file);
}

// The build on every core reads and decodes the jar's files ahead of the one thread
// that lays out the table; the table must be the one-thread build's, layer for layer.
TEST(BlockTableCache, BuildOnEveryCoreIsTheOneThreadBuild) {
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const std::filesystem::path& dir = *gamedata_fixture_dir();
    const std::vector<BlockListLine> lines = block_list_parse(MUST(file_read_all(dir / "blocks.txt")));
    ZipArchive jar = MUST(zip_open((dir / "client.jar").string()));
    const BlockStateTable& serial = fixture_serial_table();
    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(threads);
        expect_same_table(serial, blocks_build_state_table(lines, jar, nullptr, threads));
    }
}

TEST(BlockTableCache, SecondStartReadsTheFileAndChangedInputsRebuild) {
    SmallData data("block-table-cache-start");
    data.write_jar(100);
    const BlockStateTable first = MUST(blocks_load_cached(data.folder));
    expect_same_table(first, MUST(blocks_load(data.folder)));
    EXPECT_EQ(data.red_of_cube(first), 100);
    ASSERT_TRUE(is_file(data.cache()));
    const std::string file = data.cache_bytes();

    // Same inputs: the file gives the table and is left as it was.
    const auto written = std::filesystem::last_write_time(data.cache());
    expect_same_table(first, MUST(blocks_load_cached(data.folder)));
    EXPECT_EQ(std::filesystem::last_write_time(data.cache()), written);
    EXPECT_EQ(data.cache_bytes(), file);

    // Another jar at the same path: its texture, not the cached one.
    data.write_jar(160);
    const BlockStateTable changed = MUST(blocks_load_cached(data.folder));
    EXPECT_EQ(data.red_of_cube(changed), 160);
    EXPECT_NE(data.cache_bytes(), file);
    expect_same_table(changed, MUST(blocks_load_cached(data.folder)));

    // A block list with a state fewer.
    std::ofstream(data.folder / "blocks.txt", std::ios::binary) << "tovi-blocks 1 26.3\n0\tair\t\n1\tshade_block\t\n";
    EXPECT_EQ(MUST(blocks_load_cached(data.folder)).states.size(), 2u);
}

TEST(BlockTableCache, DamagedFilesAreRebuiltNeverTrusted) {
    SmallData data("block-table-cache-damage");
    data.write_jar(100);
    const BlockStateTable built = MUST(blocks_load(data.folder));
    (void)MUST(blocks_load_cached(data.folder));
    const std::string good = data.cache_bytes();
    const size_t header = 8 + 20 + 8 + 20;
    ASSERT_GT(good.size(), header + 100);

    std::string flipped_body = good;
    flipped_body[header + 40] ^= 0x10;
    std::string flipped_key = good;
    flipped_key[8] ^= 0x01;
    std::string longer = good + "x";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, header)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"a byte of the table changed", flipped_body},
        {"a byte of the key changed", flipped_key},
        {"a byte more", longer},
        {"not a cache", std::string(good.size(), 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(data.cache(), std::ios::binary | std::ios::trunc) << c.bytes;
        Result<BlockStateTable> loaded = blocks_load_cached(data.folder);
        ASSERT_TRUE(loaded) << loaded.error().message;
        expect_same_table(built, *loaded);
        // Written again, whole.
        EXPECT_EQ(data.cache_bytes(), good);
    }
}

// A data folder the build refuses gives the same error through the cache.
TEST(BlockTableCache, ErrorsAreThoseOfTheBuild) {
    const std::filesystem::path not_zip = test_scratch_dir("block-table-cache-not-zip") / "client.jar";
    std::ofstream(not_zip) << "this is not a zip archive";
    const struct {
        const char* blocks;
        std::string jar_list;
    } cases[] = {
        {"", ""},
        {"tovi-blocks 1 26.3\n", "x"},
        {"tovi-blocks 1 26.3\n", ""},
        {"tovi-blocks 1 26.3\n1\tstone\t\n", ""},
        {"tovi-blocks 1 26.3\n1\tstone\t\n", "/nonexistent/client.jar"},
        {"tovi-blocks 1 26.3\n1\tstone\t\n", not_zip.string()},
    };
    for (const auto& c : cases) {
        const std::filesystem::path dir = test_scratch_dir("block-table-cache-errors");
        if (*c.blocks) std::ofstream(dir / "blocks.txt") << c.blocks;
        if (!c.jar_list.empty()) std::ofstream(dir / "client-jar.txt") << c.jar_list;
        Result<BlockStateTable> plain = blocks_load(dir);
        Result<BlockStateTable> cached = blocks_load_cached(dir);
        ASSERT_FALSE(plain);
        ASSERT_FALSE(cached) << c.blocks << c.jar_list;
        EXPECT_EQ(cached.error().message, plain.error().message);
        EXPECT_FALSE(std::filesystem::exists(dir / std::string(kBlockTableCacheName)));
    }
}

// A file whose digest holds but whose indices point outside the table (as one written
// by a faulty builder would) is refused as well; so is one for another key.
TEST(BlockTableCache, DecodeRefusesOtherKeysAndIndicesOutsideTheTable) {
    SmallData data("block-table-cache-indices");
    data.write_jar(100);
    const BlockStateTable built = MUST(blocks_load(data.folder));
    const BlockTableCacheKey key{7};
    EXPECT_TRUE(block_table_cache_decode(bytes_of(block_table_cache_encode(built, key)), key));
    EXPECT_FALSE(block_table_cache_decode(bytes_of(block_table_cache_encode(built, key)), BlockTableCacheKey{8}));

    const auto refused = [&](const char* what, auto&& spoil) {
        BlockStateTable table = built;
        spoil(table);
        EXPECT_FALSE(block_table_cache_decode(bytes_of(block_table_cache_encode(table, key)), key)) << what;
    };
    const uint16_t layers = static_cast<uint16_t>(built.texture_layers.size());
    refused("face layer", [&](BlockStateTable& t) { t.states[1].face_layers[3] = layers; });
    refused("model", [&](BlockStateTable& t) {
        t.states[2].render_kind = RenderKind::Model;
        t.states[2].model = static_cast<uint32_t>(t.models.size());
    });
    refused("collision shape", [&](BlockStateTable& t) { t.states[1].collision_shape = static_cast<uint16_t>(t.shapes.size()); });
    refused("outline shape", [&](BlockStateTable& t) { t.state_outline_shape[1] = static_cast<uint16_t>(t.shapes.size()); });
    refused("particle", [&](BlockStateTable& t) { t.state_particle[1].layer = layers; });
    refused("quad layer", [&](BlockStateTable& t) { t.models.at(0).at(0).layer = layers; });
    refused("fluid layer", [&](BlockStateTable& t) { t.fluid_layers[2] = layers; });
    refused("short list", [&](BlockStateTable& t) { t.state_fluid.pop_back(); });
    refused("render kind", [&](BlockStateTable& t) { t.states[1].render_kind = static_cast<RenderKind>(9); });
}

// A yes-or-no byte the writer never puts (anything but 0 and 1) is damage: read as
// true it would write back as 1, so the file read would not be the file written.
TEST(BlockTableCache, FlagBytesOtherThanZeroAndOneAreDamage) {
    const struct {
        uint8_t byte;
        bool value, failed;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {0xFF, false, true}};
    for (const auto& c : cases) {
        const uint8_t input[] = {c.byte};
        CacheReader r{std::span<const uint8_t>(input)};
        const bool value = r.get_flag();
        EXPECT_EQ(r.failed, c.failed) << int(c.byte);
        if (!c.failed) {
            EXPECT_EQ(value, c.value) << int(c.byte);
        }
    }
}

}  // namespace block_table_cache_test
}  // namespace
