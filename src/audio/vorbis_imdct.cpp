/*
 * Computes the inverse MDCT as an N/2-point cosine transform, run through the smaller complex FFT
 * and then unfolded to N samples by symmetry. The plan is only read during a transform, so one
 * plan serves repeated calls. `work` holds N/4 real parts, N/4 imaginary parts and the N/2 cosine
 * results, in that order.
 */
#include "audio/vorbis_imdct.h"

#include <cmath>
#include <numbers>

namespace {

std::pair<float, float> unit(double angle) {
    return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

}  // namespace

ImdctPlan vorbis_mdct_init(uint64_t n) {
    ImdctPlan plan;
    plan.n = n;
    const uint64_t a = n / 4;
    const double pi = std::numbers::pi;
    unsigned log_a = 0;
    while ((uint64_t{1} << log_a) < a) ++log_a;
    for (uint64_t k = 0; k < a; ++k) {
        plan.twiddle_pre.push_back(unit(-static_cast<double>(4 * k + 1) * pi / (2.0 * static_cast<double>(n))));
        plan.twiddle_post.push_back(unit(-2.0 * pi * static_cast<double>(k) / static_cast<double>(n)));
        // Mirrors the low log_a bits of k: with N = 64, a is 16 and k = 1 goes to 8.
        uint64_t reversed = 0;
        for (unsigned b = 0; b < log_a; ++b) reversed |= ((k >> b) & 1) << (log_a - 1 - b);
        plan.bit_reverse.push_back(reversed);
    }
    for (uint64_t k = 0; k < a / 2; ++k) plan.fft_twiddle.push_back(unit(-2.0 * pi * static_cast<double>(k) / static_cast<double>(a)));
    return plan;
}

void vorbis_imdct(const ImdctPlan& plan, std::span<const float> in, std::span<float> out, std::span<float> work) {
    const size_t n = plan.n;
    const size_t a = n / 4;
    const size_t half = n / 2;
    float* re = work.data();
    float* im = re + a;
    float* y = im + a;
    // Storing each rotated pair at its bit-reversed place lets the butterflies run in place and
    // end in natural order.
    for (size_t k = 0; k < a; ++k) {
        const auto [c, s] = plan.twiddle_pre[k];
        const float x = in[2 * k];
        const float y = in[half - 1 - 2 * k];
        const size_t to = plan.bit_reverse[k];
        re[to] = x * c - y * s;
        im[to] = x * s + y * c;
    }
    for (size_t block = 2; block <= a; block *= 2) {
        const size_t step = a / block;
        const size_t mid = block / 2;
        for (size_t start = 0; start < a; start += block) {
            for (size_t j = 0; j < mid; ++j) {
                const auto [wr, wi] = plan.fft_twiddle[j * step];
                const size_t p = start + j;
                const size_t q = p + mid;
                const float tr = wr * re[q] - wi * im[q];
                const float ti = wr * im[q] + wi * re[q];
                // The q half is written first because it needs the old p values.
                re[q] = re[p] - tr;
                im[q] = im[p] - ti;
                re[p] += tr;
                im[p] += ti;
            }
        }
    }
    for (size_t k = 0; k < a; ++k) {
        const auto [c, s] = plan.twiddle_post[k];
        y[2 * k] = c * re[k] - s * im[k];
        y[half - 1 - 2 * k] = -(c * im[k] + s * re[k]);
    }
    // With N = 64, out[0..15] is y[16..31], out[16..47] is -y[31] down to -y[0], and out[48..63]
    // is -y[0..15].
    for (size_t j = 0; j < a; ++j) out[j] = y[a + j];
    for (size_t j = a; j < 3 * a; ++j) out[j] = -y[3 * a - 1 - j];
    for (size_t j = 3 * a; j < n; ++j) out[j] = -y[j - 3 * a];
}
