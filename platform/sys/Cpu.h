#pragma once

namespace platform {

// Instruction-set extensions the engine relies on.
struct CpuFeatures {
    bool sse2;
    bool sse42;
    bool pclmul;  // carry-less multiply (PCLMULQDQ)
    bool avx2;  // 256-bit integer vectors, with the system saving their registers
};

// The processor's features, read once.
const CpuFeatures& cpuFeatures();

// Makes cpuFeatures() report *features (copied) instead of the processor's,
// so tests can take the paths for processors without an extension; null
// restores the real features. Not meant to race with readers.
void overrideCpuFeaturesForTest(const CpuFeatures* features);

// A hint inside a short busy wait: lets the other hardware thread of the
// core run and saves power while the loop waits.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A full memory barrier on every running thread of the process, for a
// pair of threads of which one is on a hot path that takes compiler
// barriers only and the other, rare, takes this. False (and nothing done)
// where the system has none; the first call registers the process.
bool processBarrier();

}  // namespace platform
