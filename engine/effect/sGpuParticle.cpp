#include "engine/effect/sGpuParticle.h"

#include <mutex>
#include <new>

namespace {
std::mutex gEmitterLock;
}

u32 GpuParticleEmitter::begin(cDraw*) {
    if (mRefuse) return 1;
    mFilling = GpuParticleBatch{};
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

void GpuParticleEmitter::submit(cDraw*, u32 blendState, u32 count, u32 drawWord, u32 drawState, u32 sortKey) {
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

namespace sGpuParticle {

GpuParticleEmitter* createEmitter(u32 n) {
    if (n == 0) return nullptr;
    std::lock_guard<std::mutex> lock(gEmitterLock);
    return new (std::nothrow) GpuParticleEmitter(n);
}

void releaseEmitter(GpuParticleEmitter* emitter) {
    std::lock_guard<std::mutex> lock(gEmitterLock);
    delete emitter;
}

}  // namespace sGpuParticle
