/*
 * Walks the same random sequence twice. The first walk only records the trunk's offset at each
 * level and its total drift; the second, reseeded for each shell, starts from those offsets less
 * the drift, so all shells share one path and the trunk comes down on the origin. Each step then
 * becomes four side quads, which lightning_quad appends to the caller's list as triangles.
 */
#include "render/lightning_mesh.h"

#include <array>
#include <cmath>

#include "render/java_lcg.h"

namespace {

constexpr std::array<float, 4> kBoltColour{0.45f, 0.45f, 0.5f, 0.3f};

// Point 1 is the segment's lower end and point 2 its upper end, both as offsets from the bolt's
// origin.
struct BoltQuad {
    float x1, z1, x2, z2;
    int32_t segment;
    float upper, lower;  // half widths at the segment's top and bottom
};

void bolt_vertex(std::vector<float>& out, const Vec3& o, float x, float y, float z) {
    out.insert(out.end(), {o[0] + x, o[1] + y, o[2] + z, kBoltColour[0], kBoltColour[1], kBoltColour[2], kBoltColour[3]});
}

// A true flag adds the half width, a false one takes it off.
void lightning_quad(std::vector<float>& out, const Vec3& o, const BoltQuad& q, std::array<bool, 4> f) {
    const auto side = [](bool plus, float d) { return plus ? d : -d; };
    const float y0 = 16.0f * float(q.segment), y1 = 16.0f * float(q.segment + 1);
    const std::array<std::array<float, 3>, 4> v{{
        {q.x1 + side(f[0], q.lower), y0, q.z1 + side(f[1], q.lower)},
        {q.x2 + side(f[0], q.upper), y1, q.z2 + side(f[1], q.upper)},
        {q.x2 + side(f[2], q.upper), y1, q.z2 + side(f[3], q.upper)},
        {q.x1 + side(f[2], q.lower), y0, q.z1 + side(f[3], q.lower)},
    }};
    for (size_t i : {0, 1, 2, 0, 2, 3}) bolt_vertex(out, o, v[i][0], v[i][1], v[i][2]);
}

// Whole steps centred on zero: a bound of 11 gives -5 to 5, a bound of 31 gives -15 to 15.
float bolt_step(JavaLcg& random, uint32_t bound) { return float(int32_t(random.next_below(bound)) - int32_t(bound / 2)); }

}  // namespace

void lightning_bolt_mesh(uint64_t seed, const Vec3& origin, std::vector<float>& out) {
    for (float c : origin)
        if (!std::isfinite(c)) return;
    std::array<float, 8> xs{}, zs{};
    float fx = 0, fz = 0;
    {
        JavaLcg random(seed);
        for (int i = 7; i >= 0; --i) {
            // Stored before the step, so entry i is the trunk's offset at the top of segment i.
            xs[size_t(i)] = fx;
            zs[size_t(i)] = fz;
            fx += bolt_step(random, 11);
            fz += bolt_step(random, 11);
        }
    }
    static constexpr std::array<std::array<bool, 4>, 4> kSides{{
        {false, false, true, false},
        {true, false, true, true},
        {true, true, false, true},
        {false, true, false, false},
    }};
    out.reserve(out.size() + kLightningBoltVertices * kLightningVertexFloats);
    for (int pass = 0; pass < 4; ++pass) {
        JavaLcg random(seed);
        const float w = 0.1f + 0.2f * float(pass);
        for (int branch = 0; branch < 3; ++branch) {
            const int top = 7 - branch;
            const int bottom = branch == 0 ? 0 : top - 2;
            // The trunk starts at -fx and repeats the eight steps that sum to fx, so it ends at
            // exactly 0. A side branch starts on the trunk, at the top of its own first segment.
            float cx = xs[size_t(top)] - fx, cz = zs[size_t(top)] - fz;
            const uint32_t bound = branch == 0 ? 11 : 31;
            for (int s = top; s >= bottom; --s) {
                const float ux = cx, uz = cz;
                cx += bolt_step(random, bound);
                cz += bolt_step(random, bound);
                // The trunk tapers downwards without gaps: segment 7 runs from 1.7w to 1.6w, and
                // segment 6 starts at 1.6w.
                const float upper = branch == 0 ? (float(s) * 0.1f + 1.0f) * w : w;
                const float lower = branch == 0 ? (float(s - 1) * 0.1f + 1.0f) * w : w;
                for (const auto& sides : kSides) lightning_quad(out, origin, {cx, cz, ux, uz, s, upper, lower}, sides);
            }
        }
    }
}
