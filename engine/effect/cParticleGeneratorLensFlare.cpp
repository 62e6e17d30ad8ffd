/*
 * Turns each live particle into a row of screen-space quads and submits one draw record per
 * visible element. setup sizes each pool record for the particle plus two sets of element colours;
 * emitParticle fills both buffer slots, and stepParticle then writes the current slot from the
 * previous one. draw blends the two slots by the frame fraction, projects the particle's position,
 * and multiplies the edge, distance and intensity fades into one alpha before it visits the
 * elements. It draws only once update has set the draw type. The static writers edgeFade,
 * elementTexCoords and writeElementVertices work on their arguments alone and hold no state.
 */
#include "engine/effect/cParticleGeneratorLensFlare.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/ParticleView.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorLensFlare, cParticleGenerator, 0);

namespace {

// 4096 / (2 x pi): turns radians into steps of a 4096-step turn, matching the 12-bit rotation mask
// in draw.
constexpr f32 kAngleSteps = 651.8986f;
// State-word bits that make draw attach the context's parameter block to the record. The occlusion
// bit 31 is among them; bit 22, which draw sets on every element, is not, so it does not attach
// the block by itself.
constexpr u32 kLensFlareSnapshotMask = 0xF88900A0u;
// The command's kind: bits 0, 2 and 3 set, 1 and 4 clear.
constexpr u32 kElementKind = 0xD;

using LP = LensFlareParticle;

f32 lerpf(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

// Blends x, y and z only; w comes out 0 whatever the inputs hold.
VxVector4 lensFlareLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {lerpf(a.x, b.x, t), lerpf(a.y, b.y, t), lerpf(a.z, b.z, t), 0.0f};
}

}  // namespace

// ---- Set-up ----

bool cParticleGeneratorLensFlare::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // The fixed head must be proven to fit before elementCount() reads byte 64 of it; the full
    // size can be checked only once that count is known.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kElementBase)) return false;
    const u32 n = elementCount();
    if (n == 0) return false;
    // Every element record must lie in the list.
    if (mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kElementBase + n * kElementBytes)) return false;
    // The extra bytes hold two colour sets of n u32 each, one per buffer slot, rounded up to 16.
    // With n = 3 that is 24 bytes, rounded to 32.
    return setupPool(sizeof(LensFlareParticle), (n * 8 + 15) & ~15u);
}

void cParticleGeneratorLensFlare::update() {
    if (!mpParticleParam) return;
    beginCycle();
    mDrawType = 7;
}

// Row vector times the upper 3x3 part, so translation is ignored, as suits a direction. The
// joint's matrix takes precedence over the generator's scaled one, and any scale in the matrix
// stays in the result.
VxVector4 cParticleGeneratorLensFlare::toWorld(const VxVector4& v) const {
    const VxMatrix& e = mpJoint ? mpJoint->mMatrix : mScaledMatrix;
    return {v.x * e.m[0][0] + v.y * e.m[1][0] + v.z * e.m[2][0], v.x * e.m[0][1] + v.y * e.m[1][1] + v.z * e.m[2][1],
            v.x * e.m[0][2] + v.y * e.m[1][2] + v.z * e.m[2][2], 0.0f};
}

// The low byte of this word is the element count; only the two nibbles above it choose how the
// angles become a direction.
VxVector4 cParticleGeneratorLensFlare::flareDirection(const LensFlareParticle*, VxVector4* angles) {
    const u32 word = readLE16(mpParticleParam + 64);
    return rotateBasisVector(*angles, (word >> 12) & 0xFu, (word >> 8) & 0xFu);
}

// ---- Birth and steps ----

bool cParticleGeneratorLensFlare::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<LP*>(record);
    const u8* P = mpParticleParam;
    ParticleDraw::setParticleDrawState(*p, P[3], 0, 0);
    initVertexValue(p);
    // Both slots get the birth value, here and for the directions and colours below, so a draw
    // before the first step blends equal values instead of reading an unset slot.
    p->mFlareIntensity[0] = p->mFlareIntensity[1] = info->mUserValue;
    VxVector4 angles{};
    if (const u8* track = particleTrack(readLE16(P + 68), ParticleTrack::kVectorKey)) {
        // Three separate draws, stored in reverse order. The draw order fixes which random number
        // feeds which input, so reordering them changes the flare's direction for the same
        // counter.
        const f32 r1 = randomFloat(&mRandomCounter), r2 = randomFloat(&mRandomCounter),
                  r3 = randomFloat(&mRandomCounter);
        p->mDirectionInput[0] = r3;
        p->mDirectionInput[1] = r2;
        p->mDirectionInput[2] = r1;
        ParticleTrack::evaluateVectorTrack(&angles, track, selectTrackInput(track, p), p->mDirectionInput);
        // Only a live track is evaluated again in steps. Any other track has done its work here,
        // and its direction is carried from slot to slot.
        if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= LP::DIRECTION_TRACK;
    } else {
        p->mDirectionInput[0] = p->mDirectionInput[1] = p->mDirectionInput[2] = 0.0f;
        // Each angle is a base plus a random share of a range, with the base stored 4 bytes before
        // its range.
        angles.x = randomFloat(&mRandomCounter) * readLEF32(P + 76) + readLEF32(P + 72);
        angles.y = randomFloat(&mRandomCounter) * readLEF32(P + 84) + readLEF32(P + 80);
        angles.z = randomFloat(&mRandomCounter) * readLEF32(P + 92) + readLEF32(P + 88);
    }
    angles.w = 0.0f;
    const VxVector4 local = flareDirection(p, &angles);
    p->mLocalDirection[0] = p->mLocalDirection[1] = local;
    p->mWorldDirection[0] = p->mWorldDirection[1] = toWorld(local);
    initParticleSize(p, 0.0f);
    const u32 n = elementCount();
    u32* first = elementColors(p, 0);
    // Each element's start colour is the word at +4 of its 32-byte record. The copy below fills
    // the second slot's set, which draw reads as well.
    for (u32 i = 0; i < n; ++i) first[i] = readLE32(P + kElementBase + i * kElementBytes + 4);
    std::memcpy(elementColors(p, 1), first, n * 4);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorLensFlare::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<LP*>(record);
    const u32 cur = p->current(), prev = p->previous();
    updateVertexValue(p);
    // While the appear flag is set, the intensity comes from the appear state; afterwards the last
    // value is carried on, so the flare holds the brightness it reached.
    p->mFlareIntensity[cur] = (p->mDirFlags & ParticleRecord::DIR_APPEAR) ? *appearOf(p) : p->mFlareIntensity[prev];
    if (p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) {
        if (!stepParticleSize(p, 0.0f)) return false;
    } else {
        p->mSize[cur] = p->mSize[prev];
    }
    // Carried over first, so the slot is valid even when there is no live track or the track
    // cannot be found.
    p->mLocalDirection[cur] = p->mLocalDirection[prev];
    if (p->mFlags & LP::DIRECTION_TRACK) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + 68), ParticleTrack::kVectorKey)) {
            VxVector4 angles{};
            ParticleTrack::evaluateVectorTrack(&angles, track, selectTrackInput(track, p), p->mDirectionInput);
            angles.w = 0.0f;
            p->mLocalDirection[cur] = flareDirection(p, &angles);
        }
    }
    // Redone every step, even for a constant local direction, because the joint or generator
    // matrix may have turned since the last one.
    p->mWorldDirection[cur] = toWorld(p->mLocalDirection[cur]);
    return true;
}

// ---- Element writers ----

u32 cParticleGeneratorLensFlare::edgeFade(f32 x, f32 y, f32 width, f32 height, f32 margin, u32 alpha) {
    // Each axis outside the viewport scales alpha in turn, so a point past a corner fades twice.
    // With alpha 255, margin 64 and x = -16 the factor is 0.75 x 256 = 192, giving 255 x 192 >> 8
    // = 191.
    u32 g = alpha;
    const f32 off[2] = {x < 0.0f ? -x : x > width ? x - width : 0.0f, y < 0.0f ? -y : y > height ? y - height : 0.0f};
    for (f32 o : off) {
        if (!(o > 0.0f)) continue;
        // Leaving here also keeps a margin of 0 from reaching the division below.
        if (o >= margin) return 0;
        g = (g * static_cast<u32>((1.0f - o / margin) * 256.0f)) >> 8;
    }
    return g;
}

void cParticleGeneratorLensFlare::elementTexCoords(const u16 rect[4], u32 flags, u32 out[4]) {
    const s32 ru = rect[0], rv = rect[1], w = rect[2], h = rect[3];
    s32 L = ru, R = ru + w, T = rv, B = rv + h;
    if (flags & ELEMENT_FLIP_U) {
        // A flipped axis starts at the last texel and ends one before the first: u = 10 and width
        // 32 give L = 41, R = 9. The end can be -1 when u is 0, which is why uv() masks to 16
        // bits.
        L = ru + w - 1;
        R = ru - 1;
    }
    if (flags & ELEMENT_FLIP_V) {
        T = rv + h - 1;
        B = rv - 1;
    }
    auto uv = [](s32 u, s32 v) { return (static_cast<u32>(u) & 0xFFFFu) | ((static_cast<u32>(v) & 0xFFFFu) << 16); };
    if (flags & ELEMENT_TURNED) {
        // Quarter turn: the left-top vertex takes the rectangle's right-top corner, and the
        // right-top vertex takes its right-bottom corner. The flips above have already been
        // applied to L, R, T and B.
        out[0] = uv(R - 1, T);
        out[1] = uv(R, B);
        out[2] = uv(L, T);
        out[3] = uv(L + 1, B);
    } else {
        out[0] = uv(L, T);
        out[1] = uv(R, T);
        out[2] = uv(L, B);
        out[3] = uv(R, B);
    }
}

void cParticleGeneratorLensFlare::writeElementVertices(u8 out[128], f32 x, f32 y, u32 colour, const u32 uv[4],
                                                       u32 level, f32 size, u32 rotation, const u16 rect[4], u16 pivotX,
                                                       u16 pivotY, u8 parameter) {
    // All four vertices carry the same screen point; only the texture coordinate and the packed
    // corner offset differ. The offsets are measured from the pivot: width 32 with pivot 16 gives
    // left -16 and right 16.
    const s32 left = -static_cast<s32>(pivotX), right = static_cast<s32>(rect[2]) - pivotX;
    const s32 top = -static_cast<s32>(pivotY), bottom = static_cast<s32>(rect[3]) - pivotY;
    const s32 cx[4] = {left, right, left, right}, cy[4] = {top, top, bottom, bottom};
    // Size in 8.8 fixed point: 1.5 is stored as 384. The field has 16 bits, so a size must stay
    // below 256 to fit.
    const s64 size256 = static_cast<s64>(size * 256.0f);
    const u32 sizeWord = (static_cast<u32>(size256) & 0xFFFFu) | ((rotation & 0xFFFu) << 16);
    const u32 levelWord = (level << 16) | 0x8000u;
    // Moves the byte's midpoint to zero in two's complement: 128 is stored as 0, 129 as 1 and 127
    // as 0xFF.
    const u32 param = static_cast<u32>(static_cast<s32>(parameter) - 128) & 0xFFu;
    for (u32 k = 0; k < 4; ++k) {
        u8* v = out + k * 32;
        std::memcpy(v, &x, 4);
        std::memcpy(v + 4, &y, 4);
        writeLE32(v + 8, 0);
        writeLE32(v + 12, colour);
        writeLE32(v + 16, uv[k]);
        writeLE32(v + 20, levelWord);
        writeLE32(v + 24, sizeWord);
        // Corner offsets are stored in units of 4 texels, 8 bits each: -16 becomes -4, stored as
        // 0xFC. Offsets that are not multiples of 4 are rounded down.
        const u32 corner = (static_cast<u32>(cx[k] >> 2) & 0xFFu) | ((static_cast<u32>(cy[k] >> 2) & 0xFFu) << 8) |
            (1u << 20) | (param << 24);
        writeLE32(v + 28, corner);
    }
}

void cParticleGeneratorLensFlare::frameRect(u32 anim, u32 frame, u16 rect[4]) const {
    // Zeroed first, so an animation or frame outside the table leaves an empty rectangle, whose
    // quad has no area.
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    u32 size = 0;
    const u8* table = entryPatternTable(&size);
    if (!table || u64{anim} * 32 + 4 > size) return;
    // 64-bit sums keep a large offset from wrapping round and passing the size check below.
    const u64 at = u64{readLE32(table + anim * 32)} + u64{frame} * 24;
    if (at + 8 > size) return;
    for (u32 k = 0; k < 4; ++k) rect[k] = readLE16(table + at + 2 * k);
}

// ---- Draw ----

void cParticleGeneratorLensFlare::draw(cDraw* draw, u32 alpha, void*) {
    // Reset before any early return, so callers do not see the count of an earlier draw.
    mDrawnNum = 0;
    if (!mpFirst || !mpParticleParam || mDrawType != 7 || !draw) return;
    const u8* P = mpParticleParam;
    // The flare's own settings block; refused, no flare is drawn.
    u8 record[kDrawSettingBytes];
    if (!copyDrawSettings(record, P + kFadeRecord, nullptr, 0)) return;
    const ParticleFade::Settings fade = ParticleFade::readSettings(record);
    const bool occlusion = (fade.mFadeFlags & ParticleFade::FLAG_POSITION) != 0;
    sEffect* fx = sEffect::getInstance();
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    cPrim* c = start.mpContext;
    // The entry's texture as the context's state record (the device texture
    // itself, not a holder of one).
    bindEntryTexture(c);
    const f32 margin = static_cast<f32>(readLE16(P + 66));
    const u32 n = elementCount();
    const f32 t = mFrameFraction;
    const u32 t256 = mFrameWord;
    const s32* vp = draw->getState().renderState.viewport[0];
    const f32 W = static_cast<f32>(vp[2] - vp[0]), H = static_cast<f32>(vp[3] - vp[1]);
    const VxVector4 eye = ParticleView::getViewPosition(draw);
    f32 s = 1.0f;
    if (fx && (static_cast<u32>(W) != fx->mDefaultScreenSize[0] || static_cast<u32>(H) != fx->mDefaultScreenSize[1])) {
        const f32 sx = W / static_cast<f32>(fx->mDefaultScreenSize[0]);
        const f32 sy = H / static_cast<f32>(fx->mDefaultScreenSize[1]);
        // The smaller ratio wins, so flares keep their proportions and fit the tighter axis. A
        // 1920 x 720 viewport against a default of 1280 x 720 gives ratios 1.5 and 1, so s is 1.
        s = sx < sy ? sx : sy;
    }
    const u32 view = draw->mView < sEffect::kViewports ? draw->mView : 0u;
    const f32 flareScale = fx ? fx->mLensFlareScale[view] : 1.0f;
    // Key 0x7FFF is replaced by 0, and any other key is capped at 0x7FFE.
    s32 depth = start.mDepthKey == 0x7FFF ? 0 : start.mDepthKey;
    if (depth > 0x7FFE) depth = 0x7FFE;
    const VxMatrix& vpm = *draw->getViewProjectionMatrix();
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        // The start mask thins out particles by index: with mask 1 the odd indices are skipped,
        // with mask 3 only every fourth index is drawn.
        if (r->mIndex & start.mMask & 3u) continue;
        auto* p = static_cast<LP*>(r);
        const VxVector4 pos = PolygonQuad::blendPosition(*p, t);
        VxVector4 toEye = vxSub(eye, pos);
        toEye.w = 0.0f;
        const f32 d = vxLength3(toEye);
        // An eye that sits on the flare has no direction to normalise, so the tiny vector is kept
        // and no division by zero occurs.
        if (d >= kVxEpsilon) toEye = vxScale(toEye, 1.0f / d);
        // The source in viewport pixels; behind the eye it is not drawn.
        const f32 qx = pos.x * vpm.m[0][0] + pos.y * vpm.m[1][0] + pos.z * vpm.m[2][0] + vpm.m[3][0];
        const f32 qy = pos.x * vpm.m[0][1] + pos.y * vpm.m[1][1] + pos.z * vpm.m[2][1] + vpm.m[3][1];
        const f32 qw = pos.x * vpm.m[0][3] + pos.y * vpm.m[1][3] + pos.z * vpm.m[2][3] + vpm.m[3][3];
        if (qw < 0.0f) continue;
        const f32 w = qw > kVxEpsilon ? qw : kVxEpsilon;
        // Clip space to pixels, with y pointing down: for W = 1280 and H = 720, 0.5 on both axes
        // gives x = 960, y = 180.
        const f32 x = (qx / w + 1.0f) * W * 0.5f, y = (1.0f - qy / w) * H * 0.5f;
        // The draw's alpha enters the chain here; each later fade scales the result of the one
        // before.
        const u32 g = edgeFade(x, y, W, H, margin, alpha);
        if (g == 0) continue;
        const VxVector4 axis = lensFlareLerp3(p->mWorldDirection[p->previous()], p->mWorldDirection[p->current()], t);
        const s32 f = ParticleFade::computeDistanceFade(fade, d, toEye, axis, static_cast<s32>(g));
        if (f <= 0) continue;
        const f32 intensity = lerpf(p->mFlareIntensity[p->previous()], p->mFlareIntensity[p->current()], t);
        const s64 product = s64{f} * static_cast<s64>(intensity * 256.0f);
        // Below 256 the shifted alpha would be 0, and a negative product must not reach the
        // unsigned cast. For example, fade 128 with intensity 0.5 gives 16384, so A = 64.
        if (product <= 255) continue;
        const u32 A = static_cast<u32>(product >> 8);
        const f32 sizeFactor = lerpf(p->mSize[p->previous()], p->mSize[p->current()], t) * flareScale * s;
        u32 stateWord = p->mDrawState2 | (1u << 22);
        if (occlusion) {
            stateWord |= 1u << 31;
            if (auto* rec = static_cast<f32*>(draw->allocCommand(32))) {
                rec[0] = pos.x;
                rec[1] = pos.y;
                rec[2] = pos.z;
                // Copied as raw bits; a float conversion would change the word.
                std::memcpy(&rec[3], &fade.mShaderWord, 4);
                for (u32 k = 0; k < 4; ++k) rec[4 + k] = readLEF32(P + 96 + 4 * k);
                c->mParams.mParam[kOcclusionSlot] = rec;
            }
        }
        const s64 l0 = p->mVertexValue[p->previous()], l1 = p->mVertexValue[p->current()];
        const s64 level = l0 + (((l1 - l0) * static_cast<s64>(t256)) >> 8);
        // Clamped because writeElementVertices shifts it into the upper 16 bits of a word, where a
        // larger value would lose its top bits.
        const u32 levelBits = static_cast<u32>(level < 0 ? 0 : level > 0xFFFF ? 0xFFFF : level);
        const u32* previous = elementColors(p, p->previous());
        const u32* current = elementColors(p, p->current());
        for (u32 i = 0; i < n; ++i) {
            const u8* E = P + kElementBase + i * kElementBytes;
            const u32 colour = ParticleTrack::blendColor8(previous[i], current[i], t256);
            const u32 a = ((colour >> 24) * A) >> 8;
            if (a == 0) continue;
            // A can exceed 255 when the intensity is above 1, so alpha is capped before it is
            // packed over the colour.
            const u32 finalColour = (colour & 0x00FFFFFFu) | ((a > 255 ? 255u : a) << 24);
            const f32 along = readLEF32(E + 20);
            // 0 puts the element on the source, 0.5 on the viewport's centre and 1 on the mirrored
            // point: for x = 960 and W = 1280 that is 960, 640 and 320. Values outside 0 to 1
            // extend the line.
            const f32 ex = (1.0f - along) * x + along * (W - x), ey = (1.0f - along) * y + along * (H - y);
            const u32 flags = readLE16(E + 2);
            const u32 words[2] = {p->mDrawState, p->mDrawState2};
            u32 keyed[2];
            ParticleDraw::applyElementKeyFlags(keyed, words, flags);
            // Bits 16 to 25 are replaced by the context's current state index, which ties the
            // element to the state in force for this draw.
            const u32 word = (keyed[0] & ~(0x3FFu << 16)) | ((c->mStateIndex & 0x3FFu) << 16);
            // The angle grows with the distance to the eye, so elements turn as the camera
            // approaches. The signed step count is masked, so negative angles wrap: -1024 becomes
            // 3072.
            const u32 rotation = static_cast<u32>(static_cast<u16>(
                                     static_cast<s32>((readLEF32(E + 28) * d + readLEF32(E + 24)) * kAngleSteps))) &
                0xFFFu;
            const f32 size = readLEF32(E + 16) * sizeFactor;
            u16 rect[4];
            frameRect(E[0], E[1], rect);
            u32 uv[4];
            elementTexCoords(rect, flags, uv);
            auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 128));
            if (!v) continue;
            writeElementVertices(v, ex, ey, finalColour, uv, levelBits, size, rotation, rect, readLE16(E + 8),
                                 readLE16(E + 10), E[12]);
            c->mVertexWindow.commit();
            nPrim::Record rec;
            initPrimDrawRecord(&rec, kElementKind, word, stateWord, makePrimSortKey(c->mTargetSet, depth, c->mObjectId),
                               &c->mVertexWindow, (stateWord & kLensFlareSnapshotMask) ? &c->mParams : nullptr, v, 0, 4,
                               6);
            // Counts only records that the tag list accepted; an element dropped earlier for alpha
            // or for lack of vertex space is not counted.
            if (pushDrawCommands(&c->mTagList, &rec, 1) == 0) ++mDrawnNum;
        }
    }
}
