// The births and steps of the 2D effect kinds: sprites and the three strip
// kinds with their point shapes (trails, fixed outlines, straight lines).

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/Effect2DKinds.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

using namespace Effect2DKindBlock;

namespace {

using P = cEffect2DParticle;

// Byte offset within the kind block of a 16-bit field, which itself holds the offset of the colour
// track. stepColours reads it for sprites and strips alike.
constexpr u32 K_KIND_COLOUR_TRACK = 66;

}  // namespace

// ---- Layout ----

const u8* cEffect2DEmitter::stripFields() const {
    // An offset of 0 stands for a kind without strip fields, and gives null. shapeBlock tests for
    // that, while the strip births and steps use the pointer directly, so they must run for strip
    // kinds only.
    const u32 at = stripFieldsAt(mKind);
    return at ? mpKindBlock + at : nullptr;
}

// Finds the fixed outline (mode 1) or straight line (mode 2) data that a strip refers to. Null
// covers a kind without strip fields, another mode and a zero offset, and both birthStripPoints
// and stepPoints then treat the strip as a trail. The two must keep agreeing on this, since the
// same memory holds different data for a trail and for a shape.
const u8* cEffect2DEmitter::shapeBlock(u32 shapeMode) const {
    const u8* s = stripFields();
    if (!s || (shapeMode != 1 && shapeMode != 2)) return nullptr;
    const u32 offset = readLE32(s + S_SHAPE_BLOCK);
    if (offset == 0) return nullptr;
    // The high byte of the word is the point count and each outline point takes 8 bytes. With
    // 0x0501 that is 5 points, so the requested size is SH1_POINTS + 40.
    const u32 points = readLE16(s + S_WORD) >> 8;
    return kindBlockAt(offset, shapeMode == 1 ? SH1_POINTS + 8 * points : kShape2Bytes);
}

// The strip's area is three runs laid end to end, each of 2 * mPointCount floats up to the third.
// Runs 0 and 1 are the double-buffered x, y offsets; run 2 starts the trail's history or the
// outline or line state. With 8 points, run 1 starts at float 16 and run 2 at float 32.
// mPointCount must be set before the first call and stay fixed for the particle's life.
f32* cEffect2DEmitter::pointOffsets(cEffect2DParticle& p, u32 buffer) const {
    return areaAt<f32>(p, mKindOffset) + size_t{buffer} * 2 * p.mPointCount;
}

// ---- Shared ----

u32 cEffect2DEmitter::colourTrackAt(const cEffect2DParticle& p, u32 trackOffset, u32 input) const {
    // Stays 0 when the block has no such track. The input is the random value kept from birth, so
    // the particle follows the same variation of the track on each step.
    u32 colour = 0;
    if (const u8* track = blockTrack(mpKindBlock, trackOffset, ParticleTrack::kColorKey))
        ParticleTrack::evaluateColorTrack(&colour, track, trackInput(track, &p), input);
    return colour;
}

// Lets the owner's hook change the colours and intensity just computed. It works on local copies,
// which are then written back, so it has to run after the colours and intensity of the current
// buffer are final.
void cEffect2DEmitter::callParticleHook(cEffect2DParticle& p, u32* head, u32* tail, bool birth) {
    if (!(mEmitterFlags & FLAG_CALLBACK) || !mpOwner->mpParticleHook) return;
    const u32 c = p.current();
    u32 colours[2] = {head[c], tail ? tail[c] : 0u};
    s32 intensity = p.mIntensity[c];
    mpOwner->mpParticleHook(*this, p, colours, tail ? 2 : 1, &intensity, p.mPosition[c]);
    for (u32 b = 0; b < 2; ++b) {
        // At birth both buffers take the hook's result, so they start out equal. In a step only
        // the current one is written and the previous one keeps its last values.
        if (!birth && b != c) continue;
        head[b] = colours[0];
        if (tail) tail[b] = colours[1];
        p.mIntensity[b] = intensity;
    }
    // Only a birth puts the hook's intensity into the running value; a change made during a step
    // goes to that step's buffer alone.
    if (birth) p.mIntensityNow = intensity;
}

// Works in two forms: sprites pass colour and colourNow with a null strip, while strips pass only
// the strip colours and leave the other two null. The "now" words are read but not written here.
void cEffect2DEmitter::stepColours(cEffect2DParticle& p, u32* colour, u32* colourNow, Effect2DStripColours* strip) {
    u32* headNowWord = strip ? &strip->mHeadNow : colourNow;
    // The "now" word has two meanings. With a live track it is the random input for that track,
    // otherwise it is the base colour itself. The flag set at birth tells which, so the flag and
    // the word must change together.
    const u32 headNow = (p.mAnimFlags & ANIM_COLOUR_TRACK)
        ? colourTrackAt(p, readLE16(mpKindBlock + K_KIND_COLOUR_TRACK), *headNowWord)
        : *headNowWord;
    const bool changed = (p.mStatus & P::STATUS_ENVELOPE_CHANGED) != 0;
    const u32 c = p.current();
    // The envelope is applied to the base colour and not to the last output, so its effect doesn't
    // build up from step to step.
    const u32 head = changed ? applyEnvelopeToColour(headNow, p.mEnvelope) : headNow;
    if (!strip) {
        colour[c] = head;
        return;
    }
    strip->mHead[c] = head;
    const u8* s = stripFields();
    const bool tailMode = (s[S_GRADIENT] & 0xF) != 0;
    const u32 tailNow = (p.mAnimFlags & ANIM_TAIL_COLOUR_TRACK)
        ? colourTrackAt(p, readLE16(s + S_TAIL_TRACK), strip->mTailNow)
        : strip->mTailNow;
    if (changed)
        strip->mTail[c] = tailMode ? applyEnvelopeToColour(tailNow, p.mEnvelope) : head;
    else
        strip->mTail[c] = tailNow;
}

// ---- Births ----

bool cEffect2DEmitter::birthParticle(cEffect2DParticle& p) {
    // The order matters: placeOnShape fills the result that motionBirth takes, and the kind births
    // come last because they use the particle's envelope and position. Kinds other than the sprite
    // and the three strips go to birthModel.
    Effect2DShapeResult shape;
    placeOnShape(p, &shape);
    envelopeBirth(p);
    motionBirth(p, shape);
    switch (mKind) {
        case Sprite: birthSprite(p); break;
        case Ribbon:
        case TexturedStrip:
        case LineStrip: birthStrip(p); break;
        default: birthModel(p); break;
    }
    return true;
}

namespace {

// Gathers the frame settings from the start of the kind block, which sprites, ribbons and textured
// strips read the same way. Start frame and pattern are each a base byte followed by a range byte.
Effect2DFrameSettings frameSettings(const u8* k) {
    Effect2DFrameSettings s{};
    s.mFlipFlags = readLE16(k + K_FRAME_FLAGS);
    s.mStartBase = k[K_START_FRAME];
    s.mStartRange = k[K_START_FRAME + 1];
    s.mStep = readLEF32(k + K_FRAME_STEP);
    s.mLimit = readLEF32(k + K_FRAME_LIMIT);
    s.mPatternBase = k[K_PATTERN];
    s.mPatternRange = k[K_PATTERN + 1];
    return s;
}

}  // namespace

// Fills both buffers of each animated value, so the previous buffer is already usable before the
// first step. Each value comes from a track if the block has one, else from a random range. The
// flags set here decide which branch stepSprite takes later.
void cEffect2DEmitter::birthSprite(cEffect2DParticle& p) {
    auto& f = *kindFields<Effect2DSpriteFields>(p);
    const u32 flip = initFrameAnim(p, f.mFrame, frameSettings(mpKindBlock));
    initPassWords(p, flip);
    initIntensity(p);
    s32 input = 0;
    const u32 colour = initColour(p, &input);
    // A live track needs its random input again on each step, so that is stored in place of the
    // colour.
    f.mColourNow = (p.mAnimFlags & ANIM_COLOUR_TRACK) ? static_cast<u32>(input) : colour;
    f.mColour[0] = f.mColour[1] = applyEnvelopeToColour(colour, p.mEnvelope);
    initScale(p);
    // Size.
    bool sizeLive = false;
    if (const u8* track = blockTrack(mpKindBlock, readLE32(mpKindBlock + K_SIZE_TRACK), ParticleTrack::kVector2Key)) {
        // Braced initialisers run left to right, so the x value is drawn before the y value.
        const f32 r2[2] = {randomFloat(), randomFloat()};
        f32 v[2];
        ParticleTrack::evaluateVector2Track(v, track, trackInput(track, &p), r2);
        // A track may go below zero, and such a size is held at 0: -0.5 becomes 0.
        f.mSize[0] = v[0] > 0.0f ? v[0] : 0.0f;
        f.mSize[1] = v[1] > 0.0f ? v[1] : 0.0f;
        if (ParticleTrack::isLive(readLE32(track))) {
            sizeLive = true;
            p.mAnimFlags |= ANIM_SIZE_TRACK;
            // With a live track the speed fields hold the two random inputs instead of speeds.
            // stepSprite passes them back to the track, so they must not be added to the size.
            f.mSizeSpeed[0] = r2[0];
            f.mSizeSpeed[1] = r2[1];
        }
    } else {
        f.mSize[0] = randomRange(mpKindBlock + K_WIDTH);
        f.mSize[1] = randomRange(mpKindBlock + K_HEIGHT);
    }
    // A track that isn't live has only set the starting size, so the speed ranges still apply.
    // This keeps the track flag and the speed flag from both being set here.
    if (!sizeLive) {
        f.mSizeSpeed[0] = randomRange(mpKindBlock + K_WIDTH_SPEED);
        f.mSizeSpeed[1] = randomRange(mpKindBlock + K_HEIGHT_SPEED);
        if (f.mSizeSpeed[0] != 0.0f || f.mSizeSpeed[1] != 0.0f) p.mAnimFlags |= ANIM_SIZE_SPEED;
    }
    for (u32 b = 0; b < 2; ++b) {
        // mSize stays unscaled and the scaled result goes in the buffers, which lets a later step
        // apply a new scale without compounding the old one.
        f.mWidth[b] = p.mScale * f.mSize[0];
        f.mHeight[b] = p.mScale * f.mSize[1];
    }
    // Rotation.
    f32 rotation;
    bool rotationLive = false;
    if (const u8* track =
            blockTrack(mpKindBlock, readLE32(mpKindBlock + K_ROTATION_TRACK), ParticleTrack::kScalarKey)) {
        const f32 r = randomFloat();
        rotation = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
        if (ParticleTrack::isLive(readLE32(track))) {
            rotationLive = true;
            p.mAnimFlags |= ANIM_ROTATION_TRACK;
            // As with the size, the speed field holds the track's random input while the track is
            // live.
            f.mRotationSpeed = r;
        }
    } else {
        rotation = randomRange(mpKindBlock + K_ROTATION);
    }
    if (!rotationLive) {
        f.mRotationSpeed = randomRange(mpKindBlock + K_ROTATION_SPEED);
        if (f.mRotationSpeed != 0.0f) {
            p.mAnimFlags |= ANIM_ROTATION_SPEED;
            // With the flag's low bit set, about half of the sprites turn the other way. The
            // random number is drawn only if that bit is set and the speed isn't zero.
            if ((readLE32(mpKindBlock + K_SPRITE_FLAGS) & 1u) && (randomInt() & 1u))
                f.mRotationSpeed = -f.mRotationSpeed;
        }
    }
    f.mRotation[0] = f.mRotation[1] = rotation;
    callParticleHook(p, f.mColour, nullptr, true);
}

// A strip's head and tail colours.
void cEffect2DEmitter::birthStripColours(cEffect2DParticle& p, Effect2DStripColours* colours) {
    // Expects p.mEnvelope to be set already, and sets the track flags that stepColours relies on.
    // The head comes first because a strip without a colour gradient copies it to the tail.
    const u8* s = stripFields();
    s32 input = 0;
    const u32 head = initColour(p, &input);
    colours->mHeadNow = (p.mAnimFlags & ANIM_COLOUR_TRACK) ? static_cast<u32>(input) : head;
    colours->mHead[0] = colours->mHead[1] = applyEnvelopeToColour(head, p.mEnvelope);
    if (s[S_GRADIENT] & 0xF) {
        u32 tail;
        if (const u8* track = blockTrack(mpKindBlock, readLE16(s + S_TAIL_TRACK), ParticleTrack::kColorKey)) {
            const u32 r = randomInt();
            // Gives an input from 0 to 256. The low byte is used unless it is zero, when bit 8
            // picks an end: 0x1234 gives 52, 0x1200 gives 0 and 0x1300 gives 256.
            const u32 in = (r & 0xFF) ? (r & 0xFF) : (r & 0x100);
            ParticleTrack::evaluateColorTrack(&tail, track, trackInput(track, &p), in);
            const bool live = ParticleTrack::isLive(readLE32(track));
            if (live) p.mAnimFlags |= ANIM_TAIL_COLOUR_TRACK;
            colours->mTailNow = live ? in : tail;
        } else {
            tail = pickColour(mColourA2, mColourB2);
            colours->mTailNow = tail;
        }
        colours->mTail[0] = colours->mTail[1] = applyEnvelopeToColour(tail, p.mEnvelope);
    } else {
        colours->mTailNow = head;
        colours->mTail[0] = colours->mTail[1] = colours->mHead[0];
    }
}

// A ribbon's head and tail widths and their speeds.
void cEffect2DEmitter::birthRibbonWidths(cEffect2DParticle& p, Effect2DRibbonFields* ribbon) {
    // Needs p.mScale, so initScale must have run. The "now" widths are kept unscaled for
    // stepRibbon, and the scaled ones go in both buffers.
    const u8* s = stripFields();
    // Width and its speed from a track at +trackAt or the ranges.
    const auto width = [&](u32 trackAt, u32 rangeAt, u32 speedAt, u32 trackBit, u32 speedBit, f32* speed) {
        f32 w;
        if (const u8* track = blockTrack(mpKindBlock, readLE16(s + trackAt), ParticleTrack::kScalarKey)) {
            const f32 r = randomFloat();
            w = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
            // Only track values are clamped to zero; a width drawn from the range is used as it
            // comes.
            if (w < 0.0f) w = 0.0f;
            if (ParticleTrack::isLive(readLE32(track))) {
                p.mAnimFlags |= trackBit;
                *speed = r;
                return w;
            }
        } else {
            w = randomRange(s + rangeAt);
        }
        *speed = randomRange(s + speedAt);
        if (*speed != 0.0f) p.mAnimFlags |= speedBit;
        return w;
    };
    ribbon->mHeadWidthNow = width(S_HEAD_WIDTH_TRACK, S_HEAD_WIDTH, S_HEAD_WIDTH_SPEED, ANIM_HEAD_WIDTH_TRACK,
                                  ANIM_HEAD_WIDTH_SPEED, &ribbon->mHeadWidthSpeed);
    if (s[S_WIDTH_GRADIENT] & 0xF) {
        ribbon->mTailWidthNow = width(S_TAIL_WIDTH_TRACK, S_TAIL_WIDTH, S_TAIL_WIDTH_SPEED, ANIM_TAIL_WIDTH_TRACK,
                                      ANIM_TAIL_WIDTH_SPEED, &ribbon->mTailWidthSpeed);
    } else {
        // Without a width gradient the tail copies the head and sets no tail flags. No random
        // numbers are drawn for it either.
        ribbon->mTailWidthNow = ribbon->mHeadWidthNow;
        ribbon->mTailWidthSpeed = ribbon->mHeadWidthSpeed;
    }
    for (u32 b = 0; b < 2; ++b) {
        ribbon->mHeadWidth[b] = p.mScale * ribbon->mHeadWidthNow;
        ribbon->mTailWidth[b] = p.mScale * ribbon->mTailWidthNow;
    }
}

// A strip's points: an outline's or a line's from its shape, else a trail
// with every point at the particle's position.
void cEffect2DEmitter::birthStripPoints(cEffect2DParticle& p) {
    // The count is also 0 when the emitter has no point area, so this return must stay ahead of
    // the first pointOffsets call.
    const u32 n = p.mPointCount;
    if (!n) return;
    const u8* shape = shapeBlock(p.mShapeMode);
    if (p.mShapeMode == 1 && shape) {
        auto* st = reinterpret_cast<Effect2DOutlineState*>(pointOffsets(p, 2));
        bool extentLive = false;
        if (const u8* track = blockTrack(mpKindBlock, readLE32(shape + SH1_EXTENT_TRACK), ParticleTrack::kVector2Key)) {
            const f32 r2[2] = {randomFloat(), randomFloat()};
            ParticleTrack::evaluateVector2Track(st->mExtent, track, trackInput(track, &p), r2);
            if (ParticleTrack::isLive(readLE32(track))) {
                extentLive = true;
                p.mAnimFlags |= ANIM_SIZE_TRACK;
                // The speeds carry the track's random inputs here, and stepPoints hands them back
                // to the same track.
                st->mExtentSpeed[0] = r2[0];
                st->mExtentSpeed[1] = r2[1];
            }
        } else {
            st->mExtent[0] = randomRange(shape + SH1_EXTENT_X);
            st->mExtent[1] = randomRange(shape + SH1_EXTENT_Y);
        }
        if (!extentLive) {
            st->mExtentSpeed[0] = randomRange(shape + SH1_EXTENT_SPEED_X);
            st->mExtentSpeed[1] = randomRange(shape + SH1_EXTENT_SPEED_Y);
            if (st->mExtentSpeed[0] != 0.0f || st->mExtentSpeed[1] != 0.0f) p.mAnimFlags |= ANIM_SIZE_SPEED;
        }
        st->mAngle = 0.0f;
    }
    // Outline and line keep their angle in different state types, so pointers to the angle and its
    // speed are picked first and the angle code below serves both.
    if ((p.mShapeMode == 1 || p.mShapeMode == 2) && shape) {
        const bool outline = p.mShapeMode == 1;
        f32* angle;
        f32* angleSpeed;
        if (outline) {
            auto* st = reinterpret_cast<Effect2DOutlineState*>(pointOffsets(p, 2));
            angle = &st->mAngle;
            angleSpeed = &st->mAngleSpeed;
        } else {
            auto* st = reinterpret_cast<Effect2DLineState*>(pointOffsets(p, 2));
            bool lengthLive = false;
            if (const u8* track =
                    blockTrack(mpKindBlock, readLE32(shape + SH2_LENGTH_TRACK), ParticleTrack::kScalarKey)) {
                const f32 r = randomFloat();
                st->mLength = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
                if (ParticleTrack::isLive(readLE32(track))) {
                    lengthLive = true;
                    p.mAnimFlags |= ANIM_LENGTH_TRACK;
                    st->mLengthSpeed = r;
                }
            } else {
                st->mLength = randomRange(shape + SH2_LENGTH);
            }
            if (!lengthLive) {
                st->mLengthSpeed = randomRange(shape + SH2_LENGTH_SPEED);
                if (st->mLengthSpeed != 0.0f) p.mAnimFlags |= ANIM_LENGTH_SPEED;
            }
            angle = &st->mAngle;
            angleSpeed = &st->mAngleSpeed;
        }
        const u32 angleAt = outline ? SH1_ANGLE : SH2_ANGLE;
        const u32 speedAt = outline ? SH1_ANGLE_SPEED : SH2_ANGLE_SPEED;
        const u32 trackAt = outline ? SH1_ANGLE_TRACK : SH2_ANGLE_TRACK;
        const u32 signAt = outline ? SH1_SIGN : SH2_SIGN;
        bool angleLive = false;
        if (const u8* track = blockTrack(mpKindBlock, readLE32(shape + trackAt), ParticleTrack::kScalarKey)) {
            const f32 r = randomFloat();
            *angle = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), r);
            if (ParticleTrack::isLive(readLE32(track))) {
                angleLive = true;
                p.mAnimFlags |= ANIM_ROTATION_TRACK;
                *angleSpeed = r;
            }
        } else {
            *angle = randomRange(shape + angleAt);
        }
        if (!angleLive) {
            *angleSpeed = randomRange(shape + speedAt);
            if (*angleSpeed != 0.0f) {
                p.mAnimFlags |= ANIM_ROTATION_SPEED;
                // A nonzero sign word lets a random bit reverse the rotation, and only a nonzero
                // speed gets this far.
                if (readLE32(shape + signAt) && (randomInt() & 1u)) *angleSpeed = -*angleSpeed;
            }
        }
        if (outline)
            buildOutlinePoints(p, shape, true);
        else
            buildLinePoints(p, shape, true);
    } else {
        // A trail: every point at the particle's position.
        f32* o0 = pointOffsets(p, 0);
        // The offsets are relative to the particle and so start at zero, while the history holds
        // positions. stepTrailPoints subtracts one from the other later.
        f32* o1 = pointOffsets(p, 1);
        f32* history = pointOffsets(p, 2);
        for (u32 i = 0; i < n; ++i) {
            o0[2 * i] = o0[2 * i + 1] = o1[2 * i] = o1[2 * i + 1] = 0.0f;
            history[2 * i] = p.mPosition[p.current()][0];
            history[2 * i + 1] = p.mPosition[p.current()][1];
        }
    }
}

// Sets the shape mode and point count before anything touches the points. The scale must come
// before the widths and points, which multiply by it, and the hook runs last on the finished
// colours.
void cEffect2DEmitter::birthStrip(cEffect2DParticle& p) {
    const u8* s = stripFields();
    const u32 word = readLE16(s + S_WORD);
    p.mShapeMode = static_cast<u8>(word & 0xF);
    // The word splits into mode and count: 0x0501 gives mode 1 with 5 points. Without a point area
    // the count is forced to 0, which makes the point code do nothing.
    p.mPointCount = mKindOffset ? static_cast<u8>(word >> 8) : 0;
    Effect2DStripColours* colours;
    Effect2DRibbonFields* ribbon = nullptr;
    if (mKind == LineStrip) {
        colours = &kindFields<Effect2DLineStripFields>(p)->mColours;
        // A line strip has no frame animation to supply flip bits, so it passes 0.
        initPassWords(p, 0);
    } else {
        Effect2DFrameAnim* frame;
        if (mKind == Ribbon) {
            ribbon = kindFields<Effect2DRibbonFields>(p);
            frame = &ribbon->mFrame;
            colours = &ribbon->mColours;
        } else {
            auto* t = kindFields<Effect2DTexturedStripFields>(p);
            frame = &t->mFrame;
            colours = &t->mColours;
        }
        initPassWords(p, initFrameAnim(p, *frame, frameSettings(mpKindBlock)));
    }
    initIntensity(p);
    birthStripColours(p, colours);
    initScale(p);
    if (ribbon) birthRibbonWidths(p, ribbon);
    birthStripPoints(p);
    callParticleHook(p, colours->mHead, colours->mTail, true);
}

// ---- Point shapes ----

void cEffect2DEmitter::orientationMatrix(const cEffect2DParticle& p, f32 angle, f32 m[2][2]) {
    // Builds a rotation whose first row is the direction of the shape's x axis. For a particle
    // that has moved, the heading is added to the angle: with angle 0 and motion along +y, the
    // point (1, 0) lands on (0, 1).
    f32 c = tableCos(angle), s = tableSin(angle);
    if (p.mStatus & P::STATUS_MOVED) {
        const f32* d = reinterpret_cast<const f32*>(reinterpret_cast<const u8*>(&p) + mMotionOffset);
        const f32 len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        // A motion too short to give a direction leaves just the plain angle, and avoids dividing
        // by a length near zero.
        if (len >= kVxEpsilon) {
            f32 dx = d[0] / len, dy = d[1] / len;
            // A heading almost exactly along -x is snapped to a clean half turn, which drops the
            // small y part.
            if (dx < -0.999f) {
                dx = -1.0f;
                dy = 0.0f;
            }
            // Both results need the old sine and cosine, so they are worked out before either is
            // replaced.
            const f32 nc = c * dx - s * dy, ns = s * dx + c * dy;
            c = nc;
            s = ns;
        }
    }
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
}

// Scales the stored points by extent and particle scale, then rotates them. The point (0.5, 0)
// with extent (4, 2) and scale 2 becomes (4, 0), and with a heading along +y it ends up at (0, 4).
void cEffect2DEmitter::buildOutlinePoints(cEffect2DParticle& p, const u8* shape, bool atBirth) {
    const auto* st = reinterpret_cast<const Effect2DOutlineState*>(pointOffsets(p, 2));
    f32 m[2][2];
    orientationMatrix(p, st->mAngle, m);
    f32* cur = pointOffsets(p, p.current());
    f32* prev = pointOffsets(p, p.previous());
    for (u32 i = 0; i < p.mPointCount; ++i) {
        const f32 x = readLEF32(shape + SH1_POINTS + 8 * i) * st->mExtent[0] * p.mScale;
        const f32 y = readLEF32(shape + SH1_POINTS + 8 * i + 4) * st->mExtent[1] * p.mScale;
        cur[2 * i] = x * m[0][0] + y * m[1][0];
        cur[2 * i + 1] = x * m[0][1] + y * m[1][1];
        // At birth there is no earlier shape, so the previous buffer gets the same points.
        if (atBirth) {
            prev[2 * i] = cur[2 * i];
            prev[2 * i + 1] = cur[2 * i + 1];
        }
    }
}

void cEffect2DEmitter::buildLinePoints(cEffect2DParticle& p, const u8* shape, bool atBirth) {
    (void)shape;
    // Spreads the points evenly from the particle's position to the full length. Five points over
    // length 8 at scale 1 fall at 0, 2, 4, 6 and 8. They have no y part, so only the first matrix
    // row is used.
    const auto* st = reinterpret_cast<const Effect2DLineState*>(pointOffsets(p, 2));
    const u32 n = p.mPointCount;
    // A one-point line is that point at the particle's position.
    const f32 step = n > 1 ? p.mScale * st->mLength / static_cast<f32>(n - 1) : 0.0f;
    f32 m[2][2];
    orientationMatrix(p, st->mAngle, m);
    f32* cur = pointOffsets(p, p.current());
    f32* prev = pointOffsets(p, p.previous());
    for (u32 i = 0; i < n; ++i) {
        const f32 x = static_cast<f32>(i) * step;
        cur[2 * i] = x * m[0][0];
        cur[2 * i + 1] = x * m[0][1];
        if (atBirth) {
            prev[2 * i] = cur[2 * i];
            prev[2 * i + 1] = cur[2 * i + 1];
        }
    }
}

void cEffect2DEmitter::stepTrailPoints(cEffect2DParticle& p) {
    const u32 n = p.mPointCount;
    // With no points, n - 1 would wrap round to a huge unsigned index.
    if (n == 0) return;
    f32* history = pointOffsets(p, 2);
    // Moves from the oldest end so that each entry is copied before it is overwritten. With x
    // history 10, 7, 5 and a new position 12 the result is 12, 10, 7.
    for (u32 i = n - 1; i >= 1; --i) {
        history[2 * i] = history[2 * i - 2];
        history[2 * i + 1] = history[2 * i - 1];
    }
    const f32* pos = p.mPosition[p.current()];
    history[0] = pos[0];
    history[1] = pos[1];
    f32* cur = pointOffsets(p, p.current());
    for (u32 i = 0; i < n; ++i) {
        // The whole run is recomputed since the offsets are relative to a position that has moved.
        // For the history 12, 10, 7 they are 0, -2 and -5, so point 0 sits on the particle.
        cur[2 * i] = history[2 * i] - pos[0];
        cur[2 * i + 1] = history[2 * i + 1] - pos[1];
    }
}

bool cEffect2DEmitter::stepPoints(cEffect2DParticle& p, const u8* shape) {
    // Having no points is not a failure, so the strip goes on.
    if (p.mPointCount == 0) return true;
    if (!shape || (p.mShapeMode != 1 && p.mShapeMode != 2)) {
        stepTrailPoints(p);
        return true;
    }
    const bool outline = p.mShapeMode == 1;
    f32* angle;
    f32 angleSpeedValue;
    f32* angleSpeed;
    if (outline) {
        auto* st = reinterpret_cast<Effect2DOutlineState*>(pointOffsets(p, 2));
        if (p.mAnimFlags & ANIM_SIZE_TRACK) {
            if (const u8* track =
                    blockTrack(mpKindBlock, readLE32(shape + SH1_EXTENT_TRACK), ParticleTrack::kVector2Key))
                ParticleTrack::evaluateVector2Track(st->mExtent, track, trackInput(track, &p), st->mExtentSpeed);
        } else if (p.mAnimFlags & ANIM_SIZE_SPEED) {
            // Unlike the line length below, the extents have no zero test, so one that falls below
            // zero mirrors the outline on that axis.
            st->mExtent[0] += st->mExtentSpeed[0];
            st->mExtent[1] += st->mExtentSpeed[1];
        }
        angle = &st->mAngle;
        angleSpeed = &st->mAngleSpeed;
    } else {
        auto* st = reinterpret_cast<Effect2DLineState*>(pointOffsets(p, 2));
        if (p.mAnimFlags & ANIM_LENGTH_TRACK) {
            if (const u8* track =
                    blockTrack(mpKindBlock, readLE32(shape + SH2_LENGTH_TRACK), ParticleTrack::kScalarKey))
                st->mLength = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), st->mLengthSpeed);
        } else if (p.mAnimFlags & ANIM_LENGTH_SPEED) {
            st->mLength += st->mLengthSpeed;
            // A line that shrinks to nothing makes the step fail: length 3 with speed -1 gives 2,
            // 1 and then false. A length taken from a track isn't tested.
            if (st->mLength <= 0.0f) return false;
        }
        angle = &st->mAngle;
        angleSpeed = &st->mAngleSpeed;
    }
    // Either a speed or the track's random input, depending on the flags below. As a speed it is
    // added before damping: 0.4 with damping 0.5 turns the shape by 0.4, then by 0.2.
    angleSpeedValue = *angleSpeed;
    if (p.mAnimFlags & ANIM_ROTATION_TRACK) {
        if (const u8* track = blockTrack(mpKindBlock, readLE32(shape + (outline ? SH1_ANGLE_TRACK : SH2_ANGLE_TRACK)),
                                         ParticleTrack::kScalarKey))
            *angle = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), angleSpeedValue);
    } else if (p.mAnimFlags & ANIM_ROTATION_SPEED) {
        *angle += angleSpeedValue;
        *angleSpeed = angleSpeedValue * readLEF32(shape + (outline ? SH1_DAMPING : SH2_DAMPING));
    }
    if (outline)
        buildOutlinePoints(p, shape, false);
    else
        buildLinePoints(p, shape, false);
    return true;
}

// ---- Steps ----

bool cEffect2DEmitter::stepParticle(cEffect2DParticle& p) {
    // A false result from any kind's step is passed straight to the caller. The steps return at
    // once on failure, so the values after that point, and the hook, are left out.
    switch (mKind) {
        case Sprite: return stepSprite(p);
        case Ribbon: return stepRibbon(p);
        case TexturedStrip: return stepTexturedStrip(p);
        case LineStrip: return stepLineStrip(p);
        default: return stepModel(p);
    }
}

bool cEffect2DEmitter::stepSprite(cEffect2DParticle& p) {
    auto& f = *kindFields<Effect2DSpriteFields>(p);
    // Motion and envelope go first because the colours depend on the envelope status and the later
    // values write to the current buffer.
    if (!stepMotionAndEnvelope(p)) return false;
    if (!stepFrameAnim(p, f.mFrame, readLEF32(mpKindBlock + K_FRAME_LIMIT))) return false;
    stepIntensity(p);
    stepColours(p, f.mColour, &f.mColourNow, nullptr);
    if (!stepScale(p)) return false;
    if (p.mAnimFlags & ANIM_SIZE_TRACK) {
        if (const u8* track =
                blockTrack(mpKindBlock, readLE32(mpKindBlock + K_SIZE_TRACK), ParticleTrack::kVector2Key)) {
            f32 v[2];
            ParticleTrack::evaluateVector2Track(v, track, trackInput(track, &p), f.mSizeSpeed);
            f.mSize[0] = v[0] > 0.0f ? v[0] : 0.0f;
            f.mSize[1] = v[1] > 0.0f ? v[1] : 0.0f;
        }
    } else if (p.mAnimFlags & ANIM_SIZE_SPEED) {
        f.mSize[0] += f.mSizeSpeed[0];
        f.mSize[1] += f.mSizeSpeed[1];
        // Only sizes changed by speed can fail the step. Size 4 with speed -1 gives 3, 2, 1 and
        // false on the fourth step, whereas a track that reaches zero just gives a zero size.
        if (f.mSize[0] <= 0.0f || f.mSize[1] <= 0.0f) return false;
    }
    const u32 c = p.current();
    // Must follow stepScale, so that the new scale is applied to the unscaled size.
    f.mWidth[c] = f.mSize[0] * p.mScale;
    f.mHeight[c] = f.mSize[1] * p.mScale;
    if (p.mAnimFlags & ANIM_ROTATION_TRACK) {
        if (const u8* track =
                blockTrack(mpKindBlock, readLE32(mpKindBlock + K_ROTATION_TRACK), ParticleTrack::kScalarKey))
            f.mRotation[c] = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), f.mRotationSpeed);
    } else if (p.mAnimFlags & ANIM_ROTATION_SPEED) {
        // Rotation has no separate running value, so the previous buffer is its memory. From 0
        // with speed 0.2 and damping 0.5 it goes to 0.2, 0.3 and 0.35, as the speed is damped
        // after use.
        f.mRotation[c] = f.mRotation[p.previous()] + f.mRotationSpeed;
        f.mRotationSpeed *= readLEF32(mpKindBlock + K_ROTATION_DAMPING);
    } else {
        f.mRotation[c] = f.mRotation[p.previous()];
    }
    callParticleHook(p, f.mColour, nullptr, false);
    return true;
}

// The steps the strip kinds share after their frame animation: the
// intensity, the head and tail colours and the scale.
bool cEffect2DEmitter::stepStripColoursAndScale(cEffect2DParticle& p, Effect2DStripColours* colours) {
    // Runs after stepMotionAndEnvelope, whose envelope status stepColours tests. The result is
    // that of stepScale, so widths and points should be built only when it is true.
    stepIntensity(p);
    stepColours(p, nullptr, nullptr, colours);
    return stepScale(p);
}

bool cEffect2DEmitter::stepRibbon(cEffect2DParticle& p) {
    if (!stepMotionAndEnvelope(p)) return false;
    auto* ribbon = kindFields<Effect2DRibbonFields>(p);
    if (!stepFrameAnim(p, ribbon->mFrame, readLEF32(mpKindBlock + K_FRAME_LIMIT))) return false;
    if (!stepStripColoursAndScale(p, &ribbon->mColours)) return false;
    const u8* s = stripFields();
    // Steps one unscaled width and returns false once a speed has brought it to zero or below. A
    // track value is clamped to zero instead and the ribbon continues. The speed argument is the
    // track's random input while the track flag is set.
    const auto width = [&](u32 trackAt, u32 trackBit, u32 speedBit, f32* w, f32* speed) {
        if (p.mAnimFlags & trackBit) {
            if (const u8* track = blockTrack(mpKindBlock, readLE16(s + trackAt), ParticleTrack::kScalarKey)) {
                const f32 v = ParticleTrack::evaluateScalarTrack(track, trackInput(track, &p), *speed);
                *w = v > 0.0f ? v : 0.0f;
            }
        } else if (p.mAnimFlags & speedBit) {
            *w += *speed;
            if (*w <= 0.0f) return false;
        }
        return true;
    };
    const u32 c = p.current();
    if (!width(S_HEAD_WIDTH_TRACK, ANIM_HEAD_WIDTH_TRACK, ANIM_HEAD_WIDTH_SPEED, &ribbon->mHeadWidthNow,
               &ribbon->mHeadWidthSpeed))
        return false;
    ribbon->mHeadWidth[c] = ribbon->mHeadWidthNow * p.mScale;
    // This must be the same test as at birth, where the tail's flags and speed are set up only for
    // a width gradient. Otherwise the tail takes the head's scaled width.
    if (s[S_WIDTH_GRADIENT] & 0xF) {
        if (!width(S_TAIL_WIDTH_TRACK, ANIM_TAIL_WIDTH_TRACK, ANIM_TAIL_WIDTH_SPEED, &ribbon->mTailWidthNow,
                   &ribbon->mTailWidthSpeed))
            return false;
        ribbon->mTailWidth[c] = ribbon->mTailWidthNow * p.mScale;
    } else {
        ribbon->mTailWidth[c] = ribbon->mHeadWidth[c];
    }
    // Points come after motion and scale because they use the current position, heading and scale.
    if (!stepPoints(p, shapeBlock(p.mShapeMode))) return false;
    callParticleHook(p, ribbon->mColours.mHead, ribbon->mColours.mTail, false);
    return true;
}

// Follows the ribbon's order without the width stage: motion, frames, colours and scale, points,
// then the hook.
bool cEffect2DEmitter::stepTexturedStrip(cEffect2DParticle& p) {
    if (!stepMotionAndEnvelope(p)) return false;
    auto* t = kindFields<Effect2DTexturedStripFields>(p);
    if (!stepFrameAnim(p, t->mFrame, readLEF32(mpKindBlock + K_FRAME_LIMIT))) return false;
    if (!stepStripColoursAndScale(p, &t->mColours)) return false;
    if (!stepPoints(p, shapeBlock(p.mShapeMode))) return false;
    callParticleHook(p, t->mColours.mHead, t->mColours.mTail, false);
    return true;
}

// The shortest of the strip steps, with neither frame animation nor widths. The hook is still
// reached only if the motion, scale and points have all succeeded.
bool cEffect2DEmitter::stepLineStrip(cEffect2DParticle& p) {
    if (!stepMotionAndEnvelope(p)) return false;
    auto* colours = &kindFields<Effect2DLineStripFields>(p)->mColours;
    if (!stepStripColoursAndScale(p, colours)) return false;
    if (!stepPoints(p, shapeBlock(p.mShapeMode))) return false;
    callParticleHook(p, colours->mHead, colours->mTail, false);
    return true;
}
