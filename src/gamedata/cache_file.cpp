/*
 * Wraps a cache body in a header and checks that header when the file is read back. The writer
 * puts down magic, key, body length and body digest, and the reader takes them in the same order,
 * so both functions and kHeaderBytes must change together. The key tells whether the inputs still
 * match, the digest whether the body is whole.
 */
#include "gamedata/cache_file.h"

#include "foundation/sha.h"

namespace {

constexpr size_t kHeaderBytes = 8 + 20 + 8 + 20;

}  // namespace

CacheKey cache_digest(std::string_view bytes) {
    return sha1_digest(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string cache_file_wrap(const char (&magic)[8], const CacheKey& key, std::string_view body) {
    CacheWriter w;
    w.out.reserve(kHeaderBytes + body.size());
    w.raw(magic, sizeof(magic));
    w.raw(key.data(), key.size());
    w.count(body.size());
    const CacheKey body_digest = cache_digest(body);
    w.raw(body_digest.data(), body_digest.size());
    w.out += body;
    return std::move(w.out);
}

Result<std::span<const uint8_t>> cache_file_body(std::span<const uint8_t> bytes, const char (&magic)[8],
                                                 const CacheKey& key, std::string_view name) {
    // The size test comes first because the comparison reads 8 bytes; after it the header reads
    // below cannot run short.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), magic, sizeof(magic)) != 0)
        return invalid_data("geen " + std::string(name));
    CacheReader header{bytes.first(kHeaderBytes)};
    header.pos = sizeof(magic);
    CacheKey stored{}, body_digest{};
    header.take(stored.data(), stored.size());
    const uint64_t body_size = header.get<uint64_t>();
    header.take(body_digest.data(), body_digest.size());
    if (stored != key) return invalid_data(std::string(name) + " van andere spelbestanden");
    const std::span<const uint8_t> body = bytes.subspan(kHeaderBytes);
    if (body.size() != body_size || sha1_digest(body) != body_digest)
        return invalid_data(std::string(name) + " beschadigd");
    // The span points into the caller's bytes, which must outlive it.
    return body;
}
