/*
 * Sends billboard particles to a GPU emitter as one 32-byte element each. setup checks the block
 * and sizes the pool, preparePool obtains the emitter, and update chooses the plain draw (20) or
 * the faded one (44). Births fill both buffers of a particle, steps write the current one from the
 * previous, and draw blends the two by the frame fraction. A batch runs in a fixed order:
 * beginBatch, the instances, the emitter's setup, then submitBatch.
 */
#include "engine/effect/cParticleGeneratorMassBillboard.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/uEffect.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorMassBillboard, cParticleGenerator, 0);

namespace {
using MB = MassBillboardParticle;
}  // namespace

cParticleGeneratorMassBillboard::~cParticleGeneratorMassBillboard() {
    // The emitter goes back to the system that made it while that system
    // still runs (a system that ended took its emitters with it).
    sGpuParticle* system = mpGpuEmitter ? mpGpuEmitter->getSystem() : nullptr;
    if (system && sGpuParticle::getInstance() == system) system->releaseEmitter(mpGpuEmitter);
}

bool cParticleGeneratorMassBillboard::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // The code below reads the block at fixed offsets without checking again, so a block shorter
    // than kParamBytes has to be refused here.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    return setupPool(sizeof(MassBillboardParticle), 0);
}

bool cParticleGeneratorMassBillboard::preparePool() {
    // An emitter from an earlier call is kept. It holds mMaxCount particles, as many as the pool,
    // and without one no pool is allocated.
    if (!mpGpuEmitter) {
        sGpuParticle* system = sGpuParticle::getInstance();
        mpGpuEmitter = system ? system->createEmitter(mMaxCount) : nullptr;
        if (!mpGpuEmitter) {
            if (mpEffect) mpEffect->mModeFlags |= MODE_ERROR_GPU_EMITTER;
            return false;
        }
    }
    return allocatePool();
}

void cParticleGeneratorMassBillboard::update() {
    if (!mpParticleParam) return;
    beginCycle();
    // Fading needs both the flag bit and a nonzero value at 0x3E.
    const bool faded = (readLE16(mpParticleParam + 2) & 1u) != 0 && readLE16(mpParticleParam + 0x3E) != 0;
    mDrawType = faded ? 44 : 20;
    // Replaces the low byte and keeps the rest: 0x1234 with a block byte of 0x05 becomes 0x1205.
    mDrawFlags = (mDrawFlags & ~0xFFu) | mpParticleParam[0x40];
    mStartColorRange[0] = readLE32(mpParticleParam + 0x48);
    mStartColorRange[1] = readLE32(mpParticleParam + 0x4C);
}

// ---- Birth and steps ----

bool cParticleGeneratorMassBillboard::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<MB*>(record);
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    ParticlePattern::startPatternAnimMassBillboard(*p, table, tableSize, pattern);
    ParticleDraw::setParticleDrawState(*p, mpParticleParam[3], 0, 0);
    initVertexValue(p);
    p->mBaseColor = initBaseColor(p, &p->mColorTrackSeed);
    // Both buffers start equal, so a particle drawn before its first step blends between two valid
    // values. The unfaded colour stays in mBaseColor.
    p->mColor[0] = p->mColor[1] = applyAppearFade(p->mBaseColor, info->mUserValue);
    const f32 s = initParticleSize(p, 0.0f);
    p->mDrawScale[0] = p->mDrawScale[1] = s * mSizeScale;
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// Returns false as soon as the pattern or the size step does; the current values that come after
// that point are then not written.
bool cParticleGeneratorMassBillboard::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<MB*>(record);
    const u32 cur = p->current(), prev = p->previous();
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        // Unchanged values have to be copied too: the buffers alternate, and the current one still
        // holds the value from two steps ago.
        p->mPatternPos[cur] = p->mPatternPos[prev];
    }
    updateVertexValue(p);
    refreshBaseColor(p, &p->mBaseColor, p->mColorTrackSeed);
    // The fade is applied to the base colour afresh each time, so it doesn't pile up from step to
    // step.
    p->mColor[cur] =
        (p->mDirFlags & ParticleRecord::DIR_APPEAR) ? applyAppearFade(p->mBaseColor, *appearOf(p)) : p->mBaseColor;
    if (p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) {
        if (!stepParticleSize(p, 0.0f)) return false;
    } else {
        p->mSize[cur] = p->mSize[prev];
    }
    // mSize stays unscaled, so a change of mSizeScale takes effect at the next step.
    p->mDrawScale[cur] = p->mSize[cur] * mSizeScale;
    return true;
}

// ---- Draw ----

bool cParticleGeneratorMassBillboard::buildInstance(const MassBillboardParticle& p, u32 alpha,
                                                    GpuInstanceRecord* out) const {
    const u32 c = ParticleTrack::blendColor8(p.mColor[p.previous()], p.mColor[p.current()], mFrameWord);
    // An alpha of 256 leaves the colour's own alpha as it is: 128 * 256 >> 8 = 128. Larger values
    // can pass 255, hence the cap where the colour is packed.
    const u32 a = ((c >> 24) * alpha) >> 8;
    if (a == 0) return false;
    const f32 t = mFrameFraction;
    const VxVector4 at = PolygonQuad::blendPosition(p, t);
    out->x = at.x;
    out->y = at.y;
    out->z = at.z;
    out->mColor = (c & 0x00FFFFFFu) | ((a > 255 ? 255u : a) << 24);
    const f32 size = p.mDrawScale[p.previous()] + (p.mDrawScale[p.current()] - p.mDrawScale[p.previous()]) * t;
    // Fixed point with 8 fraction bits: 1.5 becomes 384. The 16 bits hold sizes below 256.
    out->mSize = static_cast<u16>(static_cast<s32>(size * 256.0f));
    out->mPattern = static_cast<u16>(
        ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()], p.mPatternPos[p.current()], t));
    const s64 l0 = p.mVertexValue[p.previous()], l1 = p.mVertexValue[p.current()];
    out->mVertexValue = static_cast<u16>(l0 + (((l1 - l0) * static_cast<s64>(mFrameWord)) >> 8));
    out->mAngle = 0;
    return true;
}

void cParticleGeneratorMassBillboard::drawInstances(cDraw* draw, u32 alpha, bool faded) {
    const u8* P = mpParticleParam;
    ParticleFade::DrawFade fade{};
    // The instances never write the occlusion parameter: a refused copy
    // still fades them, and without a block they stay unfaded.
    if (faded) loadDrawFade(draw, &fade);
    const bool fading = faded;
    u32 a = alpha;
    if (fading && !fade.perParticle()) a = fade.atFrame(mScaledMatrix, alpha);
    // Thins by slot index: a mask of 1 keeps even indices, and a mask of 3 keeps 0, 4, 8 and so
    // on.
    const u32 mask = getThinningMask(draw) & 3u;
    u32 n = 0;
    for (const ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        if (r->mIndex & mask) continue;
        const auto& p = *static_cast<const MB*>(r);
        u32 pa = a;
        // Starts from the caller's alpha, not from a, so the fade is applied once.
        if (fading && fade.perParticle()) pa = fade.at(PolygonQuad::blendPosition(p, mFrameFraction), alpha);
        if (pa == 0) continue;
        GpuInstanceRecord rec{};
        if (!buildInstance(p, pa, &rec)) continue;
        if (n == 0 && mpGpuEmitter->beginBatch(draw) != 0) return;
        // The emitter's element is 32 bytes; the record fills its first 24.
        u8 element[32] = {};
        std::memcpy(element, &rec, sizeof rec);
        // Counts the instances the emitter took, so a refused one isn't in the number given to
        // submitBatch.
        if (mpGpuEmitter->addInstance(draw, element) == 0) ++n;
    }
    // The faded draw hands over nothing when no particle was sent; the
    // plain one submits its batch also when it is empty.
    if (faded && n == 0) return;
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    const rEffectAnim* anim = e ? e->mpEffectAnim : nullptr;
    const u8* row = nullptr;
    // The whole 32-byte row has to lie inside the data: index 2 needs at least 96 bytes. Otherwise
    // the emitter is set up with a null descriptor and zeros.
    if (anim && anim->getData() && u64{P[0x52]} * 32 + 32 <= anim->getDataSize())
        row = anim->getData() + u64{P[0x52]} * 32;
    // The row descriptor (its 17th byte on) and the row's three values.
    u32 descriptor[2] = {0, 0};
    if (row) descriptor[0] = readLE32(row + 16), descriptor[1] = readLE32(row + 20);
    mpGpuEmitter->setup(draw, e ? e->mpTexture[0] : nullptr, row ? descriptor : nullptr, row ? readLE16(row + 28) : 0,
                        row ? readLE16(row + 24) : 0, row ? readLE16(row + 26) : 0);
    const u32 drawFlags = readLE32(P + 4);
    // A fixed key from the block is used when bit 1 is set and bit 0 clear; in the other cases
    // 0x7FFF is passed on.
    const u32 key = (drawFlags & 2u) && !(drawFlags & 1u) ? readLE16(P + 20) : 0x7FFFu;
    ParticleDrawRecord sort{0, 0};
    packParticleSortKey(sort, P[3], readLE16(P + 0x50), key);
    mpGpuEmitter->submitBatch(draw, static_cast<s32>(PARTICLE_TARGET_SET), static_cast<s32>(n), sort.mSort, 0,
                              static_cast<s32>(key));
    mDrawnNum = n;
}

void cParticleGeneratorMassBillboard::draw(cDraw* draw, u32 alpha, void*) {
    // Cleared before the checks, so a draw that ends early reports no particles.
    mDrawnNum = 0;
    if (!mpGpuEmitter || !mpParticleParam) return;
    if (mDrawType == 20)
        drawInstances(draw, alpha, false);
    else if (mDrawType == 44)
        drawInstances(draw, alpha, true);
}
