/*
 * Gives each particle of a pool a position, a colour and an integer level, and draws the visible
 * ones as one GPU batch of 32-byte records. setup checks the parameter block and preparePool
 * obtains the emitter, without which draw does nothing. update copies the block's draw settings
 * once a cycle. A birth fills both colour copies and a step writes only the current one, so
 * drawPoints can blend from the previous copy to the current one.
 */
#include "engine/effect/cParticleGeneratorPoint.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/uEffect.h"
#include "engine/render/primitive/sPrimitive.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorPoint, cParticleGenerator, 0);

cParticleGeneratorPoint::~cParticleGeneratorPoint() {
    // The emitter goes back to the system that made it while that system
    // still runs (a system that ended took its emitters with it).
    sGpuParticle* system = mpGpuEmitter ? mpGpuEmitter->getSystem() : nullptr;
    if (system && sGpuParticle::getInstance() == system) system->releaseEmitter(mpGpuEmitter);
}

bool cParticleGeneratorPoint::setup(uEffect* effect, u32 entry, u32 ordinal) {
    // The base runs first because it supplies mpParticleParam and mpBodyEnd. The 0x50 bytes asked
    // for end just after the last field update reads, the four bytes at +0x4C.
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the head cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    return setupPool(sizeof(Particle), 0);
}

bool cParticleGeneratorPoint::preparePool() {
    if (!allocatePool()) return false;
    // The emitter is made once, for mMaxCount points, and later calls keep it. A failure is also
    // flagged on the effect, so it can be told from a failed pool allocation.
    if (!mpGpuEmitter) {
        sGpuParticle* system = sGpuParticle::getInstance();
        mpGpuEmitter = system ? system->createPointEmitter(mMaxCount) : nullptr;
        if (!mpGpuEmitter) {
            if (mpEffect) mpEffect->mModeFlags |= MODE_ERROR_GPU_EMITTER;
            return false;
        }
    }
    return true;
}

void cParticleGeneratorPoint::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    // Bit 0 of the word at +2 picks the faded draw (45) over the plain one (21); draw acts on
    // these two values alone.
    mDrawType = (readLE16(P + 2) & 1u) ? 45 : 21;
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
}

bool cParticleGeneratorPoint::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    const u8* P = mpParticleParam;
    ParticleDraw::setParticleDrawState(*p, P[3], 0, 0);
    initVertexValue(p);
    p->mColorTrackSeed = 0;
    p->mBaseColor = initBaseColor(p, &p->mColorTrackSeed);
    // Both copies get the same colour, so a draw before the first step blends between equal
    // values.
    p->mColor[0] = p->mColor[1] =
        ParticleDraw::applyAppearFadeByKind(p->mBaseColor, info->mUserValue, (mMode >> 12) & 0xF);
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorPoint::stepPointParticle(ParticleRecord* record) {
    auto* p = static_cast<Particle*>(record);
    updateVertexValue(p);
    // The base colour is refreshed first and stays unfaded; the appear fade goes only into the
    // current copy and so does not build up from step to step.
    refreshBaseColor(p, &p->mBaseColor, p->mColorTrackSeed);
    p->mColor[p->current()] = (p->mDirFlags & ParticleRecord::DIR_APPEAR)
        ? ParticleDraw::applyAppearFadeByKind(p->mBaseColor, *appearOf(p), (mMode >> 12) & 0xF)
        : p->mBaseColor;
    return true;
}

void cParticleGeneratorPoint::writePointRecord(u8 out[32], const VxVector4& at, u32 colour, s32 level) {
    std::memset(out, 0, 32);
    const f32 pos[3] = {at.x, at.y, at.z};
    std::memcpy(out, pos, 12);
    writeLE32(out + 12, colour);
    // Only the low 16 bits survive: a level of -1 is stored as 0xFFFF and 70000 as 4464.
    writeLE32(out + 20, static_cast<u32>(level) & 0xFFFFu);
}

void cParticleGeneratorPoint::drawPoints(cDraw* draw, u32 alpha, bool faded) {
    ParticleFade::DrawFade fade{};
    // Points carry no fade parameter: a record that asks for one still
    // fades them, and without a block they stay unfaded.
    if (faded) loadDrawFade(draw, &fade);
    const bool fading = faded;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    u32 a = alpha;
    // A fade that is not per particle is worked out once, at the generator's own position, and
    // shared by all its points.
    if (fading && !fade.perParticle()) a = fade.atFrame(mScaledMatrix, alpha);
    const u32 t = mFrameWord;
    u32 count = 0;
    bool refused = false;
    for (const ParticleRecord* r = mpFirst; r && !refused; r = r->mpNext) {
        // Thins the points by index: a mask of 1 skips odd indices, and a mask of 3 leaves 0, 4, 8
        // and so on.
        if (r->mIndex & start.mMask & 3u) continue;
        const auto& p = *static_cast<const Particle*>(r);
        const u32 cur = p.current(), prev = p.previous();
        const VxVector4 at{p.mPos[prev].x + (p.mPos[cur].x - p.mPos[prev].x) * mFrameFraction,
                           p.mPos[prev].y + (p.mPos[cur].y - p.mPos[prev].y) * mFrameFraction,
                           p.mPos[prev].z + (p.mPos[cur].z - p.mPos[prev].z) * mFrameFraction, 0.0f};
        u32 pa = a;
        if (fading && fade.perParticle()) pa = fade.at(at, alpha);
        if (pa == 0) continue;
        const u32 c = lerpPointColor(p, t);
        // The two alphas multiply with 256 as one: a colour alpha of 128 with a draw alpha of 128
        // gives 64. Small products round down to 0 and the point is dropped.
        const u32 pointAlpha = ((c >> 24) * pa) >> 8;
        if (pointAlpha == 0) continue;
        // The batch is opened at the first visible point. A nonzero result is a refusal, which
        // leaves mDrawnNum at 0.
        if (count == 0 && mpGpuEmitter->beginBatch(draw) != 0) {
            refused = true;
            break;
        }
        const s64 l0 = p.mVertexValue[prev], l1 = p.mVertexValue[cur];
        // The 64-bit difference cannot overflow for any two 32-bit levels. From 100 to 300 at t =
        // 64 the level is 100 + (200 * 64 >> 8) = 150.
        const s32 level = static_cast<s32>(l0 + (((l1 - l0) * static_cast<s64>(t)) >> 8));
        u8 rec[32];
        writePointRecord(rec, at, (c & 0x00FFFFFFu) | ((pointAlpha & 0xFFu) << 24), level);
        mpGpuEmitter->addInstance(draw, rec);
        ++count;
    }
    if (refused) return;
    // The faded pass hands over nothing when no point was added.
    if (faded && count == 0) return;
    cPrim* c = start.mpContext;
    s32 key = start.mDepthKey;
    // 0x7FFF stands for "no key given", so a depth key is computed from the generator's position.
    // The clamp to 0x7FFE below keeps a computed key from taking that value.
    if (key == 0x7FFF)
        key = computeDrawDepthKey(c, {mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f});
    if (key < 0) key = 0;
    if (key > 0x7FFE) key = 0x7FFE;
    const u32 word = (u32{mpParticleParam[3]} & 0x7FFu) << 5;
    mpGpuEmitter->submitBatch(draw, static_cast<s32>(c->mTargetSet), static_cast<s32>(count), word, mDrawFlags, key);
    mDrawnNum = count;
}

void cParticleGeneratorPoint::draw(cDraw* draw, u32 alpha, void*) {
    mDrawnNum = 0;
    if (!mpGpuEmitter || !mpParticleParam) return;
    if (mDrawType == 21)
        drawPoints(draw, alpha, false);
    else if (mDrawType == 45)
        drawPoints(draw, alpha, true);
}
