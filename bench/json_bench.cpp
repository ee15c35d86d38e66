// JSON reading and writing against nlohmann-json and RapidJSON on one document.
// ZARN_BENCH_JSON names a file to use (a block report or registry dump of a few MB is
// typical); without it a block-report-like document of about 3 MB is built here.
//
//   ZARN_BENCH_JSON=/path/to/blocks.json build-bench/json_bench
#include "foundation/json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Pretty-printed like the game's own data reports: a few thousand blocks, each with
// its property lists, its states and a collision box of fractions.
std::string generated_document() {
    static const char* facings[] = {"north", "south", "east", "west"};
    std::string out = "{\n";
    int state_id = 0;
    char number[64];
    for (int block = 0; block < 1700; block++) {
        if (block) out += ",\n";
        out += "  \"minecraft:generated_block_" + std::to_string(block) + "\": {\n";
        out += "    \"properties\": {\n      \"facing\": [\n        \"north\",\n        \"south\",\n"
               "        \"east\",\n        \"west\"\n      ],\n      \"waterlogged\": [\n"
               "        \"true\",\n        \"false\"\n      ]\n    },\n";
        out += "    \"shape\": [";
        for (int i = 0; i < 6; i++) {
            std::snprintf(number, sizeof number, "%s%.4g", i ? ", " : "", (block % 16 + i) / 16.0 * 0.9375);
            out += number;
        }
        out += "],\n    \"states\": [\n";
        for (int state = 0; state < 8; state++) {
            if (state) out += ",\n";
            out += "      {\n";
            if (state == 0) out += "        \"default\": true,\n";
            out += "        \"id\": " + std::to_string(state_id++) + ",\n";
            out += "        \"properties\": {\n          \"facing\": \"";
            out += facings[state % 4];
            out += "\",\n          \"waterlogged\": \"";
            out += state < 4 ? "true" : "false";
            out += "\"\n        }\n      }";
        }
        out += "\n    ]\n  }";
    }
    out += "\n}\n";
    return out;
}

const std::string& document() {
    static const std::string text = [] {
        if (const char* path = std::getenv("ZARN_BENCH_JSON"); path && *path) {
            std::ifstream file(path, std::ios::binary);
            std::stringstream buffer;
            buffer << file.rdbuf();
            if (file && !buffer.str().empty()) return buffer.str();
            std::fprintf(stderr, "kan %s niet lezen; het gemaakte document wordt gebruikt\n", path);
        }
        return generated_document();
    }();
    return text;
}

void BM_ParseZarn(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto value = json_parse(text);
        if (!value.ok()) {
            state.SkipWithError(value.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseNlohmann(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseRapidJson(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        rapidjson::Document value;
        value.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Writers are measured by the size of their own compact output.
void BM_WriteZarn(benchmark::State& state) {
    JsonValue value = MUST(json_parse(document()));
    size_t size = 0;
    for (auto _ : state) {
        std::string out;
        json_write(value, out);
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_WriteNlohmann(benchmark::State& state) {
    auto value = nlohmann::json::parse(document());
    size_t size = 0;
    for (auto _ : state) {
        std::string out = value.dump();
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_WriteRapidJson(benchmark::State& state) {
    rapidjson::Document value;
    value.Parse(document().data(), document().size());
    size_t size = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        size = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(BM_ParseZarn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteZarn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRapidJson)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
