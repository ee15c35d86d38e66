// The recipe book's page list as one frame of the open book rebuilds it: 800 unlocked
// recipes in groups over the crafting categories, 3 x 3 shaped and shapeless, their
// ingredients as item lists and tags, against a crafting table and a full inventory
// of 36 different stacks. Also the worst craftability test alone: nine ingredients of
// many candidates that fail only at the last one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "hud/recipe_book.h"

namespace {

constexpr int32_t kRecipes = 800;

SlotDisplay bench_item(int32_t id) { return SlotDisplay{SlotDisplay::Item{id}}; }

struct PageBench {
    RecipeBook book;
    ItemTagMap tags;
    ItemTable items;
    ContainerScreen screen = *container_screen_layout(1, 12, "Crafting");
};

PageBench page_bench() {
    PageBench b;
    for (int32_t i = 0; i < 1200; ++i) b.items.entries.push_back(ItemEntry{"item" + std::to_string(i), "Item " + std::to_string(i), std::nullopt});
    for (int32_t t = 0; t < 20; ++t) {
        std::vector<int32_t>& ids = b.tags["tag" + std::to_string(t)];
        for (int32_t k = 0; k < 12; ++k) ids.push_back(t * 30 + k);
    }
    for (int32_t i = 0; i < kRecipes; ++i) {
        RecipeBookEntry entry;
        entry.display_id = i;
        entry.category = i % 4;
        if (i % 3 == 0) entry.group = i % 50;
        std::vector<IdSet> needs;
        const int32_t n = 1 + i % 9;
        for (int32_t k = 0; k < n; ++k) {
            if ((i + k) % 4 == 0) needs.push_back(IdSet{IdSet::Tag{"tag" + std::to_string((i + k) % 20)}});
            else needs.push_back(IdSet{IdSet::Ids{{(i * 7 + k) % 600, (i * 11 + k) % 600}}});
        }
        entry.ingredients = needs;
        if (i % 2 == 0) {
            RecipeDisplay::Shaped shaped;
            shaped.width = 3, shaped.height = 3;
            shaped.ingredients.assign(9, bench_item(i % 600));
            shaped.result = bench_item(600 + i % 600);
            entry.display.value = std::move(shaped);
        } else {
            RecipeDisplay::Shapeless shapeless;
            shapeless.ingredients.assign(static_cast<size_t>(n), bench_item(i % 600));
            shapeless.result = bench_item(600 + i % 600);
            entry.display.value = std::move(shapeless);
        }
        b.book.recipes.emplace(i, std::move(entry));
    }
    for (size_t s = 10; s < 46; ++s) b.screen.slots[s] = item_stack_of(static_cast<uint32_t>(s * 13 % 600), 32);
    return b;
}

void recipe_page_list_frame(benchmark::State& state) {
    const PageBench b = page_bench();
    RecipeBookUi ui;
    size_t slots = 0;
    for (auto _ : state) {
        const RecipePageList list = recipe_book_update(b.book, ui, RecipeBookType::Crafting, b.screen, b.items, b.tags);
        slots = list.slots.size();
        benchmark::DoNotOptimize(slots);
    }
    state.counters["slots"] = static_cast<double>(slots);
}
BENCHMARK(recipe_page_list_frame)->Unit(benchmark::kMicrosecond);

void recipe_page_list_search(benchmark::State& state) {
    const PageBench b = page_bench();
    RecipeBookUi ui;
    ui.search_text = "item 7";
    for (auto _ : state) {
        const RecipePageList list = recipe_book_update(b.book, ui, RecipeBookType::Crafting, b.screen, b.items, b.tags);
        benchmark::DoNotOptimize(list.slots.size());
    }
}
BENCHMARK(recipe_page_list_search)->Unit(benchmark::kMicrosecond);

// Nine ingredients that all accept the same eight items, each held once: every
// assignment of eight leaves the ninth without an item, which a search over the
// candidates would find only after trying them all.
void recipe_craftable_late_failure(benchmark::State& state) {
    RecipeBookEntry entry;
    entry.ingredients = std::vector<IdSet>(9, IdSet{IdSet::Ids{{1, 2, 3, 4, 5, 6, 7, 8}}});
    ItemCounts counts;
    for (uint32_t id = 1; id <= 8; ++id) counts[id] = 1;
    const ItemTagMap tags;
    for (auto _ : state) benchmark::DoNotOptimize(recipe_craftable(tags, counts, entry));
}
BENCHMARK(recipe_craftable_late_failure)->Unit(benchmark::kNanosecond);

// Before timing: the book lists recipes and the search fewer of them; nine ingredients
// over eight single items cannot be made, and can once a ninth item is there.
void check_result() {
    const PageBench b = page_bench();
    RecipeBookUi ui;
    const size_t all = recipe_book_update(b.book, ui, RecipeBookType::Crafting, b.screen, b.items, b.tags).slots.size();
    ui.search_text = "item 7";
    const size_t found = recipe_book_update(b.book, ui, RecipeBookType::Crafting, b.screen, b.items, b.tags).slots.size();
    bench_require(all > 0 && found > 0 && found < all, "the search narrows the list: " + std::to_string(found) + " of " +
                                                           std::to_string(all));
    RecipeBookEntry entry;
    entry.ingredients = std::vector<IdSet>(9, IdSet{IdSet::Ids{{1, 2, 3, 4, 5, 6, 7, 8}}});
    ItemCounts counts;
    for (uint32_t id = 1; id <= 8; ++id) counts[id] = 1;
    const ItemTagMap tags;
    bench_require(!recipe_craftable(tags, counts, entry), "eight items for nine ingredients");
    counts[8] = 2;
    bench_require(recipe_craftable(tags, counts, entry), "nine items for nine ingredients");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
