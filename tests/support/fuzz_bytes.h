// Reads a fuzzer's input as values, big-endian; past the end every read is 0, so a
// short input still drives every step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

struct FuzzBytes {
    std::span<const uint8_t> rest;

    uint8_t byte() {
        if (rest.empty()) return 0;
        const uint8_t b = rest.front();
        rest = rest.subspan(1);
        return b;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int16_t i16() {
        const uint8_t high = byte();
        return static_cast<int16_t>((high << 8) | byte());
    }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // Up to 4 × the next byte's value of raw bytes, as they come.
    std::string text() {
        const size_t n = std::min<size_t>(static_cast<size_t>(byte()) * 4, rest.size());
        std::string out(reinterpret_cast<const char*>(rest.data()), n);
        rest = rest.subspan(n);
        return out;
    }
};
