#pragma once
// Soft-body test support: a render system over the null device (the weight
// map and the unit make device textures), weight-map files built in memory
// with recognisable texel and vertex bytes, and loading them.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/rDeformWeightMap.h"
#include "engine/core/VxMemoryStream.h"
#include "testing/FullRenderFixture.h"

namespace softbodytest {

// The parts of a weight-map file a test varies.
struct MapDesc {
    u32 version = 53;
    u32 magic = rDeformWeightMap::kMagic;
    u32 flagWord = 1;  // written for mGrassWind
    u32 colliderFlag = 0;
    u32 lodNum = 1;
    std::vector<u32> rows = {2};  // one entry per LOD block
    u32 vertexBytes = 24;
    u32 streamStride = 12;
    std::vector<u32> extra = {7, 8};
    std::vector<u32> primDeform = {1, 0, 1};
    std::vector<u32> primOffset = {0, 12, 24};
    s32 baseJoint = -1;
    f32 soundThreshold = 250.0f;
};

inline void put32(std::vector<u8>& out, u32 v) {
    const u8* b = reinterpret_cast<const u8*>(&v);
    out.insert(out.end(), b, b + 4);
}
inline void putF(std::vector<u8>& out, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    put32(out, w);
}

// A file as the offline tool writes it; texel bytes count up from a seed
// per texture so that a copy in the wrong place shows.
inline std::vector<u8> buildMap(const MapDesc& s) {
    std::vector<u8> f;
    put32(f, s.magic);
    put32(f, s.version);
    put32(f, s.flagWord);  // mGrassWind
    put32(f, 0);  // mDetailedWind
    put32(f, 1);  // mPseudoWind
    putF(f, 81.0f);  // mWindScalePoint
    putF(f, 11.0f);  // mWindScaleDirection
    put32(f, 1);  // mNCollision
    putF(f, 0.5f);  // mNCGlobalWeight
    put32(f, 0);  // mImageSpaceCollision
    put32(f, 1);  // reserved flag
    put32(f, 1);  // mScrCollision
    put32(f, 0x1234);  // mSbcType
    put32(f, 0x5678);  // mSbcFilter
    put32(f, s.colliderFlag);
    put32(f, 3);  // mColliderType
    put32(f, 0x77);  // mColliderFilter
    putF(f, 4.0f);  // mVtxColSize
    put32(f, 0);  // mResetRestart
    put32(f, 1);  // mSimCulling
    putF(f, 0.75f);  // mAlpha
    put32(f, 2);  // mMaxIterate
    putF(f, 1.0f);
    putF(f, -900.0f);
    putF(f, 2.0f);  // mGravity
    putF(f, 0.125f);  // mWeightOffset
    putF(f, 1.5f);  // mAvoidZFight
    putF(f, 0.25f);  // mWorldCoeffTrans
    putF(f, 0.5f);  // mWorldCoeffRot
    put32(f, static_cast<u32>(s.baseJoint));
    put32(f, 0xF0);  // mWindGroupMask
    putF(f, s.soundThreshold);
    put32(f, 1);  // mLocalOnly
    put32(f, s.lodNum);
    const u32 blocks = s.lodNum ? s.lodNum : 1;
    for (u32 i = 0; i < blocks; ++i) {
        const u32 n = i < s.rows.size() ? s.rows[i] : s.rows.back();
        put32(f, 100 + i);  // first count word
        put32(f, n);
        put32(f, 200 + i);  // second count word
        for (u32 t = 0; t < 14; ++t) {
            const u32 bytes = rDeformWeightMap::textureFormat(t) == 1 ? 512u : 256u;
            for (u32 b = 0; b < bytes * n; ++b) f.push_back(static_cast<u8>(b * 7 + t * 13 + i * 29));
        }
        put32(f, s.vertexBytes);
        for (u32 b = 0; b < s.vertexBytes; ++b) f.push_back(static_cast<u8>(b + 1 + i));
    }
    put32(f, s.streamStride);
    put32(f, static_cast<u32>(s.extra.size()));
    for (u32 v : s.extra) put32(f, v);
    put32(f, static_cast<u32>(s.primDeform.size()));
    for (u32 v : s.primDeform) put32(f, v);
    for (u32 v : s.primOffset) put32(f, v);
    return f;
}

class SoftBodyFixture : public rendertest::FullRenderFixture {
protected:
    void SetUp() override {
        FullRenderFixture::SetUp();
        make(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD);
        render->beginFrame();
    }
    void TearDown() override {
        for (rDeformWeightMap* m : maps) m->release();
        maps.clear();
        if (render->isFrameOpen()) render->endFrame();
        FullRenderFixture::TearDown();
    }

    // A loaded map (held by the fixture), or null when the load failed.
    rDeformWeightMap* loadMap(const std::vector<u8>& bytes) {
        auto* map = new rDeformWeightMap();
        maps.push_back(map);
        VxMemoryStream s(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        return map->load(&s) ? map : nullptr;
    }

    static std::vector<u8> saveMap(rDeformWeightMap* map) {
        VxMemoryStream out;
        EXPECT_TRUE(map->save(&out));
        return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
    }

    std::vector<rDeformWeightMap*> maps;
};

}  // namespace softbodytest
