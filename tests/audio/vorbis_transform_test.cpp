// The inverse MDCT against its defining sum, and the floor line with its value table.
#include "audio/vorbis_decode.h"
#include "audio/vorbis_imdct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace {

TEST(VorbisTransform, InverseMdctEqualsTheDefiningSum) {
    for (uint64_t n : {64u, 256u, 2048u}) {
        const ImdctPlan plan = vorbis_mdct_init(n);
        std::vector<float> in(n / 2);
        for (size_t k = 0; k < in.size(); ++k) in[k] = static_cast<float>(std::sin(0.37 * static_cast<double>(k * k % 101)) / (1.0 + k % 7));
        std::vector<float> out(n), work(n);
        vorbis_imdct(plan, in, out, work);
        double worst = 0;
        for (uint64_t j = 0; j < n; ++j) {
            double sum = 0;
            for (uint64_t k = 0; k < n / 2; ++k) {
                sum += in[k] * std::cos(2 * std::numbers::pi / static_cast<double>(n) * (static_cast<double>(j) + 0.5 + static_cast<double>(n) / 4) *
                                        (static_cast<double>(k) + 0.5));
            }
            worst = std::max(worst, std::fabs(sum - out[j]));
        }
        EXPECT_LT(worst, 2e-4 * std::sqrt(static_cast<double>(n))) << "N = " << n;
    }
}

// Entries of the inverse-dB table that Vorbis encoders use; 254 is where it leaves the
// exponential law it follows (which would give 0.93912923).
float law(int y) {
    static const std::map<int, float> kTable = {{0, 1.0649863e-07f}, {4, 1.3699951e-07f}, {6, 1.5538408e-07f},
                                                {8, 1.7623575e-07f}, {10, 1.9988561e-07f}, {203, 0.037855157f},
                                                {252, 0.82788260f}, {254, 0.9389798f}, {255, 1.0f}};
    return kTable.at(std::clamp(y, 0, 255));
}

TEST(VorbisTransform, FloorLineStepsAndClampsItsValues) {
    std::vector<float> curve(8, -1.0f);
    vorbis_render_line(1, 10, 5, 2, curve);  // dy -8 over 4: two per step
    EXPECT_EQ(curve, (std::vector<float>{-1.0f, law(10), law(8), law(6), law(4), -1.0f, -1.0f, -1.0f}));
    vorbis_render_line(0, 0, 3, 1, curve);   // one step of 1 spread over 3
    EXPECT_EQ(curve[0], law(0));
    EXPECT_EQ(curve[1], law(0));
    EXPECT_EQ(curve[2], law(0));
    vorbis_render_line(5, 300, 12, -40, curve);  // beyond 255 is 1.0, below 0 the smallest value; cut at the end
    EXPECT_EQ(curve[5], 1.0f);
    EXPECT_EQ(curve[6], law(252));  // base step -48, the remainder 4 of 7 adds a step of -49 when it passes 7
    EXPECT_EQ(curve[7], law(203));
    std::vector<float> before = curve;
    vorbis_render_line(6, 0, 6, 100, curve);  // no width: nothing
    vorbis_render_line(9, 0, 12, 100, curve);  // wholly past the end: nothing
    EXPECT_EQ(curve, before);
    vorbis_render_line(0, 254, 2, 254, curve);
    EXPECT_EQ(curve[0], law(254));
    EXPECT_EQ(curve[1], law(254));
}

}  // namespace
