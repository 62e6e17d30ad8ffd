/*
 * Finds out which x86 extensions can be used and offers a process-wide memory barrier through
 * Linux's membarrier call. cpuFeatures() prefers the test override published in gActive and
 * otherwise returns a result detected once. On other processors every feature stays false.
 */
#include "platform/sys/Cpu.h"

#include <atomic>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

namespace {

CpuFeatures detect() {
    CpuFeatures f{false, false, false, false};
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        f.sse2 = (edx & bit_SSE2) != 0;
        f.sse42 = (ecx & bit_SSE4_2) != 0;
        f.pclmul = (ecx & bit_PCLMUL) != 0;
        // The 256-bit registers need the system's consent too: it saves
        // them (XCR0 bits 1 and 2) only where it says so.
        bool ymmSaved = false;
        // OSXSAVE must be tested first: without it, xgetbv raises an invalid-opcode fault.
        if ((ecx & bit_OSXSAVE) && (ecx & bit_AVX)) {
            unsigned lo = 0, hi = 0;
            __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
            ymmSaved = (lo & 0x6u) == 0x6u;
        }
        unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
        if (ymmSaved && __get_cpuid_count(7, 0, &a7, &b7, &c7, &d7)) f.avx2 = (b7 & bit_AVX2) != 0;
    }
#endif
    return f;
}

CpuFeatures gOverride{false, false, false, false};
std::atomic<const CpuFeatures*> gActive{nullptr};

}  // namespace

const CpuFeatures& cpuFeatures() {
    if (const CpuFeatures* f = gActive.load(std::memory_order_acquire)) return *f;
    static const CpuFeatures real = detect();
    return real;
}

void overrideCpuFeaturesForTest(const CpuFeatures* features) {
    if (features) {
        // Withdraws the override before rewriting it, so a call made meanwhile gets the real
        // features; references returned earlier still see gOverride change.
        gActive.store(nullptr, std::memory_order_release);
        gOverride = *features;
        gActive.store(&gOverride, std::memory_order_release);
    } else {
        gActive.store(nullptr, std::memory_order_release);
    }
}

bool processBarrier() {
#if defined(__linux__) && defined(__NR_membarrier)
    // The kernel refuses the expedited barrier to a process that has not registered. Registration
    // is tried once, so a failure makes every later call return false.
    static const bool registered = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return registered && syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
    return false;
#endif
}

}  // namespace platform
