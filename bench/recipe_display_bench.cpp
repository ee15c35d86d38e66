// Decoding a recipe-book-add packet like the one a server sends at join: a few
// hundred recipes, mostly 3x3 shaped crafting with item and tag slots, some
// shapeless, cooking, stonecutting and smithing, each with its ingredient id sets.
// The yardstick is nlohmann-json decoding the same tree from CBOR, a compact binary
// tree format of similar density, into its own document type, in the same run.
// Before any timing, our decoding is checked to hold the same tree.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../tests/net/play_test_bytes.h"
#include "bench_check.h"
#include "net/recipe_display.h"

namespace {

// Writes one synthetic packet and a JSON tree of the same content side by side, then times two
// decoders over them and a third benchmark over a single display. The sample is built once and
// shared by the two packet benchmarks and the check. The check turns the decoded structs back into
// a tree with the *_tree helpers and compares it, entry by entry, with the tree read from CBOR. A
// field changed in the sample therefore has to change in the bytes, in the tree and in the helper
// that rebuilds it.
constexpr int kEntries = 400;

// Both members describe the same recipes, but cbor also holds key names and the smithing fields
// that keep_what_ours_keeps removes, so the two sizes differ and each benchmark counts its own
// bytes.
struct Sample {
    std::vector<uint8_t> packet;
    std::vector<uint8_t> cbor;
};

// One slot display, written to both forms.
void slot(TestBytes& b, nlohmann::json& out, int i) {
    // Of seven consecutive values of i, one gives an empty slot, three a plain item, and one each
    // a tag, an id list and a pair of items. For example, i = 1 writes item 101, and i = 6 writes
    // a composite of items 306 and 307.
    switch (i % 7) {
        case 0:
            b.varint(0);
            out = {{"t", 0}};
            break;
        case 1:
        case 2:
        case 3:
            b.varint(4).varint(100 + i % 900);
            out = {{"t", 4}, {"item", 100 + i % 900}};
            break;
        case 4:
            b.varint(6).varint(0).string("minecraft:planks");
            out = {{"t", 6}, {"tag", "minecraft:planks"}};
            break;
        case 5:
            // The length goes out as one more than the number of ids, 4 for three, because 0 there
            // announces a tag name, as in the case above.
            b.varint(6).varint(4).varint(7).varint(8).varint(9);
            out = {{"t", 6}, {"ids", {7, 8, 9}}};
            break;
        default:
            b.varint(10).varint(2).varint(4).varint(300 + i).varint(4).varint(301 + i);
            out = {{"t", 10}, {"members", {{{"t", 4}, {"item", 300 + i}}, {{"t", 4}, {"item", 301 + i}}}}};
            break;
    }
}

void item_slot(TestBytes& b, nlohmann::json& out, int item) {
    b.varint(4).varint(item);
    out = {{"t", 4}, {"item", item}};
}

// The two closing zeros are part of the wire form but have no counterpart in the tree, so the
// check compares only item and count.
void stack_slot(TestBytes& b, nlohmann::json& out, int item, int count) {
    b.varint(5).varint(item).varint(count).varint(0).varint(0);
    out = {{"t", 5}, {"item", item}, {"count", count}};
}

// The order of the writes to b is the wire order and must not change; the tree is keyed, so its
// order is free. Each run of 20 entries holds 12 shaped, 4 shapeless, 2 cooking, 1 stonecutting
// and 1 smithing recipe, which makes 240, 80, 40, 20 and 20 in all.
Sample make_sample() {
    TestBytes b;
    nlohmann::json entries = nlohmann::json::array();
    b.varint(kEntries);
    for (int e = 0; e < kEntries; ++e) {
        nlohmann::json entry = {{"id", e}};
        nlohmann::json display;
        b.varint(e);
        int kind = e % 20;
        if (kind < 12) {  // shaped 3x3
            b.varint(1).varint(3).varint(3).varint(9);
            nlohmann::json ingredients = nlohmann::json::array();
            // emplace_back returns the new element, which slot then fills. Nine consecutive values
            // cover all seven slot forms, and adding e makes each recipe start at a different one.
            for (int s = 0; s < 9; ++s) slot(b, ingredients.emplace_back(), e + s);
            display = {{"type", 1}, {"width", 3}, {"height", 3}, {"ingredients", ingredients}};
            stack_slot(b, display["result"], 500 + e, 1 + e % 4);
            item_slot(b, display["station"], 311);
        } else if (kind < 16) {  // shapeless
            int n = 2 + e % 3;
            b.varint(0).varint(n);
            nlohmann::json ingredients = nlohmann::json::array();
            for (int s = 0; s < n; ++s) slot(b, ingredients.emplace_back(), e * 3 + s);
            display = {{"type", 0}, {"ingredients", ingredients}};
            item_slot(b, display["result"], 600 + e);
            item_slot(b, display["station"], 311);
        } else if (kind < 18) {  // cooking
            b.varint(2);
            display = {{"type", 2}};
            slot(b, display["ingredient"], e);
            b.varint(1);
            display["fuel"] = {{"t", 1}};
            item_slot(b, display["result"], 700 + e);
            item_slot(b, display["station"], 200);
            b.varint(200).f32(0.35f);
            display["time"] = 200;
            // Stays a float literal, as the packet carries an f32: 0.35f widened to double is not
            // equal to the double 0.35, and the comparison would fail.
            display["experience"] = 0.35f;
        } else if (kind == 18) {  // stonecutting
            b.varint(3);
            display = {{"type", 3}};
            item_slot(b, display["input"], 1);
            stack_slot(b, display["result"], 800 + e, 2);
            item_slot(b, display["station"], 201);
        } else {  // smithing with a trim
            b.varint(4);
            display = {{"type", 4}};
            item_slot(b, display["template"], 900);
            // One slot that holds two nested item slots and then a pattern number. Smithing
            // entries are 19, 39 and so on, so that number is 14 in each of them.
            b.varint(8).varint(4).varint(901).varint(4).varint(902).varint(5 + e % 10);
            display["base"] = {{"t", 8}, {"first", {{"t", 4}, {"item", 901}}}, {"second", {{"t", 4}, {"item", 902}}},
                               {"pattern", 5 + e % 10}};
            slot(b, display["addition"], e);
            item_slot(b, display["result"], 903);
            item_slot(b, display["station"], 202);
        }
        entry["display"] = display;
        // Entry 4 sends 5 and belongs to group 4. Entry 50 sends 1, which is group 0 and must stay
        // distinct from no group at all, as sent by entry 3.
        b.varint(e % 3 == 0 ? 0 : 1 + e % 50);
        entry["group"] = e % 3 == 0 ? 0 : 1 + e % 50;
        b.varint(e % 13);
        entry["category"] = e % 13;
        // The byte says that ingredients follow, and 3 is the number of sets: a tag, then two ids
        // and one id with their lengths sent as 3 and 2.
        b.u8(1).varint(3);
        b.varint(0).string("minecraft:logs");
        b.varint(3).varint(40 + e % 100).varint(41 + e % 100);
        b.varint(2).varint(5);
        // nlohmann reads a braced list as an object only if every element is a pair starting with
        // a string. These three elements are objects themselves, so the outer list becomes an
        // array.
        entry["ingredients"] = {{{"tag", "minecraft:logs"}}, {{"ids", {40 + e % 100, 41 + e % 100}}}, {{"ids", {5}}}};
        b.u8(static_cast<uint8_t>(e % 4));
        entry["flags"] = e % 4;
        entries.push_back(std::move(entry));
    }
    b.u8(1);
    nlohmann::json tree = {{"entries", std::move(entries)}, {"replace", true}};
    return {std::move(b.bytes), nlohmann::json::to_cbor(tree)};
}

// Built on the first call and kept, so the cost of making the sample stays out of the timed loops
// as long as callers fetch it before them.
const Sample& sample() {
    static const Sample s = make_sample();
    return s;
}

void BM_RecipeBookAdd(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        // Reading uses up the reader, so each pass needs a fresh one over the same bytes.
        PacketReader reader = packet_reader(s.packet);
        Result<RecipeAdditions> additions = decode_recipe_book_add_packet(reader);
        if (!additions.ok() || additions->entries.size() != kEntries) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(additions);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.packet.size()));
    state.counters["entries"] = kEntries;
    state.counters["packet_bytes"] = static_cast<double>(s.packet.size());
}
BENCHMARK(BM_RecipeBookAdd);

void BM_NlohmannCborReference(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        // from_cbor throws on malformed input by default, so no result needs testing here.
        nlohmann::json tree = nlohmann::json::from_cbor(s.cbor);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.cbor.size()));
    state.counters["cbor_bytes"] = static_cast<double>(s.cbor.size());
}
BENCHMARK(BM_NlohmannCborReference);

// One place-ghost-recipe display: a single shaped recipe.
void BM_GhostRecipeDisplay(benchmark::State& state) {
    // Only the display is written, without the id, group, category or flags of a book entry.
    // Unlike the sample's shaped recipes, the result here is a plain item (kind 4) and not a
    // stack.
    TestBytes b;
    b.varint(1).varint(3).varint(3).varint(9);
    nlohmann::json unused;
    for (int s = 0; s < 9; ++s) slot(b, unused, s);
    b.varint(4).varint(500).varint(4).varint(311);
    for (auto _ : state) {
        PacketReader reader = packet_reader(b.bytes);
        Result<RecipeDisplay> display = read_recipe_display(reader);
        if (!display.ok()) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(display);
    }
}
BENCHMARK(BM_GhostRecipeDisplay);

// Our decoding written back in the sample's tree form. Kinds the sample never sends
// get a form no sample tree has, so meeting one fails the check.
nlohmann::json id_set_tree(const IdSet& set) {
    // The decoded tag name has no namespace, so it is put back to match the sample: "planks"
    // becomes "minecraft:planks".
    if (const auto* tag = std::get_if<IdSet::Tag>(&set.value)) return {{"tag", "minecraft:" + tag->name}};
    return {{"ids", std::get<IdSet::Ids>(set.value).ids}};
}

// Picks the form by the variant's type at compile time and calls itself for composite members and
// the wrapped slot, so nested slots come out as nested trees.
nlohmann::json slot_tree(const SlotDisplay& slot) {
    return std::visit(
        [](const auto& kind) -> nlohmann::json {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, SlotDisplay::Empty>) {
                return {{"t", 0}};
            } else if constexpr (std::is_same_v<Kind, SlotDisplay::Placeholder>) {
                return {{"t", 1}};
            } else if constexpr (std::is_same_v<Kind, SlotDisplay::Item>) {
                return {{"t", 4}, {"item", kind.item_id}};
            } else if constexpr (std::is_same_v<Kind, SlotDisplay::ItemStack>) {
                return {{"t", 5}, {"item", kind.stack->item_id}, {"count", kind.stack->count}};
            } else if constexpr (std::is_same_v<Kind, SlotDisplay::IdSet>) {
                nlohmann::json tree = id_set_tree(kind.set);
                // id_set_tree supplies the "tag" or "ids" key; the kind is added here because
                // ingredient sets use the same helper without one.
                tree["t"] = 6;
                return tree;
            } else if constexpr (std::is_same_v<Kind, SlotDisplay::Composite>) {
                nlohmann::json members = nlohmann::json::array();
                for (const SlotDisplay& member : kind.members) members.push_back(slot_tree(member));
                return {{"t", 10}, {"members", members}};
            } else if constexpr (std::is_same_v<Kind, SlotDisplay::WrappedFirst>) {
                return {{"t", 8}, {"first", slot_tree(*kind.inner)}};
            } else {
                return {{"t", "not in the sample"}};
            }
        },
        slot.value);
}

nlohmann::json slot_list_tree(const std::vector<SlotDisplay>& slots) {
    nlohmann::json list = nlohmann::json::array();
    for (const SlotDisplay& slot : slots) list.push_back(slot_tree(slot));
    return list;
}

// Tries the alternatives in turn. What is left has to be smithing: std::get throws for another
// alternative instead of building a wrong tree.
nlohmann::json display_tree(const RecipeDisplay& display) {
    using D = RecipeDisplay;
    if (const auto* d = std::get_if<D::Shapeless>(&display.value))
        return {{"type", 0}, {"ingredients", slot_list_tree(d->ingredients)}, {"result", slot_tree(d->result)},
                {"station", slot_tree(d->station)}};
    if (const auto* d = std::get_if<D::Shaped>(&display.value))
        return {{"type", 1}, {"width", d->width}, {"height", d->height}, {"ingredients", slot_list_tree(d->ingredients)},
                {"result", slot_tree(d->result)}, {"station", slot_tree(d->station)}};
    if (const auto* d = std::get_if<D::Cooking>(&display.value))
        return {{"type", 2}, {"ingredient", slot_tree(d->ingredient)}, {"fuel", slot_tree(d->fuel)},
                {"result", slot_tree(d->result)}, {"station", slot_tree(d->station)}, {"time", d->cooking_time},
                {"experience", d->experience}};
    if (const auto* d = std::get_if<D::Stonecutting>(&display.value))
        return {{"type", 3}, {"input", slot_tree(d->input)}, {"result", slot_tree(d->result)},
                {"station", slot_tree(d->station)}};
    const auto& d = std::get<D::Smithing>(display.value);
    return {{"type", 4}, {"template", slot_tree(d.template_)}, {"base", slot_tree(d.base)},
            {"addition", slot_tree(d.addition)}, {"result", slot_tree(d.result)}, {"station", slot_tree(d.station)}};
}

nlohmann::json entry_tree(const RecipeBookEntry& entry, uint8_t flags) {
    // The group as sent: 0 for none, else one more than the group.
    nlohmann::json tree = {{"id", entry.display_id}, {"display", display_tree(entry.display)},
                           {"group", entry.group ? *entry.group + 1 : 0}, {"category", entry.category},
                           {"flags", flags}};
    // Absent ingredients leave the key out. The sample sends them for every entry, so losing them
    // shows up as a difference.
    if (entry.ingredients) {
        nlohmann::json sets = nlohmann::json::array();
        for (const IdSet& set : *entry.ingredients) sets.push_back(id_set_tree(set));
        tree["ingredients"] = sets;
    }
    return tree;
}

// A display that pairs two (the smithing base) keeps only the first: ours drops the
// second and the pattern reference by design, so the reference tree loses them too.
void keep_what_ours_keeps(nlohmann::json& tree) {
    // value() throws on anything but an object, so the type is tested first. Objects without a "t"
    // give null, which does not equal 8.
    if (tree.is_object() && tree.value("t", nlohmann::json()) == 8) {
        tree.erase("second");
        tree.erase("pattern");
    }
    if (tree.is_structured())
        for (auto& child : tree) keep_what_ours_keeps(child);
}

void check_same() {
    const Sample& s = sample();
    PacketReader reader = packet_reader(s.packet);
    Result<RecipeAdditions> ours = decode_recipe_book_add_packet(reader);
    // Requiring an empty reader catches a decoder that returns early and leaves bytes unread.
    bench_require(ours.ok() && reader.remaining == 0, "our decoder does not read the whole sample packet");
    nlohmann::json reference = nlohmann::json::from_cbor(s.cbor);
    keep_what_ours_keeps(reference);
    const nlohmann::json& entries = reference["entries"];
    // The counts are compared first because the loop indexes our entries by the reference's count.
    bench_require(ours->entries.size() == entries.size(), std::to_string(ours->entries.size()) + " entries decoded, " +
                                                              std::to_string(entries.size()) + " in the reference");
    for (size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json mine = entry_tree(ours->entries[i].first, ours->entries[i].second);
        // nlohmann compares numbers by value, so our signed integers equal the unsigned ones read
        // from CBOR. Objects must match key for key, so a missing field fails as well as a wrong
        // one.
        bench_require(mine == entries[i], "entry " + std::to_string(i) + ": ours " + mine.dump() + ", reference " +
                                              entries[i].dump());
    }
    bench_require(ours->replace == reference["replace"].get<bool>(), "the replace flag differs");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_same); }
