// The 2D effect writer through the engine's reader, the flash sources'
// mistakes refused by line, and the content's flashes played by a 2D
// effect unit until they end by themselves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "tools/effect2d_content/Effect2DSource.h"
#include "tools/effect2d_content/Effect2DWriter.h"

namespace effect2d_content_test {

namespace fs = std::filesystem;

// The by-value copy leaves the caller's bytes as built for a later comparison. Stream and copy end
// with the call, so the tests count on the resource keeping no pointer into them.
bool loadBytes(rEffect2D* fx, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), 1);
    return fx->load(&s);
}

// The raw word of one entry: the mode in the low byte, the block's offset into the data in the
// upper 24 bits.
u32 wordOf(const rEffect2D& fx, u32 entry, u32 w) {
    return readLE32(fx.getData() + rEffect2D::kSettingsSize + rEffect2D::kEntrySize * entry + 4 * w);
}

// The three entries differ in fill byte, kind block size and envelope mode, so a block or word
// swapped between entries shows up.
TEST(Effect2DWriter, WhatItWritesTheReaderLoadsAndSavesBackUnchanged) {
    Effect2DWriter w;
    w.mBaseFps = 30.0f;
    w.mDrawMode = 2;
    w.mTargetSet = 1;
    w.mFlags = 0x0403;
    w.mDrawPriority = 1234;
    for (u32 n = 0; n < 3; ++n) {
        Effect2DWriter::Entry e;
        e.mBlock[0] = std::vector<u8>(112, static_cast<u8>(n + 1));
        // 76, 77 and 78 bytes all round to 80; with 112 for the base and 32 for the envelope, each
        // entry takes 224 bytes of blocks.
        e.mBlock[1] = std::vector<u8>(76 + n, 0);  // odd sizes: the next block still on 16 bytes
        e.mBlock[2] = std::vector<u8>(20, 0);
        e.mMode[1] = 3;
        e.mMode[2] = static_cast<u8>(n);
        e.mMode[3] = 7;  // a mode without a block
        w.mEntries.push_back(e);
    }
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(w.build(&bytes, &error)) << error;

    rEffect2D fx;
    ASSERT_TRUE(loadBytes(&fx, bytes));
    EXPECT_EQ(fx.getBaseFps(), 30.0f);
    EXPECT_EQ(fx.getEntryCount(), 3u);
    EXPECT_EQ(fx.getDataSize(), bytes.size() - rEffect2D::kHeaderSize);
    const u8* d = fx.getData();
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(readLE16(d + 2), 0x0403);
    EXPECT_EQ(readLE32(d + 4), 1234u);
    for (u32 n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const u32 base = wordOf(fx, n, 0), kind = wordOf(fx, n, 1), env = wordOf(fx, n, 2);
        EXPECT_EQ(base & 0xFF, 0u);
        EXPECT_EQ(kind & 0xFF, 3u);
        EXPECT_EQ(env & 0xFF, n);
        EXPECT_EQ(wordOf(fx, n, 3), 7u);
        // Each block where its word says, on 16 bytes, inside the data.
        for (u32 at : {base >> 8, kind >> 8, env >> 8}) {
            EXPECT_EQ(at % 16, 0u);
            EXPECT_GE(at, rEffect2D::kSettingsSize + 3 * rEffect2D::kEntrySize);
            EXPECT_LT(at, fx.getDataSize());
        }
        // The first and, below, the last of the 112 filled bytes, so the offset and the full copy
        // are both checked.
        EXPECT_EQ(d[base >> 8], n + 1);
        EXPECT_EQ(d[(base >> 8) + 111], n + 1);
        // Kind 3 loads nothing and stays ready.
        EXPECT_TRUE(fx.getEntries()[n].isReady());
    }
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(fx.save(&out));
    // Compared from the header to the last padding byte: the reader has to keep whatever it
    // loaded.
    EXPECT_EQ(std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell()), bytes);
}

TEST(Effect2DWriter, PathsReachTheReaderAndOverlongOnesAreRefused) {
    Effect2DWriter w;
    w.mEntries.resize(1);
    w.mEntries[0].mBlock[0] = std::vector<u8>(112);
    w.mTexturePath[1] = "eff\\common\\tex\\none_here";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(w.build(&bytes, &error)) << error;
    rEffect2D fx;
    ASSERT_TRUE(loadBytes(&fx, bytes));
    // Slot 1 of the texture paths starts 64 bytes in; the string ends at the zero after it in the
    // slot.
    EXPECT_STREQ(reinterpret_cast<const char*>(fx.getData() + rEffect2D::kTexturePaths + 64),
                 "eff\\common\\tex\\none_here");
    EXPECT_EQ(fx.getTexture(1), nullptr);  // not in the resource table: a null reference, the load stands

    // One character over the limit, as 63 leave room for the terminator.
    w.mRenderTargetPath[2] = std::string(64, 'a');
    EXPECT_FALSE(w.build(&bytes, &error));
    EXPECT_NE(error.find("64"), std::string::npos);
    // Cleared so that the frame rate is the only thing left to refuse.
    w.mRenderTargetPath[2].clear();
    w.mBaseFps = 0.0f;
    EXPECT_FALSE(w.build(&bytes, &error));
}

TEST(Effect2DSource, MistakesAreRefusedNamingTheirLine) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"", "without rings"},
        {"fps 60\n", "without rings"},
        {"fps 0\nring 8 ffffffff 10 1 1 1 1\n", "line 1"},
        {"fps 300\n", "line 1"},
        {"ring 2 ffffffff 10 1 1 1 1\n", "line 1"},
        {"ring 17 ffffffff 10 1 1 1 1\n", "line 1"},
        {"ring 8 fffffff 10 1 1 1 1\n", "line 1"},
        {"ring 8 fffffffg 10 1 1 1 1\n", "line 1"},
        {"ring 8 ffffffff -1 1 1 1 1\n", "line 1"},
        {"ring 8 ffffffff nan 1 1 1 1\n", "line 1"},
        {"ring 8 ffffffff 10 1 1 1\n", "line 1"},
        {"ring 8 ffffffff 10 1 1 1 -1\n", "line 1"},
        {"ring 8 ffffffff 10 1 1 1 40000\n", "line 1"},
        {"ring 8 ffffffff 10 1 0 0 0\n", "never shows"},
        {"# fine\nring 8 ffffffff 10 1 1 1 1 2 3\n", "line 2"},
        {"priority -1\n", "line 1"},
        {"sparkle 3\n", "unknown record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(effect2dsource::build(c.text, &bytes, &error));
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
    }
    std::string many;
    for (u32 i = 0; i <= effect2dsource::kRingsMax; ++i) many += "ring 3 ffffffff 1 1 1 1 1\n";
    std::vector<u8> bytes;
    std::string error;
    EXPECT_FALSE(effect2dsource::build(many, &bytes, &error));
    EXPECT_NE(error.find("line 33"), std::string::npos) << error;
}

// Units die through the unit system; here a unit stands alone, so it is
// stepped by hand and its state read.
class Effect2DFlashes : public ::testing::Test {
protected:
    void TearDown() override {
        mUnit.reset();
        mFx.reset();
    }
    // Owned here and handed to the unit as a plain pointer, so it has to outlive mUnit: TearDown
    // and the order of the two fields both see to that.
    std::unique_ptr<rEffect2D> mFx;
    std::unique_ptr<uEffect2D> mUnit;
};

// Each source is built, loaded and stepped to its end by hand, in whatever order the folder lists
// them.
TEST_F(Effect2DFlashes, EveryFlashOfTheContentShowsEachRingAndEndsByItself) {
    u32 sources = 0;
    for (const auto& e : fs::directory_iterator(fs::path(QEL_CONTENT_SOURCE) / "effect2d")) {
        if (e.path().extension() != ".txt") continue;
        ++sources;
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(effect2dsource::build(text.str(), &bytes, &error)) << error;
        // The old unit goes first, as the next line destroys the resource it was given.
        mUnit.reset();
        mFx = std::make_unique<rEffect2D>();
        ASSERT_TRUE(loadBytes(mFx.get(), bytes));
        for (u32 n = 0; n < mFx->getEntryCount(); ++n) EXPECT_TRUE(mFx->getEntries()[n].isReady());

        mUnit = std::make_unique<uEffect2D>();
        mUnit->mPos = VxVector4{512.0f, 384.0f, 0.0f, 0.0f};
        mUnit->setResource(mFx.get());
        ASSERT_TRUE(mUnit->isStarted());
        ASSERT_EQ(static_cast<u32>(mUnit->mGeneratorNum), mFx->getEntryCount());
        // Every ring is born once and shows; the unit then ends.
        std::vector<bool> shown(mFx->getEntryCount(), false);
        u32 frames = 0;
        // The limit turns an effect that never ends into a failed check below instead of a test
        // that hangs.
        while (mUnit->getState() != cUnit::STATE_DYING && frames < 2000) {
            mUnit->update();
            mUnit->move();
            ++frames;
            for (u32 n = 0; n < shown.size(); ++n) {
                const cEffect2DEmitter* em = mUnit->getEmitter(n);
                // ringEntry writes a pool size of 1, so an emitter may hold one live outline at
                // most.
                EXPECT_LE(em->mLiveCount, 1);
                // Remembered over all frames, since rings with different delays need not be alive
                // together.
                if (em->mLiveCount) shown[n] = true;
            }
        }
        EXPECT_EQ(mUnit->getState(), cUnit::STATE_DYING) << "still playing after " << frames << " frames";
        EXPECT_GT(frames, 20u);  // at least the first ring's fade
        for (u32 n = 0; n < shown.size(); ++n) EXPECT_TRUE(shown[n]) << "ring " << n;
    }
    // Also fails when the folder is empty and the loop checked nothing; the count changes with the
    // number of sources.
    EXPECT_EQ(sources, 3u);
}

}  // namespace effect2d_content_test
