/*
 * Spawns, steps and draws particles as billboards, either as quads written on the processor or as
 * instances handed to a GPU emitter. Setup sizes the particle pool and prepare attaches the light
 * record; after that update picks a draw variant, emitParticle fills new particles, sortParticles
 * advances them and draw reads them. A particle keeps two states, reached through current() and
 * previous(): stepping writes the current one from the previous one, and drawing blends the two by
 * mFrameFraction. The sized variant follows the same path with its own particle layout, where
 * width and height are stepped separately. Random values come from the shared mRandomCounter, so
 * the order of the birth calls decides which draw a value receives.
 */
#include "engine/effect/cParticleGeneratorBillboard.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGeneratorBillboardStrip.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/uEffect.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

// The DTI objects also serve as exact type tests: lightCapable, update and preparePool compare
// getDTI() by address, so a class derived from the one named in a test does not match it.
VX_DTI_DEFINE(cParticleGeneratorBillboard, cParticleGenerator, 0);
VX_DTI_DEFINE(cParticleGeneratorLiteBillboard, cParticleGenerator, 0);
VX_DTI_DEFINE(cParticleGeneratorSizeBillboard, cParticleGeneratorBillboard, 0);

namespace {
// The primitive target set the billboards record into.
constexpr u32 kTargetSet = 17;
}  // namespace

// Base setup runs first, since the length test needs the mpParticleParam it leaves behind.
// reserveLight comes last because it enlarges mWorkSize, and attachLight later finds the light
// record by counting back from the end of that size.
bool cBillboardGeneratorBase::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the family cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    if (!setupPool(sizeof(Particle), 0)) return false;
    reserveLight();
    return true;
}

// Matches the lite class itself; a class derived from it would count as light capable unless this
// test changed too.
bool cBillboardGeneratorBase::lightCapable() const { return getDTI() != &cParticleGeneratorLiteBillboard::DTI; }

// Flag and pointer are cleared before the tests, so a generator without a light block ends with
// neither. With one, the work size grows by a single record; mpLight stays null until attachLight,
// because the work memory is not resolved here.
void cBillboardGeneratorBase::reserveLight() {
    mDrawStateFlags &= ~DRAW_STATE_LIGHT;
    mpLight = nullptr;
    if (!lightCapable() || !lightBlock()) return;
    mDrawStateFlags |= DRAW_STATE_LIGHT;
    mWorkSize += kLightRecordBytes;
}

// The light record occupies the last kLightRecordBytes of the work block, so its address depends
// on mWorkSize being unchanged since reserveLight. The size test keeps the subtraction from
// stepping in front of the block.
void cBillboardGeneratorBase::attachLight() {
    mpLight = nullptr;
    if (!(mDrawStateFlags & DRAW_STATE_LIGHT) || !mpWork || mWorkSize < kLightRecordBytes) return;
    mpLight = reinterpret_cast<LightRecord*>(static_cast<u8*>(mpWork) + mWorkSize - kLightRecordBytes);
    loadLightSettings();
}

void cBillboardGeneratorBase::update() {
    if (!mpParticleParam) return;
    // Replaces just the low byte of mDrawFlags with the byte at 0x40; the upper 24 bits keep what
    // other code set there.
    mDrawFlags = (mDrawFlags & ~0xFFu) | mpParticleParam[0x40];
    mStartColorRange[0] = readLE32(mpParticleParam + 0x48);
    mStartColorRange[1] = readLE32(mpParticleParam + 0x4C);
    beginCycle();
    // The variant is chosen here and merely read by the draw methods, so a change of fade or GPU
    // settings reaches drawing at the next update.
    mDrawVariant = drawVariantFor(hasFadeSettings());
    if (!lightCapable()) return;
    // Bits 8-11 of the word at 0x18, when not zero, ask for the light settings to be loaded again
    // on this update.
    if ((readLE32(mpParticleParam + 0x18) >> 8) & 0xFu) loadLightSettings();
    // The trail strip never tessellates.
    if (getDTI() == &cParticleGeneratorBillboardStrip::DTI) return;
    // The flag is set or cleared on each pass through here, so it follows isTessellated() in both
    // directions. beginTessellation tests both the flag and the live answer.
    if (isTessellated())
        mDrawStateFlags |= DRAW_STATE_TESS;
    else
        mDrawStateFlags &= ~DRAW_STATE_TESS;
}

void cBillboardGeneratorBase::preStep() {
    cParticlePoolGenerator::preStep();
    // mpLight is null unless attachLight found a reserved record, so generators without a light
    // skip the refresh.
    if (mpLight) refreshLightSettings();
}

// Writes the tessellation command into a context of the same target set that beginDraw uses. The
// draw methods call it before they write quads, so the command is recorded ahead of them.
void cBillboardGeneratorBase::beginTessellation(cDraw* draw) {
    sPrimitive* prim = sPrimitive::getInstance();
    if (!prim || !draw || !isTessellated() || !(mDrawStateFlags & DRAW_STATE_TESS)) return;
    if (cPrim* c = prim->beginContext(draw, kTargetSet, this)) writeTessCommandB(c);
}

// Two independent choices give four variants. A GPU variant is a request: draw still falls back to
// processor quads when there is no emitter.
u8 cParticleGeneratorBillboard::drawVariantFor(bool faded) const {
    if (gpuSelected()) return faded ? DRAW_FADED_GPU_QUADS : DRAW_GPU_QUADS;
    return faded ? DRAW_FADED_QUADS : DRAW_QUADS;
}

void cParticleGeneratorLiteBillboard::update() {
    cBillboardGeneratorBase::update();
    // Set after the base update, because that update rewrites the low byte of mDrawFlags from the
    // parameter block.
    mDrawFlags |= DRAW_NO_TRACKS;
}

// ---- Birth ----

void cBillboardGeneratorBase::setParticleDrawState(ParticleRecord* p, u32 patternFlags) const {
    // The blend kind byte in bits 5-15 and the pattern's texture flips.
    ParticleDraw::setParticleDrawState(*p, mpParticleParam[3], patternFlags, mDrawStateFlags);
}

// Advances the pattern cursor by one step. A false result means the animation has ended, and the
// callers then release the particle. Without a live pattern the previous cursor is carried over,
// so blending between the two states stays still.
bool cBillboardGeneratorBase::stepPattern(ParticleRecord* p, u8 state[16], f32* current, f32 previous, f32 input) {
    if (!(p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE)) {
        *current = previous;
        return true;
    }
    ParticleDraw::PatternState s;
    // The particle stores the state as raw bytes, so it is copied into a typed object, advanced
    // and copied back. Dropping the second copy would repeat the same step forever.
    std::memcpy(&s, state, sizeof s);
    const bool alive = updatePatternAnim(p, &s, input);
    std::memcpy(state, &s, sizeof s);
    *current = s.mPatternCursor;
    return alive;
}

// Picks the birth angle and fills *spin, which has two meanings. With a live rotation track it
// keeps the random number used for the evaluation, so later steps sample the same curve; otherwise
// it is the angle added per step. FLAG_ROTATION_TRACK and FLAG_SPIN tell the step code which
// meaning holds.
f32 cBillboardGeneratorBase::initAngle(ParticleRecord* p, u32 trackField, bool randomSign, f32* spin) {
    f32 angle;
    const u8* rotation =
        usesTracks() ? particleTrack(readLE32(mpParticleParam + trackField), ParticleTrack::kScalarKey) : nullptr;
    bool live = false;
    if (rotation) {
        const f32 r = randomFloat(&mRandomCounter);
        angle = ParticleTrack::evaluateScalarTrack(rotation, selectTrackInput(rotation, p), r);
        if (ParticleTrack::isLive(readLE32(rotation))) {
            p->mFlags |= FLAG_ROTATION_TRACK;
            *spin = r;
            live = true;
        }
    } else {
        // Random part times range plus base: a draw of 0.5 with range 2 and base 1 gives an angle
        // of 2.
        angle = randomFloat(&mRandomCounter) * pf(0x174) + pf(0x170);
    }
    // A track that is not live fixes the birth angle but still allows a spin, so this branch
    // serves both that case and the case without a track.
    if (!live) {
        f32 s = randomFloat(&mRandomCounter) * pf(0x17C) + pf(0x178);
        if (s != 0.0f) {
            p->mFlags |= FLAG_SPIN;
            // The sign draw happens only for a nonzero spin, so the number of random values
            // consumed here varies between particles.
            if (randomSign && (randomInt(&mRandomCounter) & 1u)) s = -s;
        }
        *spin = s;
    }
    // Mirrored particles turn the other way. The spin is negated only under FLAG_SPIN, since under
    // a live track it holds a random number that must reach the evaluation unchanged.
    if (p->mFlags & 0x4000) {
        angle = -angle;
        if (p->mFlags & FLAG_SPIN) *spin = -*spin;
    }
    return angle;
}

// Row columns are 0 size, 1 angle, 2 extra shader value and 3 pattern cursor. Column 3 is left
// alone because startPattern has already filled it. Both states receive the same values, so a draw
// before the first step blends between equal rows.
void cBillboardGeneratorBase::initQuadRow(ParticleRecord* p, f32 (*row)[4], f32* spin, f32* extraSpeed) {
    const u8* P = mpParticleParam;
    const f32 size = initParticleSize(p, 0.0f) * mSizeScale;
    const f32 angle = initAngle(p, 0x198, readLE32(P + 0x194) != 0, spin);
    // The extra shader value and its speed (the light form keeps 1).
    f32 extra = 1.0f, speed = 0.0f;
    if (usesTracks()) {
        extra = randomFloat(&mRandomCounter) * pf(0x184) + pf(0x180);
        speed = randomFloat(&mRandomCounter) * pf(0x18C) + pf(0x188);
        if (speed != 0.0f) p->mFlags |= FLAG_EXTRA_SPEED;
    }
    *extraSpeed = speed;
    for (u32 s = 0; s < 2; ++s) {
        row[s][0] = size;
        row[s][1] = angle;
        row[s][2] = extra;
    }
}

// The birth order matters: the base colour must exist before the appear fade is applied to it, and
// the owner adjustment works on the finished mColor pair. The result reports whether the particle
// is selected for drawing, so false at the end differs from the early false, where the base
// emission itself failed.
bool cBillboardGeneratorBase::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    startPattern(p, [p](const u8* table, u32 tableSize, const ParticlePattern::PatternAnimInit& pattern) {
        ParticlePattern::startPatternAnimBillboard(*p, p->mPatternState, &p->mQuadRow[0][3], &p->mQuadRow[1][3],
                                                   &p->mPatternInput, table, tableSize, pattern);
    });
    initVertexValue(p);
    p->mBaseColor = initBaseColor(p, &p->mColorSeed);
    p->mColor[0] = p->mColor[1] = applyAppearFade(p->mBaseColor, info->mUserValue);
    initQuadRow(p, p->mQuadRow, &p->mSpin, &p->mExtraSpeed);
    if (hasFadeRecords()) computeFadeAxis(fadeRecordOf(p), fadeBlock(), mScaledMatrix);
    if (ownerColorHook()) adjustOwnerColors(p, p->mColor, 1, true);
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// ---- Step ----

bool cBillboardGeneratorBase::stepParticle(Particle* p) {
    // Writes the current state from the previous one, and returns false as soon as the pattern,
    // size or extra value ends the particle. The shown colour is rebuilt from mBaseColor on each
    // step, so an appear fade does not compound: fading the previous mColor instead would darken
    // it again and again.
    const u32 cur = p->current(), prev = p->previous();
    if (!stepPattern(p, p->mPatternState, &p->mQuadRow[cur][3], p->mQuadRow[prev][3], p->mPatternInput)) return false;
    updateVertexValue(p);
    refreshBaseColor(p, &p->mBaseColor, p->mColorSeed);
    p->mColor[cur] =
        (p->mDirFlags & ParticleRecord::DIR_APPEAR) ? applyAppearFade(p->mBaseColor, appearValue(p)) : p->mBaseColor;
    return stepQuadRow(p, p->mQuadRow, &p->mSpin, p->mExtraSpeed);
}

// Advances size, angle and the extra value, reading row[prev] and writing row[cur]. A branch that
// changes nothing must still copy the previous value, or the current row would keep data from an
// older step.
bool cBillboardGeneratorBase::stepQuadRow(ParticleRecord* p, f32 (*row)[4], f32* spin, f32 extraSpeed) {
    const u8* P = mpParticleParam;
    const u32 cur = p->current(), prev = p->previous();
    if ((p->mFlags & (FLAG_SIZE_SPEED | FLAG_SIZE_TRACK)) && !stepParticleSize(p, 0.0f)) return false;
    row[cur][0] = p->mSize[cur] * mSizeScale;
    // This direction bit stops rotation for good: both flags are cleared on the particle, so later
    // steps fall through to the branch that holds the angle.
    if (p->mDirFlags & 0x8) {
        p->mFlags &= ~(FLAG_SPIN | FLAG_ROTATION_TRACK);
        row[cur][1] = row[prev][1];
    }
    if (p->mFlags & FLAG_ROTATION_TRACK) {
        if (const u8* rotation = particleTrack(readLE32(P + 0x198), ParticleTrack::kScalarKey)) {
            // Here *spin is the random number saved by initAngle, not a speed; passing it again
            // keeps the particle on the curve it was born with.
            const f32 a = ParticleTrack::evaluateScalarTrack(rotation, selectTrackInput(rotation, p), *spin);
            row[cur][1] = (mMirrorFlags & 0x4000) ? -a : a;
        }
    } else if (p->mFlags & FLAG_SPIN) {
        // The angle takes the spin before the factor at 0x190 scales it. With angle 0, spin 4 and
        // factor 0.5, the angle becomes 4 and then 6, while the spin falls to 2 and then 1.
        row[cur][1] = row[prev][1] + *spin;
        *spin *= pf(0x190);
        // A reported bounce of this step takes the restitution off the spin
        // as it does off the velocity.
        if (p->mDirFlags & HIT_BOUNCE_REPORT)
            if (const ParticleMotion* m = motionOf(p)) *spin *= m->mRestitution;
    } else {
        row[cur][1] = row[prev][1];
    }
    if (p->mFlags & FLAG_EXTRA_SPEED) {
        const f32 v = row[prev][2] + extraSpeed;
        // Falling below zero ends the particle, while the upper end is merely capped. From 0.25
        // with speed -0.5 the sum is -0.25 and the particle is released; a sum of exactly 0
        // survives.
        if (v < 0.0f) return false;
        row[cur][2] = v < kExtraMax ? v : kExtraMax;
    } else {
        row[cur][2] = row[prev][2];
    }
    return true;
}

// Despite the name, this is the per-step pass: it moves the particles, steps them and releases
// those that ended. A false from moveParticles ends the pass before any stepping.
bool cBillboardGeneratorBase::sortParticles() {
    if (!moveParticles()) return false;
    // releaseParticle hands back the particle to continue with, so the link of a released record
    // is not read here.
    for (ParticleRecord* p = mpFirst; p;) {
        if (stepParticle(static_cast<Particle*>(p)))
            p = p->mpNext;
        else
            p = releaseParticle(p);
    }
    // Owner colours and fade axes come after the loop, so they apply to the survivors and build on
    // the colours stepParticle has just written.
    if (ownerColorHook())
        for (ParticleRecord* p = mpFirst; p; p = p->mpNext)
            adjustOwnerColors(p, static_cast<Particle*>(p)->mColor, 1, false);
    if (hasFadeRecords() && mpFirst) updateParticleFadeAxes();
    return true;
}

// ---- Draw ----

cPrim* cBillboardGeneratorBase::beginDraw(cDraw* draw) {
    // The count is cleared before the early returns, so a draw that records nothing reports zero
    // instead of the figure of the last frame.
    mDrawnNum = 0;
    sPrimitive* prim = sPrimitive::getInstance();
    if (!prim || !mpFirst || !mpParticleParam || !draw) return nullptr;
    cPrim* c = prim->beginContext(draw, kTargetSet, this);
    bindEntryTextures(c);
    mpDrawParams = nullptr;
    // Light and tessellation need a parameter set of their own, copied from the context into
    // command memory. If the allocation fails, mpDrawParams stays null and the quads carry no set
    // from here.
    if (c && (mDrawStateFlags & (DRAW_STATE_LIGHT | DRAW_STATE_TESS)))
        if (auto* set = static_cast<nPrim::ParamSet*>(draw->allocCommand(sizeof(nPrim::ParamSet)))) {
            copyPrimTextureSet(set, c->mParams);
            mpDrawParams = set;
        }
    return c;
}

// Scales the blended colour's alpha by alpha/256 and leaves the other 24 bits alone. Colour alpha
// 200 with a pass alpha of 128 gives 200 * 128 >> 8 = 100; with 512 it gives 400, capped at 255 so
// that it cannot spill out of the top byte.
u32 cBillboardGeneratorBase::blendedColor(const u32 colour[2], const ParticleRecord* p, u32 alpha) const {
    const u32 c = ParticleDraw::blendParticleColor(*p, colour, mFrameWord);
    const u32 a = ((c >> 24) * alpha) >> 8;
    return (c & 0x00FFFFFFu) | ((a > 255 ? 255u : a) << 24);
}

s32 cBillboardGeneratorBase::blendedValue(const ParticleRecord* p) const {
    return ParticleDraw::blendVertexValue(*p, mFrameWord);
}

u32 cBillboardGeneratorBase::drawFadedGpuQuads(cDraw* draw, u32 alpha) {
    ParticleFade::DrawFade fade{};
    if (!mpParticleParam || !loadDrawFade(draw, &fade)) return 0;
    return submitGpuQuads(draw, alpha, &fade);
}

// Builds one instance per visible particle and returns the number accepted. fade is null for the
// unfaded variant; with a fade that is not per particle, its value replaces the pass alpha once
// for the whole generator.
u32 cBillboardGeneratorBase::submitGpuQuads(cDraw* draw, u32 alpha, const ParticleFade::DrawFade* fade) {
    if (!mpGpuPoints || !mpParticleParam) return 0;
    const u8* P = mpParticleParam;
    const u32 mask = getThinningMask(draw);
    const f32 f = mFrameFraction;
    // One fade for the whole generator unless the block fades each
    // particle; a zero fade draws nothing.
    u32 a = alpha;
    if (fade && !fade->perParticle()) a = fade->atFrame(mScaledMatrix, alpha);
    u32 n = 0;
    ParticleRecord* next = nullptr;
    // A zero alpha starts the loop at null instead of returning, so the pattern row setup and the
    // submit below still run with a count of 0.
    for (ParticleRecord* r = (a ? ParticleDraw::findFirstDrawn(mpFirst, mask) : nullptr); r; r = next) {
        // The successor is found before the body, so the continue statements below still advance
        // the walk.
        next = ParticleDraw::findFirstDrawn(r->mpNext, mask);
        const auto* p = static_cast<const Particle*>(r);
        const u32 cur = p->current(), prev = p->previous();
        // Position between the two steps: from 10 to 14 with a fraction of 0.25 the particle is
        // drawn at 11.
        const VxVector4 at = vxAdd(p->mPos[prev], vxScale(vxSub(p->mPos[cur], p->mPos[prev]), f));
        u32 pa = a;
        if (fade && fade->perParticle()) {
            pa = particleFade(*fade, p, at, alpha, a);
            if (pa == 0) continue;
        }
        const u32 colour = blendedColor(p->mColor, p, pa);
        if ((colour >> 24) == 0) continue;
        // The batch opens at the first particle that survives the fade and colour tests, so a
        // fully hidden generator does not open one. A nonzero result abandons the draw.
        if (n == 0 && mpGpuPoints->beginBatch(draw) != 0) return 0;
        f32 row[4];
        for (u32 k = 0; k < 4; ++k) row[k] = p->mQuadRow[prev][k] + (p->mQuadRow[cur][k] - p->mQuadRow[prev][k]) * f;
        ParticleDraw::PatternState state;
        std::memcpy(&state, p->mPatternState, sizeof state);
        GpuInstanceRecord rec{};
        rec.x = at.x;
        rec.y = at.y;
        rec.z = at.z;
        rec.mColor = colour;
        // Size in 1/256 units: 1.5 is stored as 384. The 16-bit field can represent sizes below
        // 256.
        rec.mSize = static_cast<u16>(static_cast<s32>(row[0] * 256.0f));
        rec.mPattern =
            static_cast<u16>(ParticleDraw::computeTrackBlend(state, p->mQuadRow[prev][3], p->mQuadRow[cur][3], f));
        rec.mVertexValue = static_cast<u16>(static_cast<u32>(blendedValue(p)));
        // The blended angle is scaled and truncated to a signed 16-bit integer: 1.0 is stored as
        // 651 and -1.0 as -651.
        rec.mAngle = static_cast<s16>(static_cast<s32>(row[1] * 651.8986f));
        // The emitter's element is 32 bytes; the record fills its first 24.
        u8 element[32] = {};
        std::memcpy(element, &rec, sizeof rec);
        // A zero result from addInstance means the instance was accepted, so n counts what the
        // batch really holds.
        if (mpGpuPoints->addInstance(draw, element) == 0) ++n;
    }
    // The texture and pattern row, then the batch (also when it is empty).
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    ParticleDraw::setupGpuPatternRow(mpGpuPoints, draw, e ? e->mpTexture[0] : nullptr, e ? e->mpEffectAnim : nullptr,
                                     P[0x52]);
    ParticleDraw::submitGpuBatch(mpGpuPoints, draw, P, mDrawLayer, n, mDrawStateFlags);
    return n;
}

// ---- The GPU path of the plain billboard ----

bool cParticleGeneratorBillboard::gpuSelected() const {
    // Bits 4-7 of the word at 0x18 select the GPU path; without a parameter block the answer is
    // no.
    return mpParticleParam && ((readLE32(mpParticleParam + 0x18) >> 4) & 0xFu) != 0;
}

// The pool comes first because attachLight needs the work memory. The exact type test keeps
// derived generators off the GPU path even when their block selects it, and an emitter that
// already exists is kept, so preparing again does not create a second one.
bool cParticleGeneratorBillboard::preparePool() {
    if (!allocatePool()) return false;
    attachLight();
    if (getDTI() != &cParticleGeneratorBillboard::DTI || !gpuSelected() || mpGpuPoints) return true;
    sGpuParticle* system = sGpuParticle::getInstance();
    mpGpuPoints = system ? system->createEmitter(mMaxCount) : nullptr;
    if (mpGpuPoints) return true;
    // The failure is recorded on the effect as well as returned, so the missing emitter can be
    // told apart from a failed pool allocation, which sets no flag here.
    if (mpEffect) mpEffect->mModeFlags |= MODE_ERROR_GPU_EMITTER;
    return false;
}

cParticleGeneratorBillboard::~cParticleGeneratorBillboard() {
    // The emitter goes back to the system that made it while that system
    // still runs (a system that ended took its emitters with it).
    sGpuParticle* system = mpGpuPoints ? mpGpuPoints->getSystem() : nullptr;
    if (system && sGpuParticle::getInstance() == system) system->releaseEmitter(mpGpuPoints);
    mpGpuPoints = nullptr;
}

void cParticleGeneratorBillboard::draw(cDraw* draw, u32 alpha, void* work) {
    beginTessellation(draw);
    // The GPU bodies need the emitter prepare made; without it the quads
    // are drawn on the processor.
    const bool gpu = mDrawVariant == DRAW_GPU_QUADS || mDrawVariant == DRAW_FADED_GPU_QUADS;
    if (!gpu || !mpGpuPoints) {
        cBillboardGeneratorBase::draw(draw, alpha, work);
        return;
    }
    // The GPU path does not go through beginDraw, so the drawn count is taken from the return
    // value.
    mDrawnNum = mDrawVariant == DRAW_FADED_GPU_QUADS ? drawFadedGpuQuads(draw, alpha) : drawGpuQuads(draw, alpha);
}

// Looks up a pattern's rectangle in the animation data and returns it as two words, each packing
// two 16-bit values. A row is 32 bytes, with the offset of its frames at 0 and their count at 4; a
// frame is 24 bytes. Missing data, an empty row or an offset past the end yields {0, 0}.
ParticleKernels::PatternRect cBillboardGeneratorBase::patternRect(u32 row, u32 index) const {
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    const rEffectAnim* anim = e ? e->mpEffectAnim : nullptr;
    if (!anim || !anim->getData()) return {0, 0};
    const u8* data = anim->getData();
    const u32 size = anim->getDataSize();
    // The offsets are computed in 64 bits, so a large row or frame offset cannot wrap around and
    // pass the size tests.
    const u64 entry = u64{row} * 32;
    if (entry + 8 > size) return {0, 0};
    const u32 frames = readLE32(data + entry), count = readLE16(data + entry + 4);
    if (count == 0) return {0, 0};
    // The index wraps within the row: index 5 with 4 frames selects frame 1, found 24 bytes after
    // the start of the frames.
    const u64 frame = u64{frames} + u64{index % count} * 24;
    if (frame + 8 > size) return {0, 0};
    const u8* f = data + frame;
    return {u32{readLE16(f)} | (u32{readLE16(f + 2)} << 16), u32{readLE16(f + 4)} | (u32{readLE16(f + 6)} << 16)};
}

void cBillboardGeneratorBase::draw(cDraw* draw, u32 alpha, void*) {
    // The faded GPU variant counts as faded here too, because the plain billboard arrives with it
    // when it has no emitter.
    const bool faded = mDrawVariant == DRAW_FADED_QUADS || mDrawVariant == DRAW_FADED_GPU_QUADS;
    if (faded)
        drawFadedQuads(draw, alpha);
    else
        drawQuads(draw, alpha);
}

void cBillboardGeneratorBase::drawQuads(cDraw* draw, u32 alpha) { writeQuads(draw, alpha, nullptr); }

void cBillboardGeneratorBase::drawFadedQuads(cDraw* draw, u32 alpha) {
    // Cleared here as well as in beginDraw, since the return below can leave before beginDraw
    // runs.
    mDrawnNum = 0;
    ParticleFade::DrawFade fade{};
    if (!mpParticleParam || !loadDrawFade(draw, &fade)) return;
    writeQuads(draw, alpha, &fade);
}

// Ignores mDrawVariant: lite billboards are drawn without a fade or a tessellation command,
// whatever update selected.
void cParticleGeneratorLiteBillboard::draw(cDraw* draw, u32 alpha, void*) { drawQuads(draw, alpha); }

// Chooses the alpha for one particle. A generator-wide fade returns the value already computed for
// the frame. A per-particle fade is evaluated at the blended position, using the particle's own
// blended axis if it has a fade record, else the generator's axis if there is one, else no axis.
u32 cBillboardGeneratorBase::particleFade(const ParticleFade::DrawFade& fade, const ParticleRecord* p,
                                          const VxVector4& at, u32 alpha, u32 frameAlpha) const {
    if (!fade.perParticle()) return frameAlpha;
    if (!hasFadeRecords()) return mpFadeAxis ? fade.at(at, alpha, getFadeAxis(mFrameFraction)) : fade.at(at, alpha);
    const FadeRecord* r = fadeRecordOf(p);
    const VxVector4 axis = ParticleDraw::blendVectorPair(&r->mLocal, p->current(), mFrameFraction);
    return fade.at(at, alpha, axis);
}

const nPrim::ParamSet* cBillboardGeneratorBase::positionCommand(cDraw* draw, const cPrim* context,
                                                                const ParticleFade::DrawFade& fade,
                                                                const VxVector4& at) {
    return ParticleFade::fadePositionParams(draw, context, fade, at);
}

// The quads of the kept particles; with a fade, the fade of the frame (or
// of each particle's blended position) stands for the pass alpha and a
// particle it fades out makes no quad.
void cBillboardGeneratorBase::writeQuads(cDraw* draw, u32 alpha, const ParticleFade::DrawFade* fade) {
    cPrim* c = beginDraw(draw);
    if (!c) return;
    const u32 frameAlpha = fade && !fade->perParticle() ? fade->atFrame(mScaledMatrix, alpha) : alpha;
    // A generator-wide fade of zero hides all the particles, so the draw stops before writing
    // parameters or walking the list.
    if (fade && !fade->perParticle() && frameAlpha == 0) return;
    const u8* P = mpParticleParam;
    const u32 drawFlags = readLE32(P + 4);
    // A negative key from writeDrawParams means there is nothing to draw with; otherwise the key
    // is shared by the quads of this call.
    const s32 key = writeDrawParams(draw, c);
    if (key < 0) return;
    const u32 mask = getThinningMask(draw);
    const VxMatrix& vp = *draw->getViewProjectionMatrix();
    const f32 f = mFrameFraction;
    const s32 shaderA = static_cast<s32>(readLE32(P + 0x0C));
    ParticleRecord* next = nullptr;
    for (ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r; r = next) {
        next = ParticleDraw::findFirstDrawn(r->mpNext, mask);
        const auto* p = static_cast<const Particle*>(r);
        const u32 cur = p->current(), prev = p->previous();
        const VxVector4 at = vxAdd(p->mPos[prev], vxScale(vxSub(p->mPos[cur], p->mPos[prev]), f));
        const u32 a = fade ? particleFade(*fade, p, at, alpha, frameAlpha) : frameAlpha;
        if (a == 0) continue;
        const u32 colour = blendedColor(p->mColor, p, a);
        // Small products can round down to zero alpha: colour alpha 1 with pass alpha 128 gives 0,
        // and the particle makes no quad.
        if ((colour >> 24) == 0) continue;
        f32 row[4];
        for (u32 k = 0; k < 4; ++k) row[k] = p->mQuadRow[prev][k] + (p->mQuadRow[cur][k] - p->mQuadRow[prev][k]) * f;
        ParticleKernels::QuadSnapshot snap{};
        // Parameters built for the particle's position take precedence; the set from beginDraw is
        // the fallback when the fade supplies none.
        if (fade) snap.mpParams = positionCommand(draw, c, *fade, at);
        if (!snap.mpParams) snap.mpParams = mpDrawParams;
        snap.mSize = row[0];
        snap.mAngle = row[1];
        snap.mExtra = row[2];
        snap.mColorStart = snap.mColorEnd = colour;
        snap.mShaderWordB = static_cast<u32>(blendedValue(p));
        snap.mDepthKey = key;
        snap.mShaderWordA = shaderA;
        snap.mPivotMode = (drawFlags & (1u << 16)) != 0;
        snap.mPivot[0] = static_cast<s32>(readLE32(P + 0x60));
        snap.mPivot[1] = static_cast<s32>(readLE32(P + 0x64));
        const VxVector4 pos{at.x, at.y, at.z, 0.0f};
        // The pattern nearest the blended position, in the particle's own
        // pattern row.
        ParticleDraw::PatternState state;
        std::memcpy(&state, p->mPatternState, sizeof state);
        // The blended cursor can come out negative, so the call below turns anything under zero
        // into pattern 0 before the unsigned lookup.
        const s32 index = ParticleDraw::computeTrackBlend(state, p->mQuadRow[prev][3], p->mQuadRow[cur][3], f);
        // The trail writer is used with a single point, which is why the start and end colours in
        // the snapshot are equal.
        mDrawnNum += ParticleKernels::writeBillboardTrailQuads(
            *p, c, vp, &pos, 1, patternRect(state.mPatternRow, index > 0 ? static_cast<u32>(index) : 0u), snap);
    }
}

// ---- Sized billboards ----

namespace {
// Per axis (width, height): track offset, base, range, speed base, speed
// range, pivot fraction, live flag, speed flag.
struct ExtentFields {
    u32 track, base, range, speedBase, speedRange, pivot, live, speed;
};
// Index 0 is width and 1 is height. The same index addresses mSizeRow, where column axis holds the
// pivot offset and column 2 + axis the extent.
constexpr ExtentFields kExtent[2] = {
    {0x1B8, 0x180, 0x184, 0x188, 0x18C, 0x1A0, cParticleGeneratorSizeBillboard::FLAG_WIDTH_TRACK,
     cParticleGeneratorSizeBillboard::FLAG_WIDTH_SPEED},
    {0x1BC, 0x190, 0x194, 0x198, 0x19C, 0x1A4, cParticleGeneratorSizeBillboard::FLAG_HEIGHT_TRACK,
     cParticleGeneratorSizeBillboard::FLAG_HEIGHT_SPEED},
};
}  // namespace

// Calls the root setup directly instead of the billboard one, because this family needs a longer
// parameter block and a pool sized for SizeParticle. The casts in emitParticle and sortParticles
// rely on that pool size.
bool cParticleGeneratorSizeBillboard::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kSizeParamBytes)) return false;
    if (!setupPool(sizeof(SizeParticle), 0)) return false;
    reserveLight();
    return true;
}

// Sets one extent and its speed field at birth, with three outcomes: a live track raises the live
// flag, a track that is not live gives a fixed extent with zero speed, and no track draws a random
// speed. Under a live track the speed field is what stepExtent passes to the track evaluation, not
// a change per step.
void cParticleGeneratorSizeBillboard::initExtent(SizeParticle* p, u32 axis) {
    const ExtentFields& e = kExtent[axis];
    f32& speedField = axis == 0 ? p->mWidthSpeed : p->mHeightSpeed;
    f32 value;
    const bool tracked = particleTrack(readLE32(mpParticleParam + e.track), ParticleTrack::kScalarKey) != nullptr;
    if (drawTrackedValue(p, readLE32(mpParticleParam + e.track), e.base, e.range, true, &value, &speedField)) {
        p->mFlags |= e.live;
    } else if (tracked) {
        speedField = 0.0f;
    } else {
        speedField = randomFloat(&mRandomCounter) * pf(e.speedRange) + pf(e.speedBase);
        if (speedField != 0.0f) p->mFlags |= e.speed;
    }
    for (u32 s = 0; s < 2; ++s) {
        p->mSizeRow[s][2 + axis] = value;
        // The pivot offset is a fraction of the extent: extent 4 with pivot 0.5 stores 2. It is
        // derived again on each step so that it follows the extent.
        p->mSizeRow[s][axis] = value * pf(e.pivot);
    }
}

// The two ways of changing an extent treat zero differently. A track value below zero is clamped
// and the particle lives on, so the curve may grow it again; an extent driven by speed ends the
// particle at zero or less. Width 1 with speed -0.4 goes to 0.6, then 0.2, and is released on the
// third step.
bool cParticleGeneratorSizeBillboard::stepExtent(SizeParticle* p, u32 axis) {
    const ExtentFields& e = kExtent[axis];
    const u32 cur = p->current(), prev = p->previous();
    const f32 speed = axis == 0 ? p->mWidthSpeed : p->mHeightSpeed;
    f32 value = p->mSizeRow[prev][2 + axis];
    if (p->mFlags & e.live) {
        if (const u8* track = particleTrack(readLE32(mpParticleParam + e.track), ParticleTrack::kScalarKey)) {
            value = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), speed);
            value = value > 0.0f ? value : 0.0f;
        }
    } else if (p->mFlags & e.speed) {
        value += speed;
        if (value <= 0.0f) return false;
    }
    p->mSizeRow[cur][2 + axis] = value;
    p->mSizeRow[cur][axis] = value * pf(e.pivot);
    return true;
}

bool cParticleGeneratorSizeBillboard::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<SizeParticle*>(record);
    const u8* P = mpParticleParam;
    startPattern(p, [p](const u8* table, u32 tableSize, const ParticlePattern::PatternAnimInit& pattern) {
        ParticlePattern::startPatternAnimSizeBillboard(*p, table, tableSize, pattern);
    });
    // Size is a neutral factor here: writeSizedQuads multiplies the extents by mSize, so 1 leaves
    // them as initExtent set them.
    p->mSize[0] = p->mSize[1] = 1.0f;
    initVertexValue(p);
    p->mBaseColor = initBaseColor(p, &p->mColorSeed);
    p->mColor[0] = p->mColor[1] = applyAppearFade(p->mBaseColor, info->mUserValue);
    const f32 angle = initAngle(p, 0x1B4, (readLE32(P + 0x1AC) & 1u) != 0, &p->mSpin);
    p->mAngle[0] = p->mAngle[1] = angle;
    initExtent(p, 0);
    initExtent(p, 1);
    if (hasFadeRecords()) computeFadeAxis(fadeRecordOf(p), fadeBlock(), mScaledMatrix);
    if (ownerColorHook()) adjustOwnerColors(p, p->mColor, 1, true);
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// Counterpart of stepParticle for the sized layout. Unlike stepQuadRow, it adds a constant spin
// without damping or bounce loss, and has no extra value to advance.
bool cParticleGeneratorSizeBillboard::stepSized(SizeParticle* p) {
    const u8* P = mpParticleParam;
    const u32 cur = p->current(), prev = p->previous();
    if (!stepPattern(p, p->mPatternState, &p->mPatternPos[cur], p->mPatternPos[prev], p->mPatternInput)) return false;
    updateVertexValue(p);
    refreshBaseColor(p, &p->mBaseColor, p->mColorSeed);
    p->mColor[cur] =
        (p->mDirFlags & ParticleRecord::DIR_APPEAR) ? applyAppearFade(p->mBaseColor, appearValue(p)) : p->mBaseColor;
    if (p->mFlags & FLAG_ROTATION_TRACK) {
        if (const u8* rotation = particleTrack(readLE32(P + 0x1B4), ParticleTrack::kScalarKey)) {
            const f32 a = ParticleTrack::evaluateScalarTrack(rotation, selectTrackInput(rotation, p), p->mSpin);
            p->mAngle[cur] = (mMirrorFlags & 0x4000) ? -a : a;
        }
    } else {
        p->mAngle[cur] = p->mAngle[prev] + ((p->mFlags & FLAG_SPIN) ? p->mSpin : 0.0f);
    }
    // Either extent can end the particle. When the width does, the height is not stepped, which is
    // harmless because the caller releases the particle.
    return stepExtent(p, 0) && stepExtent(p, 1);
}

// Repeats the base pass because the records are SizeParticle: both the step function and the place
// of mColor depend on that type.
bool cParticleGeneratorSizeBillboard::sortParticles() {
    if (!moveParticles()) return false;
    for (ParticleRecord* p = mpFirst; p;) {
        if (stepSized(static_cast<SizeParticle*>(p)))
            p = p->mpNext;
        else
            p = releaseParticle(p);
    }
    if (ownerColorHook())
        for (ParticleRecord* p = mpFirst; p; p = p->mpNext)
            adjustOwnerColors(p, static_cast<SizeParticle*>(p)->mColor, 1, false);
    if (hasFadeRecords() && mpFirst) updateParticleFadeAxes();
    return true;
}

void cParticleGeneratorSizeBillboard::draw(cDraw* draw, u32 alpha, void*) {
    beginTessellation(draw);
    // Tests for one variant; any other value draws plain quads, so this class has no GPU branch.
    if (mDrawVariant == DRAW_FADED_SIZED_QUADS)
        drawFadedQuads(draw, alpha);
    else
        drawQuads(draw, alpha);
}

void cParticleGeneratorSizeBillboard::drawQuads(cDraw* draw, u32 alpha) { writeSizedQuads(draw, alpha, nullptr); }

void cParticleGeneratorSizeBillboard::drawFadedQuads(cDraw* draw, u32 alpha) {
    mDrawnNum = 0;
    ParticleFade::DrawFade fade{};
    if (!mpParticleParam || !loadDrawFade(draw, &fade)) return;
    writeSizedQuads(draw, alpha, &fade);
}

// Same flow as writeQuads, but with separate width and height, and a depth key taken directly from
// the parameter block.
void cParticleGeneratorSizeBillboard::writeSizedQuads(cDraw* draw, u32 alpha, const ParticleFade::DrawFade* fade) {
    cPrim* c = beginDraw(draw);
    if (!c) return;
    const u32 frameAlpha = fade && !fade->perParticle() ? fade->atFrame(mScaledMatrix, alpha) : alpha;
    if (fade && !fade->perParticle() && frameAlpha == 0) return;
    const u8* P = mpParticleParam;
    const u32 drawFlags = readLE32(P + 4);
    // The block's 16-bit key applies only when bit 1 of the flags is set and bit 0 is clear: flags
    // 2 read it, while flags 0, 1 and 3 use 0x7FFF.
    const s32 key = (drawFlags & 2u) && !(drawFlags & 1u) ? readLE16(P + 20) : 0x7FFF;
    const u32 mask = getThinningMask(draw);
    const VxMatrix& vp = *draw->getViewProjectionMatrix();
    const f32 f = mFrameFraction;
    ParticleRecord* next = nullptr;
    for (ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r; r = next) {
        next = ParticleDraw::findFirstDrawn(r->mpNext, mask);
        const auto* p = static_cast<const SizeParticle*>(r);
        const u32 cur = p->current(), prev = p->previous();
        const VxVector4 at = vxAdd(p->mPos[prev], vxScale(vxSub(p->mPos[cur], p->mPos[prev]), f));
        const u32 a = fade ? particleFade(*fade, p, at, alpha, frameAlpha) : frameAlpha;
        if (a == 0) continue;
        const u32 colour = blendedColor(p->mColor, p, a);
        if ((colour >> 24) == 0) continue;
        f32 row[4];
        for (u32 k = 0; k < 4; ++k) {
            // Extent and size are multiplied within each state before blending. Extents 2 and 4
            // with size 1, fraction 0.5 and scale 2 give (2 + 1) * 2 = 6. The pivot columns go
            // through the same steps and so keep their proportion to the extent.
            const f32 v0 = p->mSizeRow[prev][k] * p->mSize[prev], v1 = p->mSizeRow[cur][k] * p->mSize[cur];
            row[k] = (v0 + (v1 - v0) * f) * mSizeScale;
        }
        ParticleKernels::QuadSnapshot snap{};
        if (fade) snap.mpParams = positionCommand(draw, c, *fade, at);
        if (!snap.mpParams) snap.mpParams = mpDrawParams;
        snap.mAngle = p->mAngle[prev] + (p->mAngle[cur] - p->mAngle[prev]) * f;
        snap.mColorStart = snap.mColorEnd = colour;
        snap.mShaderWordB = static_cast<u32>(blendedValue(p));
        snap.mDepthKey = key;
        snap.mShaderWordA = static_cast<s32>(readLE32(P + 0x0C));
        // The row stores pivots first, while the quad takes width and height first, hence the
        // swapped order of the indices.
        const ParticleKernels::SizedQuad sized{row[2], row[3], row[0], row[1], (drawFlags & (1u << 16)) != 0};
        ParticleDraw::PatternState state;
        std::memcpy(&state, p->mPatternState, sizeof state);
        const s32 index = ParticleDraw::computeTrackBlend(state, p->mPatternPos[prev], p->mPatternPos[cur], f);
        const VxVector4 pos{at.x, at.y, at.z, 0.0f};
        // Counts a quad only when the writer reports that it made one, so mDrawnNum can be lower
        // than the number of particles visited.
        if (ParticleKernels::writeSizedQuad(
                *p, c, vp, pos, patternRect(state.mPatternRow, index > 0 ? static_cast<u32>(index) : 0u), snap, sized))
            ++mDrawnNum;
    }
}
