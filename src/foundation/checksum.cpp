// Checksums with a portable core. CRC-32 runs eight bytes per step through eight
// derived tables (each advances the CRC of a byte by one more byte of zeros), so one
// load and eight independent lookups replace eight dependent table walks; on x86 with
// carry-less multiplication the bulk goes through checksum_x86.cpp instead. Adler-32
// defers the modulo to every 5552 bytes, the most that cannot overflow 32-bit sums,
// and takes whole vectors at a time where the processor allows (AVX-VNNI, AVX2, SSSE3).
#include "foundation/checksum.h"
#include "foundation/byte_order.h"

#include "foundation/checksum_x86.h"
#include "platform/cpu.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables make_crc32_tables() {
    Crc32Tables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n) {
        for (size_t k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
    return t;
}

constexpr Crc32Tables kCrc32Tables = make_crc32_tables();

constexpr uint32_t kAdlerBase = 65521;
constexpr size_t kAdlerBlock = 5552;

}  // namespace

uint32_t crc32(uint32_t crc, std::span<const uint8_t> data) {
    const auto& t = kCrc32Tables;
    const uint8_t* p = data.data();
    size_t n = data.size();
    uint32_t c = ~crc;
    if (n >= 64) {
        const CpuFeatures& cpu = cpu_features();
        if (cpu.pclmul && cpu.sse41) {
            const size_t bulk = n & ~size_t(15);
            c = n >= 256 && cpu.vpclmul_avx512 ? crc32_state_vpclmul(c, p, bulk) : crc32_state_pclmul(c, p, bulk);
            p += bulk;
            n -= bulk;
        }
    }
    while (n >= 8) {
        uint64_t v = load_le64(p) ^ c;
        c = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
            t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
        p += 8;
        n -= 8;
    }
    while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

namespace {

// Adler-32 a byte at a time, reduced every `kAdlerBlock` bytes.
uint32_t adler32_bytes(uint32_t adler, const uint8_t* p, size_t n) {
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (n > 0) {
        size_t chunk = n < kAdlerBlock ? n : kAdlerBlock;
        n -= chunk;
        while (chunk >= 8) {
            a += p[0]; b += a;
            a += p[1]; b += a;
            a += p[2]; b += a;
            a += p[3]; b += a;
            a += p[4]; b += a;
            a += p[5]; b += a;
            a += p[6]; b += a;
            a += p[7]; b += a;
            p += 8;
            chunk -= 8;
        }
        while (chunk--) {
            a += *p++;
            b += a;
        }
        a %= kAdlerBase;
        b %= kAdlerBase;
    }
    return (b << 16) | a;
}

}  // namespace

uint32_t adler32(uint32_t adler, std::span<const uint8_t> data) {
    const uint8_t* p = data.data();
    size_t n = data.size();
    if (n >= 32) {
        // The widest path takes its whole steps, the narrower ones what is left.
        const CpuFeatures& cpu = cpu_features();
        const auto take = [&](auto path) {
            size_t done = 0;
            adler = path(adler, p, n, &done);
            p += done;
            n -= done;
        };
        if (cpu.avx_vnni && n >= 256) {
            // Its loads are aligned: the bytes before the first 32-byte boundary go
            // one at a time.
            const size_t head = (32 - (reinterpret_cast<uintptr_t>(p) & 31)) & 31;
            adler = adler32_bytes(adler, p, head);
            p += head;
            n -= head;
            take(adler32_avx_vnni);
        }
        if (cpu.avx2 && n >= 64) take(adler32_avx2);
        if (cpu.ssse3 && n >= 32) take(adler32_ssse3);
    }
    return adler32_bytes(adler, p, n);
}
