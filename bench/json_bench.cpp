// JSON reading and writing against nlohmann-json and RapidJSON on one document.
// ZARN_BENCH_JSON names a file to use (a block report or registry dump of a few MB is
// typical); without it a block-report-like document of about 3 MB is built here.
// Before any timing, the three readers are checked to give the same tree, and each
// writer's output to read back as that tree.
//
//   ZARN_BENCH_JSON=/path/to/blocks.json build-bench/json_bench
//
// The references run as they are shipped: their own debug checks are off, which the
// project's builds (asserts kept on for our code) would otherwise leave in their
// innermost loops. Our reader has no assert on its common paths.
#define RAPIDJSON_ASSERT(x) ((void)0)
#define JSON_ASSERT(x) ((void)0)

#include "foundation/json.h"
#include "bench_check.h"
#include "json_tree_diff.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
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

namespace {

// Where our tree and RapidJSON's first differ, as json_tree_difference says it.
std::optional<std::string> rapidjson_difference(const JsonValue& ours, const rapidjson::Value& reference,
                                                const std::string& path = "") {
    switch (reference.GetType()) {
        case rapidjson::kNullType:
            if (ours.is_null()) return std::nullopt;
            break;
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
            if (ours.as_bool() == reference.GetBool()) return std::nullopt;
            break;
        case rapidjson::kNumberType:
            if (ours.as_number() == reference.GetDouble()) return std::nullopt;
            break;
        case rapidjson::kStringType:
            if (ours.is_string() && *ours.as_string() == std::string_view(reference.GetString(), reference.GetStringLength()))
                return std::nullopt;
            break;
        case rapidjson::kArrayType: {
            const JsonArray* items = ours.as_array();
            if (!items || items->size() != reference.Size()) break;
            for (rapidjson::SizeType i = 0; i < reference.Size(); ++i)
                if (auto diff = rapidjson_difference((*items)[i], reference[i], path + "/" + std::to_string(i)))
                    return diff;
            return std::nullopt;
        }
        case rapidjson::kObjectType: {
            const JsonObject* members = ours.as_object();
            if (!members || members->size() != reference.MemberCount()) break;
            for (const auto& member : reference.GetObject()) {
                const std::string key(member.name.GetString(), member.name.GetStringLength());
                const JsonValue* mine = members->find(key);
                if (!mine) return path + "/" + key + " (missing)";
                if (auto diff = rapidjson_difference(*mine, member.value, path + "/" + key)) return diff;
            }
            return std::nullopt;
        }
    }
    return path.empty() ? "/" : path;
}

void require_same(const std::optional<std::string>& difference, const std::string& what) {
    if (difference) bench_fail(what + " at " + *difference);
}

// The document as each reader reads it, then each writer's output read back by ours
// (the writers order members and spell numbers each their own way, so the bytes may
// differ where the tree does not).
void check_same() {
    const std::string& text = document();
    auto ours = json_parse(text);
    bench_require(ours.ok(), "our reader refuses the document: " + (ours.ok() ? "" : ours.error().message));
    const auto nlohmann_tree = nlohmann::json::parse(text, nullptr, false);
    bench_require(!nlohmann_tree.is_discarded(), "nlohmann-json refuses the document");
    require_same(json_tree_difference(*ours, nlohmann_tree), "our tree differs from nlohmann-json's");
    rapidjson::Document rapid_tree;
    rapid_tree.Parse(text.data(), text.size());
    bench_require(!rapid_tree.HasParseError(), "RapidJSON refuses the document");
    require_same(rapidjson_difference(*ours, rapid_tree), "our tree differs from RapidJSON's");

    rapidjson::StringBuffer rapid_text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(rapid_text);
    rapid_tree.Accept(writer);
    const std::pair<const char*, std::string> written[] = {
        {"our", json_to_string(*ours)},
        {"nlohmann-json's", nlohmann_tree.dump()},
        {"RapidJSON's", std::string(rapid_text.GetString(), rapid_text.GetSize())},
    };
    for (const auto& [writer_name, output] : written) {
        auto again = json_parse(output);
        bench_require(again.ok() && *again == *ours,
                      std::string("the output of ") + writer_name + " writer does not read back as the document's tree");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
