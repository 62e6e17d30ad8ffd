/*
 * Grows, steps and draws ribbons, one per particle, through a fixed number of points. Set-up sizes
 * a record tail and a work block from the parameter block; birth copies the line settings into the
 * record and collapses the points onto the particle. Steps write colours, widths and points into
 * the record's current slot, and the draw blends them with the previous one. Mode 1 keeps points
 * behind the record, or in link lists; mode 12 keeps trails in the work block, which postMove
 * advances once particles have moved. update picks the draw variant that drawPolyline dispatches
 * on, and the lean class reuses these paths with fewer features.
 */
#include "engine/effect/cParticleGeneratorPolyline.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/LinkLines.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleStrip.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/StrandKernels.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/sPrimitive.h"

// lite() and the GPU emitter test compare getDTI() with one exact class, so a further class
// derived from either of these would match neither comparison unless it kept the parent's type
// entry.
VX_DTI_DEFINE(cParticleGeneratorPolyline, cParticleGenerator, 0);
VX_DTI_DEFINE(cParticleGeneratorLitePolyline, cParticleGeneratorPolyline, 0);

using PolylinePoints::NarrowPoint;
using PolylinePoints::WidePoint;

namespace {

// Bits of the blend word that writeRibbon tests: if one of them is set, the draw record also gets
// the context's parameter block, otherwise a null pointer.
constexpr u32 kTextureSetMask = 0xF88900A0u;

// Per width (start, end): track offset, base, range, step base, step range,
// live flag, step flag.
struct WidthFields {
    // The first five members are byte offsets into the parameter block; live and step are bits of
    // the particle's mFlags. Birth sets at most one of the two bits, and stepWidth tests live
    // first.
    u32 track, base, range, stepBase, stepRange, live, step;
};
// Indexed by the `which` argument of initWidth and stepWidth: 0 is the start width, 1 the end
// width. Both functions must use the same row, since the flag chosen at birth decides how the
// later steps read the step value.
constexpr WidthFields kWidth[2] = {
    {0x1AA, 0x180, 0x184, 0x188, 0x18C, PolylineParticle::WIDTH_TRACK, PolylineParticle::WIDTH_STEP},
    {0x1AC, 0x190, 0x194, 0x198, 0x19C, PolylineParticle::END_WIDTH_TRACK, PolylineParticle::END_WIDTH_STEP},
};

// The limits are tested before the cast because converting a float outside the integer's range is
// undefined in C++. The fraction is cut toward zero: 300.7 gives 300, 40000 gives 32767.
s16 clampS16(f32 v) { return static_cast<s16>(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : static_cast<s32>(v)); }

// The position at the head of a point record.
void setPos(u8* record, const VxVector4& v) {
    // Writes 12 bytes and leaves the rest of the record alone, so one helper serves both the wide
    // and the narrow point layout whatever their stride.
    const f32 pos[3] = {v.x, v.y, v.z};
    std::memcpy(record, pos, sizeof pos);
}

}  // namespace

// One word packs four settings: bits 0-3 the colour fade mode, 4-7 the end-width selector, 8-11
// the layout, 12-15 the subdivision S. For example 0x2113 means fade mode 3, end width on, layout
// 1, S = 2. The parameter block must be present, as there is no null test here.
u32 cParticleGeneratorPolyline::lineWord() const { return readLE32(mpParticleParam + 0x174); }

// ---- Set-up ----

bool cParticleGeneratorPolyline::setup(uEffect* effect, u32 entry, u32 ordinal) {
    // The base set-up comes first because the length test and the sizes below read the parameter
    // block and the end of its data.
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the family cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    const u32 P = mpParticleParam[0x171], kind = mpParticleParam[0x170], layout = (lineWord() >> 8) & 0xFu;
    // Bytes kept behind each particle record. For mode 1 the floor of 32 bytes a point is two
    // 16-byte slots, so 8 points need at least 256 bytes even if the trail size came out smaller.
    u32 extra = trailBufferSize(P, kind, layout);
    // Shape lines keep their points (two slots each) in that block.
    if ((mMode & 0xFF) == 1 && extra < 32 * P) extra = 32 * P;
    // Room for the UV scroll state when the entry names a scroll block. It must stay the last
    // addition: emitLineParticle finds the state at the record stride minus 32.
    if (getDTI() != &cParticleGeneratorLitePolyline::DTI && readLE16(mpParticleParam + 0x1AE)) extra += 32;
    if (!setupPool(sizeof(PolylineParticle), extra)) return false;
    // The trails of trail lines live in the work block: a 16-byte
    // descriptor a slot, then the trails.
    mWorkSize = 0;
    if (trailLine()) {
        // Computed in 64 bits so that a large particle count cannot wrap, then rounded up to a
        // multiple of 16: three particles with 100 trail bytes each give 3 * 116 = 348, stored as
        // 352.
        const u64 h = (u64{mMaxCount} * (trailBytesPerParticle(layout, P) + 16) + 15) & ~u64{15};
        // A work block of 2 GB or more refuses the set-up before the size is narrowed to 32 bits.
        if (h > 0x7FFFFFFFu) return false;
        mWorkSize = static_cast<u32>(h);
    }
    // Link lines keep their points in link lists in the work block.
    if (linkLayout() < 4) mWorkSize = linkListsBytes(mMaxCount, linkLayout(), P);
    return true;
}

// True when a mode 12 line has a trail to keep: layout 4 and a point count of zero both switch it
// off. Set-up and pool preparation ask here, so the work block is sized and laid out under the
// same condition.
bool cParticleGeneratorPolyline::trailLine() const {
    return (mMode & 0xFF) == 12 && ((lineWord() >> 8) & 0xFu) != 4 && mpParticleParam[0x171] != 0;
}

// Answers 4 for lines without links, which is why callers test for a value below 4. Layout values
// from 4 to 15 in the line word fail that test as well and behave as no links.
u32 cParticleGeneratorPolyline::linkLayout() const {
    if ((mMode & 0xFF) != 1 || mpParticleParam[0x170] != POINT_LINK || mpParticleParam[0x171] == 0) return 4;
    return (lineWord() >> 8) & 0xFu;
}

cParticleGeneratorPolyline::~cParticleGeneratorPolyline() {
    // The emitter goes back to the system that made it while that system
    // still runs (a system that ended took its emitters with it).
    sGpuParticle* system = mpGpuPoints ? mpGpuPoints->getSystem() : nullptr;
    if (system && sGpuParticle::getInstance() == system) system->releaseEmitter(mpGpuPoints);
    mpGpuPoints = nullptr;
}

// Looks at the high nibble of byte 0x18: 0x30 feeds the buffer, 0x03 does not. preparePool creates
// the GPU emitter from this answer and update picks variants 24 and 48 from it, so the two must
// agree.
bool cParticleGeneratorPolyline::bufferFed() const {
    return mpParticleParam && (mMode & 0xFF) == 1 && ((mpParticleParam[0x18] >> 4) & 0xFu) != 0;
}

bool cParticleGeneratorPolyline::preparePool() {
    if (!allocatePool()) return false;
    // P is the number of control points of a particle, S the number that steers subdivision
    // between them; S = 0 draws the control points as they are.
    const u32 P = mpParticleParam[0x171], S = (lineWord() >> 12) & 0xFu;
    // The draw functions call drawnPointCount with the same P and S to find where the control
    // points begin in the scratch, so a change to either argument here must be made there too.
    const u64 N = drawnPointCount(P, S);
    // Buffer-fed lines hand their points to the GPU polyline emitter, room
    // for every particle's drawn points; their scratch holds narrow records.
    const bool fed = getDTI() == &cParticleGeneratorPolyline::DTI && bufferFed();
    // Created once and kept: a pool prepared again reuses the emitter it already has, and the
    // destructor gives it back. The total is formed in 64 bits and a count that does not fit in 32
    // bits is refused rather than cut.
    if (fed && !mpGpuPoints) {
        sGpuParticle* system = sGpuParticle::getInstance();
        const u64 points = u64{mMaxCount} * N;
        mpGpuPoints =
            system && points <= 0xFFFFFFFFu ? system->createPolylineEmitter(static_cast<u32>(points)) : nullptr;
        if (!mpGpuPoints) {
            // The effect keeps this bit so the reason for the failed preparation can still be seen
            // there after the false return.
            if (mpEffect) mpEffect->mModeFlags |= 1u << 27;  // the GPU emitter was refused
            return false;
        }
    }
    // The control points of a particle's draw follow its drawn points.
    const u64 scratch = N * (fed ? sizeof(NarrowPoint) : sizeof(WidePoint)) + 16 * u64{P};
    // The draw work of the effect: the largest any generator asks for.
    const sEffect* fx = sEffect::getInstance();
    // A draw needing more scratch than the effect system's temporary buffer offers is refused
    // here, because the draw functions do not check the size of the work memory they receive.
    if (fx && scratch > fx->getTempBuffSize()) return false;
    // Raised but never lowered: the generators of an effect share this figure, so a small one must
    // not shrink what a larger one asked for.
    if (mpEffect && scratch > mpEffect->mWorkSize) mpEffect->mWorkSize = static_cast<u32>(scratch);
    // Trails get a descriptor table laid out in the work block, with size 0 passed when there is
    // no memory. Other users of the block, the link lists, start from zeroed memory instead, and
    // their layout follows the clearing.
    if (trailLine())
        setupTrails((lineWord() >> 8) & 0xFu, P, mpWork ? mWorkSize : 0u, mpWork);
    else if (mWorkSize && mpWork)
        std::memset(mpWork, 0, mWorkSize);
    layoutLinkLists(linkLayout(), mpParticleParam[0x171], linkLayout() < 4, 0);
    return true;
}

bool cParticleGeneratorLitePolyline::preparePool() {
    if (!allocatePool()) return false;
    const u64 scratch = u64{mpParticleParam[0x171]} * sizeof(WidePoint);
    const sEffect* fx = sEffect::getInstance();
    if (fx && scratch > fx->getTempBuffSize()) return false;
    if (mpEffect && scratch > mpEffect->mWorkSize) mpEffect->mWorkSize = static_cast<u32>(scratch);
    return true;
}

// Settles what the frame's births, steps and draws depend on: the orientation kinds, the draw
// variant and the colour ranges. Nothing is touched without a parameter block.
void cParticleGeneratorPolyline::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    // The point kinds that orient their points take their kinds from the
    // point motion block (the lean form has no link kind).
    const u32 pointKind = P[0x170];
    // Link settings are read straight from the bytes after the parameter block, and each layout
    // checks its own length: layout 0 needs 8 bytes, layouts 1 and 2 need 0x54. Layout 3, or a
    // list that ends too early, leaves the orientation kinds as they were.
    if (pointKind == POINT_LINK) {
        if (!lite()) {
            const u32 layout = (lineWord() >> 8) & 0xFu;
            const u8* link = mpParticleParam + kParamBytes;
            const ptrdiff_t room = mpBodyEnd - link;
            if (layout == 0 && room >= 8)
                setOrientKindsC(link);
            else if ((layout == 1 || layout == 2) && room >= 0x54)
                setOrientKindsD(link);
        }
    } else if (const u8* block = pointMotionBlock(pointKind)) {
        // The strip chain and the strand also have settings blocks, but they match neither branch
        // and so set no orientation kinds here.
        if (pointKind == POINT_FIGURE)
            setOrientKindsA(block);
        else if (pointKind == POINT_SWING || pointKind == POINT_MOVING_FIGURE)
            setOrientKindsB(block);
    }
    u32 pt = 0;
    const bool textured = entryPatternTable(&pt) != nullptr;
    const bool faded = (readLE16(P + 2) & 1u) != 0;
    const u32 kind = mMode & 0xFF;
    // The numbers are the cases of drawPolyline. Mode 1 takes 1 or 26 textured, 24 or 48 textured
    // and buffer fed, 12 or 36 untextured; mode 12 takes 15 or 39 textured, 19 or 43 untextured.
    // The second of each pair is the faded body. Other modes keep the variant they had, and buffer
    // feeding has no effect on the untextured choice.
    if (kind == 1)
        mDrawVariant = textured ? (bufferFed() ? (faded ? 48 : 24) : (faded ? 26 : 1)) : (faded ? 36 : 12);
    else if (kind == 12)
        mDrawVariant = textured ? (faded ? 39 : 15) : (faded ? 43 : 19);
    // Copies bit 12 of the word at 0x50 into state bit 15, for entries without a pattern table.
    // Birth reads bit 15 to decide whether the texture aspect is inverted.
    if (!textured && (kind == 1 || kind == 12))
        mStateFlags = (mStateFlags & ~0x8000u) | (((readLE32(P + 0x50) >> 12) & 1u) << 15);
    // Replaces the low byte and keeps the upper bits, which are not this function's to change.
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
    // The block keeps one colour range: the end colours are drawn from it
    // too.
    if (lineWord() & 0xFu) {
        // Needed when the colour fade mode is non-zero, since birth then draws a separate end
        // colour. With mode 0 the end colour is the start colour and the range is not used.
        mEndColorRange[0] = mStartColorRange[0];
        mEndColorRange[1] = mStartColorRange[1];
    }
}

// Runs the full update first and then overrides its variant, which may be a faded, buffer-fed or
// trail body. The order matters: drawLitePolyline accepts just 1 and 12, and the 0 set for other
// modes draws nothing.
void cParticleGeneratorLitePolyline::update() {
    if (!mpParticleParam) return;
    cParticleGeneratorPolyline::update();
    const u32 kind = mMode & 0xFF;
    if (kind == 1) {
        u32 pt = 0;
        const bool textured = entryPatternTable(&pt) != nullptr;
        mDrawVariant = textured ? 1 : 12;
    } else {
        mDrawVariant = 0;
    }
}

bool cParticleGeneratorPolyline::lite() const { return getDTI() == &cParticleGeneratorLitePolyline::DTI; }

void cParticleGeneratorPolyline::addEmitterMove(const VxVector4& v) {
    // Shape lines move their own points (or their links); trail lines their
    // trails.
    if ((mMode & 0xFF) == 1) {
        // The callback hands over the point count of the record, which the shared mover cannot
        // know from the base record type.
        moveTrailParticles(
            v, [](const ParticleRecord* r) -> u32 { return static_cast<const PolylineParticle*>(r)->mPointCount; });
        // A strand hangs from its particle: its root moves along, so the
        // next step does not take the move for a swing of the root.
        const VxVector4 d{v.x, v.y, v.z, 0.0f};
        for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
            const auto* p = static_cast<const PolylineParticle*>(r);
            const u32 n = p->mPointCount;
            if (p->mPointKind != POINT_STRAND || n == 0) continue;
            // The strand record sits behind the two slots of all n points, the same place
            // initPointBlock and stepPointBlock use; the three must change together. The zero w of
            // the move leaves the root's w untouched.
            auto* strand = reinterpret_cast<StrandRecord*>(ownPoints(r) + 2u * n);
            strand->mRootLast = vxAdd(strand->mRootLast, d);
        }
        return;
    }
    moveGeneratorAndParticles(v);
    const VxVector4 d{v.x, v.y, v.z, 0.0f};
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        TrailDescriptor* t = trailOf(r->mIndex);
        // Ends the whole walk, not just this particle, at the first record without a trail.
        if (!t) return;
        const u32 n = static_cast<const PolylineParticle*>(r)->mPointCount;
        // Bounded by both the particle's count and the descriptor's, so a trail with fewer places
        // than the particle has points is not overrun.
        for (u32 i = 0; i < n && i < t->mCount; ++i) t->mpPoints[i] = vxAdd(t->mpPoints[i], d);
    }
}

// ---- Birth ----

void cParticleGeneratorPolyline::copyLineSettings(PolylineParticle* p) const {
    // The settings are copied into the record because steps, draws and the record accessors read
    // them there. mWidthFade joins two sources: with byte 0x173 = 0x40 and line bits 4-7 = 3 it
    // becomes 0x0340, and a non-zero high part turns on the separate end width.
    const u8* P = mpParticleParam;
    const u32 line = lineWord();
    p->mPointKind = P[0x170];
    p->mPointCount = P[0x171];
    p->mColorFadePoint = P[0x172];
    p->mColorFadeMode = static_cast<u8>(line & 0xFu);
    p->mPointLayout = static_cast<u8>((line >> 8) & 0xFu);
    p->mWidthFade = static_cast<u16>(P[0x173] | (((line >> 4) & 0xFu) << 8));
}

// Sets up one of the two widths. The raw value is kept without the size factor, so that later
// steps can change value and size independently; the slots hold the product.
void cParticleGeneratorPolyline::initWidth(PolylineParticle* p, u32 which, f32 scale) {
    const WidthFields& w = kWidth[which];
    f32& value = which ? p->mEndWidthValue : p->mWidthValue;
    f32& step = which ? p->mEndWidthStep : p->mWidthStep;
    // Fills both value and step. For a live track the step field is not an increment: stepWidth
    // passes it back to the track evaluation as its input.
    const u32 kind = drawTrackedValueAndStep(p, readLE16(mpParticleParam + w.track), w.base, w.range, w.stepBase,
                                             w.stepRange, !lite(), &value, &step);
    p->mFlags |= kind == TRACKED_LIVE ? w.live : kind == TRACKED_STEP ? w.step : 0u;
    f32* slots = which ? p->mEndWidth : p->mWidth;
    // Both slots get the same width, so the first blend between them shows no change. A value of 2
    // at scale 1.5 puts 3 in each.
    slots[0] = slots[1] = value * scale;
}

bool cParticleGeneratorPolyline::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<PolylineParticle*>(record);
    return emitPolylineParticle(p, info);
}

bool cParticleGeneratorLitePolyline::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<PolylineParticle*>(record);
    return emitLitePolylineParticle(p, info);
}

// The birth shared by both forms; isLite leaves out scrolling, tracked end colours and the
// separate end width. The result tells whether the new record carries the SELECT_DRAWN bit.
bool cParticleGeneratorPolyline::emitLineParticle(PolylineParticle* p, EmitInfo* info, bool isLite) {
    const u8* P = mpParticleParam;
    // Must come first: the colour fade mode, the width selector, the point kind and the point
    // count are all read from the record further down.
    copyLineSettings(p);
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 pt = 0;
    const u8* table = entryPatternTable(&pt);
    if (ParticlePattern::startPatternAnimPolyline(*p, table, pt, pattern)) {
        const f32 aspect = entryTextureAspect();
        // State bit 15 turns the ratio over. With base 1, range 0.5, a random 0.5 and an aspect of
        // 2, the scale is 1.25 * 2 = 2.5, or 0.625 when inverted.
        const f32 ratio = (mStateFlags & 0x8000u) ? 1.0f / aspect : aspect;
        p->mUvScale = (randomFloat(&mRandomCounter) * pf(0x1A4) + pf(0x1A0)) * ratio;
        const u8* scroll = isLite ? nullptr : scrollBlock(readLE16(P + 0x1AE));
        if (scroll) {
            // The offset has to be stored before scrollState is asked for the state. It points at
            // the 32 bytes that setup added under the same parameter field.
            p->mUvStateOffset = static_cast<u16>(mRecordStride - 32);
            initUvScroll(p, scrollState(p), scroll);
        }
    }
    // Follows the pattern start because it reads the pattern flags.
    ParticleDraw::setParticleDrawState(*p, P[3], p->mPatternState.mPatternFlags, mDrawStateFlags);
    initVertexValue(p);
    const f32 appear = info->mUserValue;
    // The raw colour is kept without the appear fade. Each step applies the fade to the raw value
    // again, so fades do not multiply up over the particle's life.
    p->mStartColorRaw = isLite ? pickEmitColor() : initBaseColor(p, &p->mStartColorInput);
    const u32 start = applyAppearFade(p->mStartColorRaw, appear);
    // The first index of mLineColor is the slot and the second the end of the line: 0 start, 1
    // end. Both slots are filled so the first draw blends equal colours.
    p->mLineColor[0][0] = p->mLineColor[1][0] = start;
    if (p->mColorFadeMode) {
        const u8* track = isLite ? nullptr : particleTrack(readLE16(P + 0x1A8), ParticleTrack::kColorKey);
        if (track) {
            const u32 R = randomInt(&mRandomCounter);
            // Keeps the low byte if it is non-zero, else bit 8, giving 0 to 256. For example
            // 0x1234 gives 0x34, 0x1300 gives 0x100 and 0x1200 gives 0.
            p->mEndColorInput = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
            ParticleTrack::evaluateColorTrack(&p->mEndColorRaw, track, selectTrackInput(track, p), p->mEndColorInput);
            // Only a live track earns the flag that makes stepLineParticle evaluate it again; any
            // other track contributes the colour found here at birth.
            if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= PolylineParticle::END_COLOR_TRACK;
        } else {
            p->mEndColorRaw = pickStartColorB();
        }
        p->mLineColor[0][1] = p->mLineColor[1][1] = applyAppearFade(p->mEndColorRaw, appear);
    } else {
        p->mEndColorRaw = p->mStartColorRaw;
        p->mLineColor[0][1] = p->mLineColor[1][1] = start;
    }
    const f32 size = initParticleSize(p, 0.0f) * mSizeScale;
    initWidth(p, 0, size);
    if (!isLite && ((p->mWidthFade >> 8) & 0xFu)) {
        initWidth(p, 1, size);
    } else {
        // Without a separate end width the end fields mirror the start, so a reader of the end
        // width needs no special case.
        p->mEndWidthValue = p->mWidthValue;
        p->mEndWidthStep = p->mWidthStep;
        p->mEndWidth[0] = p->mEndWidth[1] = p->mWidth[0];
    }
    // The points start on the particle: a shape line's own points, or a
    // trail line's trail.
    const VxVector4 at = p->mPos[p->current()];
    // Mode 1 fills the point block behind the record; other modes reset the particle's trail,
    // passing its birth position. Both need the point count copied above.
    if ((mMode & 0xFF) == 1) {
        initPointBlock(p, *info);
    } else {
        resetTrail(p->mIndex, p->mPointCount, at);
    }
    // The owner's colour conversion of the start and end colour.
    if (ownerColorHook()) adjustOwnerColors(p, &p->mLineColor[0][0], 2, true);
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// ---- Steps ----

bool cParticleGeneratorPolyline::stepWidth(PolylineParticle* p, u32 which, f32 scale) {
    // Steps one width and answers false when the particle should end. Just the stepped form can
    // end it: 1.0 with a step of -0.25 ends on the fourth step, when it reaches 0.
    const WidthFields& w = kWidth[which];
    f32& value = which ? p->mEndWidthValue : p->mWidthValue;
    const f32 step = which ? p->mEndWidthStep : p->mWidthStep;
    if (p->mFlags & w.live) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + w.track), ParticleTrack::kScalarKey)) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), step);
            // A negative track value is held at 0 instead of ending the particle, so a tracked
            // width may close and open again. If the track cannot be found, the last value stays.
            value = v > 0.0f ? v : 0.0f;
        }
    } else if (p->mFlags & w.step) {
        value += step;
        if (value <= 0.0f) return false;
    }
    (which ? p->mEndWidth : p->mWidth)[p->current()] = value * scale;
    return true;
}

bool cParticleGeneratorPolyline::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<PolylineParticle*>(record);
    return stepPolylineParticle(p);
}

bool cParticleGeneratorLitePolyline::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<PolylineParticle*>(record);
    return stepLitePolylineParticle(p);
}

// A false from the pattern, the size, a width or the point block ends the particle at once, and
// the stages after it are skipped for this step.
bool cParticleGeneratorPolyline::stepLineParticle(PolylineParticle* p, bool isLite) {
    // Results go to the current slot; the previous one holds the last step and is what the draw
    // blends from.
    const u32 cur = p->current(), prev = p->previous();
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        // Without a live pattern the position is carried over, otherwise the current slot would
        // show an older step. UV scrolling advances in this branch alone, so a running pattern and
        // a stepping scroll exclude each other.
        p->mPatternPos[cur] = p->mPatternPos[prev];
        if (f32* s = scrollState(p)) stepUvScroll(p, s, scrollBlock(readLE16(mpParticleParam + 0x1AE)));
    }
    updateVertexValue(p);
    if (!isLite) {
        // The raw colours are brought up to date before they are copied or faded into the slot
        // below.
        refreshBaseColor(p, &p->mStartColorRaw, p->mStartColorInput);
        if (p->mFlags & PolylineParticle::END_COLOR_TRACK) {
            if (const u8* track = particleTrack(readLE16(mpParticleParam + 0x1A8), ParticleTrack::kColorKey))
                ParticleTrack::evaluateColorTrack(&p->mEndColorRaw, track, selectTrackInput(track, p),
                                                  p->mEndColorInput);
        }
    }
    // With fade mode 0 the end follows the start colour of this step, so a tracked start colour
    // carries both ends.
    const u32 endRaw = p->mColorFadeMode ? p->mEndColorRaw : p->mStartColorRaw;
    if (p->mDirFlags & ParticleRecord::DIR_APPEAR) {
        const f32 a = *appearOf(p);
        p->mLineColor[cur][0] = applyAppearFade(p->mStartColorRaw, a);
        p->mLineColor[cur][1] = applyAppearFade(endRaw, a);
    } else {
        p->mLineColor[cur][0] = p->mStartColorRaw;
        p->mLineColor[cur][1] = endRaw;
    }
    // Size goes before the widths, which are multiplied by this step's size just below.
    if ((p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) && !stepParticleSize(p, 0.0f)) return false;
    const f32 scale = p->mSize[cur] * mSizeScale;
    if (!stepWidth(p, 0, scale)) return false;
    if (!isLite && ((p->mWidthFade >> 8) & 0xFu)) {
        if (!stepWidth(p, 1, scale)) return false;
    } else {
        p->mEndWidth[cur] = p->mWidth[cur];
    }
    // A zero point count must not reach stepPointBlock: it computes n - 1 on an unsigned number
    // and writes the first point.
    if ((mMode & 0xFF) == 1 && p->mPointCount && !stepPointBlock(p)) return false;
    // Comes after the colours of the slot are written, as they would otherwise overwrite the
    // owner's conversion. The last argument is true at birth and false here.
    if (ownerColorHook()) adjustOwnerColors(p, &p->mLineColor[0][0], 2, false);
    return true;
}

// ---- Point blocks of shape lines ----

cParticleGeneratorPolyline::ChainRecord* cParticleGeneratorPolyline::chainRecord(const PolylineParticle* p) const {
    // A chain keeps three arrays, two interleaved slots and a history, so its record starts after
    // 3n vectors. With 8 points that is 24 vectors, or 384 bytes, into the block. Asking for any
    // other kind gives null, which stepPointBlock uses to tell the chain apart.
    if (p->mPointKind != POINT_STRIP_CHAIN) return nullptr;
    return reinterpret_cast<ChainRecord*>(ownPoints(p) + 3u * p->mPointCount);
}

cParticleGeneratorPolyline::FigureRecord* cParticleGeneratorPolyline::figureRecord(const PolylineParticle* p) const {
    // Figures keep no history, so their record follows directly after the 2n slot vectors.
    if (p->mPointKind != POINT_FIGURE) return nullptr;
    return reinterpret_cast<FigureRecord*>(ownPoints(p) + 2u * p->mPointCount);
}

cParticleGeneratorPolyline::SwingRecord* cParticleGeneratorPolyline::swingRecord(const PolylineParticle* p) const {
    // A moving figure's record also serves as a swing record, though it lies after 3n vectors and
    // not 2n. Shared swing code should come through here and not compute the place itself.
    if (p->mPointKind == POINT_SWING) return reinterpret_cast<SwingRecord*>(ownPoints(p) + 2u * p->mPointCount);
    return movingFigureRecord(p);
}

cParticleGeneratorPolyline::MovingFigureRecord*
cParticleGeneratorPolyline::movingFigureRecord(const PolylineParticle* p) const {
    if (p->mPointKind != POINT_MOVING_FIGURE) return nullptr;
    return reinterpret_cast<MovingFigureRecord*>(ownPoints(p) + 3u * p->mPointCount);
}

void cParticleGeneratorPolyline::initPointBlock(PolylineParticle* p, const EmitInfo& info) {
    // Without points the family kept no block for the particle.
    if (p->mPointCount == 0) return;
    // Null when the list ends before the settings of this kind; the figure and strand cases then
    // keep the collapsed points set below.
    const u8* block = pointMotionBlock(p->mPointKind);
    switch (p->mPointKind) {
        case POINT_LINK: initPointLinks(p, block, p->mPointLayout, p->mPointCount); return;
        case POINT_STRIP_CHAIN: initPointStripChain(p, info); return;
        default: break;
    }
    // Puts both slots of each point on the particle before a figure or strand shapes them, so no
    // slot holds old memory if the shaping is skipped.
    initPointTrail(p, 2);
    switch (p->mPointKind) {
        case POINT_FIGURE:
            if (block) initPointFigure(p, figureRecord(p));
            return;
        case POINT_SWING:
            if (block) initPointSwing(p, swingRecord(p));
            return;
        case POINT_MOVING_FIGURE:
            if (block) initPointMovingFigure(p, movingFigureRecord(p));
            return;
        case POINT_STRAND:
            if (block)
                initPointStrand(p, block, reinterpret_cast<StrandRecord*>(ownPoints(p) + 2u * p->mPointCount),
                                ownPoints(p), p->mPointCount);
            return;
        case POINT_TRAIL: return;
        default: break;
    }
    // A point kind of the owner's: it may place the points anew.
    if (p->mPointKind > POINT_MOVING_FIGURE && mpEffect) mpEffect->initCustomPoints(this, p);
}

void cParticleGeneratorPolyline::initPointTrail(PolylineParticle* p, u32 arrays) {
    // Fills whole arrays of n vectors: 2 covers the two slots, 3 adds the chain's history. The
    // line starts with no length.
    const VxVector4 at = p->mPos[p->current()];
    VxVector4* pts = ownPoints(p);
    for (u32 i = 0; i < arrays * p->mPointCount; ++i) pts[i] = at;
}

// Keeps the emission data in the record, because chainAnchor must find the same birth point again
// at each later step while the emitter moves. Answers whether the chain can break.
bool cParticleGeneratorPolyline::initPointStripChain(PolylineParticle* p, const EmitInfo& info) {
    initPointTrail(p, 3);
    ChainRecord* r = chainRecord(p);
    if (!r) return false;
    const u8* block = pointMotionBlock(p->mPointKind);
    r->mOffset = info.mOffset;
    r->mStripWord = info.mStripWord;
    r->mStripElement = info.mStripElement;
    r->mStripCount = info.mStripCount;
    r->mStripParam = info.mStripParam;
    r->mStripParam2 = info.mStripParam2;
    // The length at which the chain breaks, base plus a random share of the range. Without a
    // settings block it is 0, and the chain stays bound.
    r->mChainValue = block ? randomFloat(&mRandomCounter) * readLEF32(block + 4) + readLEF32(block) : 0.0f;
    // Bits 16-23 of the strip word are borrowed for the chain's mode. They are cleared first, so a
    // chain that cannot break has mode 0.
    r->mStripWord = (r->mStripWord & ~0xFF0000u) | (r->mChainValue > 0.0f ? CHAIN_BREAKABLE << 16 : 0u);
    return r->mChainValue > 0.0f;
}

// The fewest bytes that must follow the parameter block before settings of a kind may be read.
// Zero stands for a kind without settings, which pointMotionBlock turns into null.
u32 cParticleGeneratorPolyline::pointMotionBytes(u32 kind) {
    switch (kind) {
        case POINT_FIGURE: return 0x70;
        case POINT_STRIP_CHAIN: return kPointMotionBytes;
        case POINT_SWING: return 0x50;
        case POINT_MOVING_FIGURE: return 0xB0;
        case POINT_STRAND: return kStrandSettingsBytes;
        case POINT_LINK: return 0x20;  // each layout checks its own length
        default: return 0;
    }
}

const u8* cParticleGeneratorPolyline::pointMotionBlock(u32 kind) const {
    const u32 need = pointMotionBytes(kind);
    const u8* block = mpParticleParam + kParamBytes;
    // A short list gives null instead of a partial block, so a non-null answer means at least
    // pointMotionBytes(kind) bytes can be read. Fields beyond that length need their own test, as
    // in buildLinks.
    return need && mpBodyEnd - block >= static_cast<ptrdiff_t>(need) ? block : nullptr;
}

// Finds where the chain's birth point lies now: sampled again on the emitter's strip if it has
// one, otherwise, or if sampling fails, by moving the local offset through the scaled matrix.
VxVector4 cParticleGeneratorPolyline::chainAnchor(const ChainRecord& r) const {
    VxVector4 local = r.mOffset;
    if (emitStrip()) {
        EmitInfo info{};
        info.mOffset = r.mOffset;
        // The mode byte belongs to the chain and is masked out, so the sampler does not take it
        // for part of the strip word.
        info.mStripWord = r.mStripWord & ~0xFF0000u;
        info.mStripElement = r.mStripElement;
        info.mStripCount = r.mStripCount;
        info.mStripParam = r.mStripParam;
        info.mStripParam2 = r.mStripParam2;
        VxVector4 normal;
        if (sampleShape(info, &local, &normal)) return local;
    }
    VxVector4 world = vxTransformPoint({local.x, local.y, local.z, 0.0f}, mScaledMatrix);
    world.w = 0.0f;
    return world;
}

// Advances the points by one step. The order of the tests is the rule: figures and strands with
// settings leave early, and those without fall through to the plain trail.
bool cParticleGeneratorPolyline::stepPointBlock(PolylineParticle* p) {
    const u32 cur = p->current(), prev = p->previous();
    const u32 n = p->mPointCount;
    // The slots are interleaved: point i lies at 2i + slot, so point 3 uses entries 6 and 7.
    VxVector4* pts = ownPoints(p);
    const VxVector4 at = p->mPos[cur];
    const bool figure =
        p->mPointKind == POINT_FIGURE || p->mPointKind == POINT_SWING || p->mPointKind == POINT_MOVING_FIGURE;
    if (figure && pointMotionBlock(p->mPointKind)) return stepFigure(p);
    if (p->mPointKind == POINT_LINK) {
        stepPointLinks(p, pointMotionBlock(POINT_LINK), p->mPointLayout, n);
        return true;
    }
    if (p->mPointKind == POINT_STRAND) {
        if (const u8* block = pointMotionBlock(POINT_STRAND)) {
            stepPointStrand(p, block, reinterpret_cast<StrandRecord*>(pts + 2u * n), pts, n);
            return true;
        }
    }
    if (p->mPointKind > POINT_MOVING_FIGURE) {
        // A point kind of the owner's: it moves the points itself.
        if (mpEffect) mpEffect->stepCustomPoints(this, p);
        return true;
    }
    ChainRecord* r = chainRecord(p);
    if (!r) {
        // The trail (and the figures and strands of a list that ends before
        // their settings): the first point takes the particle's position,
        // every other one the place its predecessor had a step before.
        for (u32 i = n - 1; i > 0; --i) pts[2 * i + cur] = pts[2 * (i - 1) + prev];
        // The loop above reads the previous slot and writes the current one, so its direction
        // cannot disturb the values it still needs; the newest place is filled here.
        pts[cur] = at;
        return true;
    }
    // The strip chain: the history moves on a place.
    VxVector4* history = pts + 2 * n;
    // Runs from the far end down because the history has a single array. With four entries it does
    // 3 from 2, 2 from 1, 1 from 0; counting up would spread entry 0 over the whole chain.
    for (u32 i = n - 1; i > 0; --i) history[i] = history[i - 1];
    history[0] = {at.x, at.y, at.z, 0.0f};
    const u32 mode = (r->mStripWord >> 16) & 0xFF;
    // A broken chain no longer asks for its anchor and simply shows its history, so it trails
    // behind the particle.
    if (mode == CHAIN_DETACHED) {
        for (u32 i = 0; i < n; ++i) pts[2 * i + cur] = history[i];
        return true;
    }
    // Bound to its birth point on the emitter: the points bend from the
    // particle to the anchor by the square of their place along the chain.
    const VxVector4 a = chainAnchor(*r);
    pts[cur] = at;
    // A chain of one point has no far end: the point stays on the particle. From two points on,
    // the last sits exactly on the anchor.
    if (n > 1) pts[2 * (n - 1) + cur] = a;
    for (u32 j = 1; j + 1 < n; ++j) {
        // With five points the inner weights are 1/16, 1/4 and 9/16, so the points near the
        // particle keep to its path and the far ones are drawn to the anchor. The loop leaves out
        // both ends, so n - 1 is at least 2 here.
        const f32 f = static_cast<f32>(j) / static_cast<f32>(n - 1), w = f * f;
        const VxVector4& h = history[j];
        pts[2 * j + cur] = {h.x + (a.x - h.x) * w, h.y + (a.y - h.y) * w, h.z + (a.z - h.z) * w, 0.0f};
    }
    const VxVector4 d{a.x - at.x, a.y - at.y, a.z - at.z, 0.0f};
    // Compares squares to avoid a root: a limit of 3 breaks once the squared distance exceeds 9.
    // The bent points are then stored as history, otherwise the next step would snap the line back
    // to its unbent path.
    if (mode == CHAIN_BREAKABLE && vxDot3(d, d) > r->mChainValue * r->mChainValue) {
        // Stretched too far: the chain breaks and keeps its last shape.
        for (u32 i = n - 1; i > 0; --i) history[i] = pts[2 * i + cur];
        // Takes effect at the next step; the points already written for this one still reach the
        // anchor.
        r->mStripWord = (r->mStripWord & ~0xFF0000u) | (CHAIN_DETACHED << 16);
    }
    return true;
}

void cParticleGeneratorPolyline::updateChildGenerator() {
    // The base update runs first so that the figures are rebuilt from the state it leaves behind.
    cParticleGenerator::updateChildGenerator();
    if ((mMode & 0xFF) == 1 && mpFirst)
        resetPointBuilders(pointMotionBlock(static_cast<const PolylineParticle*>(mpFirst)->mPointKind));
}

void cParticleGeneratorPolyline::resetPointBuilders(const u8* block) {
    // The first particle stands for all of them, as copyLineSettings gives each one its kind from
    // the same parameter byte.
    if (!(mRunFlags & RUN_RUNNING) || !mpFirst || (mMode & 0xFF) != 1 || !block) return;
    // A trail's points lie where the particle passed and stay there; the
    // figures hang about the particle and go with it.
    const u32 kind = static_cast<const PolylineParticle*>(mpFirst)->mPointKind;
    if (kind != POINT_FIGURE && kind != POINT_SWING && kind != POINT_MOVING_FIGURE) return;
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        auto* p = static_cast<PolylineParticle*>(r);
        const u32 n = p->mPointCount;
        // Particles without the jump flag keep their two slots, so their normal motion is still
        // blended.
        if (!(p->mDirFlags & ParticleRecord::DIR_JUMP) || n == 0) continue;
        // Built anew in the current slot, and the same in the other so that
        // the draw does not blend across the jump.
        buildFigurePoints(p);
        VxVector4* pts = ownPoints(p);
        const u32 cur = p->current(), prev = p->previous();
        for (u32 i = 0; i < n; ++i) pts[2 * i + prev] = pts[2 * i + cur];
    }
}

// Links and trails are handled here and not in the particle step. Links are built when the layout
// is below 4; trails need mode 12 and the trail table.
void cParticleGeneratorPolyline::postMove() {
    if (mpFirst && (mRunFlags & RUN_RUNNING) && linkLayout() < 4) buildLinks();
    if (!mpFirst || !(mRunFlags & RUN_RUNNING) || (mMode & 0xFF) != 12 || !mpTrails) return;
    // Every particle of the generator shares the trail kind (the line
    // word's layout); kinds above 3 keep their trails where they began.
    switch (static_cast<const PolylineParticle*>(mpFirst)->mPointLayout) {
        case 0: stepTrailKind0(); break;
        case 1: stepTrailKind1(); break;
        case 2: stepTrailKind2(); break;
        case 3: stepTrailKind3(); break;
        default: break;
    }
}

void cParticleGeneratorPolyline::buildLinks() {
    const u8* block = pointMotionBlock(POINT_LINK);
    const u32 layout = linkLayout();
    if (layout == LINK_ROPE) {
        stepLinkRopes(block);
        return;
    }
    if (layout == LINK_STRAIGHT) {
        buildLinkStraights();
        return;
    }
    LinkLines::LinkSettings settings{};
    // Settings up to 0x68 bytes are read here, more than the 0x20 that pointMotionBlock vouches
    // for, hence the second length test. A shorter block leaves the flags and both ease values at
    // zero.
    if (block && mpBodyEnd - block >= 0x68) {
        settings.mFlags = readLE16(block + 0x52);
        settings.mEase[0] = readLEF32(block + 0x60);
        settings.mEase[1] = readLEF32(block + 0x64);
    }
    if (layout == LINK_CURVE)
        buildLinkCurves(settings);
    else
        buildLinkNoises(settings);
}

// ---- Draw ----

u32 cParticleGeneratorPolyline::buildPoints(const PolylineParticle& p, u8* out, u32 stride, VxVector4* work,
                                            bool trim) const {
    // Writes the positions to draw into out and answers their count, 0 meaning the particle is not
    // drawn. Only positions are filled in; colour, width and texture values come from the point
    // writers afterwards.
    const u32 P = p.mPointCount, S = (lineWord() >> 12) & 0xFu;
    if (P == 0) return 0;
    const f32 t = mFrameFraction;
    if (p.mPointKind != POINT_LINK && (mMode & 0xFF) == 1) {
        // The particle's own points, blended between its two slots.
        const VxVector4* pts = ownPoints(&p);
        const u32 cur = p.current(), prev = p.previous();
        // S picks the smoothed variant of the kernel, trim the one that drops collapsed segments.
        // The work array holds the control points and needs P entries.
        if (trim)
            return S ? ParticleStrip::trimSmoothPoints(out, stride, pts, P, prev, cur, t, S, work)
                     : ParticleStrip::trimPoints(out, stride, pts, P, prev, cur, t, work);
        return S ? ParticleStrip::smoothPoints(out, stride, pts, P, prev, cur, t, S, work)
                 : ParticleStrip::blendPoints(out, stride, pts, P, prev, cur, t);
    }
    const TrailDescriptor* trail = p.mPointKind != POINT_LINK ? trailOf(p.mIndex) : nullptr;
    // Links pass with a null trail because their points come from the link lists.
    if (p.mPointKind != POINT_LINK && !trail) return 0;
    if (trail && !trim) {
        // The trail, newest first.
        return S ? ParticleStrip::smoothTrailHistory(out, stride, trail->mpPoints, trail->mHead, P, S, work)
                 : ParticleStrip::copyTrailHistory(out, stride, trail->mpPoints, trail->mHead, P);
    }
    // The link kernels' points, or a trimmed trail: gathered, then the
    // collapsed segments at either end dropped.
    if (p.mPointKind == POINT_LINK) {
        if (!mpLinkLists) return 0;
        const LinkLines::LinkList& list = mpLinkLists[p.mIndex];
        // Places past the end of a short link list become zero vectors, so the array handed on has
        // P defined entries.
        for (u32 i = 0; i < P; ++i) work[i] = i < list.mLinkPointCount ? list.mpLinkPoints[i] : VxVector4{};
    } else {
        // Reads the ring backwards from its newest entry. With P = 8 and the head at 2 the order
        // is 2, 1, 0, 7, 6 and so on; adding P first keeps the unsigned difference from wrapping.
        for (u32 i = 0; i < P; ++i) work[i] = trail->mpPoints[(trail->mHead + P - i) % P];
    }
    u32 first = 0, end = P;
    if (trim) {
        ParticleStrip::Run run{};
        if (!ParticleStrip::trimRun(work, P, &run)) return 0;
        first = run.mFirst;
        end = run.mEnd;
    }
    const u32 n = end - first;
    // Subdivision is applied from four points up. A run trimmed to two or three points is copied
    // as it stands, so the count can be smaller than S suggests.
    if (S && n >= 4) return ParticleStrip::subdivide(out, stride, work + first, n, S);
    for (u32 i = 0; i < n; ++i) setPos(out + size_t{i} * stride, work[first + i]);
    return n;
}

bool cParticleGeneratorPolyline::writeRibbon(cPrim* c, const PolylineParticle& p, const WidePoint* pts, u32 n, s32 k0,
                                             bool textured, const u32 rect[2]) {
    // 0x7FFF asks for a key from the ribbon's first point, while a negative key means do not draw.
    // Larger results are held at 32766, below the value that marks a missing key.
    s32 key = k0;
    if (key == 0x7FFF) key = computeDrawDepthKey(c, {pts[0].mPos[0], pts[0].mPos[1], pts[0].mPos[2], 0.0f});
    if (key < 0) return false;
    if (key >= 0x7FFF) key = 32766;
    // Each point becomes two vertices of 32 bytes, so 10 points reserve 640. A failed reservation
    // drops this ribbon and the caller does not count it.
    auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 64 * n));
    if (!v) return false;
    const u32 ds = p.mDrawState;
    const u16 word = static_cast<u16>(readLE32(mpParticleParam + 0x0C) + 32768u);
    // Shifts the pattern number by 128 modulo 256: 0 is stored as 128 and 130 as 2. The word above
    // is shifted by 32768 in the same way.
    const u8 pattern = static_cast<u8>(p.mPattern - 128);
    // Texture rectangle edges of the textured bodies.
    const s32 x = static_cast<s32>(rect[0] & 0xFFFF), y = static_cast<s32>(rect[0] >> 16);
    const s32 w = static_cast<s32>(rect[1] & 0xFFFF), h = static_cast<s32>(rect[1] >> 16);
    // Bit 26 mirrors across and bit 27 down the rectangle. With x = 64 and w = 32 the edges run 64
    // to 96, or 95 to 63 when mirrored; both keep a distance of w.
    const s32 a0 = (ds & (1u << 26)) ? x + w - 1 : x, a1 = (ds & (1u << 26)) ? x - 1 : x + w;
    const s32 b0 = (ds & (1u << 27)) ? y + h - 1 : y, b1 = (ds & (1u << 27)) ? y - 1 : y + h;
    // A single point would divide by zero, so the span is at least 1.
    const f32 span = n > 1 ? static_cast<f32>(n - 1) : 1.0f;
    for (u32 i = 0; i < n; ++i) {
        s8 tangent[3];
        PolylinePoints::packTangent(
            tangent, PolylinePoints::pointTangent(reinterpret_cast<const u8*>(pts), sizeof(WidePoint), n, i));
        s16 uv[2][2];
        if (textured) {
            const f32 f = static_cast<f32>(i) / span;
            // Bit 28 turns the texture a quarter. Normally v advances along the ribbon and the
            // sides take the u edges: from 0 to 64 over five points, v is 0, 16, 32, 48, 64.
            if (!(ds & (1u << 28))) {
                const s16 vv = static_cast<s16>(b0 + static_cast<s32>(static_cast<f32>(b1 - b0) * f));
                uv[0][0] = static_cast<s16>(a0), uv[1][0] = static_cast<s16>(a1);
                uv[0][1] = uv[1][1] = vv;
            } else {
                uv[0][1] = static_cast<s16>(b0), uv[1][1] = static_cast<s16>(b1);
                // Turned, u runs backwards along the ribbon, and the two sides stay about a texel
                // apart. With edges 64 and 96, one side goes from 95 to 64, the other from 96 to
                // 65.
                uv[0][0] = static_cast<s16>(a1 - 1 + static_cast<s32>(static_cast<f32>(a0 - (a1 - 1)) * f));
                uv[1][0] = static_cast<s16>(a1 + static_cast<s32>(static_cast<f32>(a0 + 1 - a1) * f));
            }
        } else {
            // For texture repeats, bit 27 reverses the length by taking u from the mirrored point;
            // v still comes from the point itself.
            const WidePoint& src = (ds & (1u << 27)) ? pts[n - 1 - i] : pts[i];
            // 8.8 fixed point with a bias: 0 repeats is stored as -32767, one repeat as -32511.
            // The clamp holds the ends where a longer ribbon would leave the 16-bit range.
            const s16 u = clampS16(256.0f * src.mU - 32767.0f);
            s16 v0 = clampS16(256.0f * pts[i].mV - 32767.0f), v1 = -32767;
            if (ds & (1u << 26)) std::swap(v0, v1);
            uv[0][0] = uv[1][0] = u;
            uv[0][1] = v0;
            uv[1][1] = v1;
            if (ds & (1u << 28))
                for (auto& side : uv) std::swap(side[0], side[1]);
        }
        // Both vertices of a point share its position and differ in texture coordinates and the
        // sign of the width, so the width is stored as data beside the tangent and not applied
        // here.
        for (u32 side = 0; side < 2; ++side) {
            u8* out = v + (2 * size_t{i} + side) * 32;
            std::memcpy(out, pts[i].mPos, 12);
            writeLE32(out + 12, pts[i].mColor);
            writeLE16(out + 16, static_cast<u16>(uv[side][0]));
            writeLE16(out + 18, static_cast<u16>(uv[side][1]));
            writeLE16(out + 20, word);
            writeLE16(out + 22, pts[i].mValue);
            // Width in sixteenths: 2.5 becomes -40 on side 0 and 40 on side 1.
            writeLE16(out + 24, static_cast<u16>(clampS16((side ? 16.0f : -16.0f) * pts[i].mWidth)));
            for (u32 k = 0; k < 3; ++k) out[28 + k] = static_cast<u8>(tangent[k]);
            out[31] = pattern;
        }
    }
    // The vertices are complete at this point; the draw record below refers to this window and
    // covers 2n vertices of it.
    c->mVertexWindow.commit();
    const u32 blend = p.mDrawState2 & ~(1u << 22);
    // Clears bits 16-25 for the ten-bit state index and keeps bits 26-31, among them the mirror
    // and turn bits used above.
    const u32 header = (ds & 0xFC00FFE2u) | 2u | ((c->mStateIndex & 0x3FFu) << 16);
    nPrim::Record r;
    initPrimDrawRecord(&r, 2, header, blend, makePrimSortKey(c->mTargetSet, key, c->mObjectId), &c->mVertexWindow,
                       (blend & kTextureSetMask) ? &c->mParams : nullptr, v, 0, 2 * n, 0);
    return pushDrawCommands(&c->mTagList, &r, 1) == 0;
}

// Draws particles one after another through the same scratch: build the points, add colour, width
// and texture values, then write the vertices. Nothing in the scratch needs to last beyond one
// ribbon.
void cParticleGeneratorPolyline::drawRibbons(cDraw* draw, u32 alpha, void* work, bool trail, bool textured,
                                             bool faded) {
    const u8* P = mpParticleParam;
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    // Textured bodies write texels of their pattern, the others texture
    // repeats in 8.8 fixed point.
    if (textured)
        bindEntryTextures(start.mpContext);
    else
        bindEntryTexturesFixed(draw, start.mpContext);
    cPrim* c = start.mpContext;
    const s32 k0 = start.mDepthKey;
    // Thins the draw by index: a mask of 1 keeps the even indices, 3 every fourth. It is tested
    // again in the loop, since findFirstDrawn only gives the starting record.
    const u32 mask = start.mMask;
    const u32 S = (lineWord() >> 12) & 0xFu;
    const bool T = (mEntryFlags & 0x20000u) != 0;
    auto* pts = static_cast<WidePoint*>(work);
    // The control points lie behind the drawn points, the arrangement preparePool sized the
    // scratch for.
    auto* spline = reinterpret_cast<VxVector4*>(pts + drawnPointCount(P[0x171], S));
    PolylinePoints::LineBlend b{mFrameFraction, mFrameWord, nullptr, 0};
    b.mpPatternTable = entryPatternTable(&b.mPatternTableSize);
    u32 a = alpha;
    // A fade that is the same for the whole generator is worked out once, and at 0 the draw ends
    // before any particle is visited.
    if (faded && !fade.perParticle()) {
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    for (const ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r; r = r->mpNext) {
        if (r->mIndex & mask) continue;
        const auto& p = *static_cast<const PolylineParticle*>(r);
        if (faded && fade.perParticle()) {
            // Starts from the caller's alpha each time, not from the last particle's result, so
            // one particle's fade does not darken the next.
            a = fade.at(PolygonQuad::blendPosition(p, mFrameFraction), alpha);
            if (a == 0) continue;
        }
        // Untextured shape lines are always trimmed; textured ones by the
        // entry's alternative point fill.
        const bool trim = !trail && (!textured || T);
        const u32 n = buildPoints(p, pts, spline, trim);
        if (n == 0) continue;
        u32 rect[2] = {0, 0};
        bool visible;
        if (!textured)
            visible =
                PolylinePoints::writeWidePointsUv(p, pts, a, n, b, scrollState(const_cast<PolylineParticle*>(&p)));
        else if (n == p.mPointCount && !trim && S == 0)
            visible = PolylinePoints::writeWidePoints(p, pts, a, b, rect);
        else
            visible = PolylinePoints::writeWidePointsN(p, pts, a, n, b, rect);
        // mDrawnNum counts ribbons whose draw record was accepted, not particles visited.
        if (visible && writeRibbon(c, p, pts, n, k0, textured, rect)) ++mDrawnNum;
    }
}

// Like drawRibbons, but narrow points are appended to the calling draw's strip in the GPU emitter
// and submitted together as one batch.
void cParticleGeneratorPolyline::drawBufferedRibbons(cDraw* draw, u32 alpha, void* work, bool faded) {
    cGpuParticleEmitterPolyline* emitter = mpGpuPoints;
    if (!emitter) return;
    const u8* P = mpParticleParam;
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    const u32 mask = getThinningMask(draw);
    const u32 S = (lineWord() >> 12) & 0xFu;
    const bool T = (mEntryFlags & 0x20000u) != 0;
    auto* pts = static_cast<NarrowPoint*>(work);
    // The offset counts narrow records here, matching the size preparePool chose for buffer-fed
    // lines.
    auto* spline = reinterpret_cast<VxVector4*>(pts + drawnPointCount(P[0x171], S));
    PolylinePoints::LineBlend b{mFrameFraction, mFrameWord, nullptr, 0};
    b.mpPatternTable = entryPatternTable(&b.mPatternTableSize);
    u32 a = alpha;
    if (faded && !fade.perParticle()) {
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    u32 n = 0;
    for (const ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r; r = r->mpNext) {
        if (r->mIndex & mask) continue;
        const auto& p = *static_cast<const PolylineParticle*>(r);
        u32 pa = a;
        if (faded && fade.perParticle()) {
            pa = fade.at(PolygonQuad::blendPosition(p, mFrameFraction), alpha);
            if (pa == 0) continue;
        }
        const u32 count = buildPoints(p, reinterpret_cast<u8*>(pts), sizeof(NarrowPoint), spline, T);
        if (count == 0) continue;
        u32 rect[2] = {0, 0};
        // The simple writer relies on the drawn points matching the particle's own one for one;
        // trimming or subdivision breaks that and needs the writer that takes a count.
        const bool visible = count == p.mPointCount && !T && S == 0
            ? PolylinePoints::writeNarrowPoints(p, pts, pa, b, rect)
            : PolylinePoints::writeNarrowPointsN(p, pts, pa, count, b, rect);
        if (!visible) continue;
        // The batch opens with the first particle that shows; a refusal
        // ends the draw.
        if (n == 0 && emitter->beginBatch(draw) != 0) return;
        cGpuParticleEmitter::ThreadSlot& slot = emitter->slotOf(draw);
        cGpuParticleEmitterPolyline::Strip& strip = emitter->stripOf(draw);
        // Works on copies of the strip's counters. They are written back only after a complete
        // store, so a ribbon that did not fit leaves the counters at the last whole one.
        PolylinePoints::PointStore store{slot.mpWrite,          strip.mVertexCount,
                                         strip.mVertexCapacity, reinterpret_cast<u16*>(slot.mpIndexWrite),
                                         strip.mIndexCount,     strip.mIndexCapacity};
        // Ends the loop but not the draw: the ribbons stored so far are still submitted below.
        if (PolylinePoints::writeStorePoints(&store, pts, count, rect) != PolylinePoints::STORE_DONE) break;
        strip.mVertexCount = store.mVertexCount;
        strip.mIndexCount = store.mIndexCount;
        slot.mCount = ++n;
    }
    mDrawnNum = n;
    // With no ribbon stored there is nothing to submit.
    if (n == 0) return;
    const rEffectList* list = mpEffect ? mpEffect->getEffectList() : nullptr;
    const rEffectList::EntryResources* e = list ? list->getEntry(mEntryIndex) : nullptr;
    ParticleDraw::setupGpuPatternRow(emitter, draw, e ? e->mpTexture[0] : nullptr, e ? e->mpEffectAnim : nullptr,
                                     P[0x52]);
    ParticleDraw::submitGpuBatch(emitter, draw, P, PARTICLE_TARGET_SET, n, mDrawStateFlags);
}

void cParticleGeneratorPolyline::draw(cDraw* draw, u32 alpha, void* work) { drawPolyline(draw, alpha, work); }

void cParticleGeneratorLitePolyline::draw(cDraw* draw, u32 alpha, void* work) { drawLitePolyline(draw, alpha, work); }

void cParticleGeneratorPolyline::drawLitePolyline(cDraw* draw, u32 alpha, void* work) {
    // The lean form draws its two plain bodies only.
    if (mDrawVariant == 1 || mDrawVariant == 12)
        drawPolyline(draw, alpha, work);
    else
        mDrawnNum = 0;
}

void cParticleGeneratorPolyline::drawPolyline(cDraw* draw, u32 alpha, void* work) {
    // Cleared before the early return, so a call that draws nothing does not leave the previous
    // count behind.
    mDrawnNum = 0;
    if (!work || !mpFirst || !mpParticleParam) return;
    // The three flags passed to drawRibbons are trail, textured and faded, and must match the
    // choice made in update. A variant without a case, such as the lean form's 0, draws nothing.
    switch (mDrawVariant) {
        case 1: drawRibbons(draw, alpha, work, false, true, false); break;
        case 12: drawRibbons(draw, alpha, work, false, false, false); break;
        case 26: drawRibbons(draw, alpha, work, false, true, true); break;
        case 24: drawBufferedRibbons(draw, alpha, work, false); break;
        case 48: drawBufferedRibbons(draw, alpha, work, true); break;
        case 36: drawRibbons(draw, alpha, work, false, false, true); break;
        case 15: drawRibbons(draw, alpha, work, true, true, false); break;
        case 19: drawRibbons(draw, alpha, work, true, false, false); break;
        case 39: drawRibbons(draw, alpha, work, true, true, true); break;
        case 43: drawRibbons(draw, alpha, work, true, false, true); break;
        default: break;
    }
}

static_assert(sizeof(cParticleGeneratorPolyline::ChainRecord) == 48, "the chain record fills its place in the block");
