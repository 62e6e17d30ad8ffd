// The second-generation grass field: its file, and the seeded scattering of
// blades over a cluster's triangles into the planned cells.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/sRender.h"
#include "engine/world/rGrass2.h"
#include "testing/NullFixture.h"

namespace grass_field2_test {

namespace {

using Bytes = std::vector<u8>;

class GrassField2 : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        render = new sRender(sRender::kRegistriesOnly);
        render->setDevice(device, context);
    }
    void TearDown() override {
        delete field;
        render->advanceFrame();
        render->flushDeferredDeletes();
        delete render;
        gputest::NullFixture::TearDown();
    }

    // A flat 100 x 100 square at height 0 (two triangles, area 10000) with
    // the given vertex attributes, one cell holding the whole plan.
    rGrass2::cCluster* square(u8 weight0, u8 threshold, u32 planned0, u32 planned1 = 0) {
        auto* c = new rGrass2::cCluster;
        c->mBounds.minpos = {0, 0, 0, 0};
        c->mBounds.maxpos = {100, 0, 100, 0};
        const f32 corners[2][3][3] = {{{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{100, 0, 0}, {100, 0, 100}, {0, 0, 100}}};
        for (u32 t = 0; t < 2; ++t) {
            rGrass2::cTriangle tri;
            std::memcpy(tri.mPos, corners[t], sizeof tri.mPos);
            for (auto& a : tri.mAttr) {
                a[0] = weight0;
                a[1] = planned1 ? 255 : 0;
                a[2] = 0;
                a[3] = threshold;
                a[4] = 200;
                a[5] = 100;
            }
            tri.mCumulativeArea = 5000.0 * (t + 1);
            c->mTriangles.push_back(tri);
        }
        c->mArea = 10000.0;
        for (auto& cell : c->mCells) cell.clear();
        c->mCells[0].mMin = {0, 0, 0, 0};
        c->mCells[0].mMax = {100, 0, 100, 0};
        c->mCells[0].mFirst[0] = 0;
        c->mCells[0].mCount[0] = planned0;
        c->mCells[0].mFirst[1] = planned0;
        c->mCells[0].mCount[1] = planned1;
        c->mPlanned[0] = planned0;
        c->mPlanned[1] = planned1;
        return c;
    }

    Bytes blades(const rGrass2::cBladeSet& s) {
        if (!s.mpVertexBuffer) return {};
        const u8* p = static_cast<const u8*>(s.mpVertexBuffer->map(0));
        Bytes out(p, p + s.mBladeCount * rGrass2::kBladeBytes);
        s.mpVertexBuffer->unmap();
        return out;
    }

    sRender* render = nullptr;
    rGrass2* field = new rGrass2;
};

TEST_F(GrassField2, GenerationIsDeterministicAndFollowsThePlan) {
    field->mDensity = 100.0f;  // 100 attempts
    field->mMinThreshold = 0.0f;
    rGrass2::cCluster* c = square(255, 255, 1000);
    rGrass2::cBladeSet first, second;
    field->generateBlades(c, &first, rGrass2::kUnlimited);
    field->generateBlades(c, &second, rGrass2::kUnlimited);
    ASSERT_TRUE(first.mDone);
    EXPECT_EQ(first.mAttempts, 100u);
    EXPECT_EQ(first.mDelay, 3u);
    // Every attempt lands on the square, inside the only cell.
    EXPECT_EQ(first.mBladeCount, 100u);
    EXPECT_EQ(first.mChannelCount[0], 100u);
    EXPECT_EQ(first.mCells[0].mCount[0], 100u);
    const Bytes a = blades(first);
    ASSERT_EQ(a.size(), 6400u);
    EXPECT_EQ(a, blades(second));
    // Per blade: the vertex nibbles and height codes; the first blade of a
    // step does not alternate.
    for (u32 k = 0; k < 8; ++k) {
        EXPECT_EQ(a[8 * k + 3], static_cast<u8>(k << 4)) << k;
        EXPECT_EQ(a[8 * k + 7], std::min<u8>(100, static_cast<u8>(k / 2 * 85))) << k;
        EXPECT_EQ(a[8 * k + 1], 0);  // a flat cell: y code 0
        EXPECT_EQ(a[8 * k + 5], 200);
        EXPECT_EQ(a[8 * k + 6], 255);  // weight 1: the largest scale
        EXPECT_EQ(a[8 * k + 4], 127);  // a flat triangle: half turn, no offset
    }
    // The second blade of a step: one placed before (odd), no alternation;
    // the third: two before (even), alternation.
    EXPECT_EQ(a[64 + 3], 0x01);
    EXPECT_EQ(a[128 + 3], 0x82);
    // Rotation: 127.5 + 31.415926 per blade placed before.
    EXPECT_EQ(a[64 + 4], static_cast<u8>(static_cast<s64>(127.5f + 31.415926f)));
    delete c;
}

TEST_F(GrassField2, Rejections) {
    struct Case {
        const char* name;
        u8 weight0, threshold;
        u32 mask;
        u32 blades;
    } cases[] = {
        // Threshold 0 with the default range becomes negative.
        {"threshold 0", 255, 0, 0xFFFFFFFF, 0},
        {"no channel allowed", 255, 255, 0, 0},
        // No weight anywhere: channel 0, smallest scale.
        {"no weights", 0, 255, 1, 100},
    };
    for (const Case& c : cases) {
        rGrass2 f;
        f.mDensity = 100.0f;
        f.mChannelMask = c.mask;
        rGrass2::cCluster* cluster = square(c.weight0, c.threshold, 1000);
        rGrass2::cBladeSet s;
        f.generateBlades(cluster, &s, rGrass2::kUnlimited);
        EXPECT_TRUE(s.mDone) << c.name;
        EXPECT_EQ(s.mBladeCount, c.blades) << c.name;
        EXPECT_EQ(s.mpVertexBuffer != nullptr, c.blades > 0) << c.name;
        if (c.blades) {
            EXPECT_EQ(blades(s)[6], static_cast<u8>(0.2f * 255.0f)) << c.name;
        }
        delete cluster;
    }
}

TEST_F(GrassField2, BladesBeyondTheirPlannedRunAreNotKept) {
    field->mDensity = 100.0f;
    rGrass2::cCluster* c = square(255, 255, 10);
    rGrass2::cBladeSet s;
    field->generateBlades(c, &s, rGrass2::kUnlimited);
    EXPECT_EQ(s.mAttempts, 100u);
    EXPECT_EQ(s.mBladeCount, 10u);
    EXPECT_EQ(blades(s).size(), 640u);
    delete c;
}

TEST_F(GrassField2, OnlineStepsByBudgetAndARejectingClusterStillFinishes) {
    field->mDensity = 100.0f;
    rGrass2::cCluster* c = square(255, 255, 1000);
    rGrass2::cBladeSet stepped, whole;
    for (int frame = 0; frame < 8; ++frame) {  // 96 of 100 attempts
        field->generateBlades(c, &stepped, 12);
        EXPECT_FALSE(stepped.mDone) << frame;
    }
    field->generateBlades(c, &stepped, 12);
    EXPECT_TRUE(stepped.mDone);
    field->generateBlades(c, &whole, rGrass2::kUnlimited);
    // Only the alternation bits of each step's first blade differ.
    Bytes a = blades(stepped), b = blades(whole);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 3; i < a.size(); i += 8) {
        a[i] &= 0x7F;
        b[i] &= 0x7F;
    }
    EXPECT_EQ(a, b);

    field->mChannelMask = 0;
    rGrass2::cBladeSet rejected;
    for (int frame = 0; frame < 10; ++frame) field->generateBlades(c, &rejected, 12);
    EXPECT_TRUE(rejected.mDone);
    EXPECT_EQ(rejected.mBladeCount, 0u);
    delete c;
}

// ---------------------------------------------------------------- file

void put32(Bytes& b, u32 v) {
    const size_t at = b.size();
    b.resize(at + 4);
    writeLE32(b.data() + at, v);
}

Bytes save(rGrass2& r, u32 target = 0) {
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.write(&out, target));
    return Bytes(out.getBuffer(), out.getBuffer() + out.tell());
}

bool load(rGrass2& r, Bytes b) {
    if (b.empty()) b.push_back(0);
    VxMemoryStream s(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    return r.load(&s);
}

TEST_F(GrassField2, FileRoundTripsAndDamagedFilesAreRefused) {
    field->mDensity = 100.0f;
    field->mPrebaked = false;
    field->mOnlineMode = true;  // triangles only
    VxMemoryStream none(16, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_FALSE(field->write(&none, 0));  // no clusters

    Bytes triangles;
    {
        // Build a file through a loaded field: a header and two clusters.
        Bytes b;
        put32(b, rGrass2::kMagic);
        put32(b, rGrass2::kVersion);
        put32(b, 1);  // online
        put32(b, 0);  // not prebaked
        for (u32 i = 0; i < 15; ++i) put32(b, 0);  // mask, floats, box
        put32(b, 0);  // no clusters
        for (int t = 0; t < 3; ++t) put32(b, 0);
        ASSERT_TRUE(load(*field, b));
        EXPECT_EQ(field->getClusterNum(), 0u);
    }
    rGrass2 withClusters;
    withClusters.mOnlineMode = true;
    withClusters.mPrebaked = false;
    // Loaded from a file made by hand is exercised below; here the writer
    // drops clusters without a plan.
    Bytes b;
    put32(b, rGrass2::kMagic);
    put32(b, rGrass2::kVersion);
    put32(b, 1);
    put32(b, 0);
    for (u32 i = 0; i < 15; ++i) put32(b, 0);  // mask, floats, box
    put32(b, 2);
    for (u32 cl = 0; cl < 2; ++cl) {
        for (u32 i = 0; i < 10; ++i) put32(b, i + 1);  // state, bounds
        put32(b, cl == 0 ? 5 : 0);  // planned channel 0
        put32(b, 0);
        put32(b, 0);
        b.resize(b.size() + 8 + 1200, 0);  // area, cells
        put32(b, 1);  // one triangle
        b.resize(b.size() + 148, 7);
    }
    for (int t = 0; t < 3; ++t) put32(b, 0);
    ASSERT_TRUE(load(withClusters, b));
    ASSERT_EQ(withClusters.getClusterNum(), 2u);
    EXPECT_EQ(withClusters.getCluster(0)->mState[3], 4u);
    EXPECT_EQ(withClusters.getCluster(0)->mTriangles.size(), 1u);
    const Bytes out = save(withClusters);
    EXPECT_EQ(readLE32(out.data() + 76), 1u);
    rGrass2 again;
    ASSERT_TRUE(load(again, out));
    EXPECT_EQ(again.getClusterNum(), 1u);
    EXPECT_EQ(save(again), out);

    Bytes version = b;
    version[6] = 6;
    Bytes manyTriangles = b;
    writeLE32(manyTriangles.data() + 80 + 1260, 1000);
    Bytes manyClusters = b;
    writeLE32(manyClusters.data() + 76, 3);
    // A plan of two billion blades, or an area that is not a number, would
    // have the field try to allocate or place without end.
    Bytes hugePlan = b;
    writeLE32(hugePlan.data() + 80 + 40, 0x7FFFFFFFu);
    Bytes nanArea = b;
    writeLE32(nanArea.data() + 80 + 52, 0u);
    writeLE32(nanArea.data() + 80 + 56, 0x7FF80000u);
    for (const Bytes& bad : {version, manyTriangles, manyClusters, hugePlan, nanArea, Bytes(b.begin(), b.end() - 2)}) {
        EXPECT_FALSE(load(withClusters, bad));
        EXPECT_EQ(withClusters.getClusterNum(), 2u);
    }
}

TEST_F(GrassField2, GenerateAllGivesEmptyCellsTheEmptyBox) {
    rGrass2 f;
    f.mOnlineMode = false;
    // One cluster with a 10-unit box, empty cells and no triangles.
    Bytes b;
    put32(b, rGrass2::kMagic);
    put32(b, rGrass2::kVersion);
    put32(b, 0);
    put32(b, 0);
    for (u32 i = 0; i < 15; ++i) put32(b, 0);  // mask, floats, box
    put32(b, 1);
    for (u32 i = 0; i < 4; ++i) put32(b, i + 1);
    for (f32 v : {0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f}) {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        put32(b, bits);
    }
    b.resize(b.size() + 12 + 8, 0);
    for (u32 k = 0; k < 25; ++k) {
        for (f32 v : {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f}) {
            u32 bits;
            std::memcpy(&bits, &v, 4);
            put32(b, bits);
        }
        b.resize(b.size() + 24, 0);
    }
    put32(b, 0);  // no triangles
    for (int t = 0; t < 3; ++t) put32(b, 0);
    ASSERT_TRUE(load(f, b));
    const rGrass2::cCluster* loaded = f.getCluster(0);
    ASSERT_NE(loaded->mpBladeSet, nullptr);
    EXPECT_EQ(loaded->mBounds.minpos.x, 3.4028235e38f);
    EXPECT_EQ(loaded->mBounds.maxpos.y, -3.4028235e38f);
}

}  // namespace

}  // namespace grass_field2_test
