// Reading the 46-slot item list of a player inventory window, as every container
// content packet carries it, in three fillings: plain stacks without components, a
// typical survival inventory (damaged and enchanted tools, a named item with lore,
// potions, a filled shulker box) and a heavy one where every slot has a name, lore,
// enchantments and a container. No other implementation is linked to compare with;
// the counters give bytes per list and heap allocations per list (counted by the
// replaced global operator new), which is where the cost of a list goes.
//
//   build-items-bench/item_stack_bench
#include "net/item_stack.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<size_t> g_allocations{0};

}  // namespace

// Kept out of line: inlined, the compiler would pair the malloc with the library's delete
// and warn about a mismatch that is not there.
__attribute__((noinline)) void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The library's own operator delete frees with free(), which fits the malloc above.

namespace {

struct Bytes {
    std::vector<uint8_t> out;
    Bytes& u8(uint8_t v) { out.push_back(v); return *this; }
    Bytes& varint(int32_t v) {
        uint32_t bits = static_cast<uint32_t>(v);
        while (bits >= 0x80) { u8(static_cast<uint8_t>(bits | 0x80)); bits >>= 7; }
        return u8(static_cast<uint8_t>(bits));
    }
    Bytes& i32(int32_t v) {
        for (int s = 24; s >= 0; s -= 8) u8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
        return *this;
    }
    Bytes& string(std::string_view text) {
        varint(static_cast<int32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& nbt_text(std::string_view text) {
        u8(8).u8(static_cast<uint8_t>(text.size() >> 8)).u8(static_cast<uint8_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        return *this;
    }
};

enum class Filling { Plain, Survival, Heavy };

void named_with_lore(Bytes& b, int slot) {
    b.varint(6).nbt_text("Vak " + std::to_string(slot));
    b.varint(11).varint(2).nbt_text("Een regel uitleg").nbt_text("Nog een regel");
}

void enchanted(Bytes& b) { b.varint(13).varint(3).varint(9).varint(3).varint(22).varint(1).varint(30).varint(2); }

void shulker_contents(Bytes& b) {
    b.varint(77).varint(27);
    for (int i = 0; i < 27; i++) {
        if (i % 3 == 2) {
            b.u8(0);
            continue;
        }
        b.u8(1).varint(1 + i).varint(64).varint(0).varint(0);
    }
}

std::vector<uint8_t> inventory(Filling filling) {
    Bytes b;
    b.varint(46);
    for (int slot = 0; slot < 46; slot++) {
        if (filling != Filling::Heavy && slot < 5) {  // crafting grid and result
            b.varint(0);
            continue;
        }
        b.varint(filling == Filling::Plain ? 64 : 1).varint(100 + slot);
        if (filling == Filling::Plain) {
            b.varint(0).varint(0);
        } else if (filling == Filling::Heavy) {
            b.varint(4).varint(0);
            named_with_lore(b, slot);
            enchanted(b);
            shulker_contents(b);
        } else if (slot >= 36 && slot < 41) {  // tools in the hotbar
            b.varint(3).varint(0).varint(2).varint(1561).varint(3).varint(slot * 7);
            enchanted(b);
        } else if (slot == 41) {
            b.varint(2).varint(0);
            named_with_lore(b, slot);
        } else if (slot >= 42 && slot < 45) {  // potions
            b.varint(1).varint(0).varint(53).u8(1).varint(8).u8(0).varint(0).u8(0);
        } else if (slot == 20) {
            b.varint(1).varint(0);
            shulker_contents(b);
        } else if (slot == 5) {  // dyed leather helmet
            b.varint(1).varint(0).varint(47).i32(0x3366FF);
        } else {
            b.varint(0).varint(0);
        }
    }
    return b.out;
}

void BM_ReadInventory(benchmark::State& state, Filling filling) {
    const std::vector<uint8_t> body = inventory(filling);
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = g_allocations.load(std::memory_order_relaxed);
        PacketReader reader = packet_reader(body);
        ItemStackList list = packet_read_item_stacks(reader);
        benchmark::DoNotOptimize(list);
        if (list.error || list.items.size() != 46) state.SkipWithError("list did not read");
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["bytes_per_list"] = static_cast<double>(body.size());
    state.counters["allocs_per_list"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK_CAPTURE(BM_ReadInventory, plain, Filling::Plain);
BENCHMARK_CAPTURE(BM_ReadInventory, survival, Filling::Survival);
BENCHMARK_CAPTURE(BM_ReadInventory, heavy, Filling::Heavy);

}  // namespace

BENCHMARK_MAIN();
