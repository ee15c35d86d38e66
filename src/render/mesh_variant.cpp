/*
 * Picks one of a state's weighted models from the block position, skipping the draw when there is
 * no real choice.
 */
#include "render/mesh_variant.h"

#include "render/java_lcg.h"

int64_t variant_position_seed(int32_t x, int32_t y, int32_t z) {
    // Every product wraps: done on unsigned words, read back as signed.
    const int64_t a = static_cast<int32_t>(static_cast<uint32_t>(x) * 3129871u);
    // z is widened before multiplying, so its product keeps 64 bits, while the product of x is cut
    // to 32.
    const uint64_t b = static_cast<uint64_t>(static_cast<int64_t>(z)) * 116129781ull;
    const uint64_t seed = static_cast<uint64_t>(a) ^ b ^ static_cast<uint64_t>(static_cast<int64_t>(y));
    const uint64_t mixed = seed * seed * 42317861ull + seed * 11ull;
    return static_cast<int64_t>(mixed) >> 16;
}

size_t variant_pick(std::span<const ModelChoice> choices, int32_t x, int32_t y, int32_t z) {
    if (choices.size() <= 1) return 0;
    uint64_t total = 0;
    for (const ModelChoice& choice : choices) total += choice.weight;
    if (total == 0 || total > 0x7FFFFFFFull) return 0;
    JavaLcg random(static_cast<uint64_t>(variant_position_seed(x, y, z)));
    uint32_t r = random.next_below(static_cast<uint32_t>(total));
    // With weights 2, 1, 3 a draw of 2 passes the first entry, becomes 0 and stops at the second.
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].weight > r) return i;
        r -= choices[i].weight;
    }
    return 0;
}
