// A small block table for the window scenarios that need real block names (digging
// speed, tints): stone and grass block as full cubes of flat textures, and the block
// list that gives them the game's state ids (1 and 9) in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_jar.h"

// Stone of one grey; grass with the given top texture (tinted by the biome), dirt on
// its other faces.
inline void add_cube_blocks(TestJar& jar, std::vector<uint8_t> grass_top_png) {
    jar.model("block/cube", R"({"elements":[{"from":[0,0,0],"to":[16,16,16],"faces":{
      "down":{"texture":"#down"},"up":{"texture":"#up","tintindex":0},"north":{"texture":"#side"},
      "south":{"texture":"#side"},"west":{"texture":"#side"},"east":{"texture":"#side"}}}]})");
    jar.model("block/stone", R"({"parent":"block/cube","textures":{"down":"block/stone","up":"block/stone","side":"block/stone"}})");
    jar.model("block/grass_block",
              R"({"parent":"block/cube","textures":{"down":"block/dirt","up":"block/grass_block_top","side":"block/dirt"}})");
    jar.blockstate("stone", R"({"variants":{"":{"model":"block/stone"}}})");
    jar.blockstate("grass_block", R"({"variants":{"snowy=false":{"model":"block/grass_block"}}})");
    jar.texture("block/stone", test_png_filled(16, 16, 120, 120, 120));
    jar.texture("block/dirt", test_png_filled(16, 16, 120, 80, 40));
    jar.texture("block/grass_block_top", std::move(grass_top_png));
}

// Blocks that the block-entity pass draws, in the states the scenes place them: a chest
// facing north, an oak sign and a red banner turned to face north, a bell on the floor.
// Their block models have no elements, as the game's own have, so that no cube hides
// what the pass draws.
inline constexpr char kEntityDrawnBlockList[] =
    "5544\tchest\ttype=single,facing=north,waterlogged=false\n"
    "6908\toak_sign\trotation=8,waterlogged=false\n"
    "15006\tred_banner\trotation=8\n"
    "24163\tbell\tattachment=floor,facing=north,powered=false\n";

inline void add_entity_drawn_blocks(TestJar& jar) {
    for (const char* name : {"chest", "oak_sign", "red_banner", "bell"}) {
        jar.model(std::string("block/") + name, R"({"textures":{"particle":"block/stone"}})");
        jar.blockstate(name, std::string(R"({"variants":{"":{"model":"block/)") + name + R"("}}})");
    }
}

// The block list beside the jar in the data folder, with the lines of `more`.
inline void write_cube_block_list(const std::filesystem::path& data, std::string_view more = "") {
    std::ofstream(data / "blocks.txt") << "tovi-blocks 1 26.3\n0\tair\t\n1\tstone\t\n9\tgrass_block\tsnowy=false\n"
                                       << more;
}
