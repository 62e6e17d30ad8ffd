/*
 * Checks the raw CRC-32 and CRC-32C functions by computing the same checksums several ways and
 * demanding equal results. Slow bitwise references and a table of known values give the expected
 * registers, and zlib serves as a second witness for CRC-32. The start value is passed in and the
 * result is compared without a final inversion, so zlib's figures are inverted before they are
 * compared. Random inputs come from fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/VxCrc.h"
#include "platform/sys/Cpu.h"

namespace crc_test {

namespace {

// Bit-at-a-time references, independent of the tables under test.
u32 bitwiseCrc(const u8* p, size_t n, u32 crc, u32 poly) {
    while (n--) {
        crc ^= *p++;
        // The term 0u - (crc & 1u) is all ones when the low bit is 1 and zero otherwise, so the
        // polynomial is xored in only when a 1 is shifted out. With crc = 1 the step gives 0 ^
        // poly, and with crc = 2 it gives 1. Bits leave from the low end, so poly must be in
        // reflected form.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (poly & (0u - (crc & 1u)));
    }
    return crc;
}
u32 refCrc32(const u8* p, size_t n, u32 crc) { return bitwiseCrc(p, n, crc, 0xEDB88320u); }
u32 refCrc32c(const u8* p, size_t n, u32 crc) { return bitwiseCrc(p, n, crc, 0x82F63B78u); }

// The standard fixes the output sequence of mt19937, so a seed gives the same bytes on every
// platform. Each draw supplies one byte, its low eight bits.
std::vector<u8> randomBytes(size_t n, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> v(n);
    for (auto& b : v) b = static_cast<u8>(rng());
    return v;
}

// The two expected values are the register as the last byte leaves it, with no final inversion.
struct KnownText {
    const char* text;
    u32 start;
    u32 crc32;
    u32 crc32c;
};

// The second row writes the usual check values for "123456789" inverted, because those include the
// final inversion: ~0xCBF43926 is 0x340BC6D9 in the register.
constexpr KnownText kKnown[] = {
    {"abc", 0xFFFFFFFFu, 0xCADBBE3Du, 0xC9B4C048u},
    {"123456789", 0xFFFFFFFFu, ~0xCBF43926u, ~0xE3069283u},
    // The empty text leaves the register as it was.
    {"", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
    {"", 0u, 0u, 0u},
    {"", 0x12345678u, 0x12345678u, 0x12345678u},
};

TEST(Crc, KnownTexts) {
    for (const auto& k : kKnown) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(crc32(k.text, k.start), k.crc32);
        EXPECT_EQ(crc32(k.text, std::strlen(k.text), k.start), k.crc32);
        EXPECT_EQ(crc32Constexpr(k.text, k.start), k.crc32);
        EXPECT_EQ(crc32c(k.text, k.start), k.crc32c);
        EXPECT_EQ(crc32c(k.text, std::strlen(k.text), k.start), k.crc32c);
        EXPECT_EQ(crc32cTable(k.text, std::strlen(k.text), k.start), k.crc32c);
        EXPECT_EQ(crc32cHardware(k.text, std::strlen(k.text), k.start), k.crc32c);
    }
    // Proves that the function can run at compile time. The mask clears the top bit, which turns
    // 0xCADBBE3D into 0x4ADBBE3D.
    static_assert((crc32Constexpr("abc", 0xFFFFFFFFu) & 0x7FFFFFFFu) == 0x4ADBBE3Du);
}

TEST(Crc, TextStopsAtNul) {
    // The array holds six bytes: the five written ones and the closing NUL. The text form must
    // stop after "ab", while sizeof text - 1 passes five bytes and so takes the inner NUL and "cd"
    // into the checksum.
    const char text[] = "ab\0cd";
    EXPECT_EQ(crc32(text, 0xFFFFFFFFu), crc32("ab", 2, 0xFFFFFFFFu));
    EXPECT_EQ(crc32c(text, 0xFFFFFFFFu), crc32c("ab", 2, 0xFFFFFFFFu));
    EXPECT_NE(crc32(text, sizeof text - 1, 0xFFFFFFFFu), crc32("ab", 2, 0xFFFFFFFFu));
}

// Every length around the 8-byte steps and a few long ones, from every
// alignment, against the bitwise references and zlib; the instruction and
// table paths of each CRC must agree.
TEST(Crc, RangesAgreeWithReferences) {
    // The largest read is 65537 bytes from offset 7, which ends at 65544, so the buffer must stay
    // at least that long.
    const std::vector<u8> buf = randomBytes(70000, 20240611u);
    std::mt19937 rng(7u);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 72; ++n) lengths.push_back(n);
    // Around the folding path's 64-byte start, its 16-byte steps and tails.
    for (size_t n :
         {79u, 80u, 127u, 128u, 129u, 143u, 191u, 192u, 255u, 256u, 383u, 384u, 385u, 1000u, 4093u, 4096u, 65537u})
        lengths.push_back(n);
    for (size_t n : lengths) {
        for (size_t offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(testing::Message() << "length " << n << " offset " << offset);
            const u8* p = buf.data() + offset;
            // A fresh random start for each case shows that the paths also agree when they
            // continue from an arbitrary register, not just from all ones.
            const u32 start = static_cast<u32>(rng());
            const u32 c = crc32(p, n, start);
            EXPECT_EQ(c, refCrc32(p, n, start));
            EXPECT_EQ(crc32Table(p, n, start), c);
            EXPECT_EQ(crc32Hardware(p, n, start), c);
            // zlib inverts on the way in and out.
            EXPECT_EQ(c, ~static_cast<u32>(::crc32_z(~start & 0xFFFFFFFFuL, p, n)));
            const u32 cc = refCrc32c(p, n, start);
            EXPECT_EQ(crc32cTable(p, n, start), cc);
            EXPECT_EQ(crc32cHardware(p, n, start), cc);
            EXPECT_EQ(crc32c(p, n, start), cc);
        }
    }
    // The usual zlib relation from the all-ones start.
    EXPECT_EQ(crc32(buf.data(), buf.size(), 0xFFFFFFFFu), ~static_cast<u32>(::crc32_z(0uL, buf.data(), buf.size())));
}

TEST(Crc, RandomTextsAgreeAcrossPaths) {
    std::mt19937 rng(99u);
    for (int i = 0; i < 2000; ++i) {
        std::string text(rng() % 300, ' ');
        // Draws 1 to 255, never 0. An embedded NUL would end the text form early, and its result
        // would no longer match the reference over text.size() bytes.
        for (char& ch : text) ch = static_cast<char>(1 + rng() % 255);
        const auto* p = reinterpret_cast<const u8*>(text.c_str());
        EXPECT_EQ(crc32(text.c_str(), 0xFFFFFFFFu), refCrc32(p, text.size(), 0xFFFFFFFFu));
        EXPECT_EQ(crc32c(text.c_str(), 0xFFFFFFFFu), refCrc32c(p, text.size(), 0xFFFFFFFFu));
        EXPECT_EQ(crc32cHardware(p, text.size(), 0xFFFFFFFFu), crc32cTable(p, text.size(), 0xFFFFFFFFu));
    }
}

TEST(Crc, PathFollowsProcessor) {
    EXPECT_EQ(crc32cUsesHardware(), platform::cpuFeatures().sse42);
    EXPECT_EQ(crc32UsesHardware(), platform::cpuFeatures().pclmul);
    // Told the processor lacks SSE4.2 and PCLMULQDQ, the instruction paths
    // take the tables.
    const std::vector<u8> buf = randomBytes(400, 5u);
    const platform::CpuFeatures none{true, false, false, false};
    platform::overrideCpuFeaturesForTest(&none);
    // Both results are taken while the override is in force and compared after it is lifted. The
    // 400 bytes are well past the 64 where folding starts, so the length alone would not send this
    // call to the tables.
    const u32 got = crc32cHardware("abc", 3, 0xFFFFFFFFu);
    const u32 got32 = crc32Hardware(buf.data(), buf.size(), 0xFFFFFFFFu);
    platform::overrideCpuFeaturesForTest(nullptr);
    EXPECT_EQ(got, 0xC9B4C048u);
    EXPECT_EQ(got32, refCrc32(buf.data(), buf.size(), 0xFFFFFFFFu));
}

TEST(Crc, SameResultFromSeveralThreads) {
    std::vector<std::string> texts;
    std::mt19937 rng(3u);
    for (int i = 0; i < 64; ++i) {
        std::string t(1 + rng() % 200, ' ');
        for (char& ch : t) ch = static_cast<char>('a' + rng() % 26);
        texts.push_back(t);
    }
    // The expected values are complete before the first thread starts, so the threads only read
    // them and need no lock.
    std::vector<u32> want32, want32c;
    for (const auto& t : texts) {
        const auto* p = reinterpret_cast<const u8*>(t.c_str());
        want32.push_back(refCrc32(p, t.size(), 0xFFFFFFFFu));
        want32c.push_back(refCrc32c(p, t.size(), 0xFFFFFFFFu));
    }
    constexpr int kThreads = 8;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        // The loop counter n is copied because it changes while the threads run. Everything else
        // is captured by reference and outlives them, since they are joined below.
        threads.emplace_back([&, n] {
            for (int round = 0; round < 200; ++round)
                for (size_t i = 0; i < texts.size(); ++i) {
                    // Each thread writes only its own element of failures, so the counters need no
                    // lock. They are read after the join.
                    if (crc32(texts[i].c_str(), 0xFFFFFFFFu) != want32[i]) ++failures[n];
                    if (crc32c(texts[i].c_str(), 0xFFFFFFFFu) != want32c[i]) ++failures[n];
                }
        });
    }
    for (auto& t : threads) t.join();
    for (int n = 0; n < kThreads; ++n) EXPECT_EQ(failures[n], 0) << "thread " << n;
}

}  // namespace

}  // namespace crc_test
