// The deform weight map: its file read into device textures and buffers
// and written back, and the files it refuses.
#include "engine/animation/rDeformWeightMap.h"

#include <gtest/gtest.h>

#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "testing/SoftBodyFixture.h"

namespace softbody_weight_map_test {

using namespace softbodytest;

using WeightMapTest = SoftBodyFixture;

// Loads deform weight maps from byte images made by buildMap(), checks the tables and device
// objects that result, and writes maps back with saveMap(). The save tests compare whole images,
// so reader and writer have to change together. The refusal tests feed damaged or shortened images
// to a map object that has already been loaded, and expect load() to return false and leave it
// without LOD records.
TEST_F(WeightMapTest, LoadsSetupValuesTablesAndTextures) {
    MapDesc desc;
    desc.baseJoint = 12;
    rDeformWeightMap* map = loadMap(buildMap(desc));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->mGrassWind);
    EXPECT_FALSE(map->mDetailedWind);
    EXPECT_TRUE(map->mPseudoWind);
    EXPECT_FLOAT_EQ(map->mWindScalePoint, 81.0f);
    EXPECT_EQ(map->mSbcType, 0x1234u);
    EXPECT_EQ(map->mColliderType, 3u);
    EXPECT_FALSE(map->mResetRestart);
    EXPECT_EQ(map->mMaxIterate, 2u);
    EXPECT_FLOAT_EQ(map->mGravity.y, -900.0f);
    EXPECT_EQ(map->mGravity.w, 0.0f);
    EXPECT_FLOAT_EQ(map->mAvoidZFight, 1.5f);
    EXPECT_EQ(map->BaseJointNo, 12);
    EXPECT_TRUE(map->mLocalOnly);
    EXPECT_EQ(map->mStreamStride, 12u);
    EXPECT_EQ(map->mExtraTable, (std::vector<u32>{7, 8}));
    EXPECT_EQ(map->mPrimNum, 3u);
    EXPECT_EQ(map->getPrimDeform(1), 0u);
    EXPECT_EQ(map->getPrimOffset(2), 24u);
    // The table has 3 entries, so index 3 is the first one past its end and is answered with 0.
    EXPECT_EQ(map->getPrimDeform(3), 0u);

    const rDeformWeightMap::Lod* lod = map->getLod(0);
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->mSimCount, 100u);
    EXPECT_EQ(lod->mRowNum, 2u);
    EXPECT_EQ(lod->mWindCount, 200u);
    ASSERT_NE(lod->mpSkinTex[1], nullptr);
    EXPECT_EQ(lod->mpSkinTex[1]->getFormat(), 1u);
    EXPECT_EQ(lod->mpSkinTex[0]->getFormat(), 2u);
    EXPECT_EQ(lod->mpInitTex->getWidth(), 32u);
    EXPECT_EQ(lod->mpInitTex->getHeight(), 2u);
    ASSERT_NE(lod->mpVertexBuffer, nullptr);
    EXPECT_EQ(lod->mpVertexBuffer->getSize(), 24u);

    // The full-target quad as a triangle strip.
    ASSERT_NE(map->mpQuadVB, nullptr);
    const auto* quad = static_cast<const f32*>(map->mpQuadVB->map(0));
    ASSERT_NE(quad, nullptr);
    // The pairs are x and y in strip order: top left, bottom left, top right, bottom right.
    const f32 expected[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(quad[i], expected[i]) << i;
    map->mpQuadVB->unmap();
}

TEST_F(WeightMapTest, SaveReproducesTheFile) {
    struct Case {
        const char* name;
        MapDesc desc;
    };
    std::vector<Case> cases;
    cases.push_back({"one LOD", MapDesc{}});
    MapDesc two;
    two.lodNum = 2;
    two.rows = {3, 1};
    cases.push_back({"two LODs", two});
    // With these sizes at zero the file holds counts with no data behind them, and both directions
    // have to cope with that.
    MapDesc empty;
    empty.extra = {};
    empty.primDeform = {};
    empty.primOffset = {};
    empty.vertexBytes = 0;
    cases.push_back({"empty tables", empty});
    for (const Case& c : cases) {
        const std::vector<u8> bytes = buildMap(c.desc);
        rDeformWeightMap* map = loadMap(bytes);
        ASSERT_NE(map, nullptr) << c.name;
        // Comparing every byte catches a field that is dropped or altered on the way, even one
        // that no other test reads.
        EXPECT_EQ(saveMap(map), bytes) << c.name;
    }
}

TEST_F(WeightMapTest, NormalisesVersionWordFlagsAndZeroLodCount) {
    MapDesc desc;
    // The low byte of 0x135 is 0x35, which is 53, and load() accepts the word as that version. It
    // is saved as plain 53.
    desc.version = 0x135;
    // The word ends up in a bool, so 2 loads as true and is saved as 1.
    desc.flagWord = 2;
    desc.lodNum = 0;
    rDeformWeightMap* map = loadMap(buildMap(desc));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->mGrassWind);
    // A LOD count of 0 still carries one block.
    EXPECT_EQ(map->mLodNum, 0u);
    EXPECT_EQ(map->getLodRecordNum(), 1u);
    EXPECT_EQ(map->getLod(0)->mRowNum, 2u);

    // Just the version and flag words are normalised. The LOD count of 0 has to survive the round
    // trip, although one block is stored with it.
    MapDesc canonical = desc;
    canonical.version = 53;
    canonical.flagWord = 1;
    EXPECT_EQ(saveMap(map), buildMap(canonical));
}

TEST_F(WeightMapTest, RefusesOtherFilesAndEndsEmpty) {
    const std::vector<u8> good = buildMap(MapDesc{});
    rDeformWeightMap* map = loadMap(good);
    ASSERT_NE(map, nullptr);
    // Overwrites one 32-bit word in a copy of the good image, so the cases do not affect each
    // other.
    auto patched = [&good](u32 offset, u32 value) {
        std::vector<u8> bytes = good;
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    std::vector<u8> cut = good;
    cut.resize(cut.size() - 4);
    // The row count is the second word of the first LOD block, right behind the header.
    constexpr u32 kRows = rDeformWeightMap::kHeaderSize + 4;
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        bool otherKind;  // refused before the set-up values are read
    };
    const std::vector<Case> cases = {
        {"magic", patched(0, 0x004D5745), true},
        {"version", patched(4, 52), true},
        {"nothing", {}, true},
        {"rows beyond the texture limit", patched(kRows, 0x4000), false},
        {"rows beyond the file", patched(kRows, 0x1000), false},
        {"LODs beyond the file", patched(132, 0x0FFFFFFF), false},
        {"tables cut short", cut, false},
    };
    for (const Case& c : cases) {
        VxMemoryStream again(const_cast<u8*>(good.data()), static_cast<u32>(good.size()), VxMemoryStream::FLAG_READ);
        // A good load before every case fills the map again, so the empty state checked below has
        // to come from the refused load and not from an earlier case.
        ASSERT_TRUE(map->load(&again));
        // A marker that shows whether the refused load got as far as overwriting the set-up
        // values.
        map->mAlpha = 0.3f;
        VxMemoryStream s(const_cast<u8*>(c.bytes.data()), static_cast<u32>(c.bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_FALSE(map->load(&s)) << c.name;
        EXPECT_EQ(map->getLodRecordNum(), 0u) << c.name;
        EXPECT_EQ(map->mpQuadVB, nullptr) << c.name;
        EXPECT_EQ(map->mPrimNum, 0u) << c.name;
        EXPECT_TRUE(map->mExtraTable.empty()) << c.name;
        // A file turned away at its magic or version must leave the set-up values alone. The other
        // cases fail after those were read, so nothing is asked of mAlpha there.
        if (c.otherKind) {
            EXPECT_FLOAT_EQ(map->mAlpha, 0.3f) << c.name;
        }
    }
}

TEST_F(WeightMapTest, FreshResourceSavesItsDefaults) {
    rDeformWeightMap map;
    EXPECT_EQ(map.mAttr, 22u);
    EXPECT_STREQ(map.getExtension(), "dwm");
    const std::vector<u8> bytes = saveMap(&map);
    // Header, one empty LOD block (16 bytes) and the empty trailer.
    ASSERT_EQ(bytes.size(), rDeformWeightMap::kHeaderSize + 16 + 12);
    rDeformWeightMap* back = loadMap(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mSbcFilter, 0x3FFFFFFFu);
    EXPECT_EQ(back->BaseJointNo, -1);
    EXPECT_TRUE(back->mResetRestart);
    EXPECT_FLOAT_EQ(back->mSoundThreashold, 100.0f);
    // The block without rows creates no texture, so users of a LOD record have to expect null
    // here.
    EXPECT_EQ(back->getLod(0)->mpInitTex, nullptr);
}

TEST_F(WeightMapTest, EveryCutShortFileIsRefusedWhole) {
    const std::vector<u8> good = buildMap(MapDesc{});
    rDeformWeightMap* map = loadMap(good);
    ASSERT_NE(map, nullptr);
    // Every cut leaves counted data or a count missing.
    std::vector<size_t> sizes;
    // 97 is no multiple of 4, so the cuts fall inside words as well as between them. The first
    // size, 0, is the empty file.
    for (size_t size = 0; size < good.size(); size += 97) sizes.push_back(size);
    // Cuts in the trailer's words and in the size word of the vertex data.
    for (size_t back : {1u, 4u, 12u, 16u, 20u, 24u, 28u, 36u, 44u, 48u, 52u}) sizes.push_back(good.size() - back);
    for (size_t size : sizes) {
        std::vector<u8> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        VxMemoryStream s(cut.data(), static_cast<u32>(cut.size()), VxMemoryStream::FLAG_READ);
        // The same map takes every cut. The first refusal empties it, so the later ones also show
        // that an emptied map can be loaded into again without gaining records.
        EXPECT_FALSE(map->load(&s)) << size;
        EXPECT_EQ(map->getLodRecordNum(), 0u) << size;
    }
}

}  // namespace softbody_weight_map_test
