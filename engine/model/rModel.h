#pragma once
// One mesh model loaded from a "mod" file: the joint hierarchy in bind
// pose, part records, material names, primitives (draw ranges with their
// state) with their bounding records, and the vertex and index data, which
// go into device buffers. After the load the model takes the material file
// of its own path and resolves every material name in it.
//
// The loader checks the whole file against its size before it builds
// anything: sections in file order, counts and offsets inside the file,
// every primitive's ranges inside its buffers, every joint, material and
// bounding reference inside its array. A refused file leaves the model
// empty. Loading runs on one thread; a loaded model is read-only and may be
// read from any thread.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rMaterial;
namespace nDraw {
class Material;
class VertexBuffer;
class IndexBuffer;
}  // namespace nDraw

class rModel : public cResource {
    VX_DTI_DECLARE(rModel)

public:
    static constexpr u16 kVersion = 210;
    static constexpr u32 kHeaderSize = 128;
    static constexpr u32 kMaxJoints = 255;
    static constexpr u8 kNoJoint = 255;
    static constexpr u32 kInlineMaterials = 4;
    static constexpr u32 kMaterialNameSize = 128;

    struct Joint {
        u8 mNo;
        u8 mParent;  // index in the joint array, 255 = root
        u8 mSymmetry;
        u8 mReserved0;
        u32 mReserved1;
        f32 mLength;
        f32 mOffset[3];
    };
    static_assert(sizeof(Joint) == 24);

    struct Part {
        u32 mPartNo;
        u8 mReserved[28];
    };
    static_assert(sizeof(Part) == 32);

    struct Primitive {
        u32 mPassMask;
        u32 mPartWord;  // bits 0-11 part, 12-23 material, 24-31 level-of-detail mask
        u8 mFlags;
        u8 mPriority;
        u8 mStride;
        u8 mTopology;  // bits 0-5
        u32 mReserved0;
        u32 mVertexOffset;
        u32 mVertexFormat;  // layout hash in bits 12-31; after the load the layout index in bits 0-11, or 0
        u32 mIndexStart;
        u32 mIndexNum;
        u32 mBaseVertex;
        u8 mReserved1;
        u8 mBoundingNum;
        u16 mBatch;  // from 1, computed at load
        u32 mReserved2;
        u32 mBoundingIndex;  // the first bounding record, set at load
        u32 getPart() const { return mPartWord & 0xfffu; }
        u32 getMaterial() const { return (mPartWord >> 12) & 0xfffu; }
    };
    static_assert(sizeof(Primitive) == 48);

    struct Bounding {
        u32 mJoint;
        u8 mReserved[12];
        f32 mSphere[4];
        f32 mMin[4];
        f32 mMax[4];
        f32 mAxes[3][4];
        f32 mCentre[4];
        f32 mExtent[4];
    };
    static_assert(sizeof(Bounding) == 144);

    rModel();
    ~rModel() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "mod"; }
    bool load(VxStream* stream) override;
    // Resolves the materials; always true.
    bool postLoad() override;
    void unload() override;

    // Takes the material file of the model's path and finds every material
    // name in it (the default material for names it lacks, or without it).
    void resolveMaterials();
    // Material n (n below the material count), else null.
    nDraw::Material* getMaterial(u32 n) const;
    rMaterial* getMaterialResource() const { return mpMaterialResource; }
    // The first primitive of the part; 0 (the first primitive) for none.
    s32 findPrimitiveByPart(u32 part) const;

    u16 getUpdateTextureWidth() const { return mUpdateWidth; }
    u16 getUpdateTextureHeight() const { return mUpdateHeight; }
    u32 getUpdatePresent() const { return mUpdatePresent; }
    const u32* getUpdateOffsets() const { return mpUpdateOffsets; }
    nDraw::VertexBuffer* getUpdateBuffer(u32 n) const { return n < 2 ? mpUpdateBuffers[n] : nullptr; }

    u32 getJointNum() const { return mJointNum; }
    const Joint* getJoints() const { return mpJoints; }
    const VxMatrix* getBindMatrices() const { return mpBindMatrices; }
    const VxMatrix* getFurtherMatrices() const { return mpFurtherMatrices; }
    const u8* getJointTable() const { return mJointTable; }
    // Vertex joint index -> joint index (255 = none): the joints in their
    // palette order, as the model's palette run holds their matrices.
    const u8* getJointPalette() const { return mJointPalette; }
    u32 getPrimitiveNum() const { return mPrimitiveNum; }
    const Primitive* getPrimitives() const { return mpPrimitives; }
    const Bounding* getBoundings() const { return mpBoundings; }
    // The first bounding record of a primitive of this model.
    const Bounding* getBounding(const Primitive& p) const { return mpBoundings + p.mBoundingIndex; }
    u32 getBoundingNum() const { return mBoundingNum; }
    u32 getPartNum() const { return mPartNum; }
    const Part* getParts() const { return mpParts; }
    u32 getMaterialNum() const { return mMaterialNum; }
    const char* getMaterialName(u32 n) const {
        return n < mMaterialNum ? mpMaterialNames + size_t{n} * kMaterialNameSize : nullptr;
    }
    u32 getPolygonNum() const { return mPolygonNum; }
    u32 getVertexNum() const { return mVertexNum; }
    u32 getIndexNum() const { return mIndexNum; }
    u32 getVertexDataSize() const { return mVertexDataSize; }
    nDraw::VertexBuffer* getVertexBuffer() const { return mpVertexBuffer; }
    nDraw::IndexBuffer* getIndexBuffer() const { return mpIndexBuffer; }
    f32 getPositionScale() const { return mPositionScale; }
    const VxVector4& getPositionOffset() const { return mPositionOffset; }
    const VxVector4& getBoundingSphere() const { return mSphere; }
    const VxVector4& getBoxMin() const { return mBoxMin; }
    const VxVector4& getBoxMax() const { return mBoxMax; }
    const u8* getKeptHeaderBytes() const { return mKept; }

    // A primitive's vertex-format word with the renderer's input-layout
    // index in its low 12 bits, or 0 when the renderer has no layout of
    // that hash.
    static u32 resolveVertexFormat(u32 formatWord);

private:
    struct Layout;
    bool build(VxStream* stream);
    // Steps of build.
    static void readLayout(const u8* header, Layout* layout);
    void carveBlock(const Layout& l);
    void takeBounds(const u8* header, const Layout& l);
    bool check(const Layout& l, const u8* table, const u16* indices, const u8* update, u64 updateSize) const;
    void computeBatches();

    Joint* mpJoints = nullptr;
    u32 mJointNum = 0;
    VxMatrix* mpBindMatrices = nullptr;
    VxMatrix* mpFurtherMatrices = nullptr;
    Primitive* mpPrimitives = nullptr;
    u32 mPrimitiveNum = 0;
    Bounding* mpBoundings = nullptr;
    u32 mBoundingNum = 0;
    u32 mMaterialNum = 0;
    u32 mPolygonNum = 0;
    u32 mVertexNum = 0;
    u32 mIndexNum = 0;
    u32 mPartNum = 0;
    Part* mpParts = nullptr;
    u32 mVertexDataSize = 0;
    nDraw::IndexBuffer* mpIndexBuffer = nullptr;
    nDraw::VertexBuffer* mpVertexBuffer = nullptr;
    f32 mPositionScale = 1.0f;
    VxVector4 mSphere{};
    VxVector4 mBoxMin{};
    VxVector4 mBoxMax{};
    u8 mKept[16] = {};
    nDraw::Material* mInlineMaterials[kInlineMaterials] = {};
    VxVector4 mPositionOffset{};
    u8 mJointTable[256];
    u8 mJointPalette[256];
    rMaterial* mpMaterialResource = nullptr;
    nDraw::Material** mppMaterials = nullptr;
    u32 mResolvedNum = 0;
    char* mpMaterialNames = nullptr;
    u16 mUpdateWidth = 0;
    u16 mUpdateHeight = 0;
    u32* mpUpdateOffsets = nullptr;
    u32 mUpdatePresent = 0;
    nDraw::VertexBuffer* mpUpdateBuffers[2] = {};
    u8* mpBlock = nullptr;
};
