/*
 * Hands out per-frame vertex and index memory to particle emitters and keeps those emitters on a
 * linked list. beginFrame maps one pair of dynamic buffers; batches then reserve ranges in it plus
 * temporary CPU blocks, and records are written to the CPU block through a slot's write pointer.
 * endFrame notes the usage, unmaps, switches pairs and returns the slots to idle, so a pointer
 * from one frame must not be used in the next. A pooled slot that fails stays refused until a
 * reset. The infinite kind instead gathers seeds in a CPU copy of its own buffer.
 */
#include "engine/effect/sGpuParticle.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(sGpuParticle, cSystem, 0);

namespace {

// Non-owning pointer: setInstance stores it, and the destructor clears it if it still names the
// dying system.
std::atomic<sGpuParticle*> gInstance{nullptr};

// Gives null both for zero bytes and for a failed allocation, so callers test one condition. The
// block must go back through freeBlock, because memory from the aligned operator new has to be
// deleted with the same alignment.
void* alignedBlock(u32 bytes) {
    if (bytes == 0) return nullptr;
    return ::operator new (bytes, std::align_val_t{16}, std::nothrow);
}

void freeBlock(void* p) {
    if (p) ::operator delete (p, std::align_val_t{16});
}

// Bytes each kind reserves per element.
constexpr u32 kBillboardVertexBytes = 128;
constexpr u32 kBillboardIndexBytes = 10;
constexpr u32 kPointBytes = 32;
constexpr u32 kLineBytes = 64;
// Two 32-byte strip vertices per point; the next constant is two 16-bit indices per point.
constexpr u32 kPolylineVertexBytes = 64;
constexpr u32 kPolylineIndexBytes = 4;
constexpr u32 kPolylineBatchIndexBytes = 1024;
// Keeps the infinite kind's byte count, capacity times 32, far inside 32 bits: 65535 * 32 =
// 2097120.
constexpr u32 kInfiniteMaxCapacity = 65535;

// Bytes per element times elements, refused (0 with false) past 32 bits.
bool bytesFor(u32 perElement, u32 elements, u32 extra, u32* out) {
    // Widened before the multiplication, so the product cannot wrap; even the largest 32-bit
    // inputs fit in 64 bits.
    const u64 total = u64{perElement} * elements + extra;
    // On refusal *out is left untouched. With 128 bytes per element, 33554431 elements pass and
    // 33554432 give exactly 2^32, which is refused.
    if (total > 0xFFFFFFFFull) return false;
    *out = static_cast<u32>(total);
    return true;
}

}  // namespace

// ---- Buffer pool ----

cGpuParticleBufferPool::cGpuParticleBufferPool(u32 vbSize, u32 ibSize, u32 tempVBSize, u32 tempIBSize)
    : mVBSize(vbSize), mIBSize(ibSize) {
    for (u32 i = 0; i < 2; ++i) {
        if (vbSize) mpVB[i] = new nDraw::VertexBuffer(vbSize, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
        if (ibSize) mpIB[i] = new nDraw::IndexBuffer(ibSize, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
    }
    mpTempVB = static_cast<u8*>(alignedBlock(tempVBSize));
    mpTempIB = static_cast<u8*>(alignedBlock(tempIBSize));
    // A block that could not be allocated reports size 0, and the system copies these sizes into
    // its statistics.
    mTempVBSize = mpTempVB ? tempVBSize : 0;
    mTempIBSize = mpTempIB ? tempIBSize : 0;
    mpTempVBWrite = mpTempVB;
    mpTempIBWrite = mpTempIB;
}

cGpuParticleBufferPool::~cGpuParticleBufferPool() {
    for (u32 i = 0; i < 2; ++i) {
        if (mpVB[i]) {
            // A buffer may still be mapped if the pool dies between beginFrame and endFrame, so it
            // is unmapped before its reference is dropped.
            if (mVBMapped[i]) mpVB[i]->unmap();
            mpVB[i]->release();
        }
        if (mpIB[i]) {
            if (mIBMapped[i]) mpIB[i]->unmap();
            mpIB[i]->release();
        }
    }
    freeBlock(mpTempVB);
    freeBlock(mpTempIB);
}

// Must alternate with unmapAndSwitch, as beginFrame and endFrame do. Used and offset counters
// restart at zero together.
void cGpuParticleBufferPool::mapCurrent() {
    nDraw::VertexBuffer* vb = mpVB[mCurrentVB];
    if (vb && !mVBMapped[mCurrentVB]) {
        mpVBWrite = static_cast<u8*>(vb->map(nDraw::Buffer::MAP_WRITE_DISCARD));
        // A failed map leaves the flag false, which makes this frame's reservations on that buffer
        // return null instead of handing out a bad address.
        mVBMapped[mCurrentVB] = mpVBWrite != nullptr;
    }
    nDraw::IndexBuffer* ib = mpIB[mCurrentIB];
    if (ib && !mIBMapped[mCurrentIB]) {
        mpIBWrite = static_cast<u8*>(ib->map(nDraw::Buffer::MAP_WRITE_DISCARD));
        mIBMapped[mCurrentIB] = mpIBWrite != nullptr;
    }
    mVBUsed = mVBOffset = 0;
    mIBUsed = mIBOffset = 0;
    mpTempVBWrite = mpTempVB;
    mpTempIBWrite = mpTempIB;
    mTempVBUsed = mTempIBUsed = 0;
}

void cGpuParticleBufferPool::unmapAndSwitch() {
    if (mVBMapped[mCurrentVB]) {
        mpVB[mCurrentVB]->unmap();
        mVBMapped[mCurrentVB] = false;
    }
    if (mIBMapped[mCurrentIB]) {
        mpIB[mCurrentIB]->unmap();
        mIBMapped[mCurrentIB] = false;
    }
    // Cleared so that nothing writes through an address that is no longer mapped. The usage
    // counters keep their values until the next mapCurrent.
    mpVBWrite = nullptr;
    mpIBWrite = nullptr;
    // Toggles 0 and 1, so the next frame writes the pair that was not used in this one.
    mCurrentVB ^= 1;
    mCurrentIB ^= 1;
}

u8* cGpuParticleBufferPool::reserveVertex(u32 bytes, u32* offset) {
    *offset = 0;
    // The sum is taken in 64 bits so a huge request cannot wrap and appear to fit. With a size of
    // 1024 and an offset of 1000, 32 bytes reach 1032 and are refused, while 24 bytes fit exactly.
    if (!mVBMapped[mCurrentVB] || u64{mVBOffset} + bytes > mVBSize) return nullptr;
    u8* at = mpVBWrite;
    *offset = mVBOffset;
    // No alignment is added. Offsets stay multiples of 32 because the emitters here ask for 128,
    // 32 or 64 bytes per element; any other caller must keep to that as well.
    mVBOffset += bytes;
    mVBUsed += bytes;
    mpVBWrite += bytes;
    return at;
}

u8* cGpuParticleBufferPool::reserveIndex(u32 bytes, u32* offset) {
    *offset = 0;
    if (!mIBMapped[mCurrentIB] || u64{mIBOffset} + bytes > mIBSize) return nullptr;
    u8* at = mpIBWrite;
    *offset = mIBOffset;
    // The emitters ask for even byte counts, 10 per element or 4 per element plus 1024, so offsets
    // stay aligned for 16-bit indices.
    mIBOffset += bytes;
    mIBUsed += bytes;
    mpIBWrite += bytes;
    return at;
}

u8* cGpuParticleBufferPool::reserveTempVertex(u32 bytes) {
    // Temporary memory needs no mapping, but its counters are rewound by mapCurrent too, so a
    // block is good for one frame only.
    if (!mpTempVB || u64{mTempVBUsed} + bytes > mTempVBSize) return nullptr;
    u8* at = mpTempVBWrite;
    mTempVBUsed += bytes;
    mpTempVBWrite += bytes;
    return at;
}

u8* cGpuParticleBufferPool::reserveTempIndex(u32 bytes) {
    if (!mpTempIB || u64{mTempIBUsed} + bytes > mTempIBSize) return nullptr;
    u8* at = mpTempIBWrite;
    mTempIBUsed += bytes;
    mpTempIBWrite += bytes;
    return at;
}

// ---- System ----

sGpuParticle::sGpuParticle() = default;

sGpuParticle::sGpuParticle(u32 totalVertexBytes, u32 totalIndexBytes) {
    mNearStart = 256.0f;
    mNearEnd = 512.0f;
    mFarStart = 1024.0f;
    mFarEnd = 2048.0f;
    mAlphaClip = 0.01f;
    mReductionDist = 100;
    mAutoReduction = false;
    mDrawParticle = true;
    // Integer thirds, with any remainder dropped. For 300 bytes the third is 100: two device
    // buffers of 200 bytes each and one temporary block of 100. A slot can reuse its temporary
    // block across batches, while each batch takes fresh device space.
    const u32 v3 = totalVertexBytes / 3;
    const u32 i3 = totalIndexBytes / 3;
    createBufferPool(v3 * 2, i3 * 2, v3, i3);
}

sGpuParticle::~sGpuParticle() {
    lock();
    while (mpFirstEmitter && mContextCount != 0) {
        cGpuParticleEmitter* e = mpFirstEmitter;
        // The head moves on before the delete, because the emitter's destructor repairs its
        // neighbours' links but knows nothing of the system's head and tail.
        mpFirstEmitter = e->mpNext;
        if (mpLastEmitter == e) mpLastEmitter = nullptr;
        delete e;
        --mContextCount;
    }
    unlock();
    delete mpBufferPool;
    mpBufferPool = nullptr;
    sGpuParticle* self = this;
    // Clears the global pointer only if it still refers to this system, so destroying a second
    // system leaves the registered one in place.
    gInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

sGpuParticle* sGpuParticle::getInstance() { return gInstance.load(std::memory_order_acquire); }
// The release store pairs with the acquire load in getInstance, so a thread that sees the pointer
// also sees the constructed system.
void sGpuParticle::setInstance(sGpuParticle* system) { gInstance.store(system, std::memory_order_release); }

void sGpuParticle::registerProperties(VxPropertyList* list) {
    // Marks the statistics; the tunable settings further down are registered without it.
    constexpr u32 kStat = 0x10000 | 0x20000;
    list->addMember<VX_TYPE_U32>(this, "mContextCount", &mContextCount, kStat);
    list->addMember<VX_TYPE_U32>(this, "mContextDrawNum", &mContextDrawNum, kStat);
    list->addMember<VX_TYPE_U32>(this, "mVBSize", &mVBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mTotalVBSize", &mTotalVBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mUsedVBSize", &mUsedVBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mTempVBSize", &mTempVBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mUsedTempVBSize", &mUsedTempVBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mIBSize", &mIBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mTotalIBSize", &mTotalIBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mUsedIBSize", &mUsedIBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mTempIBSize", &mTempIBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mUsedTempIBSize", &mUsedTempIBSize, kStat);
    list->addMember<VX_TYPE_U32>(this, "mReductionDist", &mReductionDist);
    list->addMember<VX_TYPE_BOOL>(this, "mAutoReduction", &mAutoReduction);
    list->addMember<VX_TYPE_F32>(this, "mNearStart", &mNearStart);
    list->addMember<VX_TYPE_F32>(this, "mNearEnd", &mNearEnd);
    list->addMember<VX_TYPE_F32>(this, "mFarStart", &mFarStart);
    list->addMember<VX_TYPE_F32>(this, "mFarEnd", &mFarEnd);
    list->addMember<VX_TYPE_F32>(this, "mAlphaClip", &mAlphaClip);
    list->addMember<VX_TYPE_BOOL>(this, "mDrawParticle", &mDrawParticle);
}

// Deletes the old pool first, which invalidates every pointer slots have reserved from it. It
// takes no lock itself, so it must not run while batches are being filled.
void sGpuParticle::createBufferPool(u32 vbSize, u32 ibSize, u32 tempVBSize, u32 tempIBSize) {
    delete mpBufferPool;
    mpBufferPool = new cGpuParticleBufferPool(vbSize, ibSize, tempVBSize, tempIBSize);
    mVBSize = mpBufferPool->mVBSize;
    mIBSize = mpBufferPool->mIBSize;
    // Doubled because there are two device buffers of each size; the temporary blocks are counted
    // separately.
    mTotalVBSize = mVBSize * 2;
    mTotalIBSize = mIBSize * 2;
    mTempVBSize = mpBufferPool->mTempVBSize;
    mTempIBSize = mpBufferPool->mTempIBSize;
}

void sGpuParticle::beginFrame() {
    VxSystemLock::Guard guard(getLock());
    if (mpBufferPool) mpBufferPool->mapCurrent();
}

void sGpuParticle::endFrame() {
    VxSystemLock::Guard guard(getLock());
    if (!mpBufferPool) return;
    mUsedVBSize = mpBufferPool->mVBUsed;
    mUsedIBSize = mpBufferPool->mIBUsed;
    mUsedTempVBSize = mpBufferPool->mTempVBUsed;
    mUsedTempIBSize = mpBufferPool->mTempIBUsed;
    mpBufferPool->unmapAndSwitch();
    mContextDrawNum = 0;
    for (cGpuParticleEmitter* e = mpFirstEmitter; e; e = e->mpNext) {
        // The drawn counts have to be summed before resetAll, which sets them to zero.
        for (const cGpuParticleEmitter::ThreadSlot& s : e->mSlot) mContextDrawNum += s.mDrawnCount;
        e->resetAll();
    }
}

// Appends at the tail; the caller must hold the system lock. A null argument is expected: the
// emitters' operator new is noexcept, so on failure the new expression skips the constructor and
// yields null, which is passed on without touching the list or the count.
template <class T>
T* sGpuParticle::addEmitter(T* emitter) {
    if (!emitter) return nullptr;
    emitter->mpPrev = mpLastEmitter;
    emitter->mpNext = nullptr;
    if (mpLastEmitter)
        mpLastEmitter->mpNext = emitter;
    else
        mpFirstEmitter = emitter;
    mpLastEmitter = emitter;
    ++mContextCount;
    return emitter;
}

cGpuParticleEmitterBillboard* sGpuParticle::createEmitter(u32 capacity) {
    VxSystemLock::Guard guard(getLock());
    return addEmitter(new cGpuParticleEmitterBillboard(this, capacity));
}

cGpuParticleEmitterPoint* sGpuParticle::createPointEmitter(u32 capacity) {
    VxSystemLock::Guard guard(getLock());
    return addEmitter(new cGpuParticleEmitterPoint(this, capacity));
}

cGpuParticleEmitterLine* sGpuParticle::createLineEmitter(u32 capacity) {
    VxSystemLock::Guard guard(getLock());
    return addEmitter(new cGpuParticleEmitterLine(this, capacity));
}

cGpuParticleEmitterPolyline* sGpuParticle::createPolylineEmitter(u32 capacity) {
    VxSystemLock::Guard guard(getLock());
    return addEmitter(new cGpuParticleEmitterPolyline(this, capacity));
}

cGpuParticleEmitterInfinite* sGpuParticle::createInfiniteEmitter(u32 capacity) {
    VxSystemLock::Guard guard(getLock());
    auto* e = new cGpuParticleEmitterInfinite(this, std::min(capacity, kInfiniteMaxCapacity));
    // An emitter without its static buffer is useless, so it is dropped. It has not been linked or
    // counted yet, so deleting it leaves the list unchanged.
    if (e && !e->mpStaticBuffer) {
        delete e;
        return nullptr;
    }
    return addEmitter(e);
}

// The emitter must be on this system's list, since the count drops by one whatever is passed.
// Releasing A from A-B-C makes B the head here, and A's destructor then clears B's back link.
void sGpuParticle::releaseEmitter(cGpuParticleEmitter* emitter) {
    if (!emitter) return;
    VxSystemLock::Guard guard(getLock());
    if (mContextCount == 0) return;
    if (mpFirstEmitter == emitter) mpFirstEmitter = emitter->mpNext;
    if (mpLastEmitter == emitter) mpLastEmitter = emitter->mpPrev;
    delete emitter;
    --mContextCount;
}

// When the vertex side fails, *index and *indexOffset keep their old values, so callers must test
// the result and not the pointers. When only the index side fails, the vertex bytes already taken
// stay used until the next mapCurrent.
u32 sGpuParticle::allocVertexIndex(u8** vertex, u32 vertexBytes, u32* vertexOffset, u8** index, u32 indexBytes,
                                   u32* indexOffset) {
    VxSystemLock::Guard guard(getLock());
    if (!mpBufferPool) {
        *vertex = nullptr;
        *vertexOffset = 0;
        return 1;
    }
    *vertex = mpBufferPool->reserveVertex(vertexBytes, vertexOffset);
    if (!*vertex) return 1;
    *index = mpBufferPool->reserveIndex(indexBytes, indexOffset);
    return *index ? 0 : 1;
}

u8* sGpuParticle::allocVertex(u32 bytes, u32* offset) {
    VxSystemLock::Guard guard(getLock());
    if (!mpBufferPool) {
        *offset = 0;
        return nullptr;
    }
    return mpBufferPool->reserveVertex(bytes, offset);
}

u32 sGpuParticle::allocTempVertexIndex(u8** vertex, u32 vertexBytes, u8** index, u32 indexBytes) {
    VxSystemLock::Guard guard(getLock());
    if (!mpBufferPool) {
        *vertex = nullptr;
        return 1;
    }
    *vertex = mpBufferPool->reserveTempVertex(vertexBytes);
    if (!*vertex) return 1;
    *index = mpBufferPool->reserveTempIndex(indexBytes);
    return *index ? 0 : 1;
}

u8* sGpuParticle::allocTempVertex(u32 bytes) {
    VxSystemLock::Guard guard(getLock());
    return mpBufferPool ? mpBufferPool->reserveTempVertex(bytes) : nullptr;
}

// ---- Emitters ----

void* cGpuParticleEmitter::operator new(size_t size) noexcept { return vxObjectAlloc(&sGpuParticle::DTI, size, 16); }

// Emitters of every kind are allocated and freed under the system's DTI record.
void cGpuParticleEmitter::operator delete(void* p) { vxObjectFree(&sGpuParticle::DTI, p); }

cGpuParticleEmitter::~cGpuParticleEmitter() {
    if (mpPrev) mpPrev->mpNext = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
    mpPrev = mpNext = nullptr;
}

cGpuParticleEmitter::ThreadSlot& cGpuParticleEmitter::slotOf(const cDraw* draw) {
    // The mask works because kSlots is a power of two: worker 17 maps to slot 1. Workers that run
    // at once need indices that differ in the low four bits, since slots are used without a lock.
    return mSlot[draw ? draw->getWorkerIndex() & (kSlots - 1) : 0];
}

u32 cGpuParticleEmitter::setup(cDraw* draw, rTexture* texture, const u32 textureParam[2], u32 value0, u32 value1,
                               u32 value2) {
    ThreadSlot& s = slotOf(draw);
    // Stored without taking a reference, so the caller must keep the texture alive while the slot
    // uses it. clearSlot nulls it, so setup is needed again after each reset.
    s.mpTexture = texture;
    s.mTextureParam[0] = textureParam ? textureParam[0] : 0;
    s.mTextureParam[1] = textureParam ? textureParam[1] : 0;
    s.mTextureValue[0] = value0;
    s.mTextureValue[1] = value1;
    s.mTextureValue[2] = value2;
    return 0;
}

// The base has no space to reserve and refuses; each kind overrides this.
u32 cGpuParticleEmitter::beginBatch(cDraw*) { return 1; }

u32 cGpuParticleEmitter::addInstance(cDraw* draw, const void* element) {
    ThreadSlot& s = slotOf(draw);
    // The capacity test is the only bound on the write, because the reserved block was sized from
    // the same mCapacity. The element must supply 32 readable bytes.
    if (s.mState != STATE_OPEN || s.mCount >= mCapacity) return 1;
    std::memcpy(s.mpWrite, element, 32);
    s.mpWrite += 32;
    ++s.mCount;
    return 0;
}

// Drops every reserved pointer. mpWrite keeps its old value but is not used until a begin function
// sets it again, as the appends check for STATE_OPEN first. Texture parameters and colour settings
// survive.
void cGpuParticleEmitter::clearSlot(ThreadSlot& s) {
    s.mCount = 0;
    s.mDrawnCount = 0;
    s.mState = STATE_IDLE;
    s.mpTexture = nullptr;
    s.mpVertex = nullptr;
    s.mpIndex = nullptr;
    s.mpTempVertex = nullptr;
    s.mTempVertexSize = 0;
    s.mpTempIndex = nullptr;
    s.mTempIndexSize = 0;
}

void cGpuParticleEmitter::resetAll() {
    // A new capacity is taken only at a reset, when no slot is open. Changing it during a batch
    // would let appends run past a block sized for the old value. Zero means nothing is pending.
    if (mPendingCapacity) {
        mCapacity = mPendingCapacity;
        mPendingCapacity = 0;
    }
    for (ThreadSlot& s : mSlot) clearSlot(s);
}

void cGpuParticleEmitter::resetSlot(cDraw* draw) { clearSlot(slotOf(draw)); }

u32 cGpuParticleEmitter::beginIndexed(ThreadSlot& s, u32 vertexBytes, u32 indexBytes) {
    // Refuses an open slot, which would lose its batch, and a failed one, so an exhausted pool is
    // not asked again before the reset.
    if (s.mState != STATE_IDLE) return 1;
    if (mpSystem->allocVertexIndex(&s.mpVertex, vertexBytes, &s.mVertexOffset, &s.mpIndex, indexBytes,
                                   &s.mIndexOffset) != 0) {
        s.mState = STATE_FAILED;
        return 1;
    }
    // A slot that is idle again but still holds large enough temporary blocks reuses them. Both
    // must be big enough, otherwise both are reserved afresh.
    if (!(s.mpTempVertex && s.mpTempIndex && s.mTempVertexSize >= vertexBytes && s.mTempIndexSize >= indexBytes)) {
        if (mpSystem->allocTempVertexIndex(&s.mpTempVertex, vertexBytes, &s.mpTempIndex, indexBytes) != 0) {
            s.mState = STATE_FAILED;
            return 1;
        }
        s.mTempVertexSize = vertexBytes;
        s.mTempIndexSize = indexBytes;
    }
    // Records go to the temporary block; mpVertex and mpIndex keep the mapped destination for the
    // draw.
    s.mpWrite = s.mpTempVertex;
    s.mpIndexWrite = s.mpTempIndex;
    s.mState = STATE_OPEN;
    s.mCount = 0;
    return 0;
}

u32 cGpuParticleEmitter::beginVertices(ThreadSlot& s, u32 vertexBytes) {
    if (s.mState != STATE_IDLE) return 1;
    s.mpVertex = mpSystem->allocVertex(vertexBytes, &s.mVertexOffset);
    bool ok = s.mpVertex != nullptr;
    if (ok && !(s.mpTempVertex && s.mTempVertexSize >= vertexBytes)) {
        s.mpTempVertex = mpSystem->allocTempVertex(vertexBytes);
        ok = s.mpTempVertex != nullptr;
        s.mTempVertexSize = ok ? vertexBytes : 0;
    }
    if (!ok) {
        s.mState = STATE_FAILED;
        // The vertex-only path answers 4 for lack of space but 1 for a slot that is not idle,
        // whereas beginIndexed answers 1 for both.
        return 4;
    }
    s.mpWrite = s.mpTempVertex;
    s.mState = STATE_OPEN;
    s.mCount = 0;
    return 0;
}

u32 cGpuParticleEmitterBillboard::beginBatch(cDraw* draw) {
    u32 v = 0;
    u32 i = 0;
    ThreadSlot& s = slotOf(draw);
    if (!bytesFor(kBillboardVertexBytes, mCapacity, 0, &v) || !bytesFor(kBillboardIndexBytes, mCapacity, 0, &i)) {
        // Only an idle slot is marked failed, so a batch that is already open stays usable.
        if (s.mState == STATE_IDLE) s.mState = STATE_FAILED;
        return 1;
    }
    return beginIndexed(s, v, i);
}

u32 cGpuParticleEmitterBillboard::addInstance(cDraw* draw, const void* element) {
    ThreadSlot& s = slotOf(draw);
    if (s.mState != STATE_OPEN || s.mCount >= mCapacity) return 1;
    std::memcpy(s.mpWrite, element, 32);
    const u32 forced = 0x80018001u;
    // Overwrites bytes 24 to 27 of the copy; the caller's element is not changed.
    std::memcpy(s.mpWrite + 24, &forced, 4);
    s.mpWrite += 32;
    ++s.mCount;
    return 0;
}

u32 cGpuParticleEmitterPoint::setup(cDraw*, rTexture*, const u32*, u32, u32, u32) { return 0; }

u32 cGpuParticleEmitterPoint::beginBatch(cDraw* draw) {
    u32 v = 0;
    ThreadSlot& s = slotOf(draw);
    if (!bytesFor(kPointBytes, mCapacity, 0, &v)) {
        if (s.mState == STATE_IDLE) s.mState = STATE_FAILED;
        return 4;
    }
    return beginVertices(s, v);
}

u32 cGpuParticleEmitterLine::setup(cDraw*, rTexture*, const u32*, u32, u32, u32) { return 0; }

u32 cGpuParticleEmitterLine::beginBatch(cDraw* draw) {
    u32 v = 0;
    ThreadSlot& s = slotOf(draw);
    if (!bytesFor(kLineBytes, mCapacity, 0, &v)) {
        if (s.mState == STATE_IDLE) s.mState = STATE_FAILED;
        return 4;
    }
    return beginVertices(s, v);
}

u32 cGpuParticleEmitterLine::addInstance(cDraw*, const void*) { return 1; }

u32 cGpuParticleEmitterLine::pushSegment(cDraw* draw, const void* first, const void* second) {
    ThreadSlot& s = slotOf(draw);
    // mCount and mCapacity count segments, not vertices: a capacity of 10 allows 10 segments,
    // which is 20 vertices or 640 bytes.
    if (s.mState != STATE_OPEN || s.mCount >= mCapacity) return 1;
    std::memcpy(s.mpWrite, first, 32);
    std::memcpy(s.mpWrite + 32, second, 32);
    s.mpWrite += 64;
    ++s.mCount;
    return 0;
}

cGpuParticleEmitterPolyline::cGpuParticleEmitterPolyline(sGpuParticle* system, u32 capacity)
    : cGpuParticleEmitter(system, KIND_POOLED, capacity) {
    // Ties each strip to the slot with the same index. The pointers stay valid because emitters
    // cannot be copied.
    for (u32 i = 0; i < kSlots; ++i) mStrip[i].mpSlot = &mSlot[i];
}

u32 cGpuParticleEmitterPolyline::beginBatch(cDraw* draw) {
    u32 v = 0;
    u32 i = 0;
    ThreadSlot& s = slotOf(draw);
    if (!bytesFor(kPolylineVertexBytes, mCapacity, 0, &v) ||
        !bytesFor(kPolylineIndexBytes, mCapacity, kPolylineBatchIndexBytes, &i)) {
        if (s.mState == STATE_IDLE) s.mState = STATE_FAILED;
        return 1;
    }
    const u32 r = beginIndexed(s, v, i);
    if (r == 0) {
        Strip& strip = stripOf(draw);
        // These limits match the bytes reserved above. A capacity of 100 gives 6400 vertex bytes,
        // or 200 vertices of 32 bytes, and 1424 index bytes, or 712 indices of 2 bytes; the extra
        // 512 leave room for cut indices.
        strip.mVertexCapacity = mCapacity * 2;
        strip.mIndexCapacity = mCapacity * 2 + 512;
    }
    return r;
}

u32 cGpuParticleEmitterPolyline::addInstance(cDraw*, const void*) { return 1; }

void cGpuParticleEmitterPolyline::resetAll() {
    cGpuParticleEmitter::resetAll();
    // Zero capacities stop the strips from claiming room before the next beginBatch; mpSlot is
    // kept.
    for (Strip& s : mStrip) s.mIndexCount = s.mIndexCapacity = s.mVertexCount = s.mVertexCapacity = s.mNextVertex = 0;
}

void cGpuParticleEmitterPolyline::resetSlot(cDraw* draw) {
    cGpuParticleEmitter::resetSlot(draw);
    Strip& s = stripOf(draw);
    s.mIndexCount = s.mIndexCapacity = s.mVertexCount = s.mVertexCapacity = s.mNextVertex = 0;
}

// ---- Infinite kind ----

cGpuParticleStaticBuffer::cGpuParticleStaticBuffer(u32 bytes) : mBytes(bytes) {
    if (bytes) mpBuffer = new nDraw::VertexBuffer(bytes, nDraw::Buffer::USAGE_STATIC, nullptr);
}

cGpuParticleStaticBuffer::~cGpuParticleStaticBuffer() {
    if (mpBuffer) mpBuffer->release();
    freeBlock(mpCopy);
}

u8* cGpuParticleStaticBuffer::cpuCopy() {
    if (!mpCopy && mBytes) {
        mpCopy = static_cast<u8*>(alignedBlock(mBytes));
        // upload sends all mBytes, so records that were not filled must be defined. With room for
        // 100 seeds and 40 pushed, the last 60 go up as zeros.
        if (mpCopy) std::memset(mpCopy, 0, mBytes);
    }
    return mpCopy;
}

void cGpuParticleStaticBuffer::upload() {
    if (!mpCopy) return;
    if (mpBuffer) {
        if (void* at = mpBuffer->map(nDraw::Buffer::MAP_WRITE_DISCARD)) {
            std::memcpy(at, mpCopy, mBytes);
            mpBuffer->unmap();
        }
    }
    // Freed once the device buffer has been handled; a later cpuCopy call makes a new zeroed
    // block.
    freeBlock(mpCopy);
    mpCopy = nullptr;
}

cGpuParticleEmitterInfinite::cGpuParticleEmitterInfinite(sGpuParticle* system, u32 capacity)
    : cGpuParticleEmitter(system, KIND_INFINITE, capacity), mSeedCapacity(capacity) {
    mpStaticBuffer = new (std::nothrow) cGpuParticleStaticBuffer(capacity * 32);
}

cGpuParticleEmitterInfinite::~cGpuParticleEmitterInfinite() {
    delete mpStaticBuffer;
    // Gives back the reference taken in setTexture.
    if (mpTexture) {
        if (sResource* r = sResource::getInstance()) r->releaseResource(mpTexture);
    }
}

// Seeds enter through pushSeed, so the batch calls are refused for this kind.
u32 cGpuParticleEmitterInfinite::setup(cDraw*, rTexture*, const u32*, u32, u32, u32) { return 1; }
u32 cGpuParticleEmitterInfinite::beginBatch(cDraw*) { return 1; }
u32 cGpuParticleEmitterInfinite::addInstance(cDraw*, const void*) { return 1; }

void cGpuParticleEmitterInfinite::writeSeed(u8 out[32], const Seed& seed) {
    // Bytes 6, 7, 22 and 28 to 31 are not written below, so clearing first keeps the record fully
    // defined.
    std::memset(out, 0, 32);
    for (u32 k = 0; k < 3; ++k) {
        const f32 in = seed.mDirection[k];
        // The self-comparison is false for NaN, which becomes 0. The clamp keeps the conversion
        // below in range: 1.0 gives 32767.5, cut to 32767, and -1.0 gives -32767.
        const f32 d = in == in ? std::clamp(in, -1.0f, 1.0f) : 0.0f;
        const s16 v = static_cast<s16>(d * 32767.5f);
        std::memcpy(out + k * 2, &v, 2);
    }
    std::memcpy(out + 8, &seed.mColor, 4);
    // Half the life is stored twice; a life of 180 writes 90 and 90.
    const s16 half = static_cast<s16>(seed.mLife / 2);
    std::memcpy(out + 12, &half, 2);
    std::memcpy(out + 14, &half, 2);
    std::memcpy(out + 16, &seed.mValue0, 2);
    std::memcpy(out + 18, &seed.mValue1, 2);
    out[20] = seed.mByte;
    // The factor is 1 / (2 * pi), turning radians into turns. Angle 0 gives 127.5, stored as 127;
    // pi gives 191.25, stored as 191; -pi gives 63.75, stored as 63.
    const f32 turn = (seed.mAngle * 0.15915494f + 1.0f) * 127.5f;
    // Angles outside one turn either way keep the low byte of the turn
    // count; a value past any turn count reads as 0.
    out[21] = (turn > -1.0e9f && turn < 1.0e9f) ? static_cast<u8>(static_cast<s32>(turn)) : 0;
    out[23] = seed.mFlag;
    std::memcpy(out + 24, &seed.mValue2, 2);
    std::memcpy(out + 26, &seed.mLast, 2);
}

u32 cGpuParticleEmitterInfinite::pushSeed(const Seed& seed) {
    if (seed.mLife == 0) return 1;
    // Slot 0 is used whatever the calling thread and no lock is taken, so only one thread may push
    // at a time.
    ThreadSlot& s = mSlot[0];
    // Tests mSeedCapacity, which sized the static buffer, rather than mCapacity, which a pending
    // change can replace.
    if (mSeedCapacity == 0 || s.mCount + 1 > mSeedCapacity) return 4;
    // The first seed after a reset starts a new fill at the beginning of the copy. A failed slot
    // tries again here, unlike the pooled kinds.
    if (s.mState == STATE_IDLE || s.mState == STATE_FAILED) {
        u8* copy = mpStaticBuffer ? mpStaticBuffer->cpuCopy() : nullptr;
        if (!copy) {
            s.mCount = 0;
            s.mState = STATE_FAILED;
            return 1;
        }
        s.mpVertex = copy;
        s.mpWrite = copy;
        s.mVertexOffset = 0;
        s.mTempVertexSize = mpStaticBuffer->mBytes;
        s.mState = STATE_OPEN;
        s.mCount = 0;
        mSeedCount = 0;
    }
    if (s.mState != STATE_OPEN) return 4;
    writeSeed(s.mpWrite, seed);
    s.mpWrite += 32;
    ++s.mCount;
    // Kept beside mCount because a slot reset clears mCount, while this total lasts until the next
    // fill begins.
    ++mSeedCount;
    return 0;
}

void cGpuParticleEmitterInfinite::setKeyColor(u32 index, const f32 colour[4]) {
    // There are four keys, 0 to 3; a larger index is ignored.
    if (index > 3) return;
    for (u32 k = 0; k < 4; ++k) mKeyColor[index][k] = colour[k];
}

void cGpuParticleEmitterInfinite::setTexture(rTexture* texture, const f32 uvRect[4], u32 columns, u32 rows,
                                             u32 frames) {
    // Setting the same texture again leaves its reference count alone. For a new one, the
    // reference is taken before the old texture is released.
    if (texture != mpTexture) {
        sResource* r = sResource::getInstance();
        if (texture && r) r->addRef(texture);
        if (mpTexture && r) r->releaseResource(mpTexture);
        mpTexture = texture;
    }
    mPatternColumns = columns;
    mPatternRows = rows;
    if (uvRect)
        for (u32 k = 0; k < 4; ++k) mUVRect[k] = uvRect[k];
    const u32 all = columns * rows;
    // A frame count of 0 or one beyond the grid means the whole grid: with 4 columns and 4 rows,
    // 10 stays 10, while 0 and 20 both become 16.
    mPatternFrames = (frames != 0 && frames < all) ? frames : all;
}
