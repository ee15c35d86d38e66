// Chunk decoding per 24-section column (uniform, 4-bit, 8-bit and direct palettes, and
// a typical surface column with light), beside a plain copy of the same body as the
// floor; decoding and handing the column to the world, beside decoding alone; a block lookup in a loaded world; a block change with and without the copy a
// mesh job forces; and the memory of the loaded columns at render distance 12 and 32.
//
//   build-bench/world_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_check.h"
#include "world/chunk_body_writer.h"
#include "world/chunk_decode.h"
#include "world/world.h"

namespace {

using namespace chunk_writer;

enum Form { Uniform, FourBit, EightBit, Direct, Surface };

SectionSpec spec_for(Form form, size_t s) {
    std::vector<uint32_t> states(kSectionCells);
    std::vector<uint32_t> biomes(kBiomeCells, 1);
    switch (form) {
        case Uniform: return uniform_section(static_cast<uint32_t>(s + 1));
        case FourBit:
            for (size_t i = 0; i < kSectionCells; ++i) states[i] = 1 + static_cast<uint32_t>((i * 7 + i / 13) % 14);
            return {states, 4, biomes, 1};
        case EightBit:
            for (size_t i = 0; i < kSectionCells; ++i) states[i] = 1 + static_cast<uint32_t>((i * 31 + i / 7) % 200);
            return {states, 8, biomes, 1};
        case Direct:
            for (size_t i = 0; i < kSectionCells; ++i) states[i] = static_cast<uint32_t>((i * 131) % 29000);
            return {states, 15, biomes, 1};
        case Surface:
            break;
    }
    // Stone with a few ores low down, a dirt and grass surface at section 8, air above.
    if (s > 8) return uniform_section(0, 2);
    for (size_t i = 0; i < kSectionCells; ++i) {
        const size_t y = i >> 8;
        if (s < 8)
            states[i] = (i * 2654435761u) % 97 == 0 ? 3 + static_cast<uint32_t>(i % 5) : 1;
        else
            states[i] = y < 3 ? 10 : y == 3 ? 9 : (i % 53 == 0 ? 11 : 0);
    }
    return {states, 4, biomes, 1};
}

Bytes column_body(Form form) {
    Bytes data;
    for (size_t s = 0; s < 24; ++s) section(data, spec_for(form, s));
    LightSpec light;
    if (form == Surface) {
        light.sky_mask = {(uint64_t{1} << 26) - 1};
        light.block_mask = light.sky_mask;
        for (int i = 0; i < 26; ++i) {
            light.sky.push_back(Bytes(kLightBytes, static_cast<uint8_t>(i < 10 ? 0x00 : 0xff)));
            light.block.push_back(Bytes(kLightBytes, static_cast<uint8_t>(i % 3)));
        }
    }
    return chunk_body(0, 0, data, {}, light);
}

const DimensionHeight kOverworld{-64, 384};

void BM_DecodeColumn(benchmark::State& state) {
    const Bytes body = column_body(static_cast<Form>(state.range(0)));
    for (auto _ : state) {
        auto chunk = chunk_decode_packet(body, kOverworld);
        benchmark::DoNotOptimize(chunk);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_DecodeColumn)->ArgName("form")->DenseRange(Uniform, Surface);

// The floor: the same body copied into a fresh buffer, as moving it would cost at least.
void BM_CopyBody(benchmark::State& state) {
    const Bytes body = column_body(static_cast<Form>(state.range(0)));
    for (auto _ : state) {
        Bytes copy(body.size());
        std::memcpy(copy.data(), body.data(), body.size());
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_CopyBody)->ArgName("form")->DenseRange(Uniform, Surface);

Chunk decoded(Form form, int32_t x, int32_t z) {
    Bytes body = column_body(form);
    body[3] = static_cast<uint8_t>(x);
    body[2] = static_cast<uint8_t>(x >> 8);
    body[1] = body[0] = x < 0 ? 0xff : 0;
    body[7] = static_cast<uint8_t>(z);
    body[6] = static_cast<uint8_t>(z >> 8);
    body[5] = body[4] = z < 0 ? 0xff : 0;
    return std::move(chunk_decode_packet(body, kOverworld)).value();
}

struct LoadedWorld {
    World world;
    ChannelReceiver<MeshJob> jobs;
};

LoadedWorld loaded_world(int32_t radius) {
    auto [sender, receiver] = channel_new<MeshJob>();
    LoadedWorld loaded{world_new(std::make_shared<BlockStateTable>(block_table_fallback()), sender), std::move(receiver)};
    const Chunk surface = decoded(Surface, 0, 0);
    for (int32_t x = -radius; x <= radius; ++x)
        for (int32_t z = -radius; z <= radius; ++z) {
            Chunk chunk = surface;
            chunk.x = x;
            chunk.z = z;
            world_insert_chunk(loaded.world, std::move(chunk));
        }
    while (loaded.jobs.poll()) {
    }
    return loaded;
}

// Decoding a column and handing it to the world, as the game thread takes a chunk in
// (block entities, their render positions, heights, the column and its mesh jobs),
// beside BM_DecodeColumn, which decodes alone. The column goes in amid its eight
// loaded neighbours, so its five mesh jobs are made too; the jobs are dropped as the
// mesher would take them.
// With walk set, the sections' palettes are dropped before the hand-over, so the world
// looks for block-entity states in every cell, as it did before it asked the palettes.
void decode_and_hand_over(benchmark::State& state, bool walk) {
    const Bytes body = column_body(static_cast<Form>(state.range(0)));
    LoadedWorld loaded = loaded_world(1);
    uint32_t n = 0;
    for (auto _ : state) {
        Chunk chunk = std::move(chunk_decode_packet(body, kOverworld)).value();
        if (walk)
            for (ChunkSection& section : chunk.sections) section.palette.clear();
        world_insert_chunk(loaded.world, std::move(chunk));
        if ((++n & 63) == 0)
            while (auto job = loaded.jobs.poll()) benchmark::DoNotOptimize(job);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
void BM_DecodeAndHandOver(benchmark::State& state) { decode_and_hand_over(state, false); }
void BM_DecodeAndHandOverWalkingEveryCell(benchmark::State& state) { decode_and_hand_over(state, true); }
BENCHMARK(BM_DecodeAndHandOver)->ArgName("form")->DenseRange(Uniform, Surface);

// Whether intake slows as more columns are alive: surface columns decoded and handed
// over in turn in place of each of the 3 x 3 (9) or 33 x 33 (1,089) loaded ones, so
// the column freed is a different one each time. The cost per column should not grow
// with the columns kept: the freed column's section storage goes back to the pool and
// the next decode takes it from there. The counters show the buffers left waiting.
void BM_DecodeAndHandOverAmid(benchmark::State& state) {
    const int32_t radius = static_cast<int32_t>(state.range(0));
    const int32_t side = 2 * radius + 1;
    const Bytes body = column_body(Surface);
    LoadedWorld loaded = loaded_world(radius);
    bench_require(loaded.world.chunks.size() == size_t(side * side), "every column loaded");
    uint32_t n = 0;
    for (auto _ : state) {
        Chunk chunk = std::move(chunk_decode_packet(body, kOverworld)).value();
        chunk.x = static_cast<int32_t>(n % uint32_t(side)) - radius;
        chunk.z = static_cast<int32_t>(n / uint32_t(side) % uint32_t(side)) - radius;
        world_insert_chunk(loaded.world, std::move(chunk));
        if ((++n & 63) == 0)
            while (auto job = loaded.jobs.poll()) benchmark::DoNotOptimize(job);
    }
    state.counters["columns"] = static_cast<double>(loaded.world.chunks.size());
    state.counters["pool_cells"] = static_cast<double>(section_pool_counts().cells);
    state.counters["pool_light"] = static_cast<double>(section_pool_counts().light);
}
BENCHMARK(BM_DecodeAndHandOverAmid)->ArgName("radius")->Arg(1)->Arg(16);

// Where the cost amid 1,089 columns beyond that amid 9 goes: the same loop as above,
// with the time of each step as counters (µs a column): the decode, the hand-over
// (which drops the replaced column when no job holds it), and the dropping of the jobs
// every 64 columns (the last holders of most replaced columns). The clock reads add a
// little to each step; the row is for comparing the steps, not for its total.
void BM_DecodeAndHandOverAmidSteps(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int32_t radius = static_cast<int32_t>(state.range(0));
    const int32_t side = 2 * radius + 1;
    const Bytes body = column_body(Surface);
    LoadedWorld loaded = loaded_world(radius);
    uint32_t n = 0;
    Clock::duration decode{}, hand_over{}, drop_jobs{};
    for (auto _ : state) {
        const auto start = Clock::now();
        Chunk chunk = std::move(chunk_decode_packet(body, kOverworld)).value();
        const auto decoded_at = Clock::now();
        chunk.x = static_cast<int32_t>(n % uint32_t(side)) - radius;
        chunk.z = static_cast<int32_t>(n / uint32_t(side) % uint32_t(side)) - radius;
        world_insert_chunk(loaded.world, std::move(chunk));
        const auto handed_at = Clock::now();
        if ((++n & 63) == 0)
            while (auto job = loaded.jobs.poll()) benchmark::DoNotOptimize(job);
        decode += decoded_at - start;
        hand_over += handed_at - decoded_at;
        drop_jobs += Clock::now() - handed_at;
    }
    const auto per_column = [&state](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["decode_us"] = per_column(decode);
    state.counters["hand_over_us"] = per_column(hand_over);
    state.counters["drop_jobs_us"] = per_column(drop_jobs);
}
BENCHMARK(BM_DecodeAndHandOverAmidSteps)->ArgName("radius")->Arg(1)->Arg(16);

// The hand-over alone, as the game thread does it while the network thread decodes:
// the columns are decoded 64 at a time outside the timing, then handed over in turn
// in place of each of the 9 or 1,089 loaded ones. The replaced columns are let go (as
// the mesh workers would) outside the timing too.
void BM_HandOverAmid(benchmark::State& state) {
    const int32_t radius = static_cast<int32_t>(state.range(0));
    const int32_t side = 2 * radius + 1;
    const Bytes body = column_body(Surface);
    LoadedWorld loaded = loaded_world(radius);
    std::vector<Chunk> batch;
    uint32_t n = 0;
    for (auto _ : state) {
        if (batch.empty()) {
            state.PauseTiming();
            while (auto job = loaded.jobs.poll()) benchmark::DoNotOptimize(job);
            for (int i = 0; i < 64; ++i) batch.push_back(std::move(chunk_decode_packet(body, kOverworld)).value());
            state.ResumeTiming();
        }
        Chunk chunk = std::move(batch.back());
        batch.pop_back();
        chunk.x = static_cast<int32_t>(n % uint32_t(side)) - radius;
        chunk.z = static_cast<int32_t>(n / uint32_t(side) % uint32_t(side)) - radius;
        ++n;
        world_insert_chunk(loaded.world, std::move(chunk));
    }
    state.counters["columns"] = static_cast<double>(loaded.world.chunks.size());
}
BENCHMARK(BM_HandOverAmid)->ArgName("radius")->Arg(1)->Arg(16);
BENCHMARK(BM_DecodeAndHandOverWalkingEveryCell)->ArgName("form")->DenseRange(Uniform, Surface);

// Range 0: anywhere in 9 x 9 columns (mostly cache misses); range 1: within one 16-block
// cube, as physics, ray casts and particles ask.
void BM_GetBlock(benchmark::State& state) {
    LoadedWorld loaded = loaded_world(4);
    const bool nearby = state.range(0) == 1;
    std::vector<BlockPosition> positions;
    uint32_t r = 1;
    for (int i = 0; i < 4096; ++i) {
        r = r * 1664525 + 1013904223;
        if (nearby)
            positions.push_back({static_cast<int32_t>(r % 16), 60 + static_cast<int32_t>((r >> 8) % 16),
                                 static_cast<int32_t>((r >> 16) % 16)});
        else
            positions.push_back({static_cast<int32_t>(r % 144) - 72, static_cast<int32_t>((r >> 8) % 384) - 64,
                                 static_cast<int32_t>((r >> 16) % 144) - 72});
    }
    size_t i = 0;
    for (auto _ : state) {
        const BlockPosition& p = positions[i++ & 4095];
        benchmark::DoNotOptimize(world_get_block(loaded.world, p.x, p.y, p.z));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetBlock)->ArgName("nearby")->Arg(0)->Arg(1);

// One block change in the centre column; with range 1 a mesh job holds the column, so
// every change copies it first.
void BM_SetBlock(benchmark::State& state) {
    LoadedWorld loaded = loaded_world(1);
    const bool held_by_job = state.range(0) == 1;
    int32_t n = 0;
    for (auto _ : state) {
        SharedChunk job_hold;
        if (held_by_job) job_hold = loaded.world.chunks.at({0, 0});
        const BlockChange change{n & 15, 64, (n >> 4) & 15, (n & 1) ? 1 : 0};
        ++n;
        world_set_blocks(loaded.world, std::span(&change, 1));
        while (auto job = loaded.jobs.poll()) benchmark::DoNotOptimize(job);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetBlock)->ArgName("held_by_job")->Arg(0)->Arg(1);

size_t chunk_bytes(const Chunk& chunk) {
    size_t bytes = sizeof(Chunk) + chunk.sections.capacity() * sizeof(ChunkSection) +
                   chunk.biomes.capacity() * sizeof(BiomeCells) + chunk.light.capacity() * sizeof(SectionLight);
    for (const ChunkSection& section : chunk.sections)
        bytes += (section.cells.capacity() + section.palette.capacity()) * sizeof(uint16_t);
    for (const SectionLight& light : chunk.light) bytes += light.sky.capacity() + light.block.capacity();
    return bytes;
}

// Not a timing: the bytes the loaded columns take, as counters.
void BM_MemoryAtRenderDistance(benchmark::State& state) {
    const int32_t radius = static_cast<int32_t>(state.range(0));
    LoadedWorld loaded = loaded_world(radius);
    size_t bytes = 0;
    for (const auto& [pos, chunk] : loaded.world.chunks) bytes += chunk_bytes(*chunk);
    bytes += loaded.world.heights.size() * sizeof(HeightTable);
    for (auto _ : state) benchmark::DoNotOptimize(bytes);
    const double columns = static_cast<double>(loaded.world.chunks.size());
    state.counters["columns"] = columns;
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["KiB_per_column"] = static_cast<double>(bytes) / 1024.0 / columns;
}
BENCHMARK(BM_MemoryAtRenderDistance)->ArgName("distance")->Arg(12)->Arg(32)->Iterations(1);

// Before timing: every form decodes to the states it was written with.
void check_same() {
    for (Form form : {Uniform, FourBit, EightBit, Direct, Surface}) {
        const Chunk chunk = decoded(form, 0, 0);
        bench_require(chunk.sections.size() == 24, "section count");
        for (size_t s = 0; s < 24; ++s) {
            const SectionSpec spec = spec_for(form, s);
            for (size_t cell = 0; cell < kSectionCells; cell += 37) {
                const uint32_t want = spec.states.size() == 1 ? spec.states[0] : spec.states[cell];
                bench_require(section_state(chunk.sections[s], cell) == clamp_state(want), "decoded state");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
