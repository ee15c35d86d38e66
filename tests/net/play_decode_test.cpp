/*
 * Checks how join game and respawn bodies are decoded and what they leave in the shared
 * CurrentDimension. Join is strict: a body cut inside its required part gives an error and must
 * leave the shared name and flat-world flag as they were. Respawn returns its info without an
 * error channel, uses defaults for fields that are cut off, and stores those too. The last tests
 * cover the dimension type lookup that uses a join's index and the removal of the "minecraft:"
 * prefix.
 */
#include "net/play_decode.h"
#include "net/namespaced_name.h"

#include <gtest/gtest.h>

#include "play_test_bytes.h"

TEST(PlayDecodeJoin, DecodesEveryKeptFieldAndStoresTheSharedValues) {
    CurrentDimension dimension;
    // 255 is how servers say "no previous game mode": one byte, not a VarInt.
    TestBytes body = join_game_body(-7, true, 2, "minecraft:the_end", -5, 3, 255, true);
    Result<JoinGameInfo> info = decode_join_game(body.bytes, dimension);
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->entity_id, -7);
    EXPECT_TRUE(info->respawn_screen);
    EXPECT_EQ(info->dimension_type, 2);
    EXPECT_EQ(info->dimension_name, "minecraft:the_end");
    EXPECT_EQ(info->hashed_seed, -5);
    EXPECT_EQ(info->game_mode, 3);
    EXPECT_TRUE(info->flat_world);
    EXPECT_EQ(shared_text_get(dimension.name), "minecraft:the_end");
    // The shared flag is a number: 1 for flat, and 0 both for not flat and for a fresh
    // CurrentDimension.
    EXPECT_EQ(dimension.flat_world.load(), 1);
}

TEST(PlayDecodeJoin, APacketCutShortAnywhereFailsAndLeavesTheSharedValuesAlone) {
    TestBytes full = join_game_body(1, false, 0, "minecraft:overworld", 9, 0, 255, true);
    // Everything up to and including the flat-world flag is required.
    size_t required = full.bytes.size() - 5;
    for (size_t cut = 0; cut < required; ++cut) {
        CurrentDimension dimension;
        // A name that no packet here carries shows whether a failed decode wrote to the shared
        // state. The packet is a flat world, so an early write of the flag would also show, as 1
        // instead of 0.
        shared_text_set(dimension.name, "minecraft:vorige");
        std::vector<uint8_t> body(full.bytes.begin(), full.bytes.begin() + static_cast<long>(cut));
        Result<JoinGameInfo> info = decode_join_game(body, dimension);
        ASSERT_FALSE(info) << "cut at " << cut;
        EXPECT_EQ(info.error().kind == ErrorKind::InvalidData || info.error().kind == ErrorKind::UnexpectedEof, true);
        EXPECT_EQ(shared_text_get(dimension.name), "minecraft:vorige") << "cut at " << cut;
        EXPECT_EQ(dimension.flat_world.load(), 0) << "cut at " << cut;
    }
    // Exactly the required part must decode; with the loop above this pins the boundary from both
    // sides.
    std::vector<uint8_t> minimal(full.bytes.begin(), full.bytes.begin() + static_cast<long>(required));
    CurrentDimension dimension;
    EXPECT_TRUE(decode_join_game(minimal, dimension));
}

TEST(PlayDecodeJoin, BoundedCounts) {
    TestBytes body;
    // The body stops at the count of 1025, so the count has to be refused before a name is read.
    body.i32(1).boolean(false).varint(1025);
    CurrentDimension dimension;
    Result<JoinGameInfo> info = decode_join_game(body.bytes, dimension);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().message, "ongeldig aantal in pakket");
}

TEST(PlayDecodeRespawn, ReadsLenientlyAndStoresTheSharedValues) {
    TestBytes body;
    // The second flag is the flat-world one. Reading the 255 as a VarInt would swallow the first
    // flag, take the second in its place and find the 0 of the next line as flat.
    body.varint(1).string("minecraft:the_nether").i64(77).u8(1).u8(255).boolean(false).boolean(true);
    body.u8(0).varint(0).varint(32).u8(3);
    CurrentDimension dimension;
    RespawnInfo info = decode_respawn(body.bytes, dimension);
    EXPECT_EQ(info.dimension_type, 1);
    EXPECT_EQ(info.dimension_name, "minecraft:the_nether");
    EXPECT_EQ(info.hashed_seed, 77);
    EXPECT_TRUE(info.flat_world);
    EXPECT_EQ(shared_text_get(dimension.name), "minecraft:the_nether");
    EXPECT_EQ(dimension.flat_world.load(), 1);

    // A body that ends after the name: seed 0, not flat.
    TestBytes short_body;
    // This reuses the dimension of the first respawn, so the shared flag must go from 1 back to 0
    // and not keep its old value.
    short_body.varint(0).string("minecraft:overworld");
    RespawnInfo partial = decode_respawn(short_body.bytes, dimension);
    EXPECT_EQ(partial.dimension_name, "minecraft:overworld");
    EXPECT_EQ(partial.hashed_seed, 0);
    EXPECT_FALSE(partial.flat_world);
    EXPECT_EQ(shared_text_get(dimension.name), "minecraft:overworld");
    EXPECT_EQ(dimension.flat_world.load(), 0);
}

TEST(PlayDecodeJoin, DimensionTypeLookupOutsideTheListIsUnknown) {
    // Two entries make 0 and 1 the valid indexes; 2 and -1 lie just outside and must give a type
    // that is not known, without reading past the list.
    std::vector<DimensionType> types{{true, -64, 384}, {true, 0, 256}};
    EXPECT_EQ(dimension_type_of_join(types, 1).min_y, 0);
    EXPECT_TRUE(dimension_type_of_join(types, 0).known);
    EXPECT_FALSE(dimension_type_of_join(types, 2).known);
    EXPECT_FALSE(dimension_type_of_join(types, -1).known);
}

TEST(PlayDecodeNamespace, OnlyALeadingMinecraftPrefixGoes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The prefix must match exactly, with its colon and in lower case, and goes once:
    // "minecraft:minecraft:x" keeps its second one.
    for (const Case& c : {Case{"minecraft:", ""}, Case{"minecraft:logs", "logs"}, Case{"minecraft;", "minecraft;"},
                          Case{"minecraft", "minecraft"}, Case{"zarn:minecraft:x", "zarn:minecraft:x"},
                          Case{"Minecraft:x", "Minecraft:x"}, Case{"minecraft:minecraft:x", "minecraft:x"}, Case{"", ""}})
        EXPECT_EQ(strip_minecraft_prefix(c.in), c.out) << c.in;
}
