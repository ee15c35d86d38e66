// The CPU side of what lies over the world in one frame: 200 name tags laid out (with
// shadows and a see-through copy each, as the game pushes them), 10 cracked blocks and
// one outline; the tags' layout beside measuring them alone; the outline's edges of a
// many-box shape.
#include <benchmark/benchmark.h>

#include <string>

#include "render/crack_overlay.h"
#include "render/text3d.h"

#include "bench_check.h"

namespace {

Text3dRenderer bench_text() {
    Text3dRenderer text;
    for (uint32_t c = 32; c < 127; ++c) {
        BitmapGlyph g;
        g.advance = 6;
        g.width = c == ' ' ? 0 : 5;
        g.height = 8;
        g.u = uint16_t((c % 16) * 8);
        g.v = uint16_t((c / 16) * 8);
        text.layout.glyphs[c] = g;
    }
    text.layout.page_origins = {{0, 4}};
    text.layout.atlas_width = 128;
    text.layout.atlas_height = 132;
    return text;
}

std::vector<WorldTextRun> name_tags() {
    std::vector<WorldTextRun> runs;
    for (int i = 0; i < 200; ++i) {
        WorldTextRun run;
        run.text = "Speler_" + std::to_string(i * 7919);
        run.x = -20;
        run.background = true;
        run.see_through = true;
        runs.push_back(run);
        run.see_through = false;
        run.background = false;
        run.shadow = true;
        runs.push_back(run);
    }
    return runs;
}

void OverlayFrameCpu(benchmark::State& state) {
    Text3dRenderer text = bench_text();
    const std::vector<WorldTextRun> runs = name_tags();
    std::vector<CrackEntry> cracks;
    for (int i = 0; i < 10; ++i) cracks.push_back({i, 64, -i, i, {{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0.5f, 1, 1, 1}}});
    const std::vector<BlockBox> stair{{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0.5f, 1, 1, 1}};
    std::vector<float> crack_vertices;
    for (auto _ : state) {
        text3d_layout_runs(text, runs);
        crack_vertices.clear();
        crack_geometry_append(cracks, {0, 60, 0}, crack_vertices);
        std::vector<float> outline = outline_line_vertices(stair, {1, 2, 3});
        benchmark::DoNotOptimize(outline.data());
        benchmark::DoNotOptimize(text.lists[1].data());
    }
}
BENCHMARK(OverlayFrameCpu)->Unit(benchmark::kMicrosecond);

void NameTagsMeasuredOnly(benchmark::State& state) {
    const Text3dRenderer text = bench_text();
    const std::vector<WorldTextRun> runs = name_tags();
    for (auto _ : state) {
        float sum = 0;
        for (size_t i = 0; i < runs.size(); i += 2) sum += font_measure_text(text.layout.glyphs, runs[i].text);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(NameTagsMeasuredOnly)->Unit(benchmark::kMicrosecond);

void OutlineEdgesOfEightBoxes(benchmark::State& state) {
    // Eight boxes on a staircase of steps: a shape well past any in the block table.
    std::vector<BlockBox> boxes;
    for (int i = 0; i < 8; ++i) boxes.push_back({0, 0, float(i) / 8, 1, float(i + 1) / 8, float(i + 1) / 8});
    for (auto _ : state) {
        auto edges = block_outline_edges(boxes);
        benchmark::DoNotOptimize(edges.data());
    }
}
BENCHMARK(OutlineEdgesOfEightBoxes)->Unit(benchmark::kMicrosecond);

// Before timing: the tags lay out the same lists every time, the cracks give geometry,
// one full box has the cube's 12 edges and the staircase more.
void check_result() {
    Text3dRenderer text = bench_text();
    const std::vector<WorldTextRun> runs = name_tags();
    text3d_layout_runs(text, runs);
    const auto first = text.lists;
    bench_require(!first[1].empty(), "the name tags lay out glyphs");
    text3d_layout_runs(text, runs);
    bench_require(text.lists == first, "the name tags lay out the same twice");
    std::vector<float> crack_vertices;
    const std::vector<CrackEntry> crack{{0, 64, 0, 3, {{0, 0, 0, 1, 1, 1}}}};
    crack_geometry_append(crack, {0, 60, 0}, crack_vertices);
    bench_require(!crack_vertices.empty(), "a cracked block gives geometry");
    const std::vector<BlockBox> cube{{0, 0, 0, 1, 1, 1}};
    bench_require(block_outline_edges(cube).size() == 12, "a full box has 12 edges");
    std::vector<BlockBox> steps;
    for (int i = 0; i < 8; ++i) steps.push_back({0, 0, float(i) / 8, 1, float(i + 1) / 8, float(i + 1) / 8});
    bench_require(block_outline_edges(steps).size() > 12, "the staircase has more edges than a cube");
    bench_require(font_measure_text(text.layout.glyphs, "Speler_7") > 0, "a name tag has a width");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
