#pragma once
// The GPU particle system: the particle generators that draw on the GPU
// write one small fixed-size record per particle (two vertices per line
// segment or polyline point) into per-frame memory through an emitter, and
// the emitter's draw copies it into a shared dynamic vertex buffer and
// records one draw whose shader expands it.
//
// The system owns the buffer pool (two dynamic vertex and two dynamic index
// buffers used alternately frame by frame, and two blocks of temporary CPU
// memory the generators fill), the list of emitters, the shared draw
// settings and the buffer statistics.
//
// Threads: the frame operations run on the frame thread outside the draw
// pass. Emitter creation, release and every pool reservation take the system
// lock; filling and drawing run on the draw workers at once, each on the
// thread slot of its own recorder's worker index, without a lock.

#include "engine/core/cSystem.h"
#include "engine/math/VxVector.h"
#include "engine/render/primitive/sPrimitive.h"

class cDraw;
class rTexture;
class sGpuParticle;
namespace nDraw {
class VertexBuffer;
class IndexBuffer;
}  // namespace nDraw

// The shared buffers of one system.
class cGpuParticleBufferPool {
public:
    // Two dynamic buffers of each size and temporary blocks of the two
    // temporary sizes (16-byte aligned); a part that cannot be made stays
    // null and its reservations fail.
    cGpuParticleBufferPool(u32 vbSize, u32 ibSize, u32 tempVBSize, u32 tempIBSize);
    ~cGpuParticleBufferPool();
    cGpuParticleBufferPool(const cGpuParticleBufferPool&) = delete;
    cGpuParticleBufferPool& operator=(const cGpuParticleBufferPool&) = delete;

    // Maps the current pair for writing with discard and rewinds every
    // counter.
    void mapCurrent();
    // Unmaps whichever current buffers are mapped and switches to the other
    // pair.
    void unmapAndSwitch();

    // Bump reservations: the write pointer and the byte offset, or null (and
    // offset 0) without consuming anything when the bytes do not fit or the
    // buffer is not mapped.
    u8* reserveVertex(u32 bytes, u32* offset);
    u8* reserveIndex(u32 bytes, u32* offset);
    u8* reserveTempVertex(u32 bytes);
    u8* reserveTempIndex(u32 bytes);

    nDraw::VertexBuffer* currentVertexBuffer() const { return mpVB[mCurrentVB]; }
    nDraw::IndexBuffer* currentIndexBuffer() const { return mpIB[mCurrentIB]; }

    u32 mCurrentVB = 0;
    u32 mCurrentIB = 0;
    u32 mVBSize = 0;
    u32 mVBUsed = 0;
    u32 mVBOffset = 0;
    nDraw::VertexBuffer* mpVB[2] = {nullptr, nullptr};
    bool mVBMapped[2] = {false, false};
    u8* mpVBWrite = nullptr;
    u32 mIBSize = 0;
    u32 mIBUsed = 0;
    u32 mIBOffset = 0;
    nDraw::IndexBuffer* mpIB[2] = {nullptr, nullptr};
    bool mIBMapped[2] = {false, false};
    u8* mpIBWrite = nullptr;
    u8* mpTempVB = nullptr;
    u8* mpTempVBWrite = nullptr;
    u32 mTempVBSize = 0;
    u32 mTempVBUsed = 0;
    u8* mpTempIB = nullptr;
    u8* mpTempIBWrite = nullptr;
    u32 mTempIBSize = 0;
    u32 mTempIBUsed = 0;
};

// Base of the five emitter kinds. A generator fills the thread slot of its
// recorder's worker index between beginBatch and submitBatch; the slots are reset at
// every frame end.
class cGpuParticleEmitter {
public:
    static constexpr u32 kSlots = 16;
    static constexpr u32 KIND_POOLED = 1;
    static constexpr u32 KIND_INFINITE = 2;
    // Slot states.
    static constexpr s32 STATE_IDLE = 0;
    static constexpr s32 STATE_OPEN = 1;
    static constexpr s32 STATE_FAILED = 2;
    // Draw answers.
    static constexpr u32 DRAW_OK = 0;
    static constexpr u32 DRAW_NOT_OPEN = 1;
    static constexpr u32 DRAW_NEGATIVE_SORT = 11;
    static constexpr u32 DRAW_NOTHING = 17;

    struct ThreadSlot {
        u32 mCount = 0;
        u32 mDrawnCount = 0;
        s32 mState = STATE_IDLE;
        rTexture* mpTexture = nullptr;
        u32 mTextureParam[2] = {0, 0};
        u32 mTextureValue[3] = {0, 0, 0};
        u8* mpVertex = nullptr;
        u8* mpWrite = nullptr;
        u32 mVertexOffset = 0;
        u8* mpIndex = nullptr;
        u8* mpIndexWrite = nullptr;
        u32 mIndexOffset = 0;
        u8* mpTempVertex = nullptr;
        u32 mTempVertexSize = 0;
        u8* mpTempIndex = nullptr;
        u32 mTempIndexSize = 0;
        f32 mColorParam0 = 0.0f;
        f32 mColorParam1 = 1.0f;
        s32 mColorMode = 0;
        f32 mColorWeight[3] = {0.2126f, 0.7152f, 0.0722f};
    };

    cGpuParticleEmitter(sGpuParticle* system, u32 kind, u32 capacity)
        : mKind(kind), mCapacity(capacity), mpSystem(system) {}
    cGpuParticleEmitter(const cGpuParticleEmitter&) = delete;
    cGpuParticleEmitter& operator=(const cGpuParticleEmitter&) = delete;

    // Stores the texture and the shader values into the caller's slot (the
    // kinds that keep them); 0.
    virtual u32 setup(cDraw* draw, rTexture* texture, const u32 textureParam[2], u32 value0, u32 value1, u32 value2);
    // Opens the caller's slot for a batch: 0, or 1 / 4 (kind) when it is
    // already open or failed, or the space cannot be reserved.
    virtual u32 beginBatch(cDraw* draw);
    // Appends one 32-byte element: 0, or 1 when the slot is full.
    virtual u32 addInstance(cDraw* draw, const void* element);
    // The kind's draw routine (GpuParticleDraw.cpp).
    virtual u32 submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) = 0;
    // Unlinks the emitter from its neighbours.
    virtual ~cGpuParticleEmitter();
    // Every slot back to idle; takes a pending capacity.
    virtual void resetAll();
    virtual void resetSlot(cDraw* draw);
    // The two blend switches of the particle shader.
    virtual void setBlend(cDraw* draw, bool blendOn, u32 blendMode);

    // The slot of a recorder's worker index (slot 0 without a recorder).
    ThreadSlot& slotOf(const cDraw* draw);
    // The emitter's 12-bit identity in the sort key (bits 8-19 of its
    // address).
    u32 identity() const { return static_cast<u32>(reinterpret_cast<uintptr_t>(this) >> 8) & 0xFFF; }
    // The system that made the emitter (null for one made on its own).
    sGpuParticle* getSystem() const { return mpSystem; }

    // Null when the heap is exhausted (the create operations answer null).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);

    cGpuParticleEmitter* mpNext = nullptr;
    cGpuParticleEmitter* mpPrev = nullptr;
    u32 mKind;
    u32 mCapacity;
    u32 mPendingCapacity = 0;
    ThreadSlot mSlot[kSlots];

protected:
    // beginBatch of the kinds that reserve vertex and index space.
    u32 beginIndexed(ThreadSlot& slot, u32 vertexBytes, u32 indexBytes);
    // beginBatch of the kinds that reserve vertex space only.
    u32 beginVertices(ThreadSlot& slot, u32 vertexBytes);
    static void clearSlot(ThreadSlot& slot);
    // The shared part of the pooled kinds' draws (GpuParticleDraw.cpp).
    struct PooledDraw {
        u32 pass;
        u32 primitive;  // topology code
        u32 primitiveSwitch;  // GpuParticlePrimitive
        u32 singleVertex;  // GpuParticleSingleVertex
        u32 textureSwitch;  // GpuParticleTexture with a texture, 0 without the texture block
    };
    u32 drawPooled(cDraw* draw, ThreadSlot& slot, s32 targetSet, u32 n, u32 flags0, u32 flags1, s32 sortValue,
                   const PooledDraw& how);

    sGpuParticle* mpSystem;
};

// One 32-byte particle record per particle (128 vertex and 10 index bytes
// reserved per element).
class cGpuParticleEmitterBillboard : public cGpuParticleEmitter {
public:
    cGpuParticleEmitterBillboard(sGpuParticle* system, u32 capacity)
        : cGpuParticleEmitter(system, KIND_POOLED, capacity) {}
    u32 beginBatch(cDraw* draw) override;
    // Copies the record with its seventh word forced to 0x80018001.
    u32 addInstance(cDraw* draw, const void* element) override;
    u32 submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override;
};

class cGpuParticleEmitterPoint : public cGpuParticleEmitter {
public:
    cGpuParticleEmitterPoint(sGpuParticle* system, u32 capacity) : cGpuParticleEmitter(system, KIND_POOLED, capacity) {}
    // Keeps nothing; 0.
    u32 setup(cDraw* draw, rTexture* texture, const u32 textureParam[2], u32 value0, u32 value1, u32 value2) override;
    u32 beginBatch(cDraw* draw) override;
    u32 submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override;
};

class cGpuParticleEmitterLine : public cGpuParticleEmitter {
public:
    cGpuParticleEmitterLine(sGpuParticle* system, u32 capacity) : cGpuParticleEmitter(system, KIND_POOLED, capacity) {}
    u32 setup(cDraw* draw, rTexture* texture, const u32 textureParam[2], u32 value0, u32 value1, u32 value2) override;
    u32 beginBatch(cDraw* draw) override;
    // Segments go through pushSegment: 1.
    u32 addInstance(cDraw* draw, const void* element) override;
    // Two 32-byte vertices: 0, or 1 when the slot is full.
    virtual u32 pushSegment(cDraw* draw, const void* first, const void* second);
    u32 submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override;
};

// Two strip vertices and two indices per point, one cut index per polyline,
// written by the polyline generator through the slot's strip record.
class cGpuParticleEmitterPolyline : public cGpuParticleEmitter {
public:
    struct Strip {
        u32 mIndexCount = 0;
        u32 mIndexCapacity = 0;
        u32 mVertexCount = 0;
        u32 mVertexCapacity = 0;
        u32 mNextVertex = 0;
        ThreadSlot* mpSlot = nullptr;
    };

    cGpuParticleEmitterPolyline(sGpuParticle* system, u32 capacity);
    u32 beginBatch(cDraw* draw) override;
    u32 addInstance(cDraw* draw, const void* element) override;
    u32 submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override;
    void resetAll() override;
    void resetSlot(cDraw* draw) override;

    Strip& stripOf(const cDraw* draw) { return mStrip[&slotOf(draw) - mSlot]; }

    Strip mStrip[kSlots];
};

// The emitter's own default-usage vertex buffer and its CPU copy (made on
// the first seed of a fill, freed by the upload).
class cGpuParticleStaticBuffer {
public:
    explicit cGpuParticleStaticBuffer(u32 bytes);
    ~cGpuParticleStaticBuffer();
    cGpuParticleStaticBuffer(const cGpuParticleStaticBuffer&) = delete;
    cGpuParticleStaticBuffer& operator=(const cGpuParticleStaticBuffer&) = delete;

    // The CPU copy, made zero-filled when missing; null when it cannot be.
    u8* cpuCopy();
    bool hasCpuCopy() const { return mpCopy != nullptr; }
    // Writes the copy into the device buffer and frees it.
    void upload();

    nDraw::VertexBuffer* mpBuffer = nullptr;
    u8* mpCopy = nullptr;
    u32 mBytes = 0;
};

// Seeds that the shader animates over a cycle of four keys; drawn every
// frame from the emitter's own buffer.
class cGpuParticleEmitterInfinite : public cGpuParticleEmitter {
public:
    struct Seed {
        f32 mDirection[3];
        u32 mColor;
        s16 mLife;
        u16 mValue0;
        u16 mValue1;
        u16 mValue2;
        u8 mByte;
        u8 mFlag;
        f32 mAngle;  // radians
        s16 mLast;
    };

    cGpuParticleEmitterInfinite(sGpuParticle* system, u32 capacity);
    ~cGpuParticleEmitterInfinite() override;
    // Nothing to set up, open or push: 1.
    u32 setup(cDraw* draw, rTexture* texture, const u32 textureParam[2], u32 value0, u32 value1, u32 value2) override;
    u32 beginBatch(cDraw* draw) override;
    u32 addInstance(cDraw* draw, const void* element) override;
    u32 submitBatch(cDraw* draw, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override;
    u32 drawRange(cDraw* draw, s32 targetSet, s32 start, s32 count, u32 flags0, u32 flags1, s32 sortValue);

    // 0 stored; 1 zero life or no CPU copy; 4 full.
    u32 pushSeed(const Seed& seed);
    void setKeyColor(u32 index, const f32 colour[4]);
    // Holds one reference to the texture (the old one is released).
    void setTexture(rTexture* texture, const f32 uvRect[4], u32 columns, u32 rows, u32 frames);

    // The 32-byte record of a seed.
    static void writeSeed(u8 out[32], const Seed& seed);

    cGpuParticleStaticBuffer* mpStaticBuffer = nullptr;
    u32 mSeedCapacity;
    u32 mSeedCount = 0;
    f32 mPeriod = 180.0f;
    f32 mTime = 0.0f;
    f32 mCycleScale = 1.0f;
    f32 mKeyPosition[4][4] = {{0, 0, 0, 0}, {0, 100, 0, 0}, {0, 200, 0, 0}, {0, 300, 0, 0}};
    f32 mKeySize[4][4] = {{25, 25, 25, 0}, {25, 25, 25, 0}, {25, 25, 25, 0}, {25, 25, 25, 0}};
    f32 mKeyColor[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    VxMatrix mMatrix = vxIdentity();
    bool mVariantFlag = false;
    u32 mMode0 = 0;
    u32 mMode1 = 0;
    u32 mTextureMode = 0;
    rTexture* mpTexture = nullptr;
    u32 mPatternColumns = 0;
    u32 mPatternRows = 0;
    u32 mPatternFrames = 0;
    f32 mTextureExtra = 0.0f;
    f32 mUVRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

class sGpuParticle : public cSystem {
    VX_DTI_DECLARE(sGpuParticle)

public:
    // The bare system (base and blend table only, no pool), as the class
    // record makes it.
    sGpuParticle();
    // A system whose pool splits V vertex and I index bytes: two buffers of
    // V / 3 x 2 and I / 3 x 2 bytes, temporary blocks of V / 3 and I / 3.
    sGpuParticle(u32 totalVertexBytes, u32 totalIndexBytes);
    ~sGpuParticle() override;

    void registerProperties(VxPropertyList* list) override;

    // The singleton the main system stores (the constructors do not).
    static sGpuParticle* getInstance();
    static void setInstance(sGpuParticle* system);

    virtual void beginFrame();
    virtual void endFrame();

    void createBufferPool(u32 vbSize, u32 ibSize, u32 tempVBSize, u32 tempIBSize);

    // Emitters: null when the allocation fails. The infinite kind's
    // capacity is at most 65535.
    cGpuParticleEmitterBillboard* createEmitter(u32 capacity);
    cGpuParticleEmitterPoint* createPointEmitter(u32 capacity);
    cGpuParticleEmitterLine* createLineEmitter(u32 capacity);
    cGpuParticleEmitterPolyline* createPolylineEmitter(u32 capacity);
    cGpuParticleEmitterInfinite* createInfiniteEmitter(u32 capacity);
    void releaseEmitter(cGpuParticleEmitter* emitter);

    // Reservations in the mapped current buffers: 0 when both sides
    // succeeded, else 1. The index side is tried only after the vertex side
    // succeeded; a failed side gives null and offset 0.
    u32 allocVertexIndex(u8** vertex, u32 vertexBytes, u32* vertexOffset, u8** index, u32 indexBytes, u32* indexOffset);
    u8* allocVertex(u32 bytes, u32* offset);
    u32 allocTempVertexIndex(u8** vertex, u32 vertexBytes, u8** index, u32 indexBytes);
    u8* allocTempVertex(u32 bytes);

    cGpuParticleBufferPool* getBufferPool() const { return mpBufferPool; }
    cGpuParticleEmitter* getFirstEmitter() const { return mpFirstEmitter; }
    cGpuParticleEmitter* getLastEmitter() const { return mpLastEmitter; }

    f32 mNearStart = 0.0f;
    f32 mNearEnd = 0.0f;
    f32 mFarStart = 0.0f;
    f32 mFarEnd = 0.0f;
    f32 mAlphaClip = 0.0f;
    u32 mReductionDist = 0;
    bool mAutoReduction = false;
    cGpuParticleEmitter* mpFirstEmitter = nullptr;
    cGpuParticleEmitter* mpLastEmitter = nullptr;
    cBlendState mBlendState;
    cGpuParticleBufferPool* mpBufferPool = nullptr;
    u32 mVBSize = 0;
    u32 mIBSize = 0;
    u32 mTotalVBSize = 0;
    u32 mTotalIBSize = 0;
    u32 mUsedVBSize = 0;
    u32 mUsedIBSize = 0;
    u32 mTempVBSize = 0;
    u32 mTempIBSize = 0;
    u32 mUsedTempVBSize = 0;
    u32 mUsedTempIBSize = 0;
    u32 mContextCount = 0;
    u32 mContextDrawNum = 0;
    bool mDrawParticle = false;

private:
    template <class T>
    T* addEmitter(T* emitter);
};
