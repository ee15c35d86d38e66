// CPUID is an instruction, not an OS call, so one file serves every OS on x86-64.
#include "platform/cpu.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Whether the OS saves the AVX-512 registers on a switch (XCR0: SSE, AVX, the mask
// registers and both halves of the wide ones); a processor may have them unused.
bool os_saves_zmm() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !((c >> 27) & 1)) return false;  // OSXSAVE
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 0xE6) == 0xE6;
}
#endif

CpuFeatures probe() {
    CpuFeatures f;
    const char* portable = std::getenv("ZARN_PORTABLE");
    if (portable && std::strcmp(portable, "1") == 0) return f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        f.aes = (c >> 25) & 1;
        f.pclmul = (c >> 1) & 1;
        f.ssse3 = (c >> 9) & 1;
        f.sse41 = (c >> 19) & 1;
    }
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        f.sha = (b >> 29) & 1;
        f.avx2 = (b >> 5) & 1;
        f.bmi2 = (b >> 8) & 1;
        const bool avx512 = ((b >> 16) & 1) && ((b >> 30) & 1) && ((b >> 31) & 1);
        f.vpclmul_avx512 = avx512 && ((c >> 10) & 1) && os_saves_zmm();
        if (a >= 1) {
            __cpuid_count(7, 1, a, b, c, d);
            f.avx_vnni = f.avx2 && ((a >> 4) & 1);
        }
    }
#endif
    return f;
}

CpuFeatures g_features;
std::once_flag g_once;

}  // namespace

const CpuFeatures& cpu_features() {
    std::call_once(g_once, [] { g_features = probe(); });
    return g_features;
}

void cpu_features_override(const CpuFeatures& features) {
    std::call_once(g_once, [] { g_features = probe(); });
    g_features = features;
}

std::string cpu_brand_bytes() {
    std::string brand;
#if defined(__x86_64__) || defined(__i386__)
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) < 0x80000004u) return brand;
    for (unsigned leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        unsigned regs[4] = {};
        __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
        brand.append(reinterpret_cast<const char*>(regs), sizeof(regs));
    }
#endif
    return brand;
}
