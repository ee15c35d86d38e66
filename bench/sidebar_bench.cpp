// The scoreboard sidebar's cost after one score change with 10,000 holders: ours
// picks the best fifteen by a partial selection; beside it the whole stable sort of
// every pair, and collecting the pairs alone, the floor of any way of choosing. Both
// ways must give the same lines before anything is timed. Also the player list's rows
// for 80 players, rebuilt every frame while Tab is held.
//
//   build/sidebar_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bench_check.h"
#include "client/player_list_rows.h"
#include "client/scoreboard.h"

namespace {

constexpr int kHolders = 10'000;

// The objective and its display slot are set up before the scores that refer to "kills". Since
// 7919 shares no factor with 500, the 10,000 holders spread evenly over the values 0 to 499,
// twenty to each. The top value alone has more holders than the sidebar has lines, so the name
// order decides which of them appear.
Scoreboard big_board() {
    Scoreboard board;
    scoreboard_apply(board, {ScoreboardEvent::Objective{"kills", 0, "Doden", std::nullopt}});
    scoreboard_apply(board, {ScoreboardEvent::Display{1, "kills"}});
    for (int i = 0; i < kHolders; ++i)
        scoreboard_apply(board, {ScoreboardEvent::Score{"speler" + std::to_string(i), "kills", (i * 7919) % 500,
                                                        std::nullopt, std::nullopt}});
    return board;
}

// Points into the board's own maps, which keeps collecting free of string copies; a pair is good
// only while the board is alive and its entries stay in place.
struct Pair {
    const std::string* holder;
    const ScoreEntry* entry;
};

std::vector<Pair> collect(const Scoreboard& board) {
    std::vector<Pair> pairs;
    // Holders without a "kills" score are passed over.
    for (const auto& [holder, scores] : board.scores)
        if (const auto found = scores.find("kills"); found != scores.end()) pairs.push_back({&holder, &found->second});
    return pairs;
}

// The whole sort of every pair, best first, then the fifteen lines.
std::vector<std::string> sorted_names(const Scoreboard& board) {
    std::vector<Pair> pairs = collect(board);
    // Higher scores come first, then name_compare_lower decides. The plain string comparison
    // settles names which that calls equal, so two different holders never tie.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        if (a.entry->value != b.entry->value) return a.entry->value > b.entry->value;
        const int order = name_compare_lower(*a.holder, *b.holder);
        return order != 0 ? order < 0 : *a.holder < *b.holder;
    });
    std::vector<std::string> names;
    // The min covers boards with fewer holders than lines. Team names are built only for the lines
    // kept, after the sort.
    for (size_t i = 0; i < std::min<size_t>(pairs.size(), kSidebarLinesMax); ++i)
        names.push_back(scoreboard_team_name(board, *pairs[i].holder, *pairs[i].holder));
    return names;
}

void check_same() {
    const Scoreboard board = big_board();
    const std::optional<Sidebar> sidebar = scoreboard_sidebar(board, "tester");
    bench_require(sidebar.has_value(), "a sidebar");
    std::vector<std::string> ours;
    for (const SidebarLine& line : sidebar->lines) ours.push_back(line.name);
    // Comparing the vectors checks the number of lines and their order as well as the names.
    bench_require(ours == sorted_names(board), "the sidebar's fifteen names");
}

// Goes round the existing holders, so the board stays at 10,000 however long the benchmark runs: n
// = 10,003 sets "speler3" to 3.
ScoreboardEvent change(int n) {
    return {ScoreboardEvent::Score{"speler" + std::to_string(n % kHolders), "kills", n % 500, std::nullopt,
                                   std::nullopt}};
}

void BM_SidebarAfterScoreChange(benchmark::State& state) {
    Scoreboard board = big_board();
    int n = 0;
    for (auto _ : state) {
        // The score change is timed along with the sidebar; the whole-sort benchmark applies the
        // same sequence, so the two differ only in how the lines are made.
        scoreboard_apply(board, change(n++));
        benchmark::DoNotOptimize(scoreboard_sidebar(board, "tester"));
    }
}
BENCHMARK(BM_SidebarAfterScoreChange)->Unit(benchmark::kMicrosecond);

void BM_SidebarWholeSortReference(benchmark::State& state) {
    Scoreboard board = big_board();
    int n = 0;
    for (auto _ : state) {
        scoreboard_apply(board, change(n++));
        benchmark::DoNotOptimize(sorted_names(board));
    }
}
BENCHMARK(BM_SidebarWholeSortReference)->Unit(benchmark::kMicrosecond);

void BM_SidebarCollectPairsOnly(benchmark::State& state) {
    // No score changes here, so the board can be const and the loop times the walk and the lookups
    // alone.
    const Scoreboard board = big_board();
    for (auto _ : state) benchmark::DoNotOptimize(collect(board));
}
BENCHMARK(BM_SidebarCollectPairsOnly)->Unit(benchmark::kMicrosecond);

void BM_PlayerListRows80(benchmark::State& state) {
    std::unordered_map<Uuid, PlayerListEntry, UuidHash> players;
    for (uint64_t i = 0; i < 80; ++i) {
        PlayerListEntry& entry = players[Uuid{i, i * 31}];
        entry.uuid = Uuid{i, i * 31};
        // 7 and 80 share no factor, so the 80 names are all different but out of step with i: 0,
        // 7, 14 and so on, with i = 12 giving "Speler4".
        entry.name = "Speler" + std::to_string(i * 7 % 80);
        entry.listed = true;
        entry.list_order = static_cast<int32_t>(i % 3);
        entry.game_mode = i % 9 == 0 ? 3 : 0;
    }
    Scoreboard board;
    // Two of the 80 players, i = 23 and i = 46, carry these names, so the rows include both team
    // members and players without a team.
    scoreboard_apply(board, {ScoreboardEvent::Team{"rood", 0, TeamParams{"[R] ", "", 12}, {"Speler1", "Speler2"}}});
    for (auto _ : state) benchmark::DoNotOptimize(player_list_rows(players, board));
}
BENCHMARK(BM_PlayerListRows80)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
