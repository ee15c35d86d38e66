// Small shared helpers: the FxHash used for the tables the client keys itself,
// version numbers for update checks, random hexadecimal ids, and the 4x4 matrix
// product of the renderers.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Degrees to radians, as the renderers turn their angles.
inline constexpr float kRadiansPerDegree = 0.017453292f;

inline constexpr uint64_t kFxHashMultiplier = 0x517cc1b727220a95;

// One rotate, one XOR and one multiplication per word: fast for tables queried many
// times per frame, but with no defence against chosen keys, so it is used only for
// keys the client makes itself (chunk positions, model and tile names).
struct FxHash {
    uint64_t hash = 0;

    void add_word(uint64_t word) { hash = (std::rotl(hash, 5) ^ word) * kFxHashMultiplier; }
};

// A chunk position: both coordinates as their 32 bits, zero-extended (so -1 adds
// 0xffffffff, not all ones).
inline uint64_t fx_hash_chunk(int32_t x, int32_t z) {
    FxHash h;
    h.add_word(static_cast<uint32_t>(x));
    h.add_word(static_cast<uint32_t>(z));
    return h.hash;
}

// A byte string: each whole 8-byte group as a little-endian word, then each byte
// left over as a word of its own, then the word 0xff.
uint64_t fx_hash_bytes(std::span<const uint8_t> bytes);
inline uint64_t fx_hash_bytes(std::string_view text) {
    return fx_hash_bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Hashers for standard unordered containers. The string one is transparent, so a
// table keyed by std::string can be searched with a string_view.
struct FxStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return static_cast<size_t>(fx_hash_bytes(text)); }
};

// The runs of ASCII digits in a version text as unsigned 32-bit numbers; runs too
// large for 32 bits are left out. "0.40.2" gives 0, 40, 2 and "v1.2-rc3" gives 1, 2,
// 3. Two such lists compare as versions with the ordinary lexicographic
// std::vector comparison.
std::vector<uint32_t> version_numbers(std::string_view text);

// Two lower-case hexadecimal digits per byte.
std::string hex_encode(std::span<const uint8_t> bytes);

// length lower-case hexadecimal digits from the operating system's random
// generator, good enough for access tokens and passwords.
std::string random_hex_id(size_t length);

// 16 floats in column-major order: the element at row r, column c is at c * 4 + r.
// Points are column vectors multiplied from the right, as in OpenGL.
using Mat4 = std::array<float, 16>;
using Vec3 = std::array<float, 3>;

// out = a * b (apply b first, then a). Each output column is summed as
// ((a.col0 * b0j + a.col1 * b1j) + a.col2 * b2j) + a.col3 * b3j, never fused, so every
// build gives the same bits. out may be a or b.
void mat4_mul(Mat4& out, const Mat4& a, const Mat4& b);

// Row index (0 to 3) of m * (x, y, z, 1), summed as ((m(i,1) y + m(i,0) x) + m(i,2) z) + m(i,3).
float mat4_transform_row(const Mat4& m, const Vec3& point, size_t index);
