/*
 * Checks that the reported processor features can be replaced by a fixed set and that passing null
 * brings the detected ones back.
 */
#include "platform/sys/Cpu.h"

#include <gtest/gtest.h>

using platform::CpuFeatures;
using platform::cpuFeatures;
using platform::overrideCpuFeaturesForTest;

TEST(Cpu, ReportsSse2AndCanBeOverriddenForTests) {
    // Read before the override, so the last expectations have the detected values to compare with.
    const CpuFeatures real = cpuFeatures();
#if defined(__x86_64__)
    EXPECT_TRUE(real.sse2);  // part of every 64-bit x86 processor
#endif
    const CpuFeatures without{true, false, false, false};
    overrideCpuFeaturesForTest(&without);
    EXPECT_TRUE(cpuFeatures().sse2);
    EXPECT_FALSE(cpuFeatures().sse42);
    EXPECT_FALSE(cpuFeatures().pclmul);
    EXPECT_FALSE(cpuFeatures().avx2);

    overrideCpuFeaturesForTest(nullptr);
    EXPECT_EQ(cpuFeatures().sse2, real.sse2);
    EXPECT_EQ(cpuFeatures().sse42, real.sse42);
    EXPECT_EQ(cpuFeatures().pclmul, real.pclmul);
    EXPECT_EQ(cpuFeatures().avx2, real.avx2);
}
