// The inverse MDCT of Vorbis through an N/4-point complex FFT, with its tables built
// once per block size when a stream is opened.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

struct ImdctPlan {
    uint64_t n = 0;
    std::vector<std::pair<float, float>> twiddle_pre;   // N/4 (cos, sin)
    std::vector<std::pair<float, float>> twiddle_post;  // N/4
    std::vector<std::pair<float, float>> fft_twiddle;   // N/8
    std::vector<uint64_t> bit_reverse;                  // N/4
};

// N is a power of two, 64..8192.
ImdctPlan vorbis_mdct_init(uint64_t n);

// out[j] = sum over k of in[k] cos(2 pi / N (j + 1/2 + N/4)(k + 1/2)); `in` holds N/2
// values, `out` and `work` N each.
void vorbis_imdct(const ImdctPlan& plan, std::span<const float> in, std::span<float> out, std::span<float> work);
