/*
 * Stands in for the GPU particle emitters with three doubles, one each for billboards, points and
 * lines, that copy what a generator hands them into memory. Each fills an open batch: beginBatch
 * empties it, the add calls append raw bytes, and submitBatch stores the draw arguments and copies
 * the whole to the batch that lastBatch returns. A test therefore sees only submitted work, and
 * the counters tell how often each stage ran. A return of 0 means accepted and 1 refused.
 */
#pragma once
// A billboard emitter of the GPU particle system for the generators' tests:
// it keeps the instance records, the set-up and the draw it is handed
// instead of drawing them.

#include <cstring>
#include <vector>

#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/sGpuParticle.h"

class RecordingEmitter : public cGpuParticleEmitterBillboard {
public:
    struct Batch {
        std::vector<GpuInstanceRecord> mRecords;
        const rTexture* mpTexture = nullptr;
        u32 mValues[3] = {0, 0, 0};
        u32 mLayer = 0, mInstances = 0, mSortWord = 0, mStateFlags = 0;
        s32 mDepthKey = 0;
    };
    explicit RecordingEmitter(u32 capacity) : cGpuParticleEmitterBillboard(nullptr, capacity) {}
    // Writes into the open batch, so it has to come after beginBatch, which would wipe the texture
    // and values, and before submitBatch, which takes the copy.
    u32 setup(cDraw*, rTexture* texture, const u32*, u32 v0, u32 v1, u32 v2) override {
        ++mFinishes;
        mOpen.mpTexture = texture;
        mOpen.mValues[0] = v0, mOpen.mValues[1] = v1, mOpen.mValues[2] = v2;
        return 0;
    }
    // A refused begin still counts and still empties the open batch, but lastBatch keeps the
    // previous submission.
    u32 beginBatch(cDraw*) override {
        ++mBegins;
        mOpen = Batch{};
        return mRefuse ? 1u : 0u;
    }
    // The element must have sizeof(GpuInstanceRecord) readable bytes. With a capacity of 2 the
    // third call returns 1 and the batch stays at two records.
    u32 addInstance(cDraw*, const void* element) override {
        if (mOpen.mRecords.size() >= mCapacity) return 1;
        GpuInstanceRecord r;
        std::memcpy(&r, element, sizeof r);
        mOpen.mRecords.push_back(r);
        return 0;
    }
    u32 submitBatch(cDraw*, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override {
        ++mSubmits;
        mOpen.mLayer = static_cast<u32>(targetSet);
        // The caller's own count, not mRecords.size(), so a test can compare the two.
        mOpen.mInstances = static_cast<u32>(count);
        mOpen.mSortWord = flags0;
        mOpen.mStateFlags = flags1;
        mOpen.mDepthKey = sortValue;
        mSubmitted = mOpen;
        return 0;
    }
    // The reference follows the emitter: the next submitBatch overwrites what it shows. Before the
    // first submission it is an empty batch.
    const Batch& lastBatch() const { return mSubmitted; }
    u32 beginCount() const { return mBegins; }
    u32 finishCount() const { return mFinishes; }
    u32 submitCount() const { return mSubmits; }
    // Changes only what beginBatch returns; adding and submitting still work, so submitCount shows
    // whether a generator went on after a refusal.
    void setRefuse(bool refuse) { mRefuse = refuse; }

private:
    Batch mOpen, mSubmitted;
    u32 mBegins = 0, mFinishes = 0, mSubmits = 0;
    bool mRefuse = false;
};

// The point kind of the same: the 32-byte point records, the set-up and
// the draw it is handed.
class RecordingPointEmitter : public cGpuParticleEmitterPoint {
public:
    struct Batch {
        std::vector<u8> mRecords;
        u32 mCount = 0, mLayer = 0, mDrawWord = 0, mDrawState = 0;
        s32 mDepthKey = 0;
    };
    explicit RecordingPointEmitter(u32 capacity) : cGpuParticleEmitterPoint(nullptr, capacity) {}
    u32 beginBatch(cDraw*) override {
        ++mBegins;
        mOpen = Batch{};
        return mRefuse ? 1u : 0u;
    }
    u32 addInstance(cDraw*, const void* element) override {
        // The records are kept as bytes, so the limit is capacity times 32; widening to size_t
        // first keeps the product from wrapping at 32 bits.
        if (mOpen.mRecords.size() >= size_t{mCapacity} * 32) return 1;
        const auto* b = static_cast<const u8*>(element);
        mOpen.mRecords.insert(mOpen.mRecords.end(), b, b + 32);
        return 0;
    }
    u32 submitBatch(cDraw*, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override {
        ++mSubmits;
        mOpen.mLayer = static_cast<u32>(targetSet);
        mOpen.mCount = static_cast<u32>(count);
        mOpen.mDrawWord = flags0;
        mOpen.mDrawState = flags1;
        mOpen.mDepthKey = sortValue;
        mSubmitted = mOpen;
        return 0;
    }
    const Batch& lastBatch() const { return mSubmitted; }
    u32 beginCount() const { return mBegins; }
    u32 submitCount() const { return mSubmits; }
    void setRefuse(bool refuse) { mRefuse = refuse; }

private:
    Batch mOpen, mSubmitted;
    u32 mBegins = 0, mSubmits = 0;
    bool mRefuse = false;
};

// The line kind of the same: the segments' vertices, the set-up and the
// draw it is handed.
class RecordingLineEmitter : public cGpuParticleEmitterLine {
public:
    struct Batch {
        std::vector<u8> mVertices;
        u32 mCount = 0, mLayer = 0, mDrawWord = 0, mDrawState = 0;
        s32 mDepthKey = 0;
    };
    explicit RecordingLineEmitter(u32 capacity) : cGpuParticleEmitterLine(nullptr, capacity) {}
    u32 beginBatch(cDraw*) override {
        ++mBegins;
        mOpen = Batch{};
        return mRefuse ? 1u : 0u;
    }
    // Capacity counts segments here: two 32-byte vertices make 64 bytes, and first always precedes
    // second in the recorded bytes.
    u32 pushSegment(cDraw*, const void* first, const void* second) override {
        if (mOpen.mVertices.size() >= size_t{mCapacity} * 64) return 1;
        const auto* a = static_cast<const u8*>(first);
        const auto* b = static_cast<const u8*>(second);
        mOpen.mVertices.insert(mOpen.mVertices.end(), a, a + 32);
        mOpen.mVertices.insert(mOpen.mVertices.end(), b, b + 32);
        return 0;
    }
    u32 submitBatch(cDraw*, s32 targetSet, s32 count, u32 flags0, u32 flags1, s32 sortValue) override {
        ++mSubmits;
        mOpen.mLayer = static_cast<u32>(targetSet);
        mOpen.mCount = static_cast<u32>(count);
        mOpen.mDrawWord = flags0;
        mOpen.mDrawState = flags1;
        mOpen.mDepthKey = sortValue;
        // Copies without clearing the open batch, so a second submit with no beginBatch between
        // would show the same vertices again.
        mSubmitted = mOpen;
        return 0;
    }
    const Batch& lastBatch() const { return mSubmitted; }
    u32 beginCount() const { return mBegins; }
    u32 submitCount() const { return mSubmits; }
    void setRefuse(bool refuse) { mRefuse = refuse; }

private:
    Batch mOpen, mSubmitted;
    u32 mBegins = 0, mSubmits = 0;
    bool mRefuse = false;
};
