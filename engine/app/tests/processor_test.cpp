/*
 * Checks how sMain reads the processor: its capabilities, core count and name, and the number of
 * job threads derived from the processor count. Most tests fill a map with CPUID answers, point
 * gLeaves at it and pass fakeCpuid to detectCpu, then compare the fields of sMain. The pointer has
 * to be set before detectCpu runs, and the map must live until it returns. The core count and
 * thread count rules are also checked alone through static functions, and the last test expects
 * the process to exit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/app/sMain.h"
#include "platform/sys/Thread.h"

namespace processor_test {

namespace {

// CPUID answers of an imaginary processor, leaf by leaf (subleaf ignored).
struct Regs {
    // In the order eax, ebx, ecx, edx, the same as the array that fakeCpuid fills.
    u32 r[4];
};
// A global because detectCpu takes a plain function, which cannot carry the table with it. The
// pointer does not own the map.
const std::map<u32, Regs>* gLeaves = nullptr;

void fakeCpuid(u32 leaf, u32, u32 regs[4]) {
    // A leaf that is not in the table answers with zeros, so a test lists just the leaves it cares
    // about and the rest read as absent features.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (!gLeaves) return;
    auto it = gLeaves->find(leaf);
    if (it != gLeaves->end()) std::memcpy(regs, it->second.r, sizeof(it->second.r));
}

u32 word(const char* four) {
    u32 w;
    // Copies the characters in memory order, as CPUID text lies in its registers. The source needs
    // four readable characters and no terminator.
    std::memcpy(&w, four, 4);
    return w;
}

// Leaf 0: highest leaf and the vendor text in ebx, edx, ecx.
Regs vendorLeaf(u32 highest, const char* vendor) {
    // The text is not stored in register order: "GenuineIntel" puts "Genu" in ebx, "ntel" in ecx
    // and "ineI" in edx. The vendor must have 12 characters.
    return Regs{{highest, word(vendor), word(vendor + 8), word(vendor + 4)}};
}

// The brand text over leaves 0x80000002-4.
void addBrand(std::map<u32, Regs>& leaves, const char* text) {
    char brand[48] = {};
    // Fills the rest with zeros. A text of the full 48 characters would get no terminator, which
    // does no harm because the array is copied as raw bytes.
    std::strncpy(brand, text, sizeof(brand));
    for (u32 i = 0; i < 3; ++i) {
        Regs r;
        std::memcpy(r.r, brand + i * 16, 16);
        leaves[0x80000002u + i] = r;
    }
}

constexpr u32 kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26, kHtt = 1u << 28;

// Constructing mMain already detects the real processor, which the first test relies on. The
// others overwrite that result by calling detectCpu with the fake.
class ProcessorTest : public ::testing::Test {
protected:
    // The maps are locals of the tests and are gone by now, so the pointer must not survive into
    // the next test.
    ~ProcessorTest() override { gLeaves = nullptr; }
    sMain mMain;
};

TEST_F(ProcessorTest, TheRealProcessorHasSse2AndItsProcessorCount) {
    EXPECT_TRUE(mMain.mCPUCaps & sMain::CPU_SSE2);
    EXPECT_TRUE(mMain.mCPUCaps & sMain::CPU_SSE);
    EXPECT_EQ(mMain.mCPULogicalProcessorNum, platform::processorCount());
    EXPECT_GE(mMain.mCPUCoreNum, 1u);
    EXPECT_EQ(mMain.getProcessorName()[0] == ' ', false);
}

TEST_F(ProcessorTest, IntelCapabilitiesCoresAndName) {
    std::map<u32, Regs> leaves;
    leaves[0] = vendorLeaf(0xB, "GenuineIntel");
    // Bits 16 to 23 of ebx hold the logical processors per package, 16 here. With the 8 cores of
    // leaf 4, stored as 7, and 16 logical processors in total, the result is 16 / 16 * 8 = 8.
    leaves[1] = Regs{{0, 16u << 16, 1u /* SSE3 */, kMmx | kSse | kSse2 | kHtt}};
    leaves[4] = Regs{{7u << 26, 0, 0, 0}};  // 8 cores per package
    leaves[0x80000000u] = Regs{{0x80000008u, 0, 0, 0}};
    leaves[0x80000001u] = Regs{{0, 0, 0, 0xFFFFFFFFu}};  // AMD bits are not read on Intel
    addBrand(leaves, "   Intel(R)  Core(TM)   i7 CPU  ");
    gLeaves = &leaves;

    mMain.detectCpu(&fakeCpuid, 16);
    EXPECT_EQ(mMain.mCPUCaps, sMain::CPU_MMX | sMain::CPU_SSE | sMain::CPU_SSE2 | sMain::CPU_SSE3);
    EXPECT_TRUE(mMain.isHyperThreading());
    EXPECT_EQ(mMain.mCPULogicalProcessorNum, 16u);
    EXPECT_EQ(mMain.mCPUCoreNum, 8u);
    // Leading blanks go and inner runs shrink to one blank, but a run at the end leaves one blank
    // behind.
    EXPECT_STREQ(mMain.getProcessorName(), "Intel(R) Core(TM) i7 CPU ");
}

TEST_F(ProcessorTest, AmdExtendedCapabilitiesAndLegacyCoreCount) {
    std::map<u32, Regs> leaves;
    leaves[0] = vendorLeaf(0x5, "AuthenticAMD");
    leaves[1] = Regs{{0, 0, 0, kMmx | kSse | kSse2}};
    leaves[0x80000000u] = Regs{{0x80000008u, 0, 0, 0}};
    leaves[0x80000001u] = Regs{{0, 1u /* legacy multi-core */, 1u, (1u << 22) | (1u << 31) | (1u << 30)}};
    leaves[0x80000008u] = Regs{{0, 0, 3u, 0}};  // 4 cores per package
    gLeaves = &leaves;

    mMain.detectCpu(&fakeCpuid, 8);
    EXPECT_EQ(mMain.mCPUCaps,
              sMain::CPU_MMX | sMain::CPU_MMX_EXT | sMain::CPU_SSE | sMain::CPU_SSE2 | sMain::CPU_3DNOW |
                  sMain::CPU_3DNOW_EXT);
    EXPECT_FALSE(mMain.isHyperThreading());
    EXPECT_EQ(mMain.mCPUCoreNum, 8u);  // 8 logical / 4 per package * 4 cores
    // No brand leaves were given, so the name is empty and not left over from the real processor.
    EXPECT_STREQ(mMain.getProcessorName(), "");

    // 3DNow! extensions count only with 3DNow!.
    leaves[0x80000001u].r[3] = 1u << 30;
    mMain.detectCpu(&fakeCpuid, 8);
    EXPECT_EQ(mMain.mCPUCaps & (sMain::CPU_3DNOW | sMain::CPU_3DNOW_EXT), 0u);
}

TEST(ProcessorCoreCount, FollowsThePackageCounts) {
    struct Case {
        u32 logical, perPackage, cores, expected;
    };
    const Case cases[] = {
        {8, 8, 4, 4},  // one package
        {8, 16, 8, 1},  // the counts do not fit together
        {16, 8, 4, 8},  // two packages
        {6, 4, 2, 1},  // not a whole number of packages
        {4, 0, 4, 16},  // a per-package count of 0 counts as 1
    };
    // The rule is logical / perPackage * cores when the division is exact, and 1 otherwise. For
    // 16, 8 and 4 that is 2 * 4 = 8, while 6 / 4 leaves a remainder and gives 1.
    for (const Case& c : cases) {
        EXPECT_EQ(sMain::coreCount(c.logical, c.perPackage, c.cores), c.expected)
            << c.logical << " " << c.perPackage << " " << c.cores;
    }
}

TEST(ProcessorJobThreads, DefaultCountLeavesOneProcessorFromFourOn) {
    // Up to three processors each gets a thread, from four on one is left free, and the count
    // stops at 15.
    const u32 cases[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {8, 7}, {16, 15}, {64, 15}};
    for (const auto& c : cases) EXPECT_EQ(sMain::defaultJobThreadNum(c[0]), c[1]) << c[0];
}

TEST(ProcessorDeathTest, WithoutSse2TheProgramEnds) {
    // The threadsafe style runs the test again in a new process instead of going on from a fork,
    // which matters because sMain has job threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set up in both processes, but gLeaves is pointed at it only inside the statement that the
    // child runs, so the parent's pointer stays null.
    static std::map<u32, Regs> leaves;
    leaves[0] = vendorLeaf(0x5, "GenuineIntel");
    leaves[1] = Regs{{0, 0, 1u, kMmx | kSse2}};  // SSE2 without SSE does not count
    EXPECT_EXIT(
        {
            sMain main;
            main.stopJobThreads();
            gLeaves = &leaves;
            main.detectCpu(&fakeCpuid, 4);
        },
        ::testing::ExitedWithCode(1), "ERR02 : Could not use SSE2 instructions.");
}

}  // namespace

}  // namespace processor_test
