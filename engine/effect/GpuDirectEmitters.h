#pragma once
// The direct-draw emitters of the particle generators: a particle node hands an
// emitter one 24-byte record per particle between begin and submit, with
// the pattern grid of its texture. The emitter keeps what was submitted
// last, which the particle pass draws.
//
// Emitters are created and released under the system's lock; one emitter
// is filled by one thread at a time.

#include <vector>

#include "engine/base/VxTypes.h"

class cDraw;

struct GpuParticleRecord {
    f32 x, y, z;
    u32 mColor;
    u16 mSize;  // 8.8
    u16 mPattern;
    u16 mSizeScale;  // 8.8
    u16 mRotation;  // 4096 a turn
};
static_assert(sizeof(GpuParticleRecord) == 24, "a direct-draw record is 24 bytes");

struct GpuParticleGrid {
    const void* mpTextures = nullptr;
    s32 mOriginX = 0;
    s32 mOriginY = 0;
    u16 mWidth = 0;
    u16 mColumns = 1;
    u16 mCount = 1;
};

struct GpuParticleBatch {
    std::vector<GpuParticleRecord> mRecords;
    GpuParticleGrid mGrid;
    u32 mBlendState = 0;
    u32 mCount = 0;
    u32 mDrawWord = 0;
    u32 mDrawState = 0;
    u32 mSortKey = 0;
    // The generator's draw block for this batch (mDrawBlockSize 0: none).
    u8 mDrawBlock[32] = {};
    u32 mDrawBlockSize = 0;
};

class GpuParticleEmitter {
public:
    explicit GpuParticleEmitter(u32 capacity) : mCapacity(capacity) {}

    // Opens a batch; non-zero refuses (a refusal may be forced for tests of
    // the callers through setRefuse).
    u32 begin(cDraw* draw);
    // False once the batch holds the capacity.
    bool add(cDraw* draw, const GpuParticleRecord& record);
    void setGrid(cDraw* draw, const GpuParticleGrid& grid);
    // The open batch's copy of the generator's draw block (at most 32
    // bytes are kept).
    void setDrawBlock(cDraw* draw, const u8* block, u32 bytes);
    void submit(cDraw* draw, u32 blendState, u32 count, u32 drawWord, u32 drawState, u32 sortKey);

    u32 capacity() const { return mCapacity; }
    const GpuParticleBatch& lastBatch() const { return mSubmitted; }
    u32 submitCount() const { return mSubmits; }
    void setRefuse(bool refuse) { mRefuse = refuse; }

private:
    u32 mCapacity;
    bool mRefuse = false;
    bool mOpen = false;
    u32 mSubmits = 0;
    GpuParticleBatch mFilling;
    GpuParticleBatch mSubmitted;
};

// The line emitter of the line particles: two 32-byte vertices a segment
// (position, colour, three zeros, width << 16 | 0x100), filled between
// begin and submit.
struct GpuLineBatch {
    std::vector<u8> mVertices;
    u32 mSegments = 0;  // pushed
    u32 mCount = 0;  // submitted
    u32 mLayer = 0;
    u32 mDrawWord = 0;
    u32 mDrawState = 0;
    u32 mSortKey = 0;
};

class GpuLineEmitter {
public:
    explicit GpuLineEmitter(u32 capacity) : mCapacity(capacity) {}

    // Opens a batch; non-zero refuses (forced through setRefuse).
    u32 begin(cDraw* draw);
    // Copies the segment's two vertices: 0, or 1 (nothing copied) once the
    // batch holds the capacity or none is open.
    u32 pushSegment(cDraw* draw, const u8 first[32], const u8 second[32]);
    // Hands the batch over; the count may exceed what was kept (at most
    // that is drawn).
    void submit(cDraw* draw, u32 layer, u32 count, u32 drawWord, u32 drawState, u32 sortKey);

    u32 capacity() const { return mCapacity; }
    const GpuLineBatch& lastBatch() const { return mSubmitted; }
    u32 submitCount() const { return mSubmits; }
    u32 beginCount() const { return mBegins; }
    void setRefuse(bool refuse) { mRefuse = refuse; }

private:
    u32 mCapacity;
    bool mRefuse = false;
    bool mOpen = false;
    u32 mBegins = 0;
    u32 mSubmits = 0;
    GpuLineBatch mFilling;
    GpuLineBatch mSubmitted;
};

// The point emitter of the point particles: one 32-byte record a point
// (position, colour, a zero word, the 8.8 level, eight reserved bytes),
// filled between begin and submit.
struct GpuPointBatch {
    std::vector<u8> mRecords;
    u32 mPoints = 0;  // added
    u32 mCount = 0;  // submitted
    u32 mLayer = 0;
    u32 mDrawWord = 0;
    u32 mDrawState = 0;
    u32 mSortKey = 0;
};

class GpuPointEmitter {
public:
    explicit GpuPointEmitter(u32 capacity) : mCapacity(capacity) {}

    // Opens a batch; non-zero refuses (forced through setRefuse).
    u32 begin(cDraw* draw);
    // Copies the record: 0, or 1 (nothing copied) once the batch holds the
    // capacity or none is open.
    u32 addPoint(cDraw* draw, const u8 record[32]);
    // Hands the batch over; at most what was kept is drawn.
    void submit(cDraw* draw, u32 layer, u32 count, u32 drawWord, u32 drawState, u32 sortKey);

    u32 capacity() const { return mCapacity; }
    const GpuPointBatch& lastBatch() const { return mSubmitted; }
    u32 submitCount() const { return mSubmits; }
    u32 beginCount() const { return mBegins; }
    void setRefuse(bool refuse) { mRefuse = refuse; }

private:
    u32 mCapacity;
    bool mRefuse = false;
    bool mOpen = false;
    u32 mBegins = 0;
    u32 mSubmits = 0;
    GpuPointBatch mFilling;
    GpuPointBatch mSubmitted;
};

// The instance emitter of the billboards: one compact record per particle;
// the emitter builds and draws the quads itself.
struct GpuInstanceRecord {
    f32 x, y, z;
    u32 mColor;
    u16 mSize;  // 8.8
    u16 mPattern;
    u16 mVertexValue;
    s16 mAngle;  // 4096 a turn
};
static_assert(sizeof(GpuInstanceRecord) == 24, "an instance record is 24 bytes");

class GpuInstanceEmitter {
public:
    explicit GpuInstanceEmitter(u32 capacity) : mCapacity(capacity) {}

    // The texture and pattern row of the batch (row descriptor from its
    // 17th byte, and the row's width, columns and count).
    void finish(cDraw* draw, const void* texture, const u8* rowDescriptor, u16 width, u16 columns, u16 count);
    // Opens a batch; non-zero refuses.
    u32 begin(cDraw* draw);
    bool add(cDraw* draw, const GpuInstanceRecord& record);
    void submit(cDraw* draw, u32 layer, u32 count, u32 sortWord);

    struct Batch {
        std::vector<GpuInstanceRecord> mRecords;
        const void* mpTexture = nullptr;
        u16 mWidth = 0, mColumns = 0, mCount = 0;
        u32 mLayer = 0, mInstances = 0, mSortWord = 0;
    };
    const Batch& lastBatch() const { return mSubmitted; }
    u32 beginCount() const { return mBegins; }
    u32 finishCount() const { return mFinishes; }
    u32 submitCount() const { return mSubmits; }
    void setRefuse(bool refuse) { mRefuse = refuse; }

private:
    u32 mCapacity;
    bool mRefuse = false;
    u32 mBegins = 0, mFinishes = 0, mSubmits = 0;
    Batch mFilling;
    Batch mSubmitted;
};

// An emitter whose particles the GPU simulates: the node hands it its
// particles once and afterwards only its time, transform and colours.
struct GpuSimulatedParticle {
    f32 mOffset[3];
    u32 mColor;
    u16 mSize;
    u16 mReserved;
    u16 mLife;
    u16 mStartAge;
    u8 mPattern;
    u8 mFlag;
    f32 mSpeed;
    u16 mSizeScale;
};

class GpuSimulatedEmitter {
public:
    explicit GpuSimulatedEmitter(u32 capacity) : mCapacity(capacity) {}

    // 0 added, 1 no room was asked for (capacity 0), 4 full.
    u32 addParticle(const GpuSimulatedParticle& p);
    // The batch of a draw pass.
    void submit(cDraw* draw, u32 blendState, u32 count, u32 drawWord, u32 drawState, u32 sortKey);

    u32 capacity() const { return mCapacity; }
    const std::vector<GpuSimulatedParticle>& particles() const { return mParticles; }
    u32 submitCount() const { return mSubmits; }

    f32 mTimeLimit = 0.0f;
    f32 mTime = 0.0f;
    u32 mMode[2] = {0, 0};
    bool mBezierBasis = false;
    const void* mpTexture = nullptr;
    u16 mColumns = 1;
    u16 mRows = 1;
    u16 mPatternCount = 1;
    f32 mRect[4] = {0, 0, 0, 0};
    f32 mCurve[2][4][4] = {};  // spawn centre and half extent
    f32 mColorPoint[4][4] = {};
    f32 mWorld[4][4] = {};
    u32 mCount = 0;
    u32 mSortKey = 0;

private:
    u32 mCapacity;
    u32 mSubmits = 0;
    std::vector<GpuSimulatedParticle> mParticles;
};

namespace nGpuDirect {

// A direct-draw emitter for n particles, or null for n 0.
GpuParticleEmitter* createEmitter(u32 n);
void releaseEmitter(GpuParticleEmitter* emitter);
GpuInstanceEmitter* createInstanceEmitter(u32 n);
GpuSimulatedEmitter* createSimulatedEmitter(u32 n);
void releaseSimulatedEmitter(GpuSimulatedEmitter* emitter);
// Stores colour control point i (0-3).
void setColorPoint(GpuSimulatedEmitter* emitter, u32 i, const f32 colour[4]);
void releaseInstanceEmitter(GpuInstanceEmitter* emitter);
// A line emitter for n segments, or null for n 0.
GpuLineEmitter* createLineEmitter(u32 n);
void releaseLineEmitter(GpuLineEmitter* emitter);
// A point emitter for n points, or null for n 0.
GpuPointEmitter* createPointEmitter(u32 n);
void releasePointEmitter(GpuPointEmitter* emitter);

}  // namespace nGpuDirect
