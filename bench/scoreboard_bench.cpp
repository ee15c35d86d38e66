// Decode cost of the scoreboard and boss-bar packets, per packet, for the bodies a
// busy minigame server sends most: score updates, boss-bar progress, team joins, and
// the heavier objective and team creations with styled texts. The debug line of the
// text-only client is measured beside them, and its float writer next to printf's
// "%.9g" (round-trip digits, though not the shortest). The two spell a float
// differently; before any timing, both texts are checked to read back as the float.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench_check.h"
#include "cli/debug_form.h"
#include "cli/event_debug_form.h"
#include "net/scoreboard.h"

namespace {

// Builds packet bodies byte by byte and times the scoreboard, team and boss-bar decoders on them.
// The methods of Bytes append to one vector and return the same object, so a body reads as a chain
// in wire order; the result is copied into a named variable because the temporary dies with its
// statement. Bodies are made before the timed loop, and run() holds the loop the decode benchmarks
// share. The debug-line and float benchmarks have loops of their own.
struct Bytes {
    std::vector<uint8_t> v;
    // Room up front: every body here is small, and g++ 12 at -O3 otherwise warns about
    // the first push_back into an empty vector (a known false positive).
    Bytes() { v.reserve(512); }
    Bytes& u8(uint8_t b) { v.push_back(b); return *this; }
    // Seven bits per byte, lowest first, with the top bit set while more follow: 1234 gives D2 09.
    // The unsigned copy makes the shift bring in zeros, so a negative value ends after five bytes.
    Bytes& varint(int32_t value) {
        uint32_t bits = static_cast<uint32_t>(value);
        while (bits >= 0x80) { u8(static_cast<uint8_t>(bits | 0x80)); bits >>= 7; }
        return u8(static_cast<uint8_t>(bits));
    }
    Bytes& string(std::string_view text) {
        varint(static_cast<int32_t>(text.size()));
        v.insert(v.end(), text.begin(), text.end());
        return *this;
    }
    // The name length is two bytes with the high one fixed at 0, so a name may have at most 255
    // bytes.
    Bytes& nbt_key(uint8_t type, std::string_view name) {
        u8(type).u8(0).u8(static_cast<uint8_t>(name.size()));
        v.insert(v.end(), name.begin(), name.end());
        return *this;
    }
    // An unnamed compound (10) with two string tags (8), closed by 0. Both strings share the
    // 255-byte limit of nbt_key.
    Bytes& nbt_text(std::string_view text, std::string_view colour) {
        u8(10).nbt_key(8, "text").u8(0).u8(static_cast<uint8_t>(text.size()));
        v.insert(v.end(), text.begin(), text.end());
        nbt_key(8, "color").u8(0).u8(static_cast<uint8_t>(colour.size()));
        v.insert(v.end(), colour.begin(), colour.end());
        return u8(0);
    }
    Bytes& f32(float value) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        // Highest byte first: 0.75f is 3F400000 and goes out as 3F 40 00 00.
        for (int s = 24; s >= 0; s -= 8) u8(static_cast<uint8_t>(bits >> s));
        return *this;
    }
    Bytes& uuid() {
        for (int i = 0; i < 16; ++i) u8(static_cast<uint8_t>(i * 17));
        return *this;
    }
};

template <class Decode>
void run(benchmark::State& state, const std::vector<uint8_t>& body, Decode decode) {
    for (auto _ : state) {
        // The event is also destroyed inside the loop, so freeing what it owns is part of the
        // time.
        auto event = decode(body);
        benchmark::DoNotOptimize(event);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_ScoreUpdate(benchmark::State& state) {
    // The two zero bytes switch off the optional parts that the styled update below turns on with
    // 1.
    const Bytes b = Bytes().string("Steve").string("kills").varint(1234).u8(0).u8(0);
    run(state, b.v, decode_update_score);
}
BENCHMARK(BM_ScoreUpdate);

void BM_ScoreUpdateStyled(benchmark::State& state) {
    Bytes b = Bytes().string("Steve").string("kills").varint(1234).u8(1).nbt_text("Steve de Grote", "gold").u8(1).varint(2);
    b.nbt_text("1.234", "yellow");
    run(state, b.v, decode_update_score);
}
BENCHMARK(BM_ScoreUpdateStyled);

void BM_ObjectiveCreate(benchmark::State& state) {
    Bytes b = Bytes().string("kills").u8(0).nbt_text("Doden deze ronde", "gold").varint(0).u8(1).varint(1);
    // Written by hand because nbt_text always adds a "text" key; this compound holds only a colour
    // and a byte tag for bold.
    b.u8(10).nbt_key(8, "color").u8(0).u8(3).u8('r').u8('e').u8('d').nbt_key(1, "bold").u8(1).u8(0);
    run(state, b.v, decode_update_objectives);
}
BENCHMARK(BM_ObjectiveCreate);

void BM_TeamJoin(benchmark::State& state) {
    // The varint is the number of names that follow, here one.
    const Bytes b = Bytes().string("rood").u8(3).varint(1).string("Steve");
    run(state, b.v, decode_update_teams);
}
BENCHMARK(BM_TeamJoin);

void BM_TeamCreate20Players(benchmark::State& state) {
    Bytes b = Bytes().string("rood").u8(0).nbt_text("Rood", "red").nbt_text("[R] ", "red").nbt_text("", "white");
    // The closing 20 must match the number of names the loop appends.
    b.varint(0).varint(0).u8(1).varint(12).u8(3).varint(20);
    for (int i = 0; i < 20; ++i) b.string("Speler_" + std::to_string(i));
    run(state, b.v, decode_update_teams);
}
BENCHMARK(BM_TeamCreate20Players);

void BM_BossBarProgress(benchmark::State& state) {
    const Bytes b = Bytes().uuid().varint(2).f32(0.75f);
    run(state, b.v, decode_boss_bar);
}
BENCHMARK(BM_BossBarProgress);

void BM_BossBarAdd(benchmark::State& state) {
    // The varint after the uuid selects the layout: 2 above is followed by a float alone, 0 here
    // by title, float, two varints and a byte.
    const Bytes b = Bytes().uuid().varint(0).nbt_text("Enderdraak", "light_purple").f32(1.0f).varint(5).varint(0).u8(1);
    run(state, b.v, decode_boss_bar);
}
BENCHMARK(BM_BossBarAdd);

void BM_DebugLineTeamCreate(benchmark::State& state) {
    // The same body as in BM_TeamCreate20Players; change both together to keep the two times
    // comparable.
    Bytes b = Bytes().string("rood").u8(0).nbt_text("Rood", "red").nbt_text("[R] ", "red").nbt_text("", "white");
    b.varint(0).varint(0).u8(1).varint(12).u8(3).varint(20);
    for (int i = 0; i < 20; ++i) b.string("Speler_" + std::to_string(i));
    // Decoded once, outside the loop, so only the formatting is timed.
    const ScoreboardEvent event = *decode_update_teams(b.v);
    for (auto _ : state) {
        std::string line = scoreboard_event_debug_format(event);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_DebugLineTeamCreate);

// Shared by both float benchmarks and check_same. A NaN cannot be added, since it never equals
// itself and the check would fail.
const float kProgress[] = {0.75f, 0.1f, 1.0f, 0.3333333f, 1e-5f, 123.456f, 0.0f, 0.99f};

void BM_FloatDebugForm(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        for (float f : kProgress) {
            // Clearing keeps the string's storage, so later rounds reuse it.
            out.clear();
            debug_form_f32(out, f);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Counts eight floats per iteration, which makes the rate one per float, as in the printf
    // benchmark.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * std::size(kProgress)));
}
BENCHMARK(BM_FloatDebugForm);

void BM_FloatPrintfReference(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        for (float f : kProgress) {
            std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * std::size(kProgress)));
}
BENCHMARK(BM_FloatPrintfReference);

void check_same() {
    for (float f : kProgress) {
        std::string ours;
        debug_form_f32(ours, f);
        char reference[64];
        std::snprintf(reference, sizeof reference, "%.9g", static_cast<double>(f));
        // Compares values and not spellings: 0.1f prints as 0.100000001 with "%.9g", yet reads
        // back as the same float.
        bench_require(std::strtof(ours.c_str(), nullptr) == f && std::strtof(reference, nullptr) == f,
                      "\"" + ours + "\" and printf's \"" + reference + "\" do not both read back as the same float");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
