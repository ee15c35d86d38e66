// The frame of the caches the data folder keeps between starts (the block table, the
// item models): a file names the inputs it was made from by one digest and carries a
// digest of its own body, so a file of other inputs, or one cut short or damaged, is
// refused and its contents built again. The body is written and read with the two
// helpers below, numbers as the machine holds them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"

static_assert(std::endian::native == std::endian::little, "the cache files hold numbers as the machine does");

using CacheKey = std::array<uint8_t, 20>;

CacheKey cache_digest(std::string_view bytes);

// Numbers and byte runs appended as the machine holds them.
struct CacheWriter {
    std::string out;

    template <class T>
    void put(T value) {
        static_assert(std::is_arithmetic_v<T>);
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(bytes, sizeof(T));
    }
    void count(size_t n) { put(static_cast<uint64_t>(n)); }
    void raw(const void* data, size_t size) {
        if (size > 0) out.append(static_cast<const char*>(data), size);
    }
    void text(std::string_view s) {
        count(s.size());
        raw(s.data(), s.size());
    }
    template <class T>
    void numbers(const std::vector<T>& values) {
        count(values.size());
        raw(values.data(), values.size() * sizeof(T));
    }
};

// The reverse; once a read runs past the end every later read gives zeros and the
// whole decode fails, so no count read here can make a large allocation on its own.
struct CacheReader {
    std::span<const uint8_t> in;
    size_t pos = 0;
    bool failed = false;

    bool take(void* out, size_t size) {
        if (size == 0) return !failed;
        if (failed || in.size() - pos < size) {
            failed = true;
            std::memset(out, 0, size);
            return false;
        }
        std::memcpy(out, in.data() + pos, size);
        pos += size;
        return true;
    }
    template <class T>
    T get() {
        T value{};
        take(&value, sizeof(T));
        return value;
    }
    // A yes or no the writer put as 1 or 0; any other byte is damage, so that every
    // file read back writes the same bytes again.
    bool get_flag() {
        const uint8_t byte = get<uint8_t>();
        if (byte > 1) failed = true;
        return byte == 1;
    }
    // A count of items of at least min_bytes each that the rest of the input can hold.
    size_t count(size_t min_bytes) {
        const uint64_t n = get<uint64_t>();
        if (failed || (min_bytes > 0 && n > (in.size() - pos) / min_bytes)) {
            failed = true;
            return 0;
        }
        return static_cast<size_t>(n);
    }
    std::string text() {
        const size_t n = count(1);
        std::string s(n, '\0');
        take(s.data(), n);
        return s;
    }
    template <class T>
    void numbers(std::vector<T>& values) {
        values.resize(count(sizeof(T)));
        take(values.data(), values.size() * sizeof(T));
    }
};

// The whole file: the 8-byte magic, the key, the body's length and digest, the body.
std::string cache_file_wrap(const char (&magic)[8], const CacheKey& key, std::string_view body);

// The body of a file wrapped for this magic and key, when it is whole; else why not,
// in Dutch with the cache's name ("blokkencache").
Result<std::span<const uint8_t>> cache_file_body(std::span<const uint8_t> bytes, const char (&magic)[8],
                                                 const CacheKey& key, std::string_view name);

// The whole file for a value whose body put(writer, value) writes.
template <class T, class Put>
std::string cache_file_encode(const char (&magic)[8], const CacheKey& key, const T& value, Put put) {
    CacheWriter body;
    put(body, value);
    return cache_file_wrap(magic, key, body.out);
}

// The value get(reader, value) reads from the body of a file for this key, when the
// body is read to its end and holds(value) finds every index inside it; else why not.
template <class T, class Get, class Holds>
Result<T> cache_file_decode(std::span<const uint8_t> bytes, const char (&magic)[8], const CacheKey& key,
                            std::string_view name, Get get, Holds holds) {
    const std::span<const uint8_t> body = TRY(cache_file_body(bytes, magic, key, name));
    CacheReader r{body};
    T value;
    get(r, value);
    if (r.failed || r.pos != body.size() || !holds(value)) return invalid_data(std::string(name) + " onbruikbaar");
    return value;
}
