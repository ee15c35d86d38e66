// What the game hands the world renderer for biome colours: the joined world's seed,
// each chunk's biome cells before the world takes the chunk, unloads, and the colour
// table once the server's biomes arrive.
#include <gtest/gtest.h>

#include "client/connection.h"
#include "game_fixture.h"

namespace {

struct BiomeSink final : ChunkMeshSink {
    GameState* game = nullptr;
    std::vector<std::string> calls;
    void upload_chunk(int32_t, int32_t, ChunkMesh) override {}
    void remove_chunk(int32_t, int32_t) override {}
    void clear_chunks() override { calls.push_back("clear"); }
    void set_sky_levels(double, double, float) override {}
    void clear_biomes(uint64_t seed) override { calls.push_back("seed " + std::to_string(seed)); }
    void update_chunk_biomes(const Chunk& chunk) override {
        // Before the world takes the chunk: it is not there yet, its cells are.
        const bool in_world = world_get_block(game->world, chunk.x * 16, 0, chunk.z * 16).has_value();
        calls.push_back("chunk " + std::to_string(chunk.x) + (in_world ? " after" : " before") + " cells " +
                        std::to_string(chunk.biomes.size()));
    }
    void remove_chunk_biomes(int32_t x, int32_t z) override {
        calls.push_back("unload " + std::to_string(x) + " " + std::to_string(z));
    }
    void set_biome_colours(const BiomeColours& table) override {
        calls.push_back("colours " + std::to_string(table.entries.size()) + " swamp grass " +
                        std::to_string(table.entries.at(1).grass[0] < table.entries.at(0).grass[0]));
    }
};

}  // namespace

TEST(BiomeWiring, TheRendererHearsOfSeedsChunksUnloadsAndColours) {
    using M = GameMessage;
    GameFixture f;
    auto sink = std::make_shared<BiomeSink>();
    sink->game = &f.game;
    f.game.renderer = sink;
    start_connection(f.game, "h", 1);
    sink->calls.clear();
    f.feed(M{M::WorldJoined{123456789, DimensionHeight{-64, 384}, {}, {}, {}}});
    f.feed(M{M::ChunkLoaded{stone_floor_chunk(2, -3)}});
    f.feed(M{M::ChunkUnloaded{2, -3}});
    BiomeEntry plains;
    plains.name = "plains";
    BiomeEntry swamp;
    swamp.name = "swamp";
    swamp.grass_colour = kSwampGrassColour;
    f.feed(M{M::BiomesReceived{{plains, swamp}}});
    const std::vector<std::string> want = {"clear", "seed 123456789", "chunk 2 before cells 24", "unload 2 -3",
                                           "colours 2 swamp grass 1"};
    EXPECT_EQ(sink->calls, want);
}
