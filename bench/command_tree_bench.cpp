// The command tree on the vanilla command set (tests/net/fixtures/command_tree_vanilla.bin,
// 2092 nodes): decoding the packet once per tree, and the line check the chat runs
// on every keystroke, for typical lines and for the worst a player can type (the
// chat line holds 256 characters). No other implementation of this check exists to
// compare with; the figure to keep in mind is the keystroke budget of well under a
// millisecond.
//
//   build-bench/command_tree_bench
#include "net/command_tree.h"

#include <benchmark/benchmark.h>

#include "bench_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t>& vanilla_body() {
    static const std::vector<uint8_t> body = [] {
        std::ifstream file(std::string(ZARN_SOURCE_DIR) + "/tests/net/fixtures/command_tree_vanilla.bin", std::ios::binary);
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        if (bytes.empty()) {
            std::fprintf(stderr, "tests/net/fixtures/command_tree_vanilla.bin ontbreekt\n");
            std::exit(1);
        }
        return bytes;
    }();
    return body;
}

const CommandTree& vanilla_tree() {
    static const CommandTree tree = [] {
        PacketReader reader = packet_reader(vanilla_body());
        return MUST(decode_commands_tree(reader));
    }();
    return tree;
}

void BM_DecodeVanillaTree(benchmark::State& state) {
    const std::vector<uint8_t>& body = vanilla_body();
    for (auto _ : state) {
        PacketReader reader = packet_reader(body);
        Result<CommandTree> tree = decode_commands_tree(reader);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeVanillaTree);

std::string repeated(std::string_view head, std::string_view piece, size_t length) {
    std::string line(head);
    while (line.size() + piece.size() <= length) line += piece;
    return line;
}

// Each line as the player has it after a keystroke.
const std::vector<std::string>& lines() {
    static const std::vector<std::string> all = {
        "/gam",
        "/gamemode creative @a",
        "/give @p minecraft:diamond_sword[enchantments={sharpness:5}] 1",
        "/tp @s ~ ~1 ~",
        "/execute as @a at @s run give @s stone 3",
        // Hints of all 91 commands.
        "/",
        "/time set ",
        // Worst cases for a 256-character line: the longest chain of redirects, the
        // deepest nesting, and a quoted text full of escapes.
        repeated("/execute", " as @a", 256) + " ",
        "/give @p stone" + std::string(240, '['),
        repeated("/tellraw @a {\"text\":\"", "\\\"", 254) + "\"}",
        repeated("/say", " x", 256),
    };
    return all;
}

void BM_ParseLine(benchmark::State& state) {
    const CommandTree& tree = vanilla_tree();
    const std::string& line = lines()[static_cast<size_t>(state.range(0))];
    state.SetLabel(line.size() > 40 ? line.substr(0, 37) + "..." : line);
    for (auto _ : state) {
        CommandParseResult result = command_tree_parse(tree, line);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ParseLine)->DenseRange(0, 10)->Unit(benchmark::kMicrosecond);

// Every node's usage: more than the hints of any one line ask for.
void BM_UsageOfEveryNode(benchmark::State& state) {
    const CommandTree& tree = vanilla_tree();
    for (auto _ : state) {
        size_t bytes = 0;
        for (size_t i = 0; i < tree.nodes.size(); i++) {
            bytes += command_node_usage(tree, i, CommandUsageOptional::Required, CommandUsageDepth::Full).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tree.nodes.size()));
}
BENCHMARK(BM_UsageOfEveryNode)->Unit(benchmark::kMicrosecond);

// What the timed calls give, against the command set's known shape: a timing of a
// decoder that drops nodes, or of a parser that stops early, means nothing.
void check_results() {
    const CommandTree& tree = vanilla_tree();
    bench_require(tree.nodes.size() == 2092, "the vanilla tree decodes to 2092 nodes");
    const CommandParseResult all = command_tree_parse(tree, "/");
    bench_require(all.hints.size() == 91 && all.hints[25] == "gamemode <gamemode> [<target>]",
                  "\"/\" hints all 91 commands, gamemode's usage 26th");
    const CommandParseResult execute = command_tree_parse(tree, "/execute as @a at @s run give @s stone 3");
    bench_require(!execute.error_at && execute.spans.size() == 10, "the execute chain reads whole, in 10 spans");
    const CommandParseResult give = command_tree_parse(tree, lines()[2]);
    bench_require(!give.error_at && give.spans.size() == 4, "give with an item's components reads whole");
    const CommandParseResult redirects = command_tree_parse(tree, lines()[7]);
    bench_require(!redirects.error_at && !redirects.hints.empty() && redirects.spans.size() == 1 + 2 * 41,
                  "the redirect chain of 41 \"as @a\" reads whole, two spans each");
    // An item argument is read as typed so far: open brackets are no error yet.
    bench_require(!command_tree_parse(tree, lines()[8]).error_at, "240 open brackets read as an item being typed");
    bench_require(!command_tree_parse(tree, lines()[9]).error_at, "the escaped tellraw text reads whole");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
