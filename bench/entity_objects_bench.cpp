// The object renderer on the CPU: one entity of each kind drawn per iteration, a
// lightning bolt, a 16 x 16 painting, and the layout of a 30,000-character text
// display paragraph, beside a layout that measures every candidate line whole (the
// check makes sure both give the same lines first).
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "foundation/formatting_codes.h"
#include "render/display_entities.h"
#include "render/entity_objects.h"
#include "render/lightning_mesh.h"
#include "render/painting_mesh.h"

namespace {

// A fixed time in nanoseconds, 100 seconds, so every iteration draws the same moment of any
// animation.
constexpr EntityTime kBenchNow = 100'000'000'000ull;

// Stands in for the renderer's surroundings: lookups with constant answers and lists to collect
// the output. The context points at members of this same object, so a scene must stay where it was
// built; the context of a copy would still point into the original.
struct ObjectBenchScene {
    EntityTextures textures = entity_textures_new();
    EntityRenderContext context;
    std::vector<ItemDraw> items;
    std::vector<float> triangles;
    std::vector<WorldTextRun> texts;
    BitmapGlyphMap font;
    VariantRegistries registries;

    ObjectBenchScene() {
        // The texture references are put into the cache by hand, all seven alike, so the scene
        // itself loads no image.
        for (const char* path :
             {"entity/projectiles/arrow", "entity/minecart/minecart", "entity/boat/oak", "entity/experience/experience_orb",
              "entity/end_crystal/end_crystal", "painting/kebab", "painting/back"})
            textures.texture_cache[path] = EntityTextureRef{3, {0.25f, 0.25f}};
        context.light_at = [](int32_t, int32_t, int32_t) { return std::array<float, 3>{1, 1, 1}; };
        context.items = &items;
        context.triangle_vertices = &triangles;
        context.text_runs = &texts;
        // The lookups ignore their argument and give a constant, so their own cost hardly counts
        // in the timings.
        context.item_id_by_name = [](std::string_view) { return std::optional<uint32_t>(1); };
        context.block_item_id = [](int32_t) { return std::optional<uint32_t>(2); };
        context.frame_model_id = [](std::string_view) { return std::optional<uint32_t>(3); };
        context.item_name = [](uint32_t) { return std::string("stone"); };
        // Covers printable ASCII, 32 to 126. The third value varies from 2 to 6 with the
        // character: 'a' is 97, so it gets 97 % 5 + 2 = 4.
        for (char32_t c = 32; c < 127; ++c) font[uint32_t(c)] = BitmapGlyph{1, 0, float(c % 5 + 2), 0, 0, 0, 5, 8};
        context.font = &font;
    }
};

// Id, uuid, place and age are fixed so that runs are comparable; the entity is one second old at
// kBenchNow.
Entity bench_entity(const char* type) {
    Entity e;
    e.type_name = type;
    e.id = 42;
    e.uuid = Uuid{1, 2};
    e.pos = {0.5, 64, 0.5};
    e.spawned_at = kBenchNow - 1'000'000'000ull;
    return e;
}

// BM_ObjectKind takes its argument as an index into this list, for both the entity and the label,
// and its range follows the size. The 9 must match the number of names: a larger number would
// leave null pointers at the end.
const std::array<const char*, 9> kKinds{"arrow",          "snowball",   "tnt",      "experience_orb", "item_frame",
                                        "chest_minecart", "oak_boat",   "end_crystal", "text_display"};

void BM_ObjectKind(benchmark::State& state) {
    ObjectBenchScene s;
    Entity e = bench_entity(kKinds[size_t(state.range(0))]);
    // Both data entries are set whatever the kind, so that one set-up serves the whole list.
    e.data[23] = EntityDataValue{EntityDataValue::Text{"Welkom op de server! Lees de regels bij het bord."}};
    e.data[8] = EntityDataValue{EntityDataValue::Int{20}};
    std::vector<EntityVertex> out;
    for (auto _ : state) {
        // Emptied before each draw, so that these lists do not grow with the number of iterations.
        out.clear();
        s.items.clear();
        s.texts.clear();
        benchmark::DoNotOptimize(entities_render_objects(s.textures, e, {1, 2, 3}, kBenchNow, s.context, out));
    }
    state.SetLabel(kKinds[size_t(state.range(0))]);
}
BENCHMARK(BM_ObjectKind)->DenseRange(0, int(kKinds.size()) - 1);

void BM_LightningBolt(benchmark::State& state) {
    std::vector<float> out;
    for (auto _ : state) {
        out.clear();
        // The seed is constant, so each iteration asks for the same bolt.
        lightning_bolt_mesh(0x5DEECE66Dull, {1, 2, 3}, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LightningBolt);

void BM_Painting16x16(benchmark::State& state) {
    ObjectBenchScene s;
    PaintingPlacement placement;
    placement.position = {0.5, 64, 0.5};
    placement.relative = {1, 2, 3};
    placement.width = placement.height = 16;
    std::vector<EntityVertex> out;
    for (auto _ : state) {
        out.clear();
        paintings_render(s.textures, placement, "kebab", s.context.light_at, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Painting16x16);

// 30,000 characters of words of one to nine letters, bold and colours among them.
std::string long_paragraph() {
    std::string text;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same paragraph on
    // every run and platform.
    uint32_t seed = 7;
    while (text.size() < 30'000) {
        seed = seed * 1103515245u + 12345u;
        if (seed % 17 == 0) text += "\xC2\xA7l";
        // The literal is split because a hex escape takes every hex digit that follows: "\xA7c"
        // would be read as one number. The 'l' above is no hex digit and needs no split.
        if (seed % 23 == 0) text += "\xC2\xA7" "c";
        // The bound is inclusive, so a word has one to nine letters. The first seed is 3429651764;
        // shifted right by 16 it is 52332, and 52332 % 9 = 6 gives seven letters.
        for (uint32_t i = 0; i <= (seed >> 16) % 9; ++i) text += char('a' + (seed >> (i + 3)) % 26);
        text += ' ';
    }
    return text;
}

// The layout as first written: every candidate line measured from its start.
std::vector<TextDisplayLine> layout_measured_whole(const BitmapGlyphMap& font, std::string_view paragraph,
                                                   int32_t line_width) {
    std::vector<TextDisplayLine> lines;
    std::string line, carry;
    size_t start = 0;
    while (true) {
        const size_t space = paragraph.find(' ', start);
        const std::string_view word = paragraph.substr(start, space == paragraph.npos ? paragraph.npos : space - start);
        std::string candidate = line.empty() ? carry + std::string(word) : line + " " + std::string(word);
        // Each word measures the whole line so far again, so the work on one long line grows with
        // the square of its length. A line that fits exactly is kept. The test for an empty line
        // lets a word wider than the limit stand alone instead of leaving an empty line before it.
        if (!line.empty() && font_measure_text(font, candidate) > float(line_width)) {
            // The codes must be taken before the line is replaced. The next line starts with them,
            // so a colour or bold carries on over any number of breaks.
            carry = font_last_format_codes(line);
            lines.push_back({line, font_measure_text(font, line)});
            line = carry + std::string(word);
        } else {
            line = std::move(candidate);
        }
        // Tested only after the word has been placed, so the last word is not lost. The paragraph
        // ends in a space, so its last word is empty and adds just that space.
        if (space == paragraph.npos) break;
        start = space + 1;
    }
    // The line still open is added here, so even an empty paragraph gives one line.
    lines.push_back({line, font_measure_text(font, line)});
    return lines;
}

// The layout is a template argument, so both versions run through the same loop and set-up; a
// layout must have exactly this signature.
template <std::vector<TextDisplayLine> (*Layout)(const BitmapGlyphMap&, std::string_view, int32_t)>
void BM_TextDisplayParagraph(benchmark::State& state) {
    ObjectBenchScene s;
    const std::string text = long_paragraph();
    const int32_t width = int32_t(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Layout(s.font, text, width));
}
// Width 200 wraps often; two billion keeps the paragraph on one line, the worst case for measuring
// whole lines.
BENCHMARK(BM_TextDisplayParagraph<text_display_layout>)->Arg(200)->Arg(2'000'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextDisplayParagraph<layout_measured_whole>)->Arg(200)->Arg(2'000'000'000)->Unit(benchmark::kMicrosecond);

// Width 1 adds the other extreme, where words too wide for the limit each take a line of their
// own.
void same_lines() {
    ObjectBenchScene s;
    const std::string text = long_paragraph();
    for (int32_t width : {1, 200, 2'000'000'000}) {
        const std::vector<TextDisplayLine> ours = text_display_layout(s.font, text, width);
        const std::vector<TextDisplayLine> whole = layout_measured_whole(s.font, text, width);
        bench_require(ours.size() == whole.size(), "line count at width " + std::to_string(width));
        // The counts are compared first because this loop indexes both lists by the size of one.
        // Widths must be equal to the last bit: a layout that adds up widths as it goes has to
        // reach the same float as measuring the finished line.
        for (size_t i = 0; i < ours.size(); ++i)
            bench_require(ours[i].text == whole[i].text && ours[i].width == whole[i].width,
                          "line " + std::to_string(i) + " at width " + std::to_string(width));
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, same_lines); }
