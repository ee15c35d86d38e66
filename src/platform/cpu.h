// Processor features, probed once. Codec code keeps a portable core and picks an
// instruction-set path at run time from these answers. Setting ZARN_PORTABLE=1 in
// the environment makes every answer false, so tests can force the portable paths.
#pragma once

#include <string>

struct CpuFeatures {
    bool aes = false;     // AES-NI (CPUID 1, ECX bit 25)
    bool pclmul = false;  // carry-less multiply (CPUID 1, ECX bit 1)
    bool ssse3 = false;   // CPUID 1, ECX bit 9
    bool sse41 = false;   // CPUID 1, ECX bit 19
    bool sha = false;     // SHA extensions (CPUID 7, EBX bit 29)
    bool avx2 = false;    // CPUID 7, EBX bit 5
    bool bmi2 = false;    // CPUID 7, EBX bit 8
    bool avx_vnni = false;  // VEX-coded dot products of bytes (CPUID 7.1, EAX bit 4)
    // Carry-less multiply on 512-bit registers: VPCLMULQDQ (CPUID 7, ECX bit 10) with
    // AVX-512 F, BW and VL (EBX bits 16, 30, 31), and the OS saving the wide registers.
    bool vpclmul_avx512 = false;
};

// The features of this processor, probed on first use. Thread-safe.
const CpuFeatures& cpu_features();

// Tests only: replaces the answers (pass a default CpuFeatures for the portable paths).
void cpu_features_override(const CpuFeatures& features);

// The processor's 48-byte brand string (CPUID leaves 0x80000002 to 0x80000004) as the
// processor gives it, NULs included; empty when it has no such leaves or is not x86.
std::string cpu_brand_bytes();
