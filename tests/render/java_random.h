// java.util.Random as its documentation writes it, kept apart from the product's own
// generator so that each checks the other: setSeed scrambles with the multiplier,
// next(bits) advances the 48-bit state, nextInt(bound) rejects the biased tail.
#pragma once

#include <cstdint>

class JavaRandom {
public:
    explicit JavaRandom(int64_t seed) { set_seed(seed); }

    void set_seed(int64_t seed) { seed_ = (static_cast<uint64_t>(seed) ^ kMultiplier) & kMask; }

    int32_t next(int bits) {
        seed_ = (seed_ * kMultiplier + kAddend) & kMask;
        // (int)(seed >>> (48 - bits))
        return static_cast<int32_t>(static_cast<uint32_t>(seed_ >> (48 - bits)));
    }

    int32_t next_int(int32_t bound) {
        if ((bound & -bound) == bound)
            return static_cast<int32_t>((static_cast<int64_t>(bound) * static_cast<int64_t>(next(31))) >> 31);
        int32_t bits, value;
        do {
            bits = next(31);
            value = bits % bound;
        } while (static_cast<int32_t>(static_cast<uint32_t>(bits) - static_cast<uint32_t>(value) +
                                      static_cast<uint32_t>(bound - 1)) < 0);
        return value;
    }

private:
    static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
    static constexpr uint64_t kAddend = 0xBULL;
    static constexpr uint64_t kMask = (1ULL << 48) - 1;
    uint64_t seed_ = 0;
};

// The block position hash of the game: Java long arithmetic, written with the
// wrapping that Java gives its int and long products.
inline int64_t java_position_seed(int32_t x, int32_t y, int32_t z) {
    const int32_t xi = static_cast<int32_t>(static_cast<uint32_t>(x) * 3129871u);  // int product
    const int64_t l0 = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(xi)) ^
                                            (static_cast<uint64_t>(static_cast<int64_t>(z)) * 116129781ULL) ^
                                            static_cast<uint64_t>(static_cast<int64_t>(y)));
    const uint64_t u = static_cast<uint64_t>(l0);
    const int64_t l1 = static_cast<int64_t>(u * u * 42317861ULL + u * 11ULL);
    return l1 >> 16;
}
