#pragma once
// Particle nodes: a stream of particles laid along a curved path instead of
// simulated one by one. Each particle index keeps a fixed random offset
// along the path, the node's phase advances with time, and position, colour
// and size come from four cubic curves (spawn centre, spawn extent, colour,
// size). The node draws its particles directly every pass through a
// direct-draw emitter of the GPU particle system.
//
// Reads its values from the entry's block A (emitter parameters) and
// block B (the node's parameters, bounds-checked at set-up). Used by the
// thread that updates its effect; draw runs per draw pass, never at the
// same time as the update.

#include "engine/core/VxObject.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/math/VxVector.h"

class cDraw;
class GpuParticleEmitter;
class GpuSimulatedEmitter;

class cParticleNode : public cParticleManager {
    VX_DTI_DECLARE(cParticleNode)

public:
    // Bytes of block A and block B the node reads.
    static constexpr u32 kBlockASize = 0xB0;
    static constexpr u32 kBlockBSize = 0x1F8;
    static constexpr u32 kViewports = 12;

    // mFlags bits.
    static constexpr u32 FLAG_ACTIVE = 0x4;
    static constexpr u32 FLAG_SYNCED = 1u << 16;
    static constexpr u32 FLAG_PREPARED = 1u << 17;
    static constexpr u32 FLAG_FADE_NOW = 1u << 29;
    static constexpr u32 FLAG_STOPPING = 1u << 31;
    // mNodeFlags bits.
    static constexpr u8 NODE_ENDLESS = 0x1;
    static constexpr u8 NODE_PHASE_ZERO = 0x2;
    static constexpr u8 NODE_ATLAS_GROUP = 0x4;
    static constexpr u8 NODE_INFINITE = 0x8;

    enum RunState : u8 {
        STATE_START = 0,
        STATE_DELAY = 1,
        STATE_BEGIN = 2,
        STATE_RUNNING = 3,
        STATE_STOPPING = 5,
        STATE_WAITING = 6,
        STATE_FINISHED = 7,
    };

    // What one draw pass hands the node.
    struct DrawPass {
        u32 mViewport = 0;
        u32 mDrawWeight = 256;
        bool mCulled = false;
    };

    cParticleNode() = default;
    ~cParticleNode() override;

    // The capacity of a pass at a quality level (0 five sixteenths, 1 nine
    // sixteenths, 2 and full quality all), never below 1.
    static u16 scaleCapacity(u16 capacity, u32 quality, bool fullQuality);

    // Binds the node to its blocks; false when A or B is missing or shorter
    // than the node reads. Block C holds the life envelope of the life
    // kind (entry word 2 bits 4-7); a block C shorter than its kind reads
    // leaves the node without an envelope (kind 0).
    bool setupBlocks(const u8* blockA, u32 sizeA, const u8* blockB, u32 sizeB, u32 quality, const u8* blockC = nullptr,
                     u32 sizeC = 0, u32 lifeKind = 0);
    // The work particle whose envelope is the node's life.
    ParticleRecord* workParticle() { return reinterpret_cast<ParticleRecord*>(mWorkParticle); }
    // The start of a run: node data from the blocks with the seed's random
    // stream, the pattern grid (from the resource set's atlas when there is
    // one), then the repeat reset.
    void init(u16 seed, u16 textureWidth, const u8* atlas = nullptr, u32 atlasSize = 0, u16 textureHeight = 0);
    // Creates the emitter for the capacity; false when it cannot be had.
    virtual bool allocate();
    // Restart from the blocks (the repeat count reloaded).
    void restart();
    // Stops the node; with endHolds a held node stops at once.
    void stop(bool endHolds);
    // The per-frame rate and path transform from the emitter.
    void prepare(f32 timeScale, f32 emitterScale, const VxMatrix& emitterMatrix, const VxVector4& emitterScaleVector,
                 bool scaleByEmitter);
    // One frame of the run state; false once the node has finished.
    bool update(u16 startDelay);
    // Moves the phase on by the effect's frame step.
    virtual void advance(f32 frameStep);
    // Adds the node's particles to its emitter for one draw pass; answers
    // the particles added.
    virtual u32 draw(cDraw* draw, const DrawPass& pass, u32 sortKey);
    // Moves the path by v.
    void shiftOrigin(const VxVector4& v);

    void repeatReset();
    // The reset at the start of a run and of each pass.
    virtual void resetRun() { repeatReset(); }
    // State 2: a new pass begins.
    virtual void beginPass() { resetRun(); }
    // The simulated emitter's texture: the entry's texture, the pattern
    // grid's columns and rows (enough rows for the pattern count), the
    // count (the whole grid when 0 or more than it holds) and the grid's
    // rectangle from the pattern origin in texture coordinates.
    void setEmitterTexture(GpuSimulatedEmitter* e) const;
    // The curve's point at u (Bezier, or the four-point cubic at 3u).
    static VxVector4 evaluateCurve(const VxVector4 points[4], u8 basis, f32 u);

    // ---- Fields ----
    const u8* mpBlockA = nullptr;
    const u8* mpBlockB = nullptr;
    u32 mBlockBSize = 0;
    GpuParticleEmitter* mpEmitter = nullptr;
    const void* mpTextures = nullptr;
    u32 mBlendState = 17;
    u8 mRunState = STATE_START;
    u8 mQuality = 2;
    bool mAlive = true;  // the work particle's envelope still runs
    alignas(16) u8 mWorkParticle[kEnvelopeOffset + 48] = {};

    VxVector4 mCurves[4][4] = {};
    VxMatrix mNodeMatrix = vxIdentity();
    u32 mDrawWord = 0;
    u32 mDrawState = 0;
    u16 mCapacity = 1;
    u16 mActive = 1;
    f32 mAlpha = 1.0f;
    f32 mRateFactor = 1.0f;
    f32 mRate = 1.0f;
    f32 mPhaseSpeed = 1.0f;
    f32 mPhase = -1.0f;
    s32 mPatternX = 0;
    s32 mPatternY = 0;
    u16 mPatternWidth = 0;
    u16 mPatternColumns = 1;
    u16 mPatternCount = 1;
    u8 mMaxPattern = 0;
    u8 mNodeFlags = 0;
    u16 mCycleLength = 0;
    u16 mRepeatCount = 0;
    u16 mRepeatsLeft = 0;
    u16 mDelay = 0;
    u16 mSizeScale = 0;
    u8 mBasis = 0;
    u8 mVariant = 0;
    u8 mShape = 0;
    f32 mViewWeights[kViewports] = {};
    VxVector4 mEmitterScale{1, 1, 1, 0};
    u16 mTextureWidth = 0;
    u16 mTextureHeight = 0;

protected:
    bool drawGate(const DrawPass& pass) const;
    f32 nextRandomFloat();
    u32 nextRandomInt();
    void loadNodeData();
    // The hold-until-stopped bit of mMode from block C.
    void loadHold();
    // The alpha track of the track life kinds: an offset from block B, as
    // the generators' particle tracks.
    const u8* lifeTrack(u32 offset) const override;
    // One frame of the work particle's envelope: slots flipped, age + 1,
    // the envelope stepped; the node's alpha becomes the envelope's. False
    // once the envelope has ended.
    bool stepLife();
    void applyAtlas(const u8* atlas, u32 atlasSize, bool wholeGroup);
};

// The node whose particles the GPU simulates: it hands the same
// description once to a simulated emitter and afterwards only advances its
// time and transform and sets the colour points of each pass.
class cParticleNodeInfinite : public cParticleNode {
    VX_DTI_DECLARE(cParticleNodeInfinite)

public:
    cParticleNodeInfinite() { mNodeFlags |= NODE_INFINITE; }
    ~cParticleNodeInfinite() override;

    bool allocate() override;
    void advance(f32 frameStep) override;
    u32 draw(cDraw* draw, const DrawPass& pass, u32 sortKey) override;
    void resetRun() override;
    void beginPass() override;

    GpuSimulatedEmitter* mpSimulated = nullptr;

private:
    void spawnOnGpu();
};
