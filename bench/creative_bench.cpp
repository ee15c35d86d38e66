// The creative inventory's search: one keystroke rebuilds the visible list of the
// search tab, asking each of its stacks for its tooltip title. Timed over 2,000
// stacks, each title with its rarity colour code, for a one-word and a two-word text.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "gamedata/gamedata_tables.h"
#include "hud/creative_screen.h"
#include "hud/item_stack_draw.h"

namespace {

// Times and checks the creative search over a generated inventory. search_bench writes a text
// table and a matching ItemTable side by side, and creative_screen_new turns both into a screen. A
// search then sets search_text and calls creative_set_search, which leaves its answer in visible.
// Timing and check build their screens the same way, between installing the game data and
// restoring what was installed before.
constexpr size_t kSearchStacks = 2000;

struct SearchBench {
    ItemTable items;
    CreativeScreen screen;
};

SearchBench search_bench() {
    SearchBench b;
    std::string table = "tab\tsearch\tSEARCH\tTOP\t6\ttrue\ttrue\ttrue\tcompass\tx\n"
                        "tab\tbuilding_blocks\tCATEGORY\tTOP\t0\tfalse\ttrue\ttrue\tstone\tx\n";
    const char* words[] = {"oak", "spruce", "polished", "deepslate", "copper", "waxed", "stairs", "slab", "wall"};
    for (size_t i = 0; i < kSearchStacks; ++i) {
        // Nine words give only 81 pairs, so the running number keeps the names distinct: i = 15
        // takes words[6] and words[1] and becomes stairs_spruce_15, displayed as "stairs spruce
        // 15".
        const std::string name = std::string(words[i % 9]) + "_" + words[(i / 9) % 9] + "_" + std::to_string(i);
        std::string display = name;
        for (char& c : display)
            if (c == '_') c = ' ';
        // The map takes the index the entry is about to get, so this must come before the
        // push_back.
        b.items.by_name[name] = static_cast<uint32_t>(b.items.entries.size());
        b.items.entries.push_back(ItemEntry{name, display, std::nullopt});
        table += name + "\t1\t\t0\t\t\n";
    }
    b.screen = creative_screen_new(table, b.items);
    // The search tab's row comes first in the table, so it is tab 0, which the stacks counter
    // reads too.
    b.screen.selected_tab = 0;
    return b;
}

void creative_search_keystroke(benchmark::State& state, const char* text) {
    const GamedataTables* before = gamedata_install(gamedata_init());
    SearchBench b = search_bench();
    const ItemTable& items = b.items;
    const CreativeTitleOf title_of = [&items](const ItemStack& stack) { return item_title(items, stack); };
    for (auto _ : state) {
        b.screen.search_text = text;
        creative_set_search(b.screen, title_of);
        benchmark::DoNotOptimize(b.screen.visible.data());
    }
    state.counters["stacks"] = static_cast<double>(b.screen.tabs[0].items.size());
    state.counters["visible"] = static_cast<double>(b.screen.visible.size());
    gamedata_restore(before);
}

void creative_search_one_word(benchmark::State& state) { creative_search_keystroke(state, "copper"); }
void creative_search_two_words(benchmark::State& state) { creative_search_keystroke(state, "Stairs oAk"); }

// Before timing: each search shows exactly the stacks whose names hold every word,
// counted here from the names themselves.
void check_result() {
    const GamedataTables* before = gamedata_install(gamedata_init());
    SearchBench b = search_bench();
    const ItemTable& items = b.items;
    const CreativeTitleOf title_of = [&items](const ItemStack& stack) { return item_title(items, stack); };
    // The second text mixes case while its words are lower case like the names, so the search must
    // ignore case to pass.
    for (const auto& [text, words] : {std::pair<const char*, std::vector<std::string>>{"copper", {"copper"}},
                                      {"Stairs oAk", {"stairs", "oak"}}}) {
        size_t want = 0;
        // Finds 422 stacks for "copper" and 50 for the two words, whose order does not matter:
        // "oak stairs 54" counts as well as "stairs oak 6".
        for (const ItemEntry& entry : items.entries) {
            bool all = true;
            for (const std::string& word : words) all = all && entry.display_name.find(word) != std::string::npos;
            want += all ? 1 : 0;
        }
        b.screen.search_text = text;
        creative_set_search(b.screen, title_of);
        // Without want > 0, a search that shows nothing would pass whenever no name held the
        // words.
        bench_require(want > 0 && b.screen.visible.size() == want,
                      std::string("search \"") + text + "\" shows " + std::to_string(b.screen.visible.size()) +
                          " stacks, not " + std::to_string(want));
    }
    gamedata_restore(before);
}

}  // namespace

BENCHMARK(creative_search_one_word)->Unit(benchmark::kMicrosecond);
BENCHMARK(creative_search_two_words)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
