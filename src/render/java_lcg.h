// java.util.Random's 48-bit linear congruential generator, as the block-variant pick
// and the star field both need it: setSeed's scramble, next(bits), nextFloat,
// nextDouble and nextInt(bound).
#pragma once

#include <cstdint>

struct JavaLcg {
    static constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
    static constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;

    uint64_t state;

    explicit JavaLcg(uint64_t seed) : state((seed ^ kMultiplier) & kMask) {}

    uint32_t next(int bits) {
        state = (state * kMultiplier + 11) & kMask;
        return static_cast<uint32_t>(state >> (48 - bits));
    }

    float next_float() { return float(next(24)) / float(1 << 24); }
    double next_double() { return double((uint64_t{next(26)} << 27) + next(27)) / double(uint64_t{1} << 53); }

    // nextInt(bound) for 0 < bound <= 2^31 - 1.
    uint32_t next_below(uint32_t bound) {
        if ((bound & (bound - 1)) == 0) return static_cast<uint32_t>((static_cast<uint64_t>(bound) * next(31)) >> 31);
        while (true) {
            const uint32_t bits = next(31);
            const uint32_t r = bits % bound;
            // The retry test of the 32-bit original: bits - r + (bound - 1) overflowing.
            if (static_cast<int32_t>(bits - r + (bound - 1)) >= 0) return r;
        }
    }
};
