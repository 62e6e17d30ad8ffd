/*
 * Births, steps and builds the quads of the polygon generators: the full form, the axis, lean and
 * adhesion forms, and part of the cloth form. setup sizes the pool records, and update turns the
 * parameter block into draw state once a cycle. Births go through emitPolygon, which fills both
 * copies of each blended value; steps write the current copy from the previous one. writeQuads
 * blends the two copies by the frame fraction, builds a matrix per particle and emits its quad.
 * Flags set at birth decide which values a step animates, and DIR_SHAPE_CHANGED tells the adhesion
 * form to project again.
 */
#include "engine/effect/cParticleGeneratorPolygon.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/ParticleView.h"
#include "engine/effect/sEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/sPrimitive.h"

VX_DTI_DEFINE(cParticleGeneratorPolygon, cParticleGenerator, 0);
VX_DTI_DEFINE(cParticleGeneratorAxisPolygon, cParticleGeneratorPolygon, 0);
VX_DTI_DEFINE(cParticleGeneratorLitePolygon, cParticleGeneratorPolygon, 0);
VX_DTI_DEFINE(cParticleGeneratorClothPolygon, cParticleGeneratorPolygon, 0);
VX_DTI_DEFINE(cParticleGeneratorAdhesion, cParticleGeneratorPolygon, 0);

using PolygonQuad::PolygonCorner;

namespace {

// A vector shorter than kVxEpsilon comes back unscaled, which avoids dividing by almost zero, so
// callers cannot count on unit length. w is 0 either way.
VxVector4 polygonNormalised(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    return {v.x / len, v.y / len, v.z / len, 0.0f};
}

}  // namespace

// ---- Set-up ----

bool cParticleGeneratorPolygon::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(PolygonQuad::kParamBytes))
        return false;
    // A texture scroll needs 32 more bytes per record for its state. emitPolygon places that state
    // in the last 32 bytes, so the two sizes must change together.
    const bool scroll = getDTI() != &cParticleGeneratorLitePolygon::DTI && readLE32(mpParticleParam + 0x1A8) != 0;
    return setupPool(recordSize(), scroll ? 32 : 0);
}

bool cParticleGeneratorAxisPolygon::setup(uEffect* effect, u32 entry, u32 ordinal) {
    // The base has checked only PolygonQuad::kParamBytes. Births of this class read their own
    // fields, at +0x1F0 and +0x208, hence the longer check.
    if (!cParticleGeneratorPolygon::setup(effect, entry, ordinal)) return false;
    return mpBodyEnd - mpParticleParam >= static_cast<ptrdiff_t>(kParamBytes);
}

bool cParticleGeneratorAdhesion::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGeneratorPolygon::setup(effect, entry, ordinal)) return false;
    // The birth reads the byte at +0x1F1, which the base check on its own does not promise for
    // this class.
    return mpBodyEnd - mpParticleParam >= static_cast<ptrdiff_t>(kParamBytes);
}

void cParticleGeneratorPolygon::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    const u32 kinds = readLE32(P + 0x1A0);
    // Moves three nibbles into bits 16 to 27, with the lowest two changing places: kinds of 0x321
    // give 0x03120000. buildInputs reads bits 20 to 23 back, which is the lowest nibble.
    mKinds = (((kinds >> 4) & 0xFu) << 16) | ((kinds & 0xFu) << 20) | (((kinds >> 8) & 0xFu) << 24);
    if (((kinds >> 8) & 0xFu) != 6) mParticleFlagsInit = static_cast<u16>(mParticleFlagsInit | 0x4000u);
    // Bit 0 of the word at +2 asks for the distance fade. The variant numbers must match those
    // that the class's draw compares with, or nothing is drawn.
    mDrawVariant = (readLE16(P + 2) & 1u) ? fadedVariant() : plainVariant();
    // Tessellated this cycle when the owner tessellates and the generator
    // takes part.
    if (isTessellated() && (mDrawStateFlags & DRAW_STATE_TESS_PART))
        mDrawStateFlags |= DRAW_STATE_TESS;
    else
        mDrawStateFlags &= ~DRAW_STATE_TESS;
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
}

// Compares the exact type, so a class derived from the lean one with a DTI of its own would not
// count as lean.
bool cParticleGeneratorPolygon::lite() const { return getDTI() == &cParticleGeneratorLitePolygon::DTI; }

void cParticleGeneratorLitePolygon::update() {
    if (!mpParticleParam) return;
    cParticleGeneratorPolygon::update();
    // Set after the base update, which may have chosen a faded variant; the lean form draws
    // without the fade.
    mDrawVariant = 2;
    // Neither the lean form nor the adhesion tessellates.
    mDrawStateFlags &= ~DRAW_STATE_TESS;
    // The lean form is known by its class: bits 16-27 of mDrawFlags are the
    // orientation kinds that the particle matrices read, and a lean marker
    // there would turn its quads away from the full form's.
}

void cParticleGeneratorAdhesion::update() {
    if (!mpParticleParam) return;
    cParticleGeneratorPolygon::update();
    mDrawStateFlags &= ~DRAW_STATE_TESS;
    // Read again each cycle, so a changed limit takes effect at the next update. Without an effect
    // system the limit is 0.
    const sEffect* fx = sEffect::getInstance();
    mMaxAdhesionTriangles = fx ? fx->getAdhesionDivideMax() : 0;
}

// ---- Birth ----

cParticleGeneratorPolygon::ScaleFields cParticleGeneratorPolygon::scaleFields(u32 axis) const {
    // Offsets of one axis's scale values in the parameter block. initScale and stepScale both go
    // through here, so birth and step agree on the fields.
    return axis ? ScaleFields{0x1B4, 0x1C8, 0x1CC, 0x1D8, 0x1DC} : ScaleFields{0x1B0, 0x1C0, 0x1C4, 0x1D0, 0x1D4};
}

// The sheet has one scale: the half length of its root edge.
cParticleGeneratorPolygon::ScaleFields cParticleGeneratorClothPolygon::scaleFields(u32) const {
    return {0x1DC, 0x1E0, 0x1E4, 0x1E8, 0x1EC};
}

namespace {
// Particle flags of a scale axis: track live, growing.
constexpr u32 kScaleLive[2] = {PolygonParticle::SCALE_X_TRACK, PolygonParticle::SCALE_Y_TRACK};
constexpr u32 kScaleGrow[2] = {PolygonParticle::GROW_X, PolygonParticle::GROW_Y};
}  // namespace

// A particle without motion data gets a zero vector, so users of the direction must accept a
// length of 0.
VxVector4 cParticleGeneratorPolygon::moveDirection(const ParticleRecord* p) const {
    const ParticleMotion* m = motionOf(p);
    return m ? polygonNormalised(m->mDir) : VxVector4{0, 0, 0, 0};
}

// Sets one axis's starting scale, and in mGrowX or mGrowY what stepScale needs later: the input of
// a live track, or the growth per step.
void cParticleGeneratorPolygon::initScale(PolygonParticle* p, u32 axis) {
    const ScaleFields s = scaleFields(axis);
    f32* scale = axis ? p->mScaleY : p->mScaleX;
    f32& grow = axis ? p->mGrowY : p->mGrowX;
    f32 value;
    if (lite()) {
        // No track and no growth.
        drawTrackedValue(p, 0, s.base, s.range, false, &value, &grow);
        grow = 0.0f;
    } else {
        const u32 kind = drawTrackedValueAndStep(p, readLE32(mpParticleParam + s.track), s.base, s.range, s.growBase,
                                                 s.growRange, true, &value, &grow);
        // At most one of the two flags is set, and it tells stepScale how to read the grow value.
        // With neither, the scale stays as born.
        p->mFlags |= kind == TRACKED_LIVE ? kScaleLive[axis] : kind == TRACKED_STEP ? kScaleGrow[axis] : 0u;
    }
    scale[0] = scale[1] = value;
}

// The birth shared by the polygon classes. It returns false only when the base birth fails;
// whether the particle is drawn is for the callers to test through SELECT_DRAWN.
bool cParticleGeneratorPolygon::emitPolygon(PolygonParticle* p, EmitInfo* info, bool scroll) {
    if (!cParticleGenerator::emitParticle(p, info)) return false;
    const u8* P = mpParticleParam;
    // The texture pattern from the entry's table; without one the texture
    // may scroll instead.
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    const bool reset = ParticlePattern::startPatternAnimPolygon(*p, table, tableSize, pattern);
    if (scroll && !lite() && reset) {
        if (const u8* block = scrollBlock(readLE32(P + 0x1A8))) {
            // The scroll state lies at the end of the record. stepCommon takes a nonzero offset as
            // the sign that there is a scroll to step.
            p->mUvStateOffset = static_cast<u16>(mRecordStride - 32);
            initUvScroll(p, reinterpret_cast<f32*>(reinterpret_cast<u8*>(p) + p->mUvStateOffset), block);
        }
    }
    // Reads the pattern flags, so the pattern has to be started before this call.
    ParticleDraw::setParticleDrawState(*p, P[3], p->mPatternState.mPatternFlags, mDrawStateFlags);
    initVertexValue(p);
    p->mBaseColor = initBaseColor(p, &p->mColorTrackRandom);
    p->mColor[0] = p->mColor[1] = applyAppearFade(p->mBaseColor, info->mUserValue);
    initParticleSize(p, 0.0f);
    // Rotation: the rotation track, or three angles from (base, range)
    // pairs at +0x170 and a spin per step from the pairs at +0x188.
    VxVector4 angle{}, spin{};
    if (drawTrackedVector(p, readLE32(P + rotationTrackField()), 0x170, &angle, &spin)) {
        p->mFlags |= PolygonParticle::ROTATION_TRACK;
    } else {
        // Spin is drawn only when no live rotation track took over. A spin of zero sets no flag,
        // which spares stepCommon the rotation work.
        spin = drawRangedVector(0x188);
        if (spin.x != 0.0f || spin.y != 0.0f || spin.z != 0.0f) p->mFlags |= PolygonParticle::SPIN;
    }
    angle.w = spin.w = 0.0f;
    p->mRotation[0] = p->mRotation[1] = angle;
    p->mSpin = spin;
    // Y is cleared first because a class with a single scale axis never reaches it in the loop
    // below.
    p->mScaleY[0] = p->mScaleY[1] = p->mGrowY = 0.0f;
    for (u32 axis = 0; axis < scaleAxes(); ++axis) initScale(p, axis);
    p->mDirection[0] = p->mDirection[1] = moveDirection(p);
    pickRandomPattern(p);
    return true;
}

bool cParticleGeneratorPolygon::emitParticle(ParticleRecord* record, EmitInfo* info) {
    auto* p = static_cast<PolygonParticle*>(record);
    if (!emitPolygon(p, info, true)) return false;
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorAxisPolygon::emitParticle(ParticleRecord* record, EmitInfo* info) {
    auto* p = static_cast<AxisPolygonParticle*>(record);
    if (!emitPolygon(p, info, true)) return false;
    // The axis from its track (+0x1BC) or the (base, range) pairs at
    // +0x1F0, and its change per step from the pairs at +0x208 (a live
    // track keeps its inputs there instead).
    VxVector4 u{}, v{};
    if (drawTrackedVector(p, readLE32(mpParticleParam + 0x1BC), 0x1F0, &u, &v))
        p->mFlags |= PolygonParticle::AXIS_TRACK;
    else
        v = drawRangedVector(0x208);
    u.w = v.w = 0.0f;
    // A mirrored particle has both the axis and its change flipped in x, so the whole path is
    // mirrored: 2 with a change of 0.5 becomes -2 with -0.5. Under a live track v holds track
    // inputs, which must keep their sign.
    if (p->mFlags & PolygonParticle::MIRRORED) {
        u.x = -u.x;
        if (!(p->mFlags & PolygonParticle::AXIS_TRACK)) v.x = -v.x;
    }
    p->mAxisU[0] = p->mAxisU[1] = u;
    p->mAxisV = v;
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorAdhesion::emitParticle(ParticleRecord* record, EmitInfo* info) {
    auto* p = static_cast<PolygonParticle*>(record);
    if (!emitPolygon(p, info, true)) return false;
    p->mAdhesionCount = 0;
    // Every newborn particle is projected at least once. Bit 0 of the byte at +0x1F1 asks for a
    // projection each time.
    p->mAdhesionFlags = (mpParticleParam[0x1F1] & 1u) ? (PROJECT_NEXT | PROJECT_ALWAYS) : PROJECT_NEXT;
    const VxVector4& s = p->mSpin;
    // A spinning particle changes its footprint at each step, so one projection would not do. The
    // flag is tested first because mSpin holds a spin only when SPIN is set.
    if ((p->mFlags & PolygonParticle::SPIN) && (s.x != 0.0f || s.y != 0.0f || s.z != 0.0f))
        p->mAdhesionFlags |= PROJECT_ALWAYS;
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// ---- Steps ----

bool cParticleGeneratorPolygon::stepScale(PolygonParticle* p, u32 axis) {
    const ScaleFields s = scaleFields(axis);
    f32* scale = axis ? p->mScaleY : p->mScaleX;
    const f32 grow = axis ? p->mGrowY : p->mGrowX;
    const u32 cur = p->current(), prev = p->previous();
    // The previous value is carried over first, so the current copy is valid even if the scale is
    // not animated or its track is not found.
    scale[cur] = scale[prev];
    if (p->mFlags & kScaleLive[axis]) {
        if (const u8* track = particleTrack(readLE32(mpParticleParam + s.track), ParticleTrack::kScalarKey)) {
            // For a live track, grow is the input drawn at birth and not a growth. A negative
            // result becomes 0 and the particle lives on.
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), grow);
            scale[cur] = v > 0.0f ? v : 0.0f;
        }
        p->mDirFlags |= PolygonParticle::DIR_SHAPE_CHANGED;
    } else if (p->mFlags & kScaleGrow[axis]) {
        scale[cur] = scale[prev] + grow;
        p->mDirFlags |= PolygonParticle::DIR_SHAPE_CHANGED;
        // Shrinking to nothing ends the particle: a scale of 1 with a growth of -0.25 reaches 0 at
        // the fourth step, which returns false.
        if (scale[cur] <= 0.0f) return false;
    }
    return true;
}

// The part of a step that the full and the lean form share. It returns false when the pattern or
// the size animation ends the particle, and the values after that point are then not stepped.
bool cParticleGeneratorPolygon::stepCommon(PolygonParticle* p) {
    const u32 cur = p->current(), prev = p->previous();
    // A live pattern and a texture scroll exclude each other here; the scroll moves only while no
    // pattern is running.
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        p->mPatternPos[cur] = p->mPatternPos[prev];
        if (p->mUvStateOffset)
            stepUvScroll(p, reinterpret_cast<f32*>(reinterpret_cast<u8*>(p) + p->mUvStateOffset),
                         scrollBlock(readLE32(mpParticleParam + 0x1A8)));
    }
    updateVertexValue(p);
    // Must come before the colour is written, since the current copy is made from the refreshed
    // base colour.
    refreshBaseColor(p, &p->mBaseColor, p->mColorTrackRandom);
    p->mColor[cur] =
        (p->mDirFlags & ParticleRecord::DIR_APPEAR) ? applyAppearFade(p->mBaseColor, *appearOf(p)) : p->mBaseColor;
    if (p->mFlags & PolygonParticle::SIZE_ANIMATION) {
        if (!stepParticleSize(p, 0.0f)) return false;
        p->mDirFlags |= PolygonParticle::DIR_SHAPE_CHANGED;
    } else {
        p->mSize[cur] = p->mSize[prev];
    }
    if (p->mFlags & (PolygonParticle::ROTATION_TRACK | PolygonParticle::SPIN)) {
        // The spin decays by the block's factor every step.
        stepRotationVector(p, readLE32(mpParticleParam + rotationTrackField()),
                           readLEF32(mpParticleParam + rotationFactorField()));
        p->mDirFlags |= PolygonParticle::DIR_SHAPE_CHANGED;
    } else {
        // Values that are not animated are still copied forward; otherwise the draw would blend
        // with the copy of an older step.
        p->mRotation[cur] = p->mRotation[prev];
    }
    return true;
}

void cParticleGeneratorPolygon::stepDirection(PolygonParticle* p) {
    const u32 cur = p->current(), prev = p->previous();
    p->mDirection[cur] = moveDirection(p);
    // With this mode bit the previous copy is overwritten too, so the draw uses the new direction
    // at once and does not turn towards it over the frame.
    if (mMode & (1u << 29)) {
        p->mDirection[prev] = p->mDirection[cur];
        p->mDirFlags |= PolygonParticle::DIR_SHAPE_CHANGED;
    }
}

bool cParticleGeneratorPolygon::stepPolygon(PolygonParticle* p) {
    // The order matters: the first part that ends the particle stops the rest, and the direction
    // is stepped only for one that lives on.
    if (!stepCommon(p) || !stepScale(p, 0) || !stepScale(p, 1)) return false;
    stepDirection(p);
    return true;
}

bool cParticleGeneratorAxisPolygon::stepPolygon(PolygonParticle* record) {
    // The base step comes first, so an ended particle leaves before its axis is touched.
    if (!cParticleGeneratorPolygon::stepPolygon(record)) return false;
    auto* p = static_cast<AxisPolygonParticle*>(record);
    VxVector4& axis = p->mAxisU[p->current()];
    const u8* track = (p->mFlags & PolygonParticle::AXIS_TRACK)
        ? particleTrack(readLE32(mpParticleParam + 0x1BC), ParticleTrack::kVectorKey)
        : nullptr;
    if (track)
        ParticleTrack::evaluateVectorTrack(&axis, track, selectTrackInput(track, p), &p->mAxisV.x);
    else
        axis = vxAdd(p->mAxisU[p->previous()], p->mAxisV);
    axis.w = 0.0f;
    return true;
}

bool cParticleGeneratorLitePolygon::stepPolygon(PolygonParticle* p) {
    if (!stepCommon(p)) return false;
    const u32 cur = p->current(), prev = p->previous();
    // The lean form has no scale track or growth, so both axes are just carried to the current
    // copy.
    p->mScaleX[cur] = p->mScaleX[prev];
    p->mScaleY[cur] = p->mScaleY[prev];
    stepDirection(p);
    return true;
}

bool cParticleGeneratorAdhesion::sortParticles() {
    // Runs after the base has sorted, so the list walked here is the new one. A particle whose
    // shape changed in its step is marked for another projection; the others can keep what they
    // have.
    if (!cParticlePoolGenerator::sortParticles()) return false;
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        auto* p = static_cast<PolygonParticle*>(r);
        if (p->mDirFlags & PolygonParticle::DIR_SHAPE_CHANGED) p->mAdhesionFlags |= PROJECT_NEXT;
    }
    return true;
}

VxVector4 cParticleGeneratorAdhesion::getUpAxis(u32 kind) {
    // Kinds 0 to 3 take +Z as up and 4 to 6 take +Y. Any other kind gives a zero vector, which is
    // no direction at all.
    if (kind <= 3) return {0, 0, 1, 0};
    if (kind <= 6) return {0, 1, 0, 0};
    return {0, 0, 0, 0};
}

// ---- Draw ----

PolygonQuad::BuildInputs cParticleGeneratorPolygon::buildInputs() const {
    PolygonQuad::BuildInputs in{mFrameFraction, mFrameWord, (mKinds >> 20) & 0xFu, (mDrawStateFlags & 0x80u) != 0,
                                nullptr,        0};
    in.mpPatternTable = entryPatternTable(&in.mPatternTableSize);
    return in;
}

// Walks the drawn particles and emits one quad or one subdivided quad for each, counting in
// mDrawnNum. axis selects the matrix built from the particle's own axis and requires
// AxisPolygonParticle records, because the record is cast to that type.
void cParticleGeneratorPolygon::writeQuads(cDraw* draw, u32 alpha, bool axis, bool faded) {
    const u8* P = mpParticleParam;
    ParticleFade::DrawFade fade{};
    // A faded draw whose fade cannot be loaded draws nothing.
    if (faded && !loadDrawFade(draw, &fade)) return;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    bindEntryTextures(start.mpContext);
    cPrim* c = start.mpContext;
    const s32 k0 = start.mDepthKey;
    const u32 mask = start.mMask;
    PolygonQuad::PolygonDrawSetup S = PolygonQuad::PolygonDrawSetup::init(P);
    const PolygonQuad::BuildInputs in = buildInputs();
    const u32 drawValue = readLE32(P + 0x0C);
    const f32 t = mFrameFraction;
    // The lean form draws plain quads only.
    const u32 facing = lite() ? 0 : S.facing();
    const u32 n = lite() ? 0 : S.subdivisions();
    const VxVector4 eye = ParticleView::getViewPosition(draw);
    u32 a = alpha;
    // A fade for the whole generator is taken once, at its own matrix, and ends the draw early at
    // zero. A per-particle fade is left to the loop.
    if (faded && !fade.perParticle()) {
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    // The facing matrix: the camera's axes, turned by the facing kind.
    VxMatrix V = ParticleView::getCameraToWorldMatrix(draw);
    // The camera's second axis has to be taken before V is turned by the facing kind below.
    const VxVector4 U = polygonNormalised(vxRow(V, 1));
    if (facing) ParticleView::applyBillboardAxis(V, facing);
    for (const ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r; r = r->mpNext) {
        // The mask thins the particles by index; with a mask of 3 only 0, 4, 8 and so on are
        // drawn.
        if (r->mIndex & mask) continue;
        const auto& p = *static_cast<const PolygonParticle*>(r);
        const VxVector4 pos = PolygonQuad::blendPosition(p, t);
        f32 distance = vxLength3(vxSub(eye, pos));
        u32 pa = a;
        if (faded && fade.perParticle()) {
            pa = fade.at(pos, alpha, &distance);
            if (pa == 0) continue;
        }
        u32 colour = PolygonQuad::blendPolygonColor(p, mFrameWord);
        // With 256 as one, a colour alpha of 200 and a draw alpha of 128 give 200 * 128 >> 8 =
        // 100.
        const u32 alphaByte = (((colour >> 24) * pa) >> 8) & 0xFFu;
        if (alphaByte == 0) continue;
        // The setup object is shared by the loop, so its colour must be replaced before buildQuad
        // runs for this particle.
        S.mQuadColor = (colour & 0x00FFFFFFu) | (alphaByte << 24);
        const VxVector4 rotation = PolygonQuad::blendPolygonRotation(p, t),
                        direction = PolygonQuad::blendPolygonDirection(p, t);
        const f32 size = p.mSize[p.previous()] + (p.mSize[p.current()] - p.mSize[p.previous()]) * t;
        VxMatrix M = axis
            ? buildParticleMatrixA(p.mDirFlags, rotation, direction,
                                   PolygonQuad::blendScaledAxis(static_cast<const AxisPolygonParticle&>(p), t))
            : buildParticleMatrixB(p.mDirFlags, rotation, direction, size);
        if (facing) {
            // Bit 17 wins over bit 16. It recomputes V for each position, while the other two
            // cases share the V made before the loop and differ only in the order of the product.
            if (S.mQuadFlags & (1u << 17)) {
                ParticleView::applyLookAtKind(V, pos, U, facing);
                M = vxMul(M, V);
            } else if (S.mQuadFlags & (1u << 16)) {
                M = vxMul(V, M);
            } else {
                M = vxMul(M, V);
            }
        }
        // The position goes in after the facing product, so turning the quad cannot move the
        // particle.
        vxSetRow(M, 3, {pos.x, pos.y, pos.z, 1.0f});
        PolygonCorner quad[4];
        PolygonQuad::buildQuad(p, quad, M, S, in);
        if (n) {
            // Converting a float of 2^32 or more to u32 is undefined, so distances from the
            // largest float below that become the greatest u32.
            const u32 whole = distance >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<u32>(distance);
            // Only near quads are subdivided, and a limit of 0 means at any distance. With a limit
            // of 500, a distance of 499.9 counts as 499 and is subdivided, while 500 is drawn
            // plain.
            if (S.mSubdivideDistance == 0 || S.mSubdivideDistance > whole) {
                mDrawnNum += PolygonQuad::writeSubdividedQuad(c, p, quad, drawValue, k0, n, in.mLit);
                continue;
            }
        }
        if ((quad[3].mColor >> 24) == 0) continue;
        if (PolygonQuad::emitQuad(c, k0, p, quad, drawValue, in.mLit)) ++mDrawnNum;
    }
}

void cParticleGeneratorPolygon::beginTessellation(cDraw* draw) {
    sPrimitive* prim = sPrimitive::getInstance();
    // Needs the flag that update sets for the cycle, so the lean and adhesion forms, which clear
    // it there, write no command.
    if (!prim || !draw || !isTessellated() || !(mDrawStateFlags & DRAW_STATE_TESS)) return;
    if (cPrim* c = prim->beginContext(draw, PARTICLE_TARGET_SET, this)) writeTessCommandA(c);
}

void cParticleGeneratorPolygon::draw(cDraw* draw, u32 alpha, void*) {
    // Cleared before the early returns, so an empty generator reports 0 and not the count of an
    // earlier draw.
    mDrawnNum = 0;
    if (!mpFirst || !mpParticleParam) return;
    beginTessellation(draw);
    if (mDrawVariant == 2)
        drawQuads(draw, alpha);
    else if (mDrawVariant == 27)
        drawFadedQuads(draw, alpha);
}

void cParticleGeneratorAxisPolygon::draw(cDraw* draw, u32 alpha, void*) {
    mDrawnNum = 0;
    if (!mpFirst || !mpParticleParam) return;
    beginTessellation(draw);
    // The same dispatch as in the base but with this class's own variant numbers; any other value
    // draws nothing.
    if (mDrawVariant == 11)
        drawQuads(draw, alpha);
    else if (mDrawVariant == 35)
        drawFadedQuads(draw, alpha);
}

void cParticleGeneratorLitePolygon::draw(cDraw* draw, u32 alpha, void*) {
    mDrawnNum = 0;
    if (!mpFirst || !mpParticleParam) return;
    // Does not look at mDrawVariant, as the lean form has a single way to draw.
    drawQuads(draw, alpha);
}

// ---- Cloth ----

void cParticleGeneratorClothPolygon::buildClothRootSettings(VxVector4 out[4], const VxMatrix& m, f32 w, f32 bulge,
                                                            u32 kind) {
    // Builds the cloth's root from the matrix rows: the two ends of the root edge, the direction
    // the sheet leaves it, and that direction scaled by bulge. With an identity matrix, kind 2, w
    // = 2 and bulge = 0.5 the results are (2, 0, 0), (-2, 0, 0), (0, 1, 0) and (0, 0.5, 0).
    const VxVector4 R0 = vxRow(m, 0), R1 = vxRow(m, 1), R2 = vxRow(m, 2);
    VxVector4 A{}, B{}, D{};
    switch (kind) {
        case 0: A = vxScale(R1, -w), B = vxScale(R1, w), D = R0; break;
        // Kind 1 reverses both the edge and the direction of kind 0, as 3 does for 2 and 5 for 4.
        // Reversing only one of them would turn the sheet's face to the other side.
        case 1: A = vxScale(R1, w), B = vxScale(R1, -w), D = vxScale(R0, -1.0f); break;
        case 2: A = vxScale(R0, w), B = vxScale(R0, -w), D = R1; break;
        case 3: A = vxScale(R0, -w), B = vxScale(R0, w), D = vxScale(R1, -1.0f); break;
        case 4:
        case 6: A = vxScale(R0, -w), B = vxScale(R0, w), D = R2; break;
        case 5: A = vxScale(R0, w), B = vxScale(R0, -w), D = vxScale(R2, -1.0f); break;
        // An unknown kind leaves all four vectors at zero, so the edge has no length.
        default: break;
    }
    out[0] = A;
    out[1] = B;
    out[2] = D;
    out[3] = vxScale(D, bulge);
    // Clears any w carried over from the matrix rows, so the results are pure offsets and
    // directions.
    for (u32 k = 0; k < 4; ++k) out[k].w = 0.0f;
}
