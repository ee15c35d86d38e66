// Decode cost per packet of the play packets that arrive in bulk or often: section
// block updates (a full section and a typical handful), update tags of a size like a
// vanilla server's, a villager's merchant offers and level particles. No other
// decoder of these packets exists to compare with; as a floor, the section bench has
// a twin that only walks the same VarLongs without building anything.
//
//   build-bench/play_world_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "net/play_decode.h"
#include "net/packet_buffer.h"

namespace {

// Emits seven bits at a time, lowest group first, with the high bit set on every byte but the
// last. 300 goes out as 0xAC 0x02: the low seven bits are 0x2C, plus 0x80, and 300 >> 7 leaves 2.
// Zero skips the loop and still writes one byte. Because v is unsigned, the shift brings in zeros
// and the loop ends after at most ten bytes.
void write_varlong(PacketBuffer& b, uint64_t v) {
    while (v >= 0x80) {
        packet_write_u8(b, static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    packet_write_u8(b, static_cast<uint8_t>(v));
}

std::vector<uint8_t> section_body(int entries) {
    PacketBuffer b;
    // x takes the top 22 bits, z the next 22 and y the low 20, each in two's complement, so -1
    // becomes 0x3FFFFF and -4 becomes 0xFFFFC. z sits between x and y, unlike the order in the
    // note beside it.
    packet_write_i64(b, (uint64_t{0x3FFFFF} << 42) | (uint64_t{5} << 20) | 0xFFFFC);  // (-1, -4, 5)
    packet_write_varint(b, static_cast<uint32_t>(entries));
    // The block state sits above a 12-bit cell index holding x, z and y from high to low. Entry
    // 300 has state 2100 and index 0x12C, so x 1, z 2, y 12 inside the section, which is block
    // (-15, -52, 82). Up to 4096 entries no index repeats, and check_results relies on this same
    // formula.
    for (int i = 0; i < entries; ++i) write_varlong(b, (uint64_t(i * 7 % 30000) << 12) | uint64_t(i & 0xFFF));
    return b.bytes;
}

void BM_SectionBlocks(benchmark::State& state) {
    std::vector<uint8_t> body = section_body(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Result<std::vector<BlockChange>> changes = decode_section_blocks_update(body);
        benchmark::DoNotOptimize(changes);
    }
    // Counts entries rather than packets, so the rates for both sizes can be compared with each
    // other and with the walk-only twin.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// A section is 16 x 16 x 16 cells, so 4096 entries touch each cell once.
BENCHMARK(BM_SectionBlocks)->Arg(30)->Arg(4096);

// The floor: the same entries read and summed, nothing stored.
void BM_SectionBlocksWalkOnly(benchmark::State& state) {
    std::vector<uint8_t> body = section_body(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Reading advances the reader, so each pass needs a fresh one at the start of the body.
        PacketReader reader = packet_reader(body);
        (void)packet_read_u64(reader);
        size_t count = packet_read_count(reader, 4096).value_or(0);
        int64_t sum = 0;
        // The sum gives the reads a result that DoNotOptimize can hold on to; without it the
        // compiler could drop the loop. A failed read adds 0.
        for (size_t i = 0; i < count; ++i) sum += packet_read_varlong(reader).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Keep these sizes equal to those of BM_SectionBlocks, or the floor no longer matches what it is
// compared with.
BENCHMARK(BM_SectionBlocksWalkOnly)->Arg(30)->Arg(4096);

// About what a vanilla server sends: items and blocks with a few hundred tags each,
// plus smaller registries the client reads through.
std::vector<uint8_t> tags_body() {
    PacketBuffer b;
    const char* registries[] = {"minecraft:block", "minecraft:item", "minecraft:fluid", "minecraft:entity_type",
                                "minecraft:game_event", "minecraft:enchantment"};
    // Paired with registries by index. The 6 written below and the loop bound must follow the
    // length of both arrays, and check_results expects the 200 of minecraft:item.
    const int tag_counts[] = {250, 200, 2, 40, 5, 30};
    packet_write_varint(b, 6);
    for (int r = 0; r < 6; ++r) {
        packet_write_string(b, registries[r]);
        packet_write_varint(b, static_cast<uint32_t>(tag_counts[r]));
        for (int t = 0; t < tag_counts[r]; ++t) {
            // Names repeat across registries, so tag_name_0 exists in all six and only the
            // registry tells them apart.
            packet_write_string(b, "minecraft:tag_name_" + std::to_string(t));
            // Gives 3 to 62 ids per tag. Tag 5 has 3 + 65 % 60 = 8 ids, starting 155, 162, 169.
            // check_results repeats both formulas, so change them together.
            int ids = 3 + (t * 13) % 60;
            packet_write_varint(b, static_cast<uint32_t>(ids));
            for (int i = 0; i < ids; ++i) packet_write_varint(b, static_cast<uint32_t>((t * 31 + i * 7) % 1600));
        }
    }
    return b.bytes;
}

void BM_UpdateTags(benchmark::State& state) {
    std::vector<uint8_t> body = tags_body();
    for (auto _ : state) {
        PacketReader reader = packet_reader(body);
        Result<ItemTags> tags = decode_update_tags(reader);
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_UpdateTags);

// Ten offers as a master-level villager shows them; two costs carry a component.
std::vector<uint8_t> offers_body() {
    PacketBuffer b;
    packet_write_varint(b, 10);
    for (int i = 0; i < 10; ++i) {
        packet_write_varint(b, 900 + static_cast<uint32_t>(i));
        packet_write_varint(b, 12);
        // Offers 0 and 5 take this branch, so the decoder has to get past a component's value to
        // reach the result.
        if (i % 5 == 0) {
            packet_write_varint(b, 1);
            packet_write_varint(b, 3);  // damage
            packet_write_varint(b, 5);
        } else {
            packet_write_varint(b, 0);
        }
        // The result puts its count before the item id, the reverse of the cost above.
        packet_write_varint(b, 1);  // result: one item, empty patch
        packet_write_varint(b, 800 + static_cast<uint32_t>(i));
        packet_write_varint(b, 0);
        packet_write_varint(b, 0);
        // This byte says whether a second cost follows; odd offers have one.
        packet_write_u8(b, i % 2);
        if (i % 2) {
            packet_write_varint(b, 7);
            packet_write_varint(b, 1);
            packet_write_varint(b, 0);
        }
        packet_write_u8(b, 0);
        // The 12 and the 5 come back as max_uses and experience.
        for (int32_t v : {0, 12, 5, 0}) packet_write_i32(b, v);
        packet_write_f32(b, 0.05f);
        packet_write_i32(b, 0);
    }
    return b.bytes;
}

void BM_MerchantOffers(benchmark::State& state) {
    std::vector<uint8_t> body = offers_body();
    for (auto _ : state) {
        PacketReader reader = packet_reader(body);
        Result<std::vector<MerchantOffer>> offers = decode_merchant_offers(reader);
        benchmark::DoNotOptimize(offers);
    }
}
BENCHMARK(BM_MerchantOffers);

std::vector<uint8_t> particles_body() {
    PacketBuffer b;
    packet_write_varint(b, 21);  // dust: colour and scale
    packet_write_i32(b, 0xFF0000);
    packet_write_f32(b, 1.0f);
    packet_write_u8(b, 0);
    packet_write_u8(b, 1);
    for (double v : {12.5, 70.0, -3.25}) packet_write_f64(b, v);
    // Six different values, so one read out of order would not pass for another; check_results
    // looks at the last.
    for (int32_t v : {0, 1, 2, 3, 4, 5}) packet_write_i32(b, v);
    packet_write_varint(b, 20);
    packet_write_varint(b, 0);
    return b.bytes;
}

void BM_LevelParticles(benchmark::State& state) {
    const std::vector<uint8_t> body = particles_body();
    for (auto _ : state) {
        PacketReader reader = packet_reader(body);
        Result<LevelParticles> particles = decode_particles(reader);
        benchmark::DoNotOptimize(particles);
    }
}
BENCHMARK(BM_LevelParticles);

// Each timed body read back against the values it was written with.
void check_results() {
    // The same two sizes as the timed runs.
    for (int entries : {30, 4096}) {
        Result<std::vector<BlockChange>> changes = decode_section_blocks_update(section_body(entries));
        bench_require(changes && changes->size() == size_t(entries), "section update: every entry");
        for (int i = 0; i < entries; ++i) {
            // Section (-1, -4, 5); each entry's state above its local x, z, y nibbles.
            const BlockChange wanted{-16 + ((i >> 8) & 15), -64 + (i & 15), 80 + ((i >> 4) & 15), i * 7 % 30000};
            bench_require((*changes)[size_t(i)] == wanted, "section update entry " + std::to_string(i));
        }
    }

    const std::vector<uint8_t> tags_bytes = tags_body();
    PacketReader tags_reader = packet_reader(tags_bytes);
    Result<ItemTags> tags = decode_update_tags(tags_reader);
    // The block registry has 250 tags under the same names, so a size of 200 shows that the item
    // registry was the one kept.
    bench_require(tags && tags->size() == 200, "update tags: the 200 item tags");
    for (int t = 0; t < 200; ++t) {
        std::vector<int32_t> ids;
        for (int i = 0; i < 3 + (t * 13) % 60; ++i) ids.push_back((t * 31 + i * 7) % 1600);
        // The decoded keys lack the "minecraft:" prefix that tags_body writes.
        const auto found = tags->find("tag_name_" + std::to_string(t));
        bench_require(found != tags->end() && found->second == ids, "item tag " + std::to_string(t));
    }

    const std::vector<uint8_t> offers_bytes = offers_body();
    PacketReader offers_reader = packet_reader(offers_bytes);
    Result<std::vector<MerchantOffer>> offers = decode_merchant_offers(offers_reader);
    bench_require(offers && offers->size() == 10, "merchant offers: all ten");
    for (int i = 0; i < 10; ++i) {
        const MerchantOffer& o = (*offers)[size_t(i)];
        const bool second = i % 2 != 0;
        // has_value() is compared before second_cost is dereferenced, so an empty optional is
        // never read. The price multiplier can be compared exactly because the same float literal
        // was written.
        bench_require(o.cost.item_id == uint32_t(900 + i) && o.cost.count == 12 && o.result.item_id == uint32_t(800 + i) &&
                          o.result.count == 1 && o.second_cost.has_value() == second &&
                          (!second || (o.second_cost->item_id == 7 && o.second_cost->count == 1)) && !o.out_of_stock &&
                          o.max_uses == 12 && o.experience == 5 && o.price_multiplier == 0.05f,
                      "merchant offer " + std::to_string(i));
    }

    const std::vector<uint8_t> particle_bytes = particles_body();
    PacketReader particle_reader = packet_reader(particle_bytes);
    Result<LevelParticles> particles = decode_particles(particle_reader);
    bench_require(particles && particles->particle.name == "dust" && particles->x == 12.5 && particles->y == 70.0 &&
                      particles->z == -3.25 && particles->values[5] == 5 && particles->count == 20,
                  "level particles: dust at (12.5, 70, -3.25), 20 of them");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
