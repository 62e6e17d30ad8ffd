#pragma once
// A first-generation grass field ("grs"): one GPU vertex buffer of blade
// vertices (quantised by the tool that made the file), the clusters that
// cut it into drawable pieces, a bounding-box tree over the clusters for
// culling, and eight blade settings with textures, colours, shading values
// and the templates of the bent chain blades.
//
// File (little-endian, packed): magic "GRS\0", u16 version 0x0FD0, two
// reserved bytes, u8 use-comp flag, u32 blade type, u32 vertex count V,
// u32 vertex stride S, f32 longest blade, V x S bytes of vertex data, u32
// cluster count C, C cluster records of 44 bytes, u32 setting count N (at
// most 8), N setting records of 848 bytes each followed by three texture
// references (u32 length L including the terminator, 0 for none; then u32
// class identifier and L path bytes). A file that is cut short, carries
// more than eight settings or a texture path longer than 260 bytes, is
// refused and the resource stays empty.
//
// Loading builds the cluster tree on the loader's thread; the resource is
// only read afterwards. The settings' setters run where properties are
// edited.

#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"
#include "engine/math/VxCurve.h"
#include "engine/math/VxVector.h"
#include "engine/world/cClusterTree.h"

class cDraw;
namespace nDraw {
class VertexBuffer;
}

class rGrass : public cResource {
    VX_DTI_DECLARE(rGrass)

public:
    static constexpr u32 kMagic = 0x00535247;  // "GRS\0"
    static constexpr u16 kVersion = 0x0FD0;
    static constexpr u32 kSettingNum = 8;
    static constexpr u32 kHeaderSize = 25;
    static constexpr u32 kClusterRecordSize = 44;
    static constexpr u32 kSettingRecordSize = 848;
    // Texture paths, the terminator included.
    static constexpr u32 kTexturePathMax = 260;

    // The bending of one chain blade.
    class cChainGrass : public VxObject {
        VX_DTI_DECLARE(cChainGrass)

    public:
        void registerProperties(VxPropertyList* list) override;

        VxVector4 mDirection{0.32f, 0.95f, 0.08f, 0.0f};
        f32 mPower = 24.0f;
        f32 mTheta = 0.1f;
    };

    // One blade setting.
    class cSetting : public VxObject {
        VX_DTI_DECLARE(cSetting)

    public:
        static constexpr u32 kChainVertices = 16;  // two blades of eight

        cSetting();
        // Releases the three textures.
        ~cSetting() override;
        cSetting(const cSetting&) = delete;
        cSetting& operator=(const cSetting&) = delete;

        void registerProperties(VxPropertyList* list) override;

        // Reads one setting record at `at` (the texture references with it);
        // false when the record runs past the bytes.
        bool load(const u8* data, u32 size, u32* at);
        // Steps over one setting record at `at` without reading it; false
        // when it runs past the bytes or a texture path is too long or not
        // terminated.
        static bool skipRecord(const u8* data, u32 size, u32* at);
        // Appends one setting record.
        void save(std::vector<u8>* out) const;

        // Store the value and rebuild the chain templates, weights and
        // float colours.
        void setScale(f32 scale);
        void setAspect(f32 aspect);
        f32 getScale() const { return mScale; }
        f32 getAspect() const { return mAspect; }
        // The chain-blade templates from the size, weight curve and bending
        // parameters, with the root and tip weights and float colours.
        void buildChainBlades();

        // Release the held texture; a texture flagged native (mAttr bit 3)
        // is replaced by the one the resource system has under its path,
        // any other is kept with a reference of its own.
        void setAlbedoMap(cResource* texture) { setTexture(&mpAlbedoMap, texture); }
        void setMaskMap(cResource* texture) { setTexture(&mpMaskMap, texture); }
        void setNormalMap(cResource* texture) { setTexture(&mpNormalMap, texture); }

        f32 mRatio = 0.0f;
        VxVector4 mChainPos[kChainVertices];
        VxVector4 mChainNormal[kChainVertices];
        VxVector4 mChainAcross[kChainVertices];
        VxVector4 mChainUV[kChainVertices];
        VxHermiteCurve mWeightCurve;
        f32 mWeightRoot = 0.0f;
        f32 mWeightTip = 1.0f;
        cChainGrass mChainGrassParams[2];
        cResource* mpAlbedoMap = nullptr;
        cResource* mpMaskMap = nullptr;
        cResource* mpNormalMap = nullptr;
        f32 mSpecularPower = 5.0f;
        f32 mTranslucent = 1.0f;
        f32 mScale = 100.0f;
        f32 mAspect = 1.0f;
        f32 mBegin = 0.0f;
        f32 mWidth = 0.0f;
        u32 mColorOne = 0xFFFFFFFFu;
        u32 mColorTwo = 0xFFFFFFFFu;
        f32 mAmplification = 100.0f;
        f32 mFrequency = 1.0f;
        f32 mWindPhase = 0.0f;
        f32 mWindBlend = 0.0f;
        f32 mColorOneF[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        f32 mColorDiffF[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    private:
        static void setTexture(cResource** slot, cResource* texture);
        cResource* getAlbedoMap() const { return mpAlbedoMap; }
        cResource* getMaskMap() const { return mpMaskMap; }
        cResource* getNormalMap() const { return mpNormalMap; }
        void setAlbedoProperty(cResource* const* t) { setAlbedoMap(t ? *t : nullptr); }
        void setMaskProperty(cResource* const* t) { setMaskMap(t ? *t : nullptr); }
        void setNormalProperty(cResource* const* t) { setNormalMap(t ? *t : nullptr); }
    };

    // One cluster: a run of the field's vertices drawn with shared indices.
    class cCluster : public VxObject {
        VX_DTI_DECLARE(cCluster)

    public:
        cCluster();
        void registerProperties(VxPropertyList* list) override;

        // One 44-byte record.
        void load(const u8* record);
        void save(u8* record) const;

        // The cluster's blades as indexed draws of at most batchIndices
        // indices each, the base vertex advancing by vertexStep per batch
        // from mVertexBase + firstVertex; a last shorter draw for the rest.
        void draw(cDraw* draw, u32 indexCount, u32 batchIndices, s32 firstVertex, s32 vertexStep) const;

        u32 mIndexCount = 0;
        u32 mVertexCount = 0;
        s32 mVertexBase = 0;
        f32 mCameraDistance = 0.0f;
        VxVector4 mDequantizationCoordScale{};
        VxVector4 mDequantizationCoordOffset{};
        u8 mSampleIndex = 0;
        VxVector4 mCornerSamples[2][8];
    };

    rGrass();
    ~rGrass() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "grs"; }
    bool load(VxStream* stream) override;
    // Reads the vertex data back from the device buffer: false when it
    // cannot be mapped.
    bool save(VxStream* stream) override;
    // Empties the clusters, the tree and the vertex data; the settings stay.
    void unload() override;
    VxArray* getExtraList() { return &mExtraList; }

    u32 getClusterNum() const { return mClusters.getLength(); }
    cCluster* getCluster(u32 i) const;

    cClusterTree mClusterTree;
    VxArray mExtraList;
    VxArray mClusters;
    bool mUseComp = true;
    u32 mVertexNum = 0;
    u32 mVertexStride = 12;
    u32 mBladeType = 0;
    f32 mMaxLength = 100.0f;
    nDraw::VertexBuffer* mpVertexBuffer = nullptr;
    cSetting mSettingList[kSettingNum];
};
