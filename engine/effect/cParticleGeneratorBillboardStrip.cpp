/*
 * Sets up, emits, steps and draws particles that carry a short trail of past positions in a block
 * behind each record. Trail points, colours and the quad row are stored in two slots, one for the
 * current step and one for the previous. A step writes the current slot from the previous one, and
 * a draw blends the two by the frame fraction without changing the particle. setup must succeed
 * before the rest runs, since it checks that the particle block reaches every field read here. The
 * point count read there sizes the pool's trail block, the draw work and each particle's trail.
 */
#include "engine/effect/cParticleGeneratorBillboardStrip.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticlePattern.h"
#include "engine/effect/ParticleStrip.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"

VX_DTI_DEFINE(cParticleGeneratorBillboardStrip, cParticleGeneratorBillboard, 0);

using StripParticle = cParticleGeneratorBillboardStrip::StripParticle;

// ---- Set-up ----

bool cParticleGeneratorBillboardStrip::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the family cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kStripParamBytes)) return false;
    // The count is a byte, so a trail has at most 255 points.
    const u32 n = mpParticleParam[0x1A1], kind = mpParticleParam[0x1A0];
    // The points keep two slots each; the point kind's block when larger.
    u32 extra = cParticleGenerator::trailBufferSize(n, kind, 4);
    // Two slots of one 16-byte vector make 32 bytes a point, so 8 points need at least 256 bytes.
    // Without this floor, trailPoints could run into the next record when the point kind asks for
    // less.
    if (extra < 32 * n) extra = 32 * n;
    if (!setupPool(sizeof(StripParticle), extra)) return false;
    reserveLight();
    return true;
}

bool cParticleGeneratorBillboardStrip::preparePool() {
    // The work is reserved only once the pool exists, and the light is attached last. At 8 points
    // the request is 8 << 6 = 512 bytes; a refusal fails the whole preparation.
    if (!allocatePool()) return false;
    // The draw blends a trail's points into the effect's draw work, 64
    // bytes a point; an effect over the work limit is marked as such.
    const u32 scratch = u32{mpParticleParam[0x1A1]} << 6;
    if (mpEffect && !mpEffect->reserveCount(scratch)) return false;
    attachLight();
    return true;
}

const u8* cParticleGeneratorBillboardStrip::pointMotionBlock() const {
    // setup has already required kStripParamBytes, so this pointer never lies beyond the body's
    // end. The block is optional: a list that stops short gives null, and update then leaves the
    // orientation kinds alone.
    const u8* block = mpParticleParam + kStripParamBytes;
    return mpBodyEnd - block >= static_cast<ptrdiff_t>(kPointMotionBytes) ? block : nullptr;
}

void cParticleGeneratorBillboardStrip::update() {
    if (!mpParticleParam) return;
    const u8* P = mpParticleParam;
    // The point kinds that orient their points take their kinds from the
    // point motion block.
    if (const u8* block = pointMotionBlock()) {
        // Kind 1 uses one set of orientation kinds and kinds 4 and 6 the other; any other kind
        // sets neither.
        if (P[0x1A0] == 1)
            setOrientKindsA(block);
        else if (P[0x1A0] == 4 || P[0x1A0] == 6)
            setOrientKindsB(block);
    }
    cBillboardGeneratorBase::update();
    // The end colours are loaded only for a nonzero fade kind, the same test under which
    // emitParticle picks an end colour of its own.
    if (readLE16(P + 0x1A2) & 0xFu) {
        mEndColorRange[0] = readLE32(P + 0x1A8);
        mEndColorRange[1] = readLE32(P + 0x1AC);
    }
}

void cParticleGeneratorBillboardStrip::addEmitterMove(const VxVector4& v) {
    // The callback gives each particle's own point count, so the move can reach the trail behind
    // the record as well as the record itself.
    moveTrailParticles(
        v, [](const ParticleRecord* r) -> u32 { return static_cast<const StripParticle*>(r)->mPointCount; });
}

// ---- Birth ----

bool cParticleGeneratorBillboardStrip::emitParticle(ParticleRecord* record, EmitInfo* info) {
    // The base birth comes first because everything below reads the position, slots and flags of a
    // record already started. On success the result tells whether the particle is selected for
    // drawing, not whether it was born.
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<StripParticle*>(record);
    const u8* P = mpParticleParam;
    p->mPointKind = P[0x1A0];
    p->mPointCount = P[0x1A1];
    p->mColorFadePoint = P[0x1A3];
    // The low four bits hold the fade kind and bit 6 is forced on, so kind 2 is stored as 0x42.
    // Readers must mask with 0xF.
    p->mColorFadeMode = static_cast<u8>((readLE16(P + 0x1A2) & 0xFu) | 0x40u);
    p->mSubSteps = P[0x1B0];
    startPattern(p, [p](const u8* table, u32 tableSize, const ParticlePattern::PatternAnimInit& pattern) {
        ParticlePattern::startPatternAnimBillboardStrip(*p, table, tableSize, pattern);
    });
    initVertexValue(p);
    const f32 appear = info->mUserValue;
    p->mBaseColor = initBaseColor(p, &p->mColorSeed);
    const u32 start = applyAppearFade(p->mBaseColor, appear);
    // Both slots start equal, so a draw before the first step blends a colour with itself and
    // shows no jump.
    p->mTrailColor[0][0] = p->mTrailColor[1][0] = start;
    if (p->mColorFadeMode & 0xFu) {
        const u8* track = usesTracks() ? particleTrack(readLE16(P + 0x1A4), ParticleTrack::kColorKey) : nullptr;
        if (track) {
            const u32 R = randomInt(&mRandomCounter);
            // The seed is the low byte of the random word, or bit 8 alone when that byte is zero:
            // 0x1234 gives 0x34 and 0x0300 gives 0x100. It is kept so that later steps evaluate
            // the track with the same random choice.
            p->mColorSeedEnd = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
            ParticleTrack::evaluateColorTrack(&p->mBaseColorEnd, track, selectTrackInput(track, p), p->mColorSeedEnd);
            // Only a live track sets the flag that makes stepStrip evaluate it again; otherwise
            // the colour found here stays for the particle's life.
            if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= FLAG_END_COLOR_TRACK;
        } else {
            p->mBaseColorEnd = pickStartColorB();
        }
        p->mTrailColor[0][1] = p->mTrailColor[1][1] = applyAppearFade(p->mBaseColorEnd, appear);
    } else {
        // With fade kind 0 the trail has one colour, so its end copies its start.
        p->mBaseColorEnd = p->mBaseColor;
        p->mTrailColor[0][1] = p->mTrailColor[1][1] = start;
    }
    initQuadRow(p, p->mQuadRow, &p->mSpin, &p->mExtraSpeed);
    // The trail starts folded on the particle.
    const VxVector4 at{p->mPos[p->current()].x, p->mPos[p->current()].y, p->mPos[p->current()].z, 0.0f};
    VxVector4* pts = trailPoints(p);
    // Both slots of every point are filled, 2 * count vectors in all. The first steps copy from
    // these slots, so none may be left unset.
    for (u32 i = 0; i < 2u * p->mPointCount; ++i) pts[i] = at;
    if (hasFadeRecords()) computeFadeAxis(fadeRecordOf(p), fadeBlock(), mScaledMatrix);
    // Both colours of the trail go to the owner.
    if (ownerColorHook()) adjustOwnerColors(p, &p->mTrailColor[0][0], 2, true);
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// ---- Step ----

void cParticleGeneratorBillboardStrip::stepTrailPoints(StripParticle* p) {
    // A point's new place is its predecessor's place in the previous slot, so the trail shifts by
    // one point a step. With 3 points, cur 1 and prev 0, pts[5] takes pts[2], pts[3] takes pts[0]
    // and pts[1] takes the particle's position.
    const u32 cur = p->current(), prev = p->previous(), n = p->mPointCount;
    // Without this return, n - 1 would wrap to a huge unsigned count.
    if (n == 0) return;
    VxVector4* pts = trailPoints(p);
    for (u32 i = n - 1; i > 0; --i) pts[2 * i + cur] = pts[2 * (i - 1) + prev];
    const VxVector4& at = p->mPos[cur];
    pts[cur] = {at.x, at.y, at.z, 0.0f};
}

bool cParticleGeneratorBillboardStrip::stepStrip(StripParticle* p) {
    // A false result ends the particle: sortParticles then releases it. The steps that can fail
    // are the pattern and the quad row, and a failure skips whatever is left, the trail included.
    const u32 cur = p->current(), prev = p->previous();
    // The pattern position lives in column 3 of the quad row, and its new value is made from the
    // previous slot's.
    if (!stepPattern(p, p->mPatternState, &p->mQuadRow[cur][3], p->mQuadRow[prev][3], p->mPatternInput)) return false;
    updateVertexValue(p);
    refreshBaseColor(p, &p->mBaseColor, p->mColorSeed);
    if (p->mFlags & FLAG_END_COLOR_TRACK) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x1A4), ParticleTrack::kColorKey))
            ParticleTrack::evaluateColorTrack(&p->mBaseColorEnd, track, selectTrackInput(track, p), p->mColorSeedEnd);
    }
    // The base colours stay unfaded, and the appear value is applied to the slot's copy only.
    // Fading the base itself would compound the fade from step to step.
    const bool faded = (p->mDirFlags & ParticleRecord::DIR_APPEAR) != 0;
    const f32 a = faded ? appearValue(p) : 1.0f;
    p->mTrailColor[cur][0] = faded ? applyAppearFade(p->mBaseColor, a) : p->mBaseColor;
    p->mTrailColor[cur][1] = faded ? applyAppearFade(p->mBaseColorEnd, a) : p->mBaseColorEnd;
    if (!stepQuadRow(p, p->mQuadRow, &p->mSpin, p->mExtraSpeed)) return false;
    // Runs once a step at most: a second call would still read the previous slot, and so would not
    // move the trail further.
    stepTrailPoints(p);
    return true;
}

bool cParticleGeneratorBillboardStrip::sortParticles() {
    // Particles are moved before their trails are stepped, because stepTrailPoints takes the
    // position of the current slot as the newest point.
    if (!moveParticles()) return false;
    u32 visited = 0;
    // releaseParticle supplies the next particle to visit, so the loop does not read the link of a
    // record already given back.
    for (ParticleRecord* p = mpFirst; p; ++visited)
        p = stepStrip(static_cast<StripParticle*>(p)) ? p->mpNext : releaseParticle(p);
    mLiveCount = static_cast<u16>(visited);
    // A separate pass after the releases, so the owner adjusts only the particles that live on,
    // with both their colours final for this step.
    if (ownerColorHook())
        for (ParticleRecord* p = mpFirst; p; p = p->mpNext)
            adjustOwnerColors(p, &static_cast<StripParticle*>(p)->mTrailColor[0][0], 2, false);
    if (hasFadeRecords() && mpFirst) updateParticleFadeAxes();
    return true;
}

// ---- Draw ----

bool cParticleGeneratorBillboardStrip::buildTrailSnapshot(const StripParticle& p, ParticleKernels::QuadSnapshot* snap,
                                                          f32 t, u32 f, u32 alpha) const {
    // The colours come first because they decide whether anything is drawn at all. Scaling alpha
    // by 256 leaves it whole (255 * 256 >> 8 = 255), while 128 halves it (255 * 128 >> 8 = 127).
    const u32 cur = p.current(), prev = p.previous();
    auto faded = [&](u32 c0, u32 c1) {
        const u32 c = ParticleTrack::blendColor8(c0, c1, f);
        return (c & 0x00FFFFFFu) | ((((c >> 24) * alpha) >> 8 & 0xFFu) << 24);
    };
    snap->mColorStart = faded(p.mTrailColor[prev][0], p.mTrailColor[cur][0]);
    snap->mColorEnd = faded(p.mTrailColor[prev][1], p.mTrailColor[cur][1]);
    // One visible end is enough to keep the trail, since its colour runs between the two.
    if ((snap->mColorStart >> 24) == 0 && (snap->mColorEnd >> 24) == 0) return false;
    snap->mShaderWordB = static_cast<u32>(ParticleDraw::blendVertexValue(p, f));
    snap->mSize = p.mQuadRow[prev][0] + (p.mQuadRow[cur][0] - p.mQuadRow[prev][0]) * t;
    snap->mAngle = p.mQuadRow[prev][1] + (p.mQuadRow[cur][1] - p.mQuadRow[prev][1]) * t;
    snap->mExtra = p.mQuadRow[prev][2] + (p.mQuadRow[cur][2] - p.mQuadRow[prev][2]) * t;
    snap->mColorFadeMode = p.mColorFadeMode & 0xFu;
    snap->mColorFadePoint = p.mColorFadePoint;
    snap->mSubSteps = p.mSubSteps;
    return true;
}

ParticleKernels::PatternRect cParticleGeneratorBillboardStrip::getTrailPatternRect(const StripParticle& p,
                                                                                   f32 t) const {
    ParticleDraw::PatternState state;
    // The pattern state is copied out because the particle stores it as plain bytes and is const
    // during a draw.
    std::memcpy(&state, p.mPatternState, sizeof state);
    const u32 cur = p.current(), prev = p.previous();
    const s32 index = ParticleDraw::computeTrackBlend(state, p.mQuadRow[prev][3], p.mQuadRow[cur][3], t);
    // A negative index is taken as pattern 0; cast directly to unsigned it would become a huge
    // one.
    return patternRect(state.mPatternRow, index > 0 ? static_cast<u32>(index) : 0u);
}

void cParticleGeneratorBillboardStrip::draw(cDraw* draw, u32 alpha, void* work) {
    // Any other variant draws nothing.
    if (mDrawVariant == DRAW_FADED_TRAILS)
        drawFadedTrails(draw, alpha, work);
    else if (mDrawVariant == DRAW_TRAILS)
        drawTrails(draw, alpha, work);
}

void cParticleGeneratorBillboardStrip::drawTrails(cDraw* draw, u32 alpha, void* positions) {
    mDrawnNum = 0;
    writeTrails(draw, alpha, static_cast<VxVector4*>(positions), nullptr);
}

void cParticleGeneratorBillboardStrip::drawFadedTrails(cDraw* draw, u32 alpha, void* positions) {
    // Reset before the early return, so a draw that stops here reports no quads instead of the
    // last frame's count.
    mDrawnNum = 0;
    ParticleFade::DrawFade fade{};
    if (!positions || !mpParticleParam || !loadDrawFade(draw, &fade)) return;
    writeTrails(draw, alpha, static_cast<VxVector4*>(positions), &fade);
}

void cParticleGeneratorBillboardStrip::writeTrails(cDraw* draw, u32 alpha, VxVector4* positions,
                                                   const ParticleFade::DrawFade* fade) {
    // Shared by both draws: a null fade means plain alpha. The positions buffer is filled anew for
    // each particle, so it needs room for one trail only, not for all of them.
    if (!positions) return;
    cPrim* c = beginDraw(draw);
    if (!c) return;
    // A fade that is not per particle is worked out once for the frame. If it comes to 0, the draw
    // stops before any parameters are written.
    const u32 frameAlpha = fade && !fade->perParticle() ? fade->atFrame(mScaledMatrix, alpha) : alpha;
    if (fade && !fade->perParticle() && frameAlpha == 0) return;
    const u8* P = mpParticleParam;
    const bool trim = (readLE32(P + 4) & ENTRY_TRIM) != 0;
    const s32 key = writeDrawParams(draw, c);
    if (key < 0) return;
    const u32 mask = getThinningMask(draw);
    const VxMatrix& vp = *draw->getViewProjectionMatrix();
    const f32 t = mFrameFraction;
    ParticleRecord* next = nullptr;
    for (ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r; r = next) {
        // The next particle is found before the body runs, so each continue below still moves the
        // loop on.
        next = ParticleDraw::findFirstDrawn(r->mpNext, mask);
        const auto* p = static_cast<const StripParticle*>(r);
        const u32 cur = p->current(), prev = p->previous();
        // The head's blended position serves both the distance fade and the position command, so
        // they agree on where the particle is.
        const VxVector4 at = vxAdd(p->mPos[prev], vxScale(vxSub(p->mPos[cur], p->mPos[prev]), t));
        const u32 a = fade ? particleFade(*fade, p, at, alpha, frameAlpha) : frameAlpha;
        if (a == 0) continue;
        ParticleKernels::QuadSnapshot snap{};
        if (!buildTrailSnapshot(*p, &snap, t, mFrameWord, a)) continue;
        // Trimming can leave fewer points than the particle holds, even none, so the kernel is
        // given this count and not mPointCount.
        const u32 n = trim ? trimPoints16(p, positions, p->mPointCount) : blendPoints16(p, positions, p->mPointCount);
        if (n == 0) continue;
        snap.mDepthKey = key;
        snap.mShaderWordA = static_cast<s32>(readLE32(P + 0x0C));
        if (fade) snap.mpParams = positionCommand(draw, c, *fade, at);
        // The generator's shared parameters are used when no fade is given or positionCommand
        // returns none.
        if (!snap.mpParams) snap.mpParams = mpDrawParams;
        mDrawnNum +=
            ParticleKernels::writeBillboardTrailQuads(*p, c, vp, positions, n, getTrailPatternRect(*p, t), snap);
    }
}
