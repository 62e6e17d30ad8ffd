// The first-generation grass field resource: its file, the cluster bounds
// and tree it builds, the chain-blade templates of its settings, and the
// setting list resource that shares the setting records.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/sRender.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2Setting.h"
#include "testing/NullFixture.h"

namespace grass_field_resource_test {

namespace {

using Bytes = std::vector<u8>;

// Appends the word in little-endian order. The offset is taken before the resize, and the write
// goes through data() afterwards because growing may move the buffer.
void put32(Bytes& b, u32 v) {
    const size_t at = b.size();
    b.resize(at + 4);
    writeLE32(b.data() + at, v);
}
// Copies the bit pattern with memcpy, so the float reaches the file bit for bit without being read
// through a pointer of another type.
void putF(Bytes& b, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put32(b, bits);
}

// One cluster as the file holds it: three words and eight floats, 44 bytes. Scale is the size of
// the cluster's box and offset its low corner, so offset 500 with scale 1 spans 500 to 501.
struct Cluster {
    s32 base;
    u32 vertices, indices;
    f32 scale[4], offset[4];
};

// A setting record with recognisable floats and no textures.
void putSetting(Bytes& b, f32 seed) {
    // Float i holds seed + i, so an expected value tells its place in the record: 3002 under seed
    // 3000 is float 2. The sums are small whole numbers, which an f32 holds exactly.
    for (u32 i = 0; i < 212; ++i) putF(b, seed + static_cast<f32>(i));
    // Three zero texture path lengths end the record, which is then (212 + 3) * 4 = 860 bytes
    // long.
    for (int t = 0; t < 3; ++t) put32(b, 0);
}

// Builds a whole file in the order the loader reads it. Tests patch it by byte offset: the vertex
// count is at 13 and the vertices start at 25, so with 24 vertex bytes the cluster count is at 49.
// The stride must not be zero, as the vertex count is divided by it.
Bytes grsFile(const Bytes& vertices, u32 stride, const std::vector<Cluster>& clusters, u32 settings) {
    Bytes b = {'G', 'R', 'S', 0, 0xD0, 0x0F, 0x5A, 0x5A, 1};
    put32(b, 1);  // chain blades
    put32(b, static_cast<u32>(vertices.size() / stride));
    put32(b, stride);
    // The longest blade, by which the cluster boxes are widened when the tree is built.
    putF(b, 100.0f);
    b.insert(b.end(), vertices.begin(), vertices.end());
    put32(b, static_cast<u32>(clusters.size()));
    for (const Cluster& c : clusters) {
        put32(b, static_cast<u32>(c.base));
        put32(b, c.vertices);
        put32(b, c.indices);
        for (f32 f : c.scale) putF(b, f);
        for (f32 f : c.offset) putF(b, f);
    }
    put32(b, settings);
    // Seeds 1000 apart keep the records' values from overlapping, since one record spans 212 of
    // them.
    for (u32 i = 0; i < settings; ++i) putSetting(b, 1000.0f * static_cast<f32>(i + 1));
    return b;
}

bool load(cResource& r, const Bytes& b) {
    // An empty vector may give a null data pointer, so a spare byte is used instead; the stream is
    // still told a length of 0.
    Bytes copy = b.empty() ? Bytes(1) : b;
    VxMemoryStream s(copy.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    return r.load(&s);
}

// Copies out as many bytes as tell() reports, since the growing buffer may be larger than what was
// written.
Bytes save(cResource& r, bool expected = true) {
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_EQ(r.save(&out), expected);
    return Bytes(out.getBuffer(), out.getBuffer() + out.tell());
}

// Provides the sRender that the resources' device objects go through. A test that makes such
// objects releases its resources and then calls runDeferred, while render still exists.
class GrassField : public gputest::NullFixture {
protected:
    void SetUp() override {
        gputest::NullFixture::SetUp();
        render = new sRender(sRender::kRegistriesOnly);
        render->setDevice(device, context);
    }
    void TearDown() override {
        delete render;
        gputest::NullFixture::TearDown();
    }
    // Lets the device objects given back in the frame go.
    void runDeferred() {
        render->advanceFrame();
        render->flushDeferredDeletes();
    }
    sRender* render = nullptr;
};

const Bytes kVertices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

TEST_F(GrassField, LoadsBoundsTreeAndSettingsAndSavesBack) {
    // In x the boxes span 0 to 10, 500 to 501 and -300 to -296; the highest top is 10 + 4 = 14.
    const std::vector<Cluster> clusters = {
        {5, 2, 30, {10, 2, 10, 0}, {0, 0, 0, 0}},
        {7, 0, 6, {1, 1, 1, 0}, {500, 0, 0, 0}},  // no vertices: not saved
        {9, 3, 12, {4, 4, 4, 0}, {-300, 10, 0, 0}},
    };
    const Bytes file = grsFile(kVertices, 12, clusters, 3);
    {
        rGrass* r = new rGrass;
        ASSERT_TRUE(load(*r, file));
        EXPECT_TRUE(r->mUseComp);
        EXPECT_EQ(r->mBladeType, 1u);
        EXPECT_EQ(r->mVertexNum, 2u);
        ASSERT_EQ(r->getClusterNum(), 3u);
        EXPECT_EQ(r->getCluster(0)->mVertexBase, 5);
        EXPECT_EQ(r->getCluster(2)->mIndexCount, 12u);
        // Widened sideways and up by the longest blade, not below.
        ASSERT_NE(r->mClusterTree.mpRoot, nullptr);
        EXPECT_EQ(r->mClusterTree.mLeafCount, 3u);
        const VxAABB& all = r->mClusterTree.mpRoot->mpBound->mAABB;
        // The sides are -300 - 100 and 501 + 100, so the cluster without vertices still counts in
        // the tree. The top is 14 + 100, while the bottom stays at 0.
        EXPECT_EQ(all.minpos.x, -400.0f);
        EXPECT_EQ(all.minpos.y, 0.0f);
        EXPECT_EQ(all.maxpos.x, 601.0f);
        EXPECT_EQ(all.maxpos.y, 114.0f);
        // Settings 0-2 from the file; 3-7 keep their construction values.
        EXPECT_EQ(r->mSettingList[0].mWeightRoot, 1000.0f);
        // Float 2 of the third record; the next check takes float 211 of the second, the last
        // before the texture words, so a field read too many or too few would show.
        EXPECT_EQ(r->mSettingList[2].mRatio, 3002.0f);
        EXPECT_EQ(r->mSettingList[1].mSpecularPower, 2211.0f);
        EXPECT_EQ(r->mSettingList[3].mRatio, 0.0f);
        EXPECT_EQ(r->mSettingList[0].mTranslucent, 1.0f);
        EXPECT_EQ(r->mSettingList[0].mColorOne, 0xFFFFFFFFu);

        const Bytes out = save(*r);
        // Compares the flag byte, the four header words and the vertices. The cluster list behind
        // them differs by the dropped cluster.
        EXPECT_EQ(Bytes(out.begin() + 8, out.begin() + 25 + 24), Bytes(file.begin() + 8, file.begin() + 25 + 24));
        EXPECT_EQ(readLE32(out.data() + 49), 2u);  // the empty cluster is left out
        rGrass* again = new rGrass;
        ASSERT_TRUE(load(*again, out));
        EXPECT_EQ(again->getClusterNum(), 2u);
        // The file's third cluster has moved up to index 1.
        EXPECT_EQ(again->getCluster(1)->mVertexBase, 9);
        EXPECT_EQ(again->mSettingList[3].mRatio, 0.0f);
        // The second save has no empty cluster left to drop, so it must repeat the first byte for
        // byte.
        EXPECT_EQ(save(*again), out);
        again->release();
        r->release();
    }
    runDeferred();
}

TEST_F(GrassField, NoClustersNoTree) {
    rGrass* r = new rGrass;
    ASSERT_TRUE(load(*r, grsFile({}, 12, {}, 0)));
    EXPECT_EQ(r->mClusterTree.mpRoot, nullptr);
    EXPECT_EQ(r->getClusterNum(), 0u);
    // Setting 0 is constructed with a ratio of 1, unlike setting 3 in the test above, and a file
    // without settings leaves it so.
    EXPECT_EQ(r->mSettingList[0].mRatio, 1.0f);
    r->release();
    runDeferred();
}

TEST_F(GrassField, DamagedFilesLeaveTheResourceEmpty) {
    const Bytes good = grsFile(kVertices, 12, {{0, 1, 3, {1, 1, 1, 0}, {0, 0, 0, 0}}}, 2);
    Bytes magic = good;
    magic[2] = 'X';
    Bytes version = good;
    version[4] = 0xD1;
    Bytes manySettings = good;
    // The setting count follows the 25 header bytes, 24 vertex bytes, the cluster count and one
    // 44-byte cluster, at offset 97.
    writeLE32(manySettings.data() + 25 + 24 + 4 + 44, 9);
    Bytes hugeVertices = good;
    // 0x40000000 vertices of 12 bytes are 3 * 2^32 bytes, which would wrap to 0 in 32 bits and
    // look like a fitting size.
    writeLE32(hugeVertices.data() + 13, 0x40000000u);
    Bytes longPath = grsFile(kVertices, 12, {}, 1);
    // The first of the three path lengths in the last 12 bytes: it claims 261 bytes where 8
    // follow.
    writeLE32(longPath.data() + longPath.size() - 12, 261);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"magic", magic},
        {"version", version},
        {"more than eight settings", manySettings},
        {"vertex data past the end", hugeVertices},
        {"texture path past the end", longPath},
        {"cut in a setting", Bytes(good.begin(), good.end() - 20)},
        {"cut in the header", Bytes(good.begin(), good.begin() + 12)},
    };
    for (const auto& c : cases) {
        rGrass* r = new rGrass;
        EXPECT_FALSE(load(*r, c.bytes)) << c.name;
        // Some damage lies behind intact vertices and clusters, so these checks show that nothing
        // read before the failure is kept. The cut setting is the second one, yet setting 0 must
        // also still have its constructed ratio.
        EXPECT_EQ(r->getClusterNum(), 0u) << c.name;
        EXPECT_EQ(r->mpVertexBuffer, nullptr) << c.name;
        EXPECT_EQ(r->mSettingList[0].mRatio, 1.0f) << c.name;
        r->release();
    }
    runDeferred();
}

TEST(GrassChainBlades, DefaultTemplates) {
    rGrass::cSetting s;
    s.setScale(100.0f);
    const VxVector4* v = s.mChainPos;
    // Each blade has four levels of two edge points from root to tip, and w is the level divided
    // by 3.
    struct Expected {
        f32 x, y, z, w;
    } pos[8] = {{100, 0, 0, 0},
                {-100, 0, 0, 0},
                {125.91f, 61.28f, -2.58f, 0.33f},
                {-73.45f, 59.75f, 13.02f, 0.33f},
                {158.71f, 118.83f, -2.76f, 0.67f},
                {-38.93f, 115.11f, 26.67f, 0.67f},
                {202.6f, 167.42f, 0.83f, 1},
                {7.25f, 160.75f, 41.1f, 1}};
    for (u32 b = 0; b < 2; ++b) {
        for (u32 i = 0; i < 8; ++i) {
            const VxVector4& p = v[b * 8 + i];
            EXPECT_NEAR(p.x, pos[i].x, 0.01f) << b << " " << i;
            EXPECT_NEAR(p.y, pos[i].y, 0.01f) << b << " " << i;
            EXPECT_NEAR(p.z, pos[i].z, 0.01f) << b << " " << i;
            EXPECT_NEAR(p.w, pos[i].w, 0.01f) << b << " " << i;
        }
    }
    // The direction from the first edge point to the second over the full width of 200. At the
    // tip, x is (7.25 - 202.6) / 200 = -0.98 and z is (41.1 - 0.83) / 200 = 0.2.
    const Expected across[4] = {
        {-1, 0, 0, 0}, {-1, -0.01f, 0.08f, 0}, {-0.99f, -0.02f, 0.15f, 0}, {-0.98f, -0.03f, 0.2f, 0}};
    for (u32 k = 0; k < 4; ++k) {
        for (u32 side = 0; side < 2; ++side) {
            const VxVector4& a = s.mChainAcross[2 * k + side];
            EXPECT_NEAR(a.x, across[k].x, 0.006f) << k;
            EXPECT_NEAR(a.y, across[k].y, 0.006f) << k;
            EXPECT_NEAR(a.z, across[k].z, 0.006f) << k;
            EXPECT_EQ(a.w, 0.0f);
        }
    }
    // The expected values have two decimals, so 0.006 covers a rounding error of up to 0.005.
    EXPECT_NEAR(s.mChainNormal[0].x, 0.04f, 0.006f);
    EXPECT_NEAR(s.mChainNormal[0].y, -0.1f, 0.006f);
    EXPECT_NEAR(s.mChainNormal[0].z, 0.99f, 0.006f);
    EXPECT_NEAR(s.mChainNormal[7].x, 0.17f, 0.006f);
    EXPECT_NEAR(s.mChainNormal[7].y, -0.34f, 0.006f);
    EXPECT_NEAR(s.mChainNormal[7].z, 0.92f, 0.006f);
    EXPECT_EQ(s.mWeightRoot, 0.0f);
    EXPECT_EQ(s.mWeightTip, 1.0f);
}

TEST(GrassChainBlades, SizeLimitsColoursAndLazyRebuild) {
    rGrass::cSetting s;
    s.setScale(0.005f);
    EXPECT_NEAR(s.mChainPos[0].x, 0.01f, 1e-6f);  // half width raised to 0.01
    EXPECT_NEAR(s.mChainPos[1].x, -0.01f, 1e-6f);

    s.mColorOne = 0x7700'00FFu;  // red
    s.mColorTwo = 0x11FF'0000u;  // blue
    // The fourth components are set by hand to show that a rebuild keeps them and does not take
    // the colours' top bytes, 0x77 and 0x11.
    s.mColorOneF[3] = 0.25f;
    s.mColorDiffF[3] = 0.5f;
    s.mChainGrassParams[0].mPower = 0.0f;
    const VxVector4 before = s.mChainPos[6];
    EXPECT_EQ(s.mColorOneF[0], 1.0f);  // nothing recomputed yet
    EXPECT_EQ(s.mChainPos[6].x, before.x);
    VxPropertyList list;
    s.registerProperties(&list);
    // Setting the property triggers the rebuild, which also picks up the colours and power written
    // directly above.
    list.findByName("mAspect")->setF32(1.0f);
    EXPECT_NEAR(s.mColorOneF[0], 1.0f, 1e-6f);
    EXPECT_EQ(s.mColorOneF[1], 0.0f);
    EXPECT_EQ(s.mColorOneF[3], 0.25f);
    // The difference is the second colour minus the first: red 0 - 1, blue 1 - 0.
    EXPECT_NEAR(s.mColorDiffF[0], -1.0f, 1e-6f);
    EXPECT_NEAR(s.mColorDiffF[2], 1.0f, 1e-6f);
    EXPECT_EQ(s.mColorDiffF[3], 0.5f);
    EXPECT_NE(s.mChainPos[6].x, before.x);
    // The root level never moves.
    EXPECT_NEAR(s.mChainPos[0].x, 0.01f, 1e-6f);
    EXPECT_EQ(s.mChainAcross[0].x, -1.0f);
}

TEST_F(GrassField, SettingListFile) {
    Bytes file;
    put32(file, 10);
    put32(file, 8);
    for (u32 i = 0; i < 8; ++i) putSetting(file, static_cast<f32>(i));
    {
        rGrass2Setting* list = new rGrass2Setting;
        ASSERT_TRUE(load(*list, file));
        EXPECT_EQ(list->mSettingList[7].mWeightRoot, 7.0f);
        EXPECT_EQ(save(*list), file);
        // The count must be exactly eight. With 7 the file holds more data than needed, so running
        // out of bytes cannot be what refuses it.
        for (u32 count : {7u, 9u}) {
            Bytes wrong = file;
            writeLE32(wrong.data() + 4, count);
            rGrass2Setting* other = new rGrass2Setting;
            EXPECT_FALSE(load(*other, wrong)) << count;
            EXPECT_EQ(other->mSettingList[7].mWeightRoot, 0.0f);
            other->release();
        }
        Bytes version = file;
        writeLE32(version.data(), 11);
        EXPECT_FALSE(load(*list, version));
        // A cut file leaves the list as it was.
        EXPECT_FALSE(load(*list, Bytes(file.begin(), file.end() - 4)));
        EXPECT_EQ(list->mSettingList[7].mWeightRoot, 7.0f);
        list->release();
    }
}

}  // namespace

}  // namespace grass_field_resource_test
