// NBT into JsonValue, VarInt reading and text-component flattening. The yardstick
// for the NBT reader is nlohmann-json decoding the same tree from CBOR, another
// compact binary tree format, into its own document type, in the same run. Before
// any timing, both readings are checked to be the same tree.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "foundation/json.h"
#include "foundation/nbt.h"
#include "foundation/packet_reader.h"
#include "json_tree_diff.h"
#include "net/text_component.h"

namespace {

// Measures decoding of one binary tree by two readers, VarInt decoding, and flattening of a chat
// component to a string. make_sample writes the same values twice in step, as NBT bytes through
// NbtWriter and as an nlohmann tree that ends up as CBOR, so a change to one side must be made to
// the other. check_same decodes both and compares the trees; bench_main receives it from main.
// Each timed pass makes a new reader, because reading uses up the old one.
struct NbtWriter {
    std::vector<uint8_t> out;

    void u8(uint8_t v) { out.push_back(v); }
    // Writes the low bytes of v, highest first: be(400, 4) gives 00 00 01 90. Higher bits are
    // dropped without notice.
    void be(uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; i--) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The length prefix has two bytes, so a string must stay under 65536 bytes for the prefix to
    // match it.
    void str(const std::string& s) {
        be(s.size(), 2);
        out.insert(out.end(), s.begin(), s.end());
    }
    // Writes only the type and the name; the caller must write the matching payload right after
    // it.
    void named(uint8_t type, const std::string& name) {
        u8(type);
        str(name);
    }
};

// A chunk's worth of block entities (chests with items) and a heightmap, written
// both as network NBT and as the equivalent nlohmann tree.
struct Sample {
    std::vector<uint8_t> nbt;
    std::vector<uint8_t> cbor;
};

Sample make_sample() {
    NbtWriter w;
    nlohmann::json tree = nlohmann::json::object();
    // The root compound has a type but no name, as network NBT has it.
    w.u8(10);
    w.named(9, "block_entities");
    // A list states its element type and count once. Its 400 compounds therefore carry no type or
    // name of their own, just their fields and a closing 0, and the count must match the loop
    // below.
    w.u8(10);
    w.be(400, 4);
    nlohmann::json entities = nlohmann::json::array();
    for (int i = 0; i < 400; i++) {
        // The positions are fixed by i: 17 gives x 1, y 65, z 7. A whole chest with its six items
        // takes 366 bytes of NBT.
        nlohmann::json entity = {{"id", "minecraft:chest"}, {"x", i % 16}, {"y", 64 + i / 16}, {"z", (i * 7) % 16}};
        w.named(8, "id");
        w.str("minecraft:chest");
        w.named(3, "x");
        w.be(i % 16, 4);
        w.named(3, "y");
        w.be(64 + i / 16, 4);
        w.named(3, "z");
        w.be((i * 7) % 16, 4);
        w.named(9, "Items");
        w.u8(10);
        w.be(6, 4);
        nlohmann::json items = nlohmann::json::array();
        for (int slot = 0; slot < 6; slot++) {
            w.named(1, "Slot");
            w.u8(static_cast<uint8_t>(slot));
            w.named(8, "id");
            w.str("minecraft:diamond_sword");
            w.named(3, "count");
            w.be(1 + slot, 4);
            w.u8(0);
            // Three pairs that each start with a string, so nlohmann builds an object from them
            // and not an array of arrays.
            items.push_back({{"Slot", slot}, {"id", "minecraft:diamond_sword"}, {"count", 1 + slot}});
        }
        entity["Items"] = items;
        // Ends this block entity; the 0 inside the slot loop ended each item, and the last one
        // after the heights ends the root.
        w.u8(0);
        entities.push_back(entity);
    }
    tree["block_entities"] = entities;
    w.named(12, "MOTION_BLOCKING");
    w.be(37, 4);
    nlohmann::json heights = nlohmann::json::array();
    for (int i = 0; i < 37; i++) {
        // The largest product, at i = 36, is about 3.03e18 and fits a signed 64-bit integer, so
        // the cast below keeps every value positive. From the 113th entry on it would turn
        // negative.
        uint64_t packed = 0x0123456789ABCDEFull * static_cast<uint64_t>(i + 1);
        w.be(packed, 8);
        heights.push_back(static_cast<int64_t>(packed));
    }
    tree["MOTION_BLOCKING"] = heights;
    w.u8(0);
    return Sample{std::move(w.out), nlohmann::json::to_cbor(tree)};
}

void BM_NbtRead(benchmark::State& state) {
    Sample sample = make_sample();
    for (auto _ : state) {
        PacketReader reader = packet_reader(sample.nbt);
        // The value dies at the end of each pass, so freeing the tree is timed too, as it is for
        // nlohmann below.
        Result<JsonValue> value = packet_read_nbt(reader);
        if (!value.ok()) state.SkipWithError(value.error().message.c_str());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.nbt.size()));
}
BENCHMARK(BM_NbtRead);

void BM_NlohmannCborReference(benchmark::State& state) {
    Sample sample = make_sample();
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::from_cbor(sample.cbor);
        benchmark::DoNotOptimize(value);
    }
    // Counted by the NBT size, so both rows measure the same tree per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.nbt.size()));
}
BENCHMARK(BM_NlohmannCborReference);

void BM_VarIntRead(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    uint32_t seed = 1;
    size_t count = 0;
    while (bytes.size() < 1 << 16) {
        seed = seed * 1103515245 + 12345;
        // A shift of 0 to 27 spreads the sizes: unshifted values can need five bytes, while a
        // shift of 27 leaves 5 bits and so one byte.
        uint32_t value = seed >> (seed % 28);
        // Seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes
        // AC 02. The test comes last so that zero still gets its one byte.
        do {
            uint8_t byte = value & 0x7F;
            value >>= 7;
            bytes.push_back(value ? byte | 0x80 : byte);
        } while (value);
        count++;
    }
    for (auto _ : state) {
        PacketReader reader = packet_reader(bytes);
        int64_t sum = 0;
        while (reader.remaining > 0) sum += packet_read_varint(reader).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_VarIntRead);

void BM_TextComponentLegacy(benchmark::State& state) {
    // Parsed once outside the loop, so only the flattening is timed. The sample mixes a
    // translation with arguments, nested extras, a bare string, a keybind, named and hex colours,
    // and a flag given as the number 1.
    JsonValue component = MUST(json_parse(
        R"({"translate":"chat.type.text","with":[{"text":"Steve","color":"gold","bold":true},)"
        R"({"text":"hallo allemaal ","extra":[{"text":"kijk","color":"#A0B1C2","underlined":1},)"
        R"(" hier",{"keybind":"key.jump","italic":true}]}]})"));
    for (auto _ : state) {
        std::string legacy = text_component_to_legacy(component);
        benchmark::DoNotOptimize(legacy);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextComponentLegacy);

void check_same() {
    const Sample sample = make_sample();
    PacketReader reader = packet_reader(sample.nbt);
    Result<JsonValue> ours = packet_read_nbt(reader);
    // Requiring nothing to remain also catches a reader that stops early with a valid tree.
    bench_require(ours.ok() && reader.remaining == 0, "our NBT reader does not read the whole sample");
    const auto difference = json_tree_difference(*ours, nlohmann::json::from_cbor(sample.cbor));
    // The message is built even when the trees agree, hence value_or on an empty difference.
    bench_require(!difference, "our tree from NBT differs from nlohmann-json's from CBOR at " + difference.value_or(""));
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
