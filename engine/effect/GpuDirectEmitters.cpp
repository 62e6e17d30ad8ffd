/*
 * Collects particle, instance, line and point records in CPU memory: begin prepares a filling
 * batch, the add calls copy records up to the capacity, and submit moves the batch to where
 * lastBatch reads it. The simulated emitter has no begin and keeps its particles across submits,
 * storing just a count and sort key. No draw is issued here and the cDraw argument is unused. The
 * factory functions create and delete the emitters under one lock.
 */
#include "engine/effect/GpuDirectEmitters.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {
// Held around new and delete only. Filling and submitting do not take it, so two threads must not
// work on the same emitter.
std::mutex gEmitterLock;
}

u32 GpuParticleEmitter::begin(cDraw*) {
    if (mRefuse) return 1;
    // A batch still open is discarded, and the grid and draw block return to their defaults, so
    // both must be set again after begin.
    mFilling = GpuParticleBatch{};
    // Submit moves the storage away with the batch, so room for the full capacity is reserved
    // again and add does not reallocate.
    mFilling.mRecords.reserve(mCapacity);
    mOpen = true;
    return 0;
}

bool GpuParticleEmitter::add(cDraw*, const GpuParticleRecord& record) {
    if (!mOpen || mFilling.mRecords.size() >= mCapacity) return false;
    mFilling.mRecords.push_back(record);
    return true;
}

void GpuParticleEmitter::setGrid(cDraw*, const GpuParticleGrid& grid) {
    if (mOpen) mFilling.mGrid = grid;
}

void GpuParticleEmitter::setDrawBlock(cDraw*, const u8* block, u32 bytes) {
    if (!mOpen) return;
    // A 48-byte block keeps its first 32 bytes and null records size 0. Bytes past n are not
    // cleared, so readers must go by mDrawBlockSize.
    const u32 n = block ? (bytes < sizeof mFilling.mDrawBlock ? bytes : u32{sizeof mFilling.mDrawBlock}) : 0u;
    if (n) std::memcpy(mFilling.mDrawBlock, block, n);
    mFilling.mDrawBlockSize = n;
}

void GpuParticleEmitter::submit(cDraw*, u32 blendState, u32 count, u32 drawWord, u32 drawState, u32 sortKey) {
    // A second submit without a new begin stops here, so it neither replaces the last batch nor
    // raises mSubmits.
    if (!mOpen) return;
    mOpen = false;
    mFilling.mBlendState = blendState;
    // Never more than was added.
    mFilling.mCount = count < mFilling.mRecords.size() ? count : static_cast<u32>(mFilling.mRecords.size());
    mFilling.mDrawWord = drawWord;
    mFilling.mDrawState = drawState;
    mFilling.mSortKey = sortKey;
    mSubmitted = std::move(mFilling);
    mFilling = GpuParticleBatch{};
    ++mSubmits;
}

// The values go straight into the filling batch, and begin clears just its records, so finish may
// come before or after begin. Submit resets them, so the next batch needs its own finish.
void GpuInstanceEmitter::finish(cDraw*, const void* texture, const u8*, u16 width, u16 columns, u16 count) {
    ++mFinishes;
    mFilling.mpTexture = texture;
    mFilling.mWidth = width;
    mFilling.mColumns = columns;
    mFilling.mCount = count;
}

u32 GpuInstanceEmitter::begin(cDraw*) {
    ++mBegins;
    if (mRefuse) return 1;
    mFilling.mRecords.clear();
    return 0;
}

bool GpuInstanceEmitter::add(cDraw*, const GpuInstanceRecord& record) {
    if (mFilling.mRecords.size() >= mCapacity) return false;
    mFilling.mRecords.push_back(record);
    return true;
}

void GpuInstanceEmitter::submit(cDraw*, u32 layer, u32 count, u32 sortWord) {
    ++mSubmits;
    mFilling.mLayer = layer;
    // With 6 records held, a count of 10 gives 6 instances and a count of 4 gives 4.
    mFilling.mInstances = count < mFilling.mRecords.size() ? count : static_cast<u32>(mFilling.mRecords.size());
    mFilling.mSortWord = sortWord;
    mSubmitted = std::move(mFilling);
    mFilling = Batch{};
}

u32 GpuLineEmitter::begin(cDraw*) {
    ++mBegins;
    if (mRefuse) return 1;
    mFilling = GpuLineBatch{};
    mOpen = true;
    return 0;
}

u32 GpuLineEmitter::pushSegment(cDraw*, const u8 first[32], const u8 second[32]) {
    if (!mOpen || mFilling.mSegments >= mCapacity) return 1;
    // A segment takes 64 bytes, so the third starts at byte 128. The pointer is fetched after the
    // resize because growing may move the storage.
    const size_t at = mFilling.mVertices.size();
    mFilling.mVertices.resize(at + 64);
    std::memcpy(mFilling.mVertices.data() + at, first, 32);
    std::memcpy(mFilling.mVertices.data() + at + 32, second, 32);
    ++mFilling.mSegments;
    return 0;
}

void GpuLineEmitter::submit(cDraw*, u32 layer, u32 count, u32 drawWord, u32 drawState, u32 sortKey) {
    ++mSubmits;
    mOpen = false;
    // The count is stored as given: 5 pushed segments submitted with 8 leave mSegments 5 and
    // mCount 8, and a reader must take the smaller.
    mFilling.mCount = count;
    mFilling.mLayer = layer;
    mFilling.mDrawWord = drawWord;
    mFilling.mDrawState = drawState;
    mFilling.mSortKey = sortKey;
    mSubmitted = std::move(mFilling);
    mFilling = GpuLineBatch{};
}

u32 GpuPointEmitter::begin(cDraw*) {
    ++mBegins;
    if (mRefuse) return 1;
    mFilling = GpuPointBatch{};
    mOpen = true;
    return 0;
}

u32 GpuPointEmitter::addPoint(cDraw*, const u8 record[32]) {
    if (!mOpen || mFilling.mPoints >= mCapacity) return 1;
    const size_t at = mFilling.mRecords.size();
    mFilling.mRecords.resize(at + 32);
    std::memcpy(mFilling.mRecords.data() + at, record, 32);
    ++mFilling.mPoints;
    return 0;
}

void GpuPointEmitter::submit(cDraw*, u32 layer, u32 count, u32 drawWord, u32 drawState, u32 sortKey) {
    ++mSubmits;
    mOpen = false;
    // Not limited to mPoints, as in the line emitter.
    mFilling.mCount = count;
    mFilling.mLayer = layer;
    mFilling.mDrawWord = drawWord;
    mFilling.mDrawState = drawState;
    mFilling.mSortKey = sortKey;
    mSubmitted = std::move(mFilling);
    mFilling = GpuPointBatch{};
}

u32 GpuSimulatedEmitter::addParticle(const GpuSimulatedParticle& p) {
    // Tested first, since with capacity 0 the full test would hold too (0 >= 0) and answer 4.
    if (mCapacity == 0) return 1;
    if (mParticles.size() >= mCapacity) return 4;
    mParticles.push_back(p);
    return 0;
}

// The particles stay in place, so later passes can submit the same set again.
void GpuSimulatedEmitter::submit(cDraw*, u32, u32 count, u32, u32, u32 sortKey) {
    ++mSubmits;
    mCount = count;
    mSortKey = sortKey;
}

namespace nGpuDirect {

GpuParticleEmitter* createEmitter(u32 n) {
    if (n == 0) return nullptr;
    std::lock_guard<std::mutex> lock(gEmitterLock);
    // Null also when memory runs out, so the result needs a test even for n above 0.
    return new (std::nothrow) GpuParticleEmitter(n);
}

void releaseEmitter(GpuParticleEmitter* emitter) {
    std::lock_guard<std::mutex> lock(gEmitterLock);
    delete emitter;
}

GpuInstanceEmitter* createInstanceEmitter(u32 n) {
    if (n == 0) return nullptr;
    std::lock_guard<std::mutex> lock(gEmitterLock);
    return new (std::nothrow) GpuInstanceEmitter(n);
}

GpuSimulatedEmitter* createSimulatedEmitter(u32 n) {
    if (n == 0) return nullptr;
    std::lock_guard<std::mutex> lock(gEmitterLock);
    return new (std::nothrow) GpuSimulatedEmitter(n);
}

void releaseSimulatedEmitter(GpuSimulatedEmitter* emitter) {
    std::lock_guard<std::mutex> lock(gEmitterLock);
    delete emitter;
}

// Takes no lock; a null emitter or an index above 3 is ignored, as the table has four rows.
void setColorPoint(GpuSimulatedEmitter* emitter, u32 i, const f32 colour[4]) {
    if (!emitter || i > 3) return;
    for (u32 k = 0; k < 4; ++k) emitter->mColorPoint[i][k] = colour[k];
}

void releaseInstanceEmitter(GpuInstanceEmitter* emitter) {
    std::lock_guard<std::mutex> lock(gEmitterLock);
    delete emitter;
}

GpuLineEmitter* createLineEmitter(u32 n) {
    if (n == 0) return nullptr;
    std::lock_guard<std::mutex> lock(gEmitterLock);
    return new (std::nothrow) GpuLineEmitter(n);
}

void releaseLineEmitter(GpuLineEmitter* emitter) {
    std::lock_guard<std::mutex> lock(gEmitterLock);
    delete emitter;
}

GpuPointEmitter* createPointEmitter(u32 n) {
    if (n == 0) return nullptr;
    std::lock_guard<std::mutex> lock(gEmitterLock);
    return new (std::nothrow) GpuPointEmitter(n);
}

void releasePointEmitter(GpuPointEmitter* emitter) {
    std::lock_guard<std::mutex> lock(gEmitterLock);
    delete emitter;
}

}  // namespace nGpuDirect
