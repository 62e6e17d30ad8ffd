#pragma once
// Primitive contexts and their pools. Every recorder worker slot owns one
// context (cPrim): its record list with a layer stack (cPrimTagList), a
// window into the shared vertex arena (cPrimBuffer) and a window into the
// shared state table (cPrimTexHandle). Recording touches only the caller's
// own context; the shared pools are taken under the primitive system's
// lock a window at a time.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

class cDraw;
class cPrimBuffer;
class uBaseModel;

namespace nPrim {

// A caller-owned set of ten parameter blocks, read at the flush.
struct ParamSet {
    const void* mParam[10];
};

// One recorded primitive. Header: bits 0-4 kind, 5-15 blend mode, 16-25
// state index (0 none), 30-31 cleared on push. Sort key: bits 27-31 target
// set, 12-26 depth, 0-11 object id.
struct Record {
    u32 mHeader;
    u32 mFlags;
    u32 mKey;
    cPrimBuffer* mpBuffer;
    const ParamSet* mpParams;
    const void* mpVertices;  // 32-byte vertices
    uintptr_t mWord6;
    u32 mVertexNum;
    u32 mIndexNum;  // kinds 19 and 20 only
    u32 mWord9;
};

struct SortEntry {
    Record* mpRecord;
    u32 mKey;
};

// A state-table entry: flags (bit 0 source 0 is a texture holder, bit 1 a
// texture, bits 2-4 sources 1-3 present, bit 5 source 0 read at its texel
// centres unfiltered: a screen quad that shows it texel for texel) and four
// sources.
struct StateEntry {
    u32 mFlags;
    const void* mpSource[4];
    bool operator==(const StateEntry& o) const {
        return mFlags == o.mFlags && mpSource[0] == o.mpSource[0] && mpSource[1] == o.mpSource[1] &&
            mpSource[2] == o.mpSource[2] && mpSource[3] == o.mpSource[3];
    }
};

// The state entry's flag of a source 0 read at its texel centres.
inline constexpr u32 kStateTexelForTexel = 1u << 5;

inline constexpr u32 kVertexSize = 32;
inline constexpr u32 kTagSize = sizeof(Record) + sizeof(SortEntry);

// Property view of one editable vertex.
class PrimVertex : public VxObject {
    VX_DTI_DECLARE(PrimVertex)

public:
    explicit PrimVertex(u32 mask = 0xFFFFFFFFu) : mMask(mask) {}
    void registerProperties(VxPropertyList* list) override;

    f32 mPos[3] = {};
    u32 mColor = 0;
    f32 mScale = 1.0f;
    u32 mHdrIntensity = 256;
    u32 mBinormal = 0;
    f32 mTexCoordU = 0.0f;
    f32 mTexCoordV = 0.0f;
    VxVector4 mNormal = {};
    VxVector4 mTangent = {};
    u32 mMask;
};

}  // namespace nPrim

class cPrimObj : public VxObject {
    VX_DTI_DECLARE(cPrimObj)
};

class cPrimTagList : public cPrimObj {
    VX_DTI_DECLARE(cPrimTagList)

public:
    static constexpr u32 kLayers = 6;
    struct Layer {
        nPrim::Record* mpRecords;
        nPrim::SortEntry* mpSort;
        u32 mCount;
        u32 mValue;
    };

    void registerProperties(VxPropertyList* list) override;
    void setStorage(nPrim::Record* records, nPrim::SortEntry* sort, u32 capacity);
    void reset();
    u32 pushLayer();
    u32 popLayer();
    const Layer* getTopLayer() const { return mLayerNum ? &mLayers[mLayerNum - 1] : nullptr; }
    Layer* editTopLayer() { return mLayerNum ? &mLayers[mLayerNum - 1] : nullptr; }
    u32 getLayerNum() const { return mLayerNum; }
    u32 getTotal() const { return mTotal; }
    u32 getCapacity() const { return mTagSize; }

    Layer mLayers[kLayers] = {};
    u32 mLayerNum = 0;
    nPrim::Record* mpRecordBase = nullptr;
    nPrim::SortEntry* mpSortBase = nullptr;
    nPrim::Record* mpRecordWrite = nullptr;
    nPrim::SortEntry* mpSortWrite = nullptr;
    u32 mTagSize = 0;
    u32 mTotal = 0;
};

class cPrimTagManager : public cPrimObj {
    VX_DTI_DECLARE(cPrimTagManager)

public:
    ~cPrimTagManager() override;
    // Takes the storage; false when it cannot be had.
    bool init(u32 totalBytes);
    void split(class cPrim* const* contexts, u32 n);
    s32 getTagNum() const { return mTagNum; }

private:
    nPrim::Record* mpRecords = nullptr;
    nPrim::SortEntry* mpSort = nullptr;
    u32 mTotalBytes = 0;
    s32 mTagNum = 0;
};

class cPrimBuffer : public cPrimObj {
    VX_DTI_DECLARE(cPrimBuffer)

public:
    static constexpr u32 kWindow = 0x20000;
    void registerProperties(VxPropertyList* list) override;
    void clear();
    // A new window of up to `size` bytes from the arena (the rest of the
    // old one is abandoned).
    void reserve(u32 size);
    void commit() {
        mpWrite += mPending;
        mUsed += mPending;
        mPending = 0;
    }

    u32 mPending = 0;
    u32 mCapacity = 0;
    u32 mUsed = 0;
    u8* mpBegin = nullptr;
    u8* mpWrite = nullptr;
};

class cPrimBufferManager : public cPrimObj {
    VX_DTI_DECLARE(cPrimBufferManager)

public:
    ~cPrimBufferManager() override;
    void registerProperties(VxPropertyList* list) override;
    bool init(u32 totalBytes);
    void rewind() {
        mpWrite = mpBase;
        mUsed = 0;
    }
    // Grants min(size, what is left); null with *granted 0 when nothing is.
    u8* take(u32 size, u32* granted);

    u8* mpBase = nullptr;
    u8* mpWrite = nullptr;
    u32 mTotalSize = 0;
    u32 mUsed = 0;
};

class cPrimTexHandle : public cPrimObj {
    VX_DTI_DECLARE(cPrimTexHandle)

public:
    static constexpr u32 kWindow = 64;
    void clear() {
        mpEntries = nullptr;
        mUsed = mCapacity = mFirst = 0;
    }
    // Takes the next window of the table; false when none is granted.
    bool refill();

    nPrim::StateEntry* mpEntries = nullptr;
    u32 mUsed = 0;
    u32 mCapacity = 0;
    u32 mFirst = 0;
};

class cPrimTexHandleManager : public cPrimObj {
    VX_DTI_DECLARE(cPrimTexHandleManager)

public:
    // Entries 1-1023 can be named by the header's ten-bit field.
    static constexpr u32 kNameable = 1024;
    ~cPrimTexHandleManager() override;
    void registerProperties(VxPropertyList* list) override;
    bool init(u32 count);
    // Up to `want` entries from `used` on (first index in *first), never
    // one the header cannot name; used advances by `want`.
    u32 take(u32 want, u32* first);
    const nPrim::StateEntry* get(u32 index) const {
        return index && index < mUsedLimit() ? &mpEntries[index] : nullptr;
    }
    nPrim::StateEntry* entries() { return mpEntries; }
    void rewind() { mUsed = 1; }

    nPrim::StateEntry* mpEntries = nullptr;
    u32 mTextureMax = 0;
    u32 mUsed = 0;

private:
    u32 mUsedLimit() const { return mTextureMax < kNameable ? mTextureMax : kNameable; }
};

class cPrim : public cPrimObj {
    VX_DTI_DECLARE(cPrim)

public:
    static constexpr u32 kLayerDepth = 6;
    struct LayerEntry {
        u8 mValue;
        u32 mWord;
        cDraw* mpDraw;
    };

    void registerProperties(VxPropertyList* list) override;
    void reset();
    u32 pushLayer(u8 value);
    u32 popLayer();
    void bindDrawContext(cDraw* draw);
    // Stable descending sort of the top layer's entries by key.
    void sortTopLayer(nPrim::SortEntry* scratch);

    cPrimTagList mTagList;
    cPrimBuffer mVertexWindow;
    LayerEntry mLayers[kLayerDepth + 1] = {};  // entry k for depth k
    u32 mLayerDepth = 0;
    const void* mpModel = nullptr;
    nPrim::StateEntry mStateRecord = {};
    u32 mTargetSet = 0;
    u32 mObjectId = 0;
    u32 mStateIndex = 0;
    nPrim::ParamSet mParams = {};
    f32 mDepthRow[4] = {};
    f32 mView[16] = {};
    cPrimTexHandle mStateWindow;

    // ---- Model primitives, drawn one at a time straight into the
    // recorder (defined in engine/model/cPrimModel.cpp, beside the model
    // units). The model object is a model unit: its model's primitives and
    // buffers, its materials ----
    // The private camera of a model view: look-at and perspective (the
    // vertical field of view in degrees, aspect 1).
    struct ModelView {
        VxVector4 mEye;
        VxVector4 mTarget;
        VxVector4 mUp;
        f32 mNear;
        f32 mFar;
        f32 mFovY;
    };
    // Up to three pairs of light values a particle hands to the material.
    struct ModelLightInfo {
        f32 mPair[3][2];
        u32 mCount;
    };
    static constexpr s32 kNoModelDepth = 0x7FFF;
    // Builds the private camera, saves the recorder's camera and viewport,
    // and makes the model current (a normal pass also clears the model
    // mode and sets the lights).
    void beginModelView(cDraw* draw, const uBaseModel* model, const VxVector4& lightSphere, u32 lightMask,
                        const ModelView& view, f32 value);
    void setModelLights(cDraw* draw, const uBaseModel* model, const VxVector4& lightSphere, u32 lightMask);
    // mode: the model mode (0-4) and its two words.
    void beginModelPrimitive(cDraw* draw, const uBaseModel* model, const VxVector4& lightSphere, u32 lightMask,
                             const u32 mode[3], s32 depth);
    // Primitive `index` of the current model; nothing for an index past
    // the model's primitives or a primitive without a material.
    void drawModelPrimitive(cDraw* draw, u32 index, const VxMatrix& world, const u8 colour[4], u32 intensity,
                            u32 header, u32 flags, u32 sceneDepth, f32 scale, const ModelLightInfo* light);
    // The same into a screen rectangle under the private camera; depth
    // kNoModelDepth: sorted by the world position.
    void drawModelInRect(cDraw* draw, const s32 rect[4], u32 index, const VxMatrix& world, const u8 colour[4],
                         u32 intensity, u32 header, u32 flags, s32 depth, const ModelLightInfo* light, bool clearDepth);
    // The recorder's saved camera and viewport back.
    void endModelView(cDraw* draw);
    void makeModelCurrent(const uBaseModel* model);

    s32 mModelMaterial = -1;
    s32 mModelDepth = 0;
    u32 mSceneDepth = 0;
    u32 mModelMode = 0;
    u32 mModelWords[2] = {};
    f32 mModelViewValue = 0.0f;
    VxMatrix mPrivateView = vxIdentity();
    VxMatrix mPrivateProjection = vxIdentity();
    VxMatrix mSavedView = vxIdentity();
    VxMatrix mSavedProjection = vxIdentity();
    s32 mSavedViewport[4] = {};
    f32 mSavedViewValue = 0.0f;
    // The pass kind the last model draw handed its material and the
    // depth-stencil object it chose (for checking).
    u32 mModelPassKind = 0;
    u32 mModelDepthStencil = 0;

private:
    bool modelPrimitiveSetup(cDraw* draw, u32 index, const VxMatrix& world, const void** primitive);
    void recordModelPrimitive(cDraw* draw, const void* primitive);
    void setModelPassKind(cDraw* draw, u32 kind);
};

// Recording.
u32 findPrimStateEntry(const cPrimTexHandle* window, const nPrim::StateEntry& entry);
u32 addPrimStateEntry(cPrimTexHandle* window, const nPrim::StateEntry& entry);
// Space for `bytes` of vertices in the window, or null; commit after writing.
void* reservePrimVertices(cPrimBuffer* window, u32 bytes);
s32 computeViewDepth(const VxVector4& p, const f32 row[4], f32 scale);
s32 computeDrawDepthKey(const cPrim* context, const VxVector4& p);
void initPrimDrawRecord(nPrim::Record* r, u32 kind, u32 headerRest, u32 flags, u32 key, cPrimBuffer* buffer,
                        const nPrim::ParamSet* params, const void* vertices, uintptr_t word6, u32 vertexNum,
                        u32 indexNum);
void copyPrimTextureSet(nPrim::ParamSet* to, const nPrim::ParamSet& from);
// 0, or 12 (nothing written) when the records do not fit.
u32 pushDrawCommands(cPrimTagList* list, const nPrim::Record* records, u32 n);
