// The effect animation, strip, 2D effect, nulls and vertices resources:
// loading, refusal of damaged files, saving and the strip's sampling.

#include <gtest/gtest.h>

#include "engine/effect/rEffect2D.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/rNulls.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/model/uModel.h"
#include "engine/render/texture/rTexture.h"
#include "testing/AnimFixture.h"

namespace resource_test {

using namespace fxtest;

namespace {

// The declared block size decides where the data ends, so the trailing 0x77 is ignored. The flag
// is reduced to 0 or 1 on load: 0x80 reads back as 1 and is saved as 1. That is why the last
// comparison is with a file built with flag 1 and without the extra byte, not with the input.
TEST(EffectAnim, FlagReadsAsOneAndBytesAfterTheBlockAreDropped) {
    const Bytes block = {1, 2, 3, 4, 5};
    Bytes file = eanFile(block, 0xABCDEF, 0x80);
    file.push_back(0x77);  // after the declared block
    rEffectAnim anim;
    ASSERT_TRUE(anim.load(Stream(file)));
    EXPECT_EQ(anim.getFlag(), 1);
    EXPECT_EQ(anim.getValue(), 0xABCDEFu);
    EXPECT_EQ(Bytes(anim.getData(), anim.getData() + anim.getDataSize()), block);
    EXPECT_EQ(saved(anim), eanFile(block, 0xABCDEF, 1));
}

// A load that fails must leave the resource as it was, so the two-byte block of nines is checked
// again after each bad file. The bad files are a block one byte short of its declared size, an
// empty block, a different version word at offset 4, an empty file and ten zero bytes.
TEST(EffectAnim, DamagedFilesAreRefusedAndTheOldBlockStays) {
    rEffectAnim anim;
    ASSERT_TRUE(anim.load(Stream(eanFile({9, 9}, 0, 0))));
    Bytes past = eanFile({1, 2, 3, 4}, 0, 0);
    past.resize(past.size() - 1);
    Bytes zero = eanFile({}, 0, 0);
    Bytes version = eanFile({1}, 0, 0);
    put32(version, 4, 0x20120225);
    for (const Bytes& bad : {past, zero, version, Bytes{}, Bytes(10, 0)}) {
        EXPECT_FALSE(anim.load(Stream(bad)));
        ASSERT_EQ(anim.getDataSize(), 2u);
        EXPECT_EQ(anim.getData()[0], 9);
    }
    // A resource that never loaded a block has nothing to write, and save reports this as a
    // failure. An empty block could not be loaded back either, as the zero case above shows.
    rEffectAnim empty;
    VxMemoryStream out(64, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_FALSE(empty.save(&out));
}

// ---- Strips ----

StripVertex vtx(f32 x, f32 y, f32 z, u8 j0 = 0, u8 w1 = 0, u8 j1 = 0) {
    // The arguments run j0, w1, j1, while the struct keeps the joints together and the weights
    // together. The first weight stays 0 because sampling gives joint j0 whatever the other
    // weights leave: with w1 = 128 that is about 0.498.
    return StripVertex{{x, y, z}, {j0, j1, 0, 0}, {0, 0, 1}, {0, w1, 0, 0}};
}

const VxVector4 kOne{1, 1, 1, 0};
const VxVector4 kNoOrigin{0, 0, 0, 0};

// The damage is placed by offset: a 32-byte header, the 4-byte offset of the single part, 8 bytes
// of part header that start with the vertex count, then three 32-byte vertices (96 bytes) and the
// 16-bit triangle indices. A change to efsFile or to the vertex size moves these positions.
TEST(EffectStrip, ParameterSizeZeroAndPartsOutsideTheBufferAreRefused) {
    rEffectStrip strip;
    const Bytes good = efsFile({{vtx(1, 2, 3), vtx(4, 5, 6), vtx(7, 8, 9)}}, {{0, 1, 2}}, 0);
    ASSERT_TRUE(strip.load(Stream(good)));
    EXPECT_EQ(saved(strip), good);

    Bytes zero = good;
    put32(zero, 8, 0);
    Bytes badPart = good;
    put32(badPart, 32, 0x1000);  // part 0 offset past the buffer
    Bytes badTriangle = good;
    put16(badTriangle, 32 + 4 + 8 + 96, 3);  // vertex 3 of 3
    Bytes manyVertices = good;
    put32(manyVertices, 32 + 4, 1000);
    Bytes shortFile = good;
    shortFile.resize(shortFile.size() - 2);
    for (const Bytes& bad : {zero, badPart, badTriangle, manyVertices, shortFile}) {
        EXPECT_FALSE(strip.load(Stream(bad)));
        EXPECT_EQ(strip.getVertexCount(0), 3u);  // the old buffer stays
    }
}

// A four-vertex strip with one triangle, declared for 3 joints, and a hand-filled model of 4
// joints. The model holds raw pointers to the fixture's own arrays, so a test can change a matrix
// or the joint count and sample again without rebuilding anything.
class StripSampling : public ::testing::Test {
protected:
    void SetUp() override {
        // Vertex 0 on joint 1 alone (w0 holds junk, w1-w3 zero), vertex 1
        // shared half and half between joints 1 and 2.
        StripVertex v0 = vtx(1, 0, 0, 1);
        // The stored first weight must not be read. If it were, vertex 0 would follow joint 1 by
        // about 0.78 and miss the x = 11 that the tests expect.
        v0.w[0] = 200;
        StripVertex v1 = vtx(0, 1, 0, 1, 128, 2);
        ASSERT_TRUE(mStrip.load(Stream(efsFile({{v0, v1, vtx(0, 0, 1), vtx(1, 1, 1)}}, {{0, 1, 2}}, 3))));
        for (u32 i = 0; i < 4; ++i) {
            mWorld[i] = vxIdentity();
            mBase[i] = vxIdentity();
        }
        mWorld[1].m[3][0] = 10.0f;  // joint 1 moved 10 along x
        mWorld[2].m[3][1] = 20.0f;  // joint 2 moved 20 along y
        // Indices 0 to 3 map to themselves and the rest to 255, the value for no joint. The
        // palette serves the vertices' joint indices, the table the joint number passed by the
        // caller.
        for (u32 i = 0; i < 256; ++i) mPalette[i] = mTable[i] = static_cast<u8>(i < 4 ? i : 255);
        mModel.mJointNum = 4;
        mModel.mpJointWorld = mWorld;
        mModel.mpSkinBase = mBase;
        mModel.mpJointTable = mTable;
        mModel.mpPalette = mPalette;
        mModel.mUnitWorld = vxIdentity();
        // No joint has a z offset of 100, so a z of 100 in a result shows that the unit's matrix
        // was used.
        mModel.mUnitWorld.m[3][2] = 100.0f;
    }
    rEffectStrip mStrip;
    VxMatrix mWorld[4], mBase[4];
    u8 mPalette[256], mTable[256];
    EffectStripModel mModel;
};

// Vertex 1 is (0, 1, 0) with w = 128 * 0.003921569, about 0.502. Joint 1 takes it to (10, 1, 0)
// with weight 1 - w and joint 2 to (0, 21, 0) with weight w, which gives x of about 4.98 and y of
// about 11.04.
TEST_F(StripSampling, SkinnedVertexWithoutOtherWeightsFollowsItsFirstJoint) {
    VxVector4 p, n;
    ASSERT_TRUE(mStrip.getVertex(0, 0, kOne, &mModel, 0, kNoOrigin, &p, &n));
    EXPECT_FLOAT_EQ(p.x, 11.0f);  // (1,0,0) on joint 1
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    ASSERT_TRUE(mStrip.getVertexPosition(0, 1, kOne, &mModel, 0, &p));
    const f32 w = 128 * 0.003921569f;
    EXPECT_NEAR(p.x, 10.0f * (1 - w), 1e-4);
    EXPECT_NEAR(p.y, 1.0f + 20.0f * w, 1e-4);
}

TEST_F(StripSampling, TooManyStripJointsFallBackToRigidAndJointNumber255UsesTheUnit) {
    mModel.mJointNum = 2;  // fewer than the strip's 3: rigid
    VxVector4 p, n;
    ASSERT_TRUE(mStrip.getVertex(0, 0, kOne, &mModel, 1, vxVector(0, 0, 5), &p, &n));
    EXPECT_FLOAT_EQ(p.x,
                    11.0f);  // joint number 1 -> joint 1, origin added before it
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    // Skinning would put vertex 0 at x = 11 through its own joint. The result (1, 0, 100) can come
    // only from the unit's matrix, so it also proves that the rigid path was taken.
    ASSERT_TRUE(mStrip.getVertexPosition(0, 0, kOne, &mModel, 0x107,
                                         &p));  // low byte 7 -> 255
    EXPECT_FLOAT_EQ(p.z, 100.0f);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    // Without a model: strip space, scaled, and false.
    EXPECT_FALSE(mStrip.getVertexPosition(0, 0, vxVector(2, 2, 2), nullptr, 0, &p));
    EXPECT_FLOAT_EQ(p.x, 2.0f);
}

// A strip on a real model unit: the resource's joint palette table maps
// the vertices' joint indices to its joints, so the vertices follow the
// joints as they move.
TEST(StripOnModel, VerticesFollowTheModelJointsThroughThePalette) {
    // The strip declares 3 joints and this model has 3, which is enough to keep the skinned path;
    // with fewer, sampling would turn rigid and ignore the vertices' own joints.
    rModelWriter w = animtest::skeleton({{10, 255, {0, 0, 0, 0}}, {11, 0, {0, 1, 0, 0}}, {12, 0, {1, 0, 0, 0}}});
    w.mBoxMin = {0, 0, 0, 0};
    w.mBoxMax = {2, 1, 1, 0};  // largest side 2: vertices are placed at P / 2
    rModel* resource = animtest::loadModel(w);
    const u8* palette = resource->getJointPalette();
    EXPECT_EQ(palette[0], 0u);
    EXPECT_EQ(palette[2], 2u);
    EXPECT_EQ(palette[3], rModel::kNoJoint);
    EXPECT_EQ(palette[255], rModel::kNoJoint);

    uModel unit;
    unit.setModel(resource);
    ASSERT_EQ(unit.getJointNum(), 3u);
    unit.getJoint(1)->setWorldPosition(vxVector(10, 0, 0, 0));
    unit.getJoint(2)->setWorldPosition(vxVector(0, 20, 0, 0));
    // Vertex 0 on palette index 1 alone, vertex 1 shared with index 2,
    // vertex 2 naming an index past the palette's joints besides index 1.
    rEffectStrip strip;
    // Positions are given at twice the size used in the fixture above, because the box halves
    // them: (2, 0, 0) becomes (1, 0, 0) and ends at x = 11 on joint 1.
    ASSERT_TRUE(
        strip.load(Stream(efsFile({{vtx(2, 0, 0, 1), vtx(0, 2, 0, 1, 128, 2), vtx(0, 0, 2, 1, 255, 7)}}, {}, 3))));
    EffectStripModel m;
    // The sampling model is filled once, here. The later check after joint 1 moves uses the same
    // m, so it must refer to the joints' current matrices and not hold a copy of the pose.
    ASSERT_TRUE(m.fromModel(&unit));
    VxVector4 p, n;
    ASSERT_TRUE(strip.getVertex(0, 0, kOne, &m, 0, kNoOrigin, &p, &n));
    EXPECT_FLOAT_EQ(p.x, 11.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    ASSERT_TRUE(strip.getVertexPosition(0, 1, kOne, &m, 0, &p));
    const f32 half = 128 * 0.003921569f;
    EXPECT_NEAR(p.x, 10.0f * (1 - half), 1e-4);
    EXPECT_NEAR(p.y, 1.0f + 20.0f * half, 1e-4);
    // The unknown index adds nothing; joint 1 keeps its remainder.
    ASSERT_TRUE(strip.getVertexPosition(0, 2, kOne, &m, 0, &p));
    // 255 * 0.003921569 is 1 to within rounding, so joint 1 keeps almost nothing and the vertex
    // falls to about the origin. The weights are not scaled up again to make good the share of the
    // unknown index.
    EXPECT_NEAR(p.x, 10.0f * (1 - 255 * 0.003921569f), 1e-4);
    EXPECT_NEAR(p.z, 1.0f * (1 - 255 * 0.003921569f), 1e-4);

    // The joint moves: the vertex goes with it.
    unit.getJoint(1)->setWorldPosition(vxVector(30, 5, 0, 0));
    ASSERT_TRUE(strip.getVertexPosition(0, 0, kOne, &m, 0, &p));
    EXPECT_FLOAT_EQ(p.x, 31.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);

    // The unit lets go of the model before it is unloaded. Unloading resets the palette to no
    // joint while the resource object itself still exists, so the palette is read before the final
    // release.
    unit.setModel(nullptr);
    resource->unload();
    EXPECT_EQ(resource->getJointPalette()[0], rModel::kNoJoint);
    resource->release();
}

// The third argument picks the segment between neighbouring points and the fourth the place within
// it, so segment 0 at 0 is the first vertex and segment 2 at 1 the fourth.
TEST_F(StripSampling, CubicEndsAreTheFirstAndFourthVertex) {
    const u32 idx[4] = {0, 1, 2, 3};
    VxVector4 p, n;
    mStrip.sampleCubicLocal(0, idx, 0, 0.0f, kOne, &p, &n);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    mStrip.sampleCubicLocal(0, idx, 2, 1.0f, kOne, &p, &n);
    EXPECT_NEAR(p.x, 1.0f, 1e-5);
    EXPECT_NEAR(p.y, 1.0f, 1e-5);
    EXPECT_NEAR(p.z, 1.0f, 1e-5);
    CubicCurve c;
    // The points lie on (t, t², t³) at t = 0, 1, 2 and 3, and the curve's parameter runs over the
    // same range: 2 gives the third point, with y = 4. The w of 9 on the first point must not
    // reach the coefficients.
    c.setPoints(vxVector(0, 0, 0, 9), vxVector(1, 1, 1), vxVector(2, 4, 8), vxVector(3, 9, 27));
    EXPECT_NEAR(c.evaluate(2.0f).y, 4.0f, 1e-5);
    EXPECT_EQ(c.c0.w, 0.0f);
}

TEST_F(StripSampling, InterpolationsAndOutOfRangeIndices) {
    VxVector4 p, n;
    ASSERT_TRUE(mStrip.sampleLinearLocal(0, 0, 1, 0.5f, kOne, &p, &n));
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    ASSERT_TRUE(mStrip.sampleHermiteLocal(0, 0, 1, 2, 1.0f, kOne, &p, &n));
    EXPECT_FLOAT_EQ(p.y, 1.0f);  // t = 1 is vertex i1
    ASSERT_TRUE(mStrip.sampleTriangleLocal(0, 0, 1.0f, 0.0f, 0.0f, kOne, &p, &n));
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    // The strip has vertices 0 to 3, so index 4 is one too many. The cubic is refused even at
    // segment 0, t = 0, where the curve would sit on the valid vertex 0: the four indices are
    // checked as a set.
    const u32 bad[4] = {0, 1, 2, 4};
    struct Case {
        const char* name;
        bool result;
    };
    // The other cases also go one past the end: the strip has one part and one triangle, so number
    // 1 is already out of range for both.
    const Case cases[] = {
        {"vertex", mStrip.getVertexLocal(0, 4, kOne, &p, &n)},
        {"part", mStrip.getVertexLocal(1, 0, kOne, &p, &n)},
        {"triangle", mStrip.sampleTriangle(0, 1, 1, 0, 0, kOne, &mModel, 0, kNoOrigin, &p, &n)},
        {"cubic", mStrip.sampleCubicPosition(0, bad, 0, 0.0f, kOne, &mModel, 0, &p)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.result) << c.name;
        EXPECT_EQ(p.x, 0.0f) << c.name;
    }
}

// Equal shares of the normals (0, 0, 1) and (0, 0, -1) add up to zero length. Dividing by that
// length would give NaN, so the zero vector is expected back as it is.
TEST(EffectStripNormals, OppositeNormalsStayUnnormalised) {
    StripVertex a = vtx(0, 0, 0), b = vtx(1, 0, 0), c = vtx(0, 1, 0);
    b.n[2] = -1.0f;
    rEffectStrip strip;
    ASSERT_TRUE(strip.load(Stream(efsFile({{a, b, c}}, {{0, 1, 2}}, 0))));
    VxVector4 p, n;
    strip.sampleTriangleLocal(0, 0, 0.5f, 0.5f, 0.0f, kOne, &p, &n);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_FALSE(std::isnan(n.x));
}

// ---- 2D effects ----

// An E2D file with the given render-target and texture paths and entries.
Bytes e2dFile(const std::vector<const char*>& rt, const std::vector<Bytes>& kindBlocks, const std::vector<u32>& kinds) {
    // The data area has room for six 64-byte render-target paths from offset 64; a seventh would
    // run into the entry table at 448. The 16-byte entries come next, then the kind blocks in
    // entry order.
    Bytes data(448 + 16 * kinds.size());
    for (size_t k = 0; k < rt.size(); ++k) putText(data, 64 + 64 * k, rt[k]);
    for (size_t i = 0; i < kinds.size(); ++i) {
        // The block's offset is taken before the insert, while the size of the data is still where
        // the block will start. It counts from the start of the data, not of the file, so tests
        // that patch the finished file add the 32 header bytes.
        const u32 at = static_cast<u32>(data.size());
        data.insert(data.end(), kindBlocks[i].begin(), kindBlocks[i].end());
        put32(data, 448 + 16 * i + 4, word(at, kinds[i]));
    }
    Bytes f(32);
    put32(f, 0, 0x00443245);
    put32(f, 4, 0x20120306);
    put32(f, 8, static_cast<u32>(data.size()));
    put32(f, 12, static_cast<u32>(kinds.size()));
    putF(f, 16, 30.0f);
    return cat(f, data);
}

// Empty paths leave their 64-byte-style fields at zero, which the loader reports as missing
// references and not as damage.
Bytes kindBlock(const char* tex0, const char* anim) {
    Bytes b(370);
    putText(b, 112, tex0);
    putText(b, 304, anim);
    return b;
}

using Effect2DTest = ManagerFixture;

TEST_F(Effect2DTest, ResolvesReferencesAndRecordsWhatIsMissing) {
    resident(&rRenderTargetTexture::DTI, "rt\\a");
    resident(&rRenderTargetTexture::DTI, "rt\\c");
    cResource* fire = resident(&rTexture::DTI, "tex\\fire");
    // The count is taken after the texture is made resident, so the later checks measure just the
    // reference that the effect adds on load and gives back on unload.
    const s32 before = fire->getRefCount();
    file("fx\\spark", "ean", eanFile({1, 2, 3}, 0, 0));
    const Bytes f =
        e2dFile({"rt\\a", "", "rt\\c"},
                {kindBlock("", ""), kindBlock("tex\\fire", "fx\\spark"), Bytes(82), kindBlock("", "")}, {0, 1, 3, 4});
    rEffect2D fx;
    ASSERT_TRUE(fx.load(Stream(f)));
    // The count is of the targets that were found, not of the slots: slot 1 is empty, yet slot 2
    // stays in its place and is not moved down.
    EXPECT_EQ(fx.getRenderTargetCount(), 2u);
    EXPECT_EQ(fx.getRenderTarget(1), nullptr);
    EXPECT_NE(fx.getRenderTarget(2), nullptr);
    const auto* e = fx.getEntries();
    EXPECT_EQ(e[0].mMissingFlags, 0x4000u | 0x1000u);
    EXPECT_EQ(e[1].mMissingFlags, 0u);
    EXPECT_EQ(e[1].mpTexture[0], fire);
    EXPECT_EQ(fire->getRefCount(), before + 1);
    EXPECT_NE(e[1].mpResource, nullptr);
    EXPECT_EQ(e[2].mMissingFlags, 0u);  // kind 3 loads nothing
    EXPECT_EQ(e[3].mMissingFlags, 0x2000u);  // kind 4 with an empty model path
    EXPECT_FLOAT_EQ(fx.getBaseFps(), 30.0f);
    // Saving gives back the input bytes even though references are resolved and missing flags are
    // set, so neither may find its way into the written file.
    EXPECT_EQ(saved(fx), f);
    fx.unload();
    EXPECT_EQ(fire->getRefCount(), before);
}

TEST_F(Effect2DTest, DamagedDataIsRefusedWhole) {
    const Bytes good = e2dFile({}, {kindBlock("", "")}, {0});
    rEffect2D fx;
    ASSERT_TRUE(fx.load(Stream(good)));
    Bytes shortData = good;
    put32(shortData, 12, 2);  // two entries need 448 + 32 bytes plus the block
    // 448 + 20 is 468 bytes, less than the 480 that the table needs for two entries.
    put32(shortData, 8, 448 + 20);
    Bytes outside = good;
    put32(outside, 32 + 448 + 4, word(0x100000, 0));
    Bytes unterminated = good;
    // Data offset 256 is the fourth render-target path. Filling its 64 bytes leaves no terminator
    // inside the field.
    for (u32 k = 0; k < 64; ++k) unterminated[32 + 256 + k] = 'a';
    Bytes blockCut = good;
    put32(blockCut, 8,
          448 + 16 + 300);  // the kind block is cut before its animation path
    // The file is cut to the same length that its header now declares, so the size check passes
    // and the refusal has to come from the kind block: it keeps 300 bytes, and its animation path
    // starts at 304.
    blockCut.resize(32 + 448 + 16 + 300);
    Bytes past = good;
    past.resize(past.size() - 1);
    for (const Bytes& bad : {shortData, outside, unterminated, blockCut, past}) {
        EXPECT_FALSE(fx.load(Stream(bad)));
        EXPECT_EQ(fx.getEntryCount(), 1u);
        EXPECT_EQ(fx.getEntries()[0].mMissingFlags, 0x5000u);  // the old contents
    }
}

// ---- Nulls and vertices ----

Bytes nlsFile(u16 count, u32 type) {
    Bytes f(12 + 240 * count);
    put32(f, 0, 0x00534C4E);
    put16(f, 4, 5);
    put16(f, 6, count);
    put32(f, 8, type);
    // The pattern repeats every 256 bytes but a record has 240, so the two records differ, and a
    // shifted or swapped one would show when the saved bytes are compared.
    for (size_t i = 12; i < f.size(); ++i) f[i] = static_cast<u8>(i);
    return f;
}

// The cut file is one byte short and its header is still valid, so this checks that neither the
// count nor the type changes before the whole body is known to be there.
TEST(Nulls, ShortFilesFailAndCountZeroSavesTheHeader) {
    rNulls nulls;
    ASSERT_TRUE(nulls.load(Stream(nlsFile(2, 7))));
    EXPECT_EQ(nulls.mNullsCount, 2u);
    EXPECT_EQ(saved(nulls), nlsFile(2, 7));
    Bytes cut = nlsFile(2, 7);
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(nulls.load(Stream(cut)));
    EXPECT_EQ(nulls.mNullsCount, 2u);
    EXPECT_EQ(nulls.mType, 7u);
    ASSERT_TRUE(nulls.load(Stream(nlsFile(0, 3))));
    EXPECT_EQ(saved(nulls).size(), 12u);
}

// Count and body size are set separately so that a test can make them disagree.
Bytes vtsFile(u32 count, u32 size) {
    Bytes f(16 + size);
    put32(f, 0, 0x00535456);
    put32(f, 4, 0x20080811);
    put32(f, 8, size);
    put32(f, 12, count);
    return f;
}

TEST(Vertices, LoadsSavesAndRefusesShortBodies) {
    rVertices v;
    const Bytes good = vtsFile(2, 32);
    ASSERT_TRUE(v.load(Stream(good)));
    EXPECT_EQ(v.getVertexNum(), 2u);
    EXPECT_EQ(saved(v), good);
    Bytes cut = good;
    // This leaves 24 bytes of body where the header declares 32. The next case is the opposite:
    // the body is complete, but at 16 bytes a record it is too small for the count.
    cut.resize(40);
    EXPECT_FALSE(v.load(Stream(cut)));
    EXPECT_FALSE(v.load(Stream(vtsFile(3, 32))));  // three records need 48 bytes
    EXPECT_EQ(v.getVertexNum(), 2u);
}

}  // namespace

}  // namespace resource_test
