/*
 * Runs one pool of particles in which each particle is a shaft, shown either as a row of textured
 * quads or through a light unit of its own. Settings come from the raw particle block: setup()
 * checks its length and update() turns its words into draw flags and a draw type. Emission fills
 * both slots of a particle alike; each step then writes the current slot, and the output code
 * blends previous to current by the frame fraction. draw() serves the two quad types and
 * postMove() serves unit mode, so a particle goes down just one of these paths. Both build on
 * shaftMatrix() and the same pattern lookup.
 */
#include "engine/effect/cParticleGeneratorLightShaft.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticlePattern.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/effect/uSynchroLightShaft.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxCurve.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorLightShaft, cParticleGenerator, 0);

namespace {

// A quad whose blend word has any of these bits set is recorded with a parameter set; with none
// set it gets null.
constexpr u32 kLightShaftTextureSetMask = 0xF88900A0u;

// Vectors shorter than kVxEpsilon come back unscaled, which avoids a division by zero and keeps a
// zero vector zero. The result's w is 0 in both cases.
VxVector4 lightShaftNormalisedOrSame(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len >= kVxEpsilon ? VxVector4{v.x / len, v.y / len, v.z / len, 0.0f} : VxVector4{v.x, v.y, v.z, 0.0f};
}

// Blends x, y and z linearly and sets w to 0. Rotation angles pass through here too, with no
// wrapping, so a blend from 6.2 to 0.1 runs back through the values between them.
VxVector4 lightShaftLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

}  // namespace

// Does no check of its own: the block must be present and offset + 4 must stay within kParamBytes.
// The last field used here, the float at 0x1C4, ends exactly at 0x1C8.
u32 cParticleGeneratorLightShaft::readWord(u32 offset) const { return readLE32(mpParticleParam + offset); }

bool cParticleGeneratorLightShaft::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the shaft fields cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    // Records of Particle size are what make the casts from ParticleRecord to Particle in this
    // class valid.
    return setupPool(sizeof(Particle), 0);
}

void cParticleGeneratorLightShaft::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    const u32 kinds = readWord(0x1A0);
    // Moves three nibbles of word 0x1A0 into the draw flags: bits 0-3 go to 20-23 (the shaft
    // axis), 4-7 to 16-19 and 8-11 to 24-27. A word of 0x612 gives 0x06210000. Bits 16-23 of the
    // same word are the quad count, which drawShaftQuads() reads straight from the block.
    mDrawFlags = (mDrawFlags & ~0x0FFF0000u) | ((kinds & 0xFu) << 20) | (((kinds >> 4) & 0xFu) << 16) |
        (((kinds >> 8) & 0xFu) << 24);
    if (((kinds >> 8) & 0xFu) != 6) mParticleFlagsInit = static_cast<u16>(mParticleFlagsInit | 0x4000u);
    // Unit mode wins over the fade bit. draw() acts on 14 (plain) and 38 (faded) only, so 55
    // records no quads.
    mDrawType = unitMode() ? 55 : (readLE16(P + 2) & 1u) ? 38 : 14;
    // Replaces the low byte alone, so the nibbles stored above survive.
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    mStartColorRange[0] = readWord(0x48);
    mStartColorRange[1] = readWord(0x4C);
}

VxVector4 cParticleGeneratorLightShaft::moveDirection(const ParticleRecord* p) const {
    // The velocity normalised: a particle that does not move keeps a zero
    // direction.
    const ParticleMotion* m = motionOf(p);
    // Speed is multiplied in before normalising, so a negative speed turns the direction round. A
    // particle without a motion record gets a zero direction.
    return m ? lightShaftNormalisedOrSame(vxScale(m->mDir, m->mSpeed)) : VxVector4{0, 0, 0, 0};
}

// The base fills the common record first; the pattern, colour, size and frame are set on top of
// it. The order below matters, as the fade axis and the owner colours read values set earlier in
// this method.
bool cParticleGeneratorLightShaft::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    const u8* P = mpParticleParam;
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    ParticlePattern::startPatternAnimLightShaft(*p, table, tableSize, pattern);
    ParticleDraw::setParticleDrawState(*p, P[3], pattern.mPatternFlags, 0);
    initVertexValue(p);
    // Cleared before initBaseColor() receives its address, so the seed has a defined value even if
    // no colour track sets it.
    p->mColorTrackSeed = 0;
    p->mBaseColor = initBaseColor(p, &p->mColorTrackSeed);
    // Both slots start equal so that the first blend has no stale colour to start from. mBaseColor
    // stays unfaded, because the step applies the appear fade to it afresh.
    p->mColor[0] = p->mColor[1] =
        ParticleDraw::applyAppearFadeByKind(p->mBaseColor, info->mUserValue, (mMode >> 12) & 0xF);
    initParticleSize(p, 0.0f);
    VxVector4 angle{}, speed{};
    // With a live track, mRotationSpeed holds the track's inputs. Otherwise it holds a speed drawn
    // from the range at 0x188, and the spin flag is set only if some component is not zero.
    if (drawTrackedVector(p, readWord(0x1A8), 0x170, &angle, &speed)) {
        p->mFlags |= FLAG_ROTATION_TRACK;
    } else {
        speed = drawRangedVector(0x188);
        if (speed.x != 0.0f || speed.y != 0.0f || speed.z != 0.0f) p->mFlags |= FLAG_SPIN;
    }
    angle.w = speed.w = 0.0f;
    p->mRotation[0] = p->mRotation[1] = angle;
    p->mRotationSpeed = speed;
    p->mDirection[0] = p->mDirection[1] = moveDirection(p);
    // Must follow the rotation, direction and size, since shaftOrientation() reads the current
    // slot of all three.
    if (hasFadeRecords()) computeFadeAxis(fadeRecordOf(p), fadeBlock(), shaftOrientation(*p));
    if (ownerColorHook()) adjustOwnerColors(p, p->mColor, 1, true);
    if (mDrawType != 55) {
        pickRandomPattern(p);
    }
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// Writes the current slot from the previous one and the particle's running state. False means the
// particle has ended, either because its pattern animation finished or because its size step said
// so.
bool cParticleGeneratorLightShaft::stepShaftParticle(Particle* p) {
    const u32 cur = p->current(), prev = p->previous();
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        // A pattern that no longer runs carries its position forward, so the blend between the
        // slots stays on the same frame.
        p->mPatternPos[cur] = p->mPatternPos[prev];
    }
    updateVertexValue(p);
    // The unfaded base is refreshed first and the appear fade is then applied to the result.
    // Storing the faded colour as the base would compound the fade at each step.
    refreshBaseColor(p, &p->mBaseColor, p->mColorTrackSeed);
    p->mColor[cur] = (p->mDirFlags & ParticleRecord::DIR_APPEAR)
        ? ParticleDraw::applyAppearFadeByKind(p->mBaseColor, *appearOf(p), (mMode >> 12) & 0xF)
        : p->mBaseColor;
    if ((p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) && !stepParticleSize(p, 0.0f)) return false;
    stepParticleRotation(p, p->mRotation, &p->mRotationSpeed, readWord(0x1A8), pf(0x1A4), FLAG_ROTATION_TRACK,
                         FLAG_SPIN);
    p->mDirection[cur] = moveDirection(p);
    const bool follows = (mpJoint && (mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS)) || (mFlags2 & FLAG2_LINK);
    if (follows) {
        // With both slots equal, the blended direction is the current one at any frame fraction,
        // so a shaft that follows its joint or link does not lag behind in direction.
        p->mDirection[prev] = p->mDirection[cur];
        p->mDirFlags = static_cast<u16>(p->mDirFlags | 0x1000u);
    }
    return true;
}

bool cParticleGeneratorLightShaft::sortParticles() {
    if (!cParticlePoolGenerator::sortParticles()) return false;
    // Owner colours go on after the step, because the step has just rewritten the current colour
    // slot.
    if (ownerColorHook())
        for (ParticleRecord* p = mpFirst; p; p = p->mpNext)
            adjustOwnerColors(p, static_cast<Particle*>(p)->mColor, 1, false);
    // Tested again here because the step may have emptied the list. The records are turned last,
    // from the rotation, direction and size that the step has just written.
    if (mpFirst)
        refreshOrientedFadeRecords([](const cParticleGenerator* g, const ParticleRecord* p) {
            return static_cast<const cParticleGeneratorLightShaft*>(g)->shaftOrientation(
                *static_cast<const Particle*>(p));
        });
    return true;
}

VxMatrix cParticleGeneratorLightShaft::shaftOrientation(const Particle& p) const {
    // Uses the current slot alone, unlike shaftMatrix(), which blends both slots for display.
    const u32 cur = p.current();
    return buildParticleMatrixB(p.mDirFlags, p.mRotation[cur], p.mDirection[cur], p.mSize[cur]);
}

// ---- Draw ----

namespace {

// The entry index of the frame the particle shows at t.
u32 shaftPatternFrame(const cParticleGeneratorLightShaft::Particle& p, f32 t) {
    // A negative blend result is taken as frame 0, which keeps the unsigned index from becoming
    // huge.
    const s32 i =
        ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()], p.mPatternPos[p.current()], t);
    return i < 0 ? 0u : static_cast<u32>(i);
}

}  // namespace

void cParticleGeneratorLightShaft::getShaftPatternRect(const Particle& p, const u8* table, u32 tableSize, f32 t,
                                                       u32 rect[2]) {
    rect[0] = rect[1] = 0;
    if (!table) return;
    ParticleDraw::patternRect(table, tableSize, p.mPatternState.mPatternRow, shaftPatternFrame(p, t), rect);
}

VxVector4 cParticleGeneratorLightShaft::getShaftPatternRegion(const Particle& p, const u8* table, u32 tableSize,
                                                              f32 t) {
    return ParticleDraw::patternRegion(table, tableSize, p.mPatternState.mPatternRow, shaftPatternFrame(p, t));
}

// Fills all of info but mDepthKey, which the caller sets afterwards.
bool cParticleGeneratorLightShaft::computeShaftDrawInfo(const Particle& p, ShaftDrawInfo* info, u32 alpha) const {
    const u32 colour = ParticleDraw::blendParticleColor(p, p.mColor, mFrameWord);
    // alpha is a scale in 256ths: a colour alpha of 200 with alpha 128 gives 100, and 256 leaves
    // it unchanged. Products below 256 give 0, and the shaft is then skipped. Values up to 256
    // keep the result within its byte.
    const u32 a = ((colour >> 24) * alpha) >> 8;
    if (a == 0) return false;
    info->mColor = (colour & 0x00FFFFFFu) | ((a & 0xFFu) << 24);
    const s64 l0 = p.mVertexValue[p.previous()], l1 = p.mVertexValue[p.current()];
    // mFrameWord is the blend in 256ths: levels 100 and 200 at 128 give 150. The 64-bit type keeps
    // the difference and the product from overflowing.
    info->mLevel = static_cast<s32>(l0 + (((l1 - l0) * static_cast<s64>(mFrameWord)) >> 8));
    info->mScale = p.mSize[p.previous()] + (p.mSize[p.current()] - p.mSize[p.previous()]) * mFrameFraction;
    info->mShading = readWord(0x0C);
    return true;
}

VxMatrix cParticleGeneratorLightShaft::shaftMatrix(const Particle& p) const {
    const f32 t = mFrameFraction;
    const u32 cur = p.current(), prev = p.previous();
    // Rotation, direction and size are blended first and one matrix is built from them, rather
    // than blending two finished matrices.
    VxMatrix m = buildParticleMatrixB(p.mDirFlags, lightShaftLerp3(p.mRotation[prev], p.mRotation[cur], t),
                                      lightShaftLerp3(p.mDirection[prev], p.mDirection[cur], t),
                                      p.mSize[prev] + (p.mSize[cur] - p.mSize[prev]) * t);
    const VxVector4 at = lightShaftLerp3(p.mPos[prev], p.mPos[cur], t);
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    m.m[3][3] = 1.0f;
    return m;
}

u32 cParticleGeneratorLightShaft::drawShaftQuads(cDraw* draw, cPrim* c, const Particle& p, const VxMatrix& m,
                                                 const ShaftDrawInfo& info, const nPrim::ParamSet* params) {
    // One byte, so a shaft has at most 255 quads; 0 draws nothing.
    const u32 n = mpParticleParam[0x1A2];
    if (n == 0) return 0;
    const VxVector4 a = getBasisVector((mDrawFlags >> 20) & 0xF);
    // Near and far points of the shaft: distances along the chosen axis, carried through the
    // particle's frame and so moved, turned and scaled with it.
    const VxVector4 S = vxTransformPoint(vxScale(a, pf(0x1B0)), m), E = vxTransformPoint(vxScale(a, pf(0x1B4)), m);
    const f32 s0 = pf(0x1B8) * info.mScale, s1 = pf(0x1BC) * info.mScale;
    const f32 farAlpha = pf(0x1AC), ease0 = pf(0x1C0), ease1 = pf(0x1C4);
    const VxMatrix* vp = draw->getViewProjectionMatrix();
    // A single quad stands at the near point.
    const f32 stepT = n > 1 ? 1.0f / static_cast<f32>(n - 1) : 0.0f;
    const u32 flags = p.mDrawState;
    u32 rect[2] = {0, 0};
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    getShaftPatternRect(p, table, tableSize, mFrameFraction, rect);
    // Shifts the signed value into unsigned 16-bit range: -32768 becomes 0, 0 becomes 32768 and
    // 32767 becomes 65535.
    const u16 shading =
        static_cast<u16>(static_cast<s64>(static_cast<f32>(static_cast<s32>(info.mShading)) + 32768.0f));
    u32 drawn = 0;
    for (u32 i = 0; i < n; ++i) {
        // The eased position e drives place, size and alpha together. With five quads the inputs
        // are 0, 0.25, 0.5, 0.75 and 1, so the first and last quads take the two ends of the
        // curve.
        const f32 e = evaluateEaseCurve(ease0, ease1, static_cast<f32>(i) * stepT);
        const VxVector4 at{S.x + (E.x - S.x) * e, S.y + (E.y - S.y) * e, S.z + (E.z - S.z) * e, 0.0f};
        const f32 size = s0 + (s1 - s0) * e;
        // The factor runs from 1 at the near end to farAlpha at the far end. With farAlpha 0.25, e
        // 0.5 and a colour alpha of 200 it is 0.625, giving 125.
        const u32 alpha =
            static_cast<u32>(static_cast<s32>((1.0f + (farAlpha - 1.0f) * e) * static_cast<f32>(info.mColor >> 24))) &
            0xFFu;
        if (alpha == 0) continue;
        if (vp) {
            // Depth of the quad's centre after projection. The small term added to w avoids
            // dividing by an exact zero when w is 0.
            const f32 z = vp->m[0][2] * at.x + vp->m[1][2] * at.y + vp->m[2][2] * at.z + vp->m[3][2];
            const f32 w = vp->m[0][3] * at.x + vp->m[1][3] * at.y + vp->m[2][3] * at.z + vp->m[3][3] + 5e-7f;
            const f32 d = z / w;
            // Drops the whole quad when its centre lies outside the depth range. Written as a
            // negated test so that a NaN depth is dropped too.
            if (!(d >= 0.0f && d <= 1.0f)) continue;
        }
        s32 key = info.mDepthKey;
        // 0x7FFF asks for a key from each quad's own position, so the quads of one shaft can sort
        // apart. A negative key skips the quad.
        if (key == 0x7FFF) key = computeDrawDepthKey(c, at);
        if (key < 0) continue;
        // Four vertices of 32 bytes. Reserved only after all the skip tests, so a rejected quad
        // takes no vertex space.
        auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 128));
        if (!v) continue;
        // Half the size in whole units: 25.0 gives 12, so the corners lie at -12 and +12. A size
        // below 2 gives 0.
        const s16 h = static_cast<s16>(static_cast<s32>(size) >> 1);
        // Texture corners of the pattern rectangle.
        const s32 uBase = static_cast<s32>(rect[0] & 0xFFFFu), vBase = static_cast<s32>(rect[0] >> 16),
                  w = static_cast<s32>(rect[1] & 0xFFFFu), hgt = static_cast<s32>(rect[1] >> 16);
        // Bits 26 and 27 mirror the pattern in u and v. With base 64 and width 32, u runs from 64
        // to 96, or from 95 to 63 when mirrored.
        const s32 uL = (flags & (1u << 26)) ? uBase + w - 1 : uBase, uR = (flags & (1u << 26)) ? uBase - 1 : uBase + w;
        const s32 vT = (flags & (1u << 27)) ? vBase + hgt - 1 : vBase,
                  vB = (flags & (1u << 27)) ? vBase - 1 : vBase + hgt;
        s32 uv[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
        // Bit 28 turns the pattern by a quarter: the first two corners now run along v on the uR
        // side and the last two along v on the uL side. It works on edges that are already
        // mirrored, so the three bits combine.
        if (flags & (1u << 28)) {
            const s32 swapped[4][2] = {{uR - 1, vT}, {uR, vB}, {uL, vT}, {uL + 1, vB}};
            std::memcpy(uv, swapped, sizeof uv);
        }
        // Corner offsets travel apart from the position: all four vertices hold the same centre,
        // and only the offsets and texture coordinates differ.
        const s16 corner[4][2] = {
            {static_cast<s16>(-h), h}, {h, h}, {static_cast<s16>(-h), static_cast<s16>(-h)}, {h, static_cast<s16>(-h)}};
        const u32 colour = (info.mColor & 0x00FFFFFFu) | (alpha << 24);
        for (u32 k = 0; k < 4; ++k) {
            u8* out = v + 32 * k;
            const f32 pos[3] = {at.x, at.y, at.z};
            std::memcpy(out, pos, 12);
            writeLE32(out + 12, colour);
            writeLE16(out + 16, static_cast<u16>(uv[k][0]));
            writeLE16(out + 18, static_cast<u16>(uv[k][1]));
            writeLE16(out + 20, shading);
            // Only the low 16 bits of the level are stored.
            writeLE16(out + 22, static_cast<u16>(info.mLevel));
            writeLE16(out + 24, 0);
            writeLE16(out + 26, static_cast<u16>(corner[k][0]));
            writeLE16(out + 28, static_cast<u16>(corner[k][1]));
            writeLE16(out + 30, static_cast<u16>(static_cast<s16>(p.mPattern) - 128));
        }
        // Committed once all 128 bytes are written and before the record that refers to them is
        // made.
        c->mVertexWindow.commit();
        const u32 code = (p.mDrawState2 & (1u << 27)) ? 20u : 4u;
        // The mask clears bits 0-4 for the code and bits 16-25 for the state index, which is cut
        // to 10 bits to fit. The mirror and turn bits 26-28 stay in the header.
        const u32 header = (flags & 0xFC00FFE0u) | code | ((c->mStateIndex & 0x3FFu) << 16);
        const u32 blend = p.mDrawState2 & ~(1u << 22);
        nPrim::Record r;
        initPrimDrawRecord(&r, code, header, blend, makePrimSortKey(c->mTargetSet, key, c->mObjectId),
                           &c->mVertexWindow,
                           (blend & kLightShaftTextureSetMask) ? (params ? params : &c->mParams) : nullptr, v, 0, 4, 6);
        // A result of 0 means the record was accepted; other quads are left out of the count.
        if (pushDrawCommands(&c->mTagList, &r, 1) == 0) ++drawn;
    }
    return drawn;
}

const nPrim::ParamSet* cParticleGeneratorLightShaft::positionParams(cDraw* draw, const cPrim* c,
                                                                    const ParticleFade::DrawFade& fade,
                                                                    const VxVector4& at) {
    return ParticleFade::fadePositionParams(draw, c, fade, at);
}

void cParticleGeneratorLightShaft::drawShafts(cDraw* draw, u32 alpha, bool faded) {
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    u32 frameAlpha = alpha;
    // A fade that does not vary by particle is worked out once, at the generator's own position,
    // and can end the whole draw early. Otherwise frameAlpha stays at alpha and the loop fades
    // each particle.
    if (faded && !fade.perParticle()) {
        frameAlpha = fade.atFrame(mScaledMatrix, alpha);
        if (frameAlpha == 0) return;
    }
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    bindEntryTextures(start.mpContext);
    for (const ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        // Thins out particles by index: a mask of 1 keeps the even ones, 3 keeps one index in four
        // and 0 keeps them all.
        if (r->mIndex & start.mMask & 3u) continue;
        const auto& p = *static_cast<const Particle*>(r);
        u32 a = frameAlpha;
        const VxVector4 at = lightShaftLerp3(p.mPos[p.previous()], p.mPos[p.current()], mFrameFraction);
        if (faded && fade.perParticle()) {
            // The particle's own fade axis, blended between its two copies.
            if (hasFadeRecords()) {
                const FadeRecord* f = fadeRecordOf(&p);
                a = fade.at(at, alpha,
                            lightShaftLerp3(f->mWorld[p.previous()], f->mWorld[p.current()], mFrameFraction));
            } else {
                a = fade.at(at, alpha);
            }
            if (a == 0) continue;
        }
        ShaftDrawInfo info{};
        if (!computeShaftDrawInfo(p, &info, a)) continue;
        // Set after computeShaftDrawInfo(), which leaves it at zero. A start key of 0x7FFF makes
        // drawShaftQuads() compute one for each quad.
        info.mDepthKey = start.mDepthKey;
        const nPrim::ParamSet* params = faded ? positionParams(draw, start.mpContext, fade, at) : nullptr;
        mDrawnNum += drawShaftQuads(draw, start.mpContext, p, shaftMatrix(p), info, params);
    }
}

void cParticleGeneratorLightShaft::draw(cDraw* draw, u32 alpha, void*) {
    // Reset before the early returns, so a draw that does nothing reports 0 instead of the
    // previous count.
    mDrawnNum = 0;
    if (!mpFirst || !mpParticleParam || !draw) return;
    if (mDrawType == 14)
        drawShafts(draw, alpha, false);
    else if (mDrawType == 38)
        drawShafts(draw, alpha, true);
}

// ---- Unit mode ----

VxVector4 cParticleGeneratorLightShaft::shaftUnitColor(const Particle& p) const {
    const u32 colour = ParticleDraw::blendParticleColor(p, p.mColor, mFrameWord);
    const s64 l0 = p.mVertexValue[p.previous()], l1 = p.mVertexValue[p.current()];
    // A level of 256 means 1.0, so a red byte of 255 at level 512 gives 2.0: the colour may exceed
    // 1. Alpha is not multiplied by the level.
    const f32 k = static_cast<f32>(l0 + (((l1 - l0) * static_cast<s64>(mFrameWord)) >> 8)) / 256.0f;
    return {static_cast<f32>(colour & 0xFF) / 255.0f * k, static_cast<f32>((colour >> 8) & 0xFF) / 255.0f * k,
            static_cast<f32>((colour >> 16) & 0xFF) / 255.0f * k, static_cast<f32>(colour >> 24) / 255.0f};
}

cUnit* cParticleGeneratorLightShaft::getShaftUnit(ParticleRecord* p) {
    // An attached unit that is still alive is reused; one that has died is replaced by the code
    // below.
    if (isAttachedUnitAlive(p)) return attachedUnit(p);
    sUnit* units = sUnit::getInstance();
    if (!units || !mpEffect) return nullptr;
    auto* shaft = new uSynchroLightShaft(mpEffect);
    if (!shaft) return nullptr;
    // Attached before it joins the unit list. If attaching fails nothing else refers to the new
    // unit yet, so it is deleted here.
    if (!attachUnit(p, shaft)) {
        delete shaft;
        return nullptr;
    }
    sEffect* fx = sEffect::getInstance();
    const bool event = (mpEffect->mModeFlags & uEffect::MODE_EVENT) != 0;
    const u32 line = fx ? (event ? fx->getLightUnitEventLine() : fx->getLightUnitLine()) : (event ? 31u : 30u);
    units->addUnitLike(line, shaft, mpEffect);
    const rEffectList* list = mpEffect->getEffectList();
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    // Set only when the unit is made; postMove() rewrites the other values each time but not the
    // texture.
    shaft->setCookieTexture(e ? e->mpTexture[0] : nullptr);
    return shaft;
}

void cParticleGeneratorLightShaft::postMove() {
    if (!mpParticleParam || !unitMode()) return;
    const VxVector4 a = getBasisVector((mDrawFlags >> 20) & 0xF);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    // The loop header does not advance, because releaseParticle() returns the next particle and
    // the released one must not be read again.
    for (ParticleRecord* r = mpFirst; r;) {
        auto* shaft = static_cast<uSynchroLightShaft*>(getShaftUnit(r));
        if (!shaft) {
            r = releaseParticle(r);
            continue;
        }
        const auto& p = *static_cast<const Particle*>(r);
        shaft->mRegion = getShaftPatternRegion(p, table, tableSize, mFrameFraction);
        shaft->mColor = shaftUnitColor(p);
        const f32 s = p.mSize[p.previous()] + (p.mSize[p.current()] - p.mSize[p.previous()]) * mFrameFraction;
        // Near and far distances grow with the particle's blended size, while the angle below is
        // taken from the block unscaled.
        shaft->mLSNear = pf(0x1B0) * s;
        shaft->mLSFar = pf(0x1B4) * s;
        shaft->mLSFov = pf(0x1B8);
        const VxMatrix m = shaftMatrix(p);
        const VxVector4 at{m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
        const VxVector4 axis = vxTransformVector(a, m);
        shaft->mPosition = at;
        // Aims the unit from the particle's position along the shaft axis. w is cleared afterwards
        // so that the sum stays a plain point.
        shaft->mLookAt = vxAdd(at, vxScale(axis, shaft->mLSFar - shaft->mLSNear));
        shaft->mLookAt.w = 0.0f;
        shaft->setLink(static_cast<u16>(mpEffect->getDrawMode()), static_cast<u16>(mpEffect->getDrawView()));
        // Culling group 8 switches the view-distance test off.
        const u32 group = mpEffect->getCullingGroup();
        const sEffect* fx = sEffect::getInstance();
        // Distance is tested from the generator's origin rather than the particle's position, so
        // all its shafts share one test point.
        shaft->setDistanceTest(group != 8, fx ? fx->getCullDist2(group) : 0.0f,
                               {mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f});
        // The lights of the effect's own volume, or none (no parts, kind 0).
        SynchroLightSet lights;
        if (fillLightSet(&lights)) {
            copyLightSet(&shaft->mLightSet, lights);
        } else {
            // A unit is reused between calls, so lights from an earlier call must be cleared when
            // there are none now.
            shaft->mLightSet.clearParts();
            shaft->mLightSet.mKind = 0;
        }
        r = r->mpNext;
    }
}
