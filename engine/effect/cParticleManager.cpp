/*
 * Gives a particle generator its shared services: a random seed, draw settings, vibration,
 * culling, track evaluation between two steps, and the life envelope that sets a particle's alpha.
 * Bits 12-15 of mMode choose the envelope's kind: initLife fills the matching layout inside the
 * particle's record, and updateLife must step it under the same kind until it answers false.
 * Lengths and random inputs come from a table indexed by one running counter, which pickSeed sets,
 * so the order of the draws decides what a given seed produces. Block readers check sizes and
 * offsets before they read and fall back to zero or off when data is absent.
 */
#include "engine/effect/cParticleManager.h"

#include <algorithm>
#include <cstring>

#include "engine/app/rVibration.h"
#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sVibration.h"

VX_DTI_DEFINE(cParticleManager, VxObject, VxDTI::ATTR_ABSTRACT);

// Cancels a vibration that was started with the stop flag; one started without it is left alone.
cParticleManager::~cParticleManager() { stopVibration(); }

// Answers one seed from the block's table. With two or more entries a random one is chosen,
// otherwise the first is used without drawing for an index. A negative entry asks for a random
// seed from 0 to 4095; other entries give their low 16 bits. A missing or short block gives 0.
u32 cParticleManager::drawSeed(const u8* block, u32 bytes) {
    if (!block || bytes < kSeedTableOffset + 4) return 0;
    // The seed table runs from offset 16 to the end of the block.
    u32 n = block[15];
    // The stored count is held to what the block has room for: with 28 bytes and a count of 5,
    // only (28 - 16) / 4 = 3 entries can be chosen.
    const u32 room = (bytes - kSeedTableOffset) / 4;
    if (n > room) n = room;
    sEffect* fx = sEffect::getInstance();
    s32 seed = static_cast<s32>(readLE32(block + kSeedTableOffset));
    if (n >= 2) seed = static_cast<s32>(readLE32(block + kSeedTableOffset + 4 * ((fx ? fx->random(false) : 0u) % n)));
    if (seed < 0) return (fx ? fx->random(false) : 0u) & 0xFFF;
    return static_cast<u32>(seed) & 0xFFFF;
}

// Restarts the random sequence: the counter begins at the seed, so equal seeds followed by the
// same draws give equal values.
void cParticleManager::pickSeed(const u8* block, u32 bytes) {
    mSeed = static_cast<u16>(drawSeed(block, bytes));
    mRandomBase = mRandomCounter = mSeed;
}

// Takes the effect's position between two steps as a fraction and as a whole number held to 0-256.
// Only the whole number is clamped here, so users of the fraction must allow for values outside
// 0-1. Without an effect both keep their last values.
void cParticleManager::syncFrame() {
    if (!mpEffect) return;
    mFrameFraction = mpEffect->mTimeInterpolationRate;
    const s32 f = mpEffect->mTimeInterpolationFix;
    mFrameWord = f < 0 ? 0u : f > 256 ? 256u : static_cast<u32>(f);
}

// An explicit source wins over the block's own settings, which are found through a 16-bit offset
// where 0 means none. The output is filled in every case, zeroed when there are no settings.
bool cParticleManager::copyDrawSettings(u8* out, const u8* source, const u8* block, u32 bytes) const {
    if (!source && block && bytes >= kDrawSettingField + 2) {
        const u32 at = readLE16(block + kDrawSettingField);
        if (at != 0 && u64{at} + kDrawSettingBytes <= bytes) source = block + at;
    }
    if (!source) {
        std::memset(out, 0, kDrawSettingBytes);
        return false;
    }
    std::memcpy(out, source, kDrawSettingBytes);
    const sEffect* fx = sEffect::getInstance();
    // Settings with the position flag are refused while the effect system has occlusion drawing
    // off. The answer is then false although the output holds the copied settings.
    const bool position = (readLE32(out) & 0x2u) != 0;
    return !(position && fx && !fx->mOcclusionParticleDraw);
}

// Copies the draw block found through an offset in the given block. The size is cleared first, so
// a failed load leaves no block in force, even after an earlier success.
bool cParticleManager::loadDrawBlock(const u8* blockB, u32 bytes) {
    mDrawBlockSize = 0;
    if (!blockB || bytes < kDrawBlockField + 2) return false;
    const u32 at = readLE16(blockB + kDrawBlockField);
    if (at == 0 || u64{at} + kDrawBlockBytes > bytes) return false;
    // The longer form, which also carries the track offset, is taken when it fits in the block;
    // otherwise the short form is copied and the rest stays zero. The stored size tells
    // updateAlphaRange which one it has.
    const u32 n = u64{at} + kDrawBlockTrackBytes <= bytes ? kDrawBlockTrackBytes : kDrawBlockBytes;
    std::memset(mDrawBlock, 0, sizeof mDrawBlock);
    std::memcpy(mDrawBlock, blockB + at, n);
    mDrawBlockSize = static_cast<u8>(n);
    return true;
}

// Refreshes the two alpha limits in the local copy of the draw block from a track. The track
// offset counts from the start of the given block, not from the copy, so the same block as in
// loadDrawBlock is needed.
void cParticleManager::updateAlphaRange(const u8* blockB, u32 bytes) {
    if (mDrawBlockSize < kDrawBlockTrackBytes || !blockB) return;
    const u32 offset = readLE32(mDrawBlock + 28);
    const u8* track =
        offset ? ParticleTrack::resolveTrack(blockB, offset, blockB + bytes, ParticleTrack::kScalarKey) : nullptr;
    if (!track) return;
    const u32 input = trackInputPrevious(track);
    // The random inputs 0 and 1 give the two ends of the track's range. The high end is clamped to
    // at least the low one: results of 0.7 and 0.4 store 0.7 twice.
    const f32 low = std::clamp(ParticleTrack::evaluateScalarTrack(track, input, 0.0f), 0.0f, 1.0f);
    const f32 high = std::clamp(ParticleTrack::evaluateScalarTrack(track, input, 1.0f), low, 1.0f);
    u32 bits[2];
    std::memcpy(&bits[0], &low, 4);
    std::memcpy(&bits[1], &high, 4);
    writeLE32(mDrawBlock + 8, bits[0]);
    writeLE32(mDrawBlock + 12, bits[1]);
}

// Requests a vibration by the mode byte: 1 passes no place, 2 uses the position, and 3 follows the
// effect's live parent at the joint, falling back to the position when there is no parent. Modes 0
// and above 3 request nothing.
void cParticleManager::startVibration(const u8* block, u32 bytes, cResource* data, const VxVector4& position,
                                      s32 joint) {
    const sEffect* fx = sEffect::getInstance();
    sVibration* vibration = sVibration::getInstance();
    if (!fx || !fx->mVibrationEnable || !vibration || !block || bytes < kVibrationBytes) return;
    const u32 mode = block[0x31];
    if (mode == 0 || mode > 3) return;
    // Data of any other class is passed on as null rather than cast.
    rVibration* resource = data && data->isKindOf(&rVibration::DTI) ? static_cast<rVibration*>(data) : nullptr;
    // Two bytes are packed into separate halves of the tag: 5 at 0x32 and 2 at 0x33 give 0x20005.
    const u32 tag = (u32{block[0x33]} << 16) | block[0x32];
    const u32 parameter = readLE32(block + 0x34);
    const u32 pattern = readLE16(block + 0x38);
    uCoord* parent = mode == 3 && mpEffect ? mpEffect->getLiveParent() : nullptr;
    s32 handle = -1;
    if (mode == 1)
        handle = vibration->request(pattern, parameter, tag, resource);
    else if (parent)
        handle = vibration->requestOnUnit(pattern, parameter, parent, joint, tag, resource);
    else
        handle = vibration->requestAt(pattern, parameter, position, tag, resource);
    mVibrationHandle = handle;
    if (handle == -1) return;
    mFlags |= FLAG_VIBRATION;
    // Only this bit lets stopVibration cancel the request later.
    if (block[0x3A] & 1u) mFlags |= FLAG_VIBRATION_STOP;
}

// Both flags are cleared even when nothing is cancelled, so a repeated call does nothing further.
void cParticleManager::stopVibration() {
    const sEffect* fx = sEffect::getInstance();
    if (fx && fx->mVibrationEnable && (mFlags & FLAG_VIBRATION_STOP) && mVibrationHandle != -1) {
        if (sVibration* vibration = sVibration::getInstance()) vibration->cancel(mVibrationHandle);
        mVibrationHandle = -1;
    }
    mFlags &= ~(FLAG_VIBRATION | FLAG_VIBRATION_STOP);
}

// The bytes the envelope takes in a particle's record, which must agree with the layout initLife
// writes for the kind. Kinds outside 1-8 keep just the alpha float.
u32 cParticleManager::envelopeSize(u32 lifeKind) {
    if (lifeKind >= 1 && lifeKind <= 6) return 16;
    return lifeKind == 7 || lifeKind == 8 ? 48 : 4;
}

// Steps left in a fade envelope, or -1 when no end is known: no envelope, a kind without fade
// lengths, or a hold that lasts until the generator stops.
s32 cParticleManager::remainingLife(u32 lifeKind, const void* envelope) {
    if (!envelope || !(lifeKind == 1 || lifeKind == 2 || lifeKind == 5 || lifeKind == 6)) return -1;
    const auto* a = static_cast<const AppearFade*>(envelope);
    if (a->mHoldUntilStopped) return -1;
    const s32 in = a->mFadeIn, hold = a->mHold, out = a->mFadeOut, counter = a->mCounter;
    switch (a->mState) {
        case 0: return in + out + counter + hold;
        // In the fade-in the counter runs up, so it is subtracted; in the other states it runs
        // down and is what remains. Fade-in 4, hold 10, fade-out 6 and counter 1 leave 6 + 4 + 10
        // - 1 = 19.
        case 1: return out + in + hold - counter;
        case 2: return counter + out;
        case 3: return counter;
        default: return 0;
    }
}

// Reads which tests apply and their record. The tests are set to none first and stored only after
// the record is read, so an early return leaves culling off.
void cParticleManager::initCulling(const u8* block, u32 bytes, bool off) {
    mCullTests = 0;
    if (!block || off || bytes < 0xC0) return;
    const u32 tests = (readLE32(block + 0xA0) >> 16) & 0x7u;
    const u32 at = readLE16(block + 0xBE);
    if (tests == 0 || at == 0 || u64{at} + kCullRecordBytes > bytes) return;
    const u8* r = block + at;
    mCullBoxMin = {readLEF32(r), readLEF32(r + 4), readLEF32(r + 8), 0.0f};
    mCullBoxMax = {readLEF32(r + 16), readLEF32(r + 20), readLEF32(r + 24), 0.0f};
    mCullRadius = readLEF32(r + 32);
    mCullDistance2 = readLEF32(r + 36);
    mCullTests = static_cast<u8>(tests);
}

// True when the particle can be skipped. The distance test alone can cull; the sphere and box work
// together, and one of them in view is enough to keep the particle.
bool cParticleManager::isCulled(const cDraw* draw, const VxVector4& position, f32 scale) const {
    if (!mCullTests || !draw) return false;
    if (mCullTests & CULL_DISTANCE) {
        if (const VxMatrix* inv = draw->getInverseViewMatrix()) {
            const VxVector4 d{position.x - inv->m[3][0], position.y - inv->m[3][1], position.z - inv->m[3][2], 0.0f};
            // Both sides are squared distances, which avoids a root. The scale applies to the
            // sphere and box but not to this limit.
            if (vxDot3(d, d) > mCullDistance2) return true;
        }
    }
    if (mCullTests & CULL_SPHERE) {
        const VxVector4 sphere{position.x, position.y, position.z, mCullRadius * scale};
        if (draw->cullSphere(sphere) != -1) return false;
    }
    if (mCullTests & CULL_BOX) {
        const VxVector4 at{position.x, position.y, position.z, 0.0f};
        const VxVector4 box[2] = {vxAdd(at, vxScale(mCullBoxMin, scale)), vxAdd(at, vxScale(mCullBoxMax, scale))};
        if (draw->cullAABB(box) != -1) return false;
    }
    // Reached when no shape test found the particle in view. With the distance test alone nothing
    // has failed by now, so the particle is kept.
    return (mCullTests & (CULL_SPHERE | CULL_BOX)) != 0;
}

// ---- Track inputs ----

u32 cParticleManager::trackInput(const u8* track) const {
    // The track's header word names its clock: the effect's timer for 2 and 3, the global frame
    // serial for 4, and this object's step count for the rest. A missing effect or effect system
    // reads as 0.
    switch (ParticleTrack::inputSource(readLE32(track))) {
        case 2:
        case 3: return mpEffect ? mpEffect->mTimer : 0;
        case 4: {
            const sEffect* fx = sEffect::getInstance();
            return fx ? fx->getFrameSerial() : 0;
        }
        default: return mStepCount;
    }
}

// The start of the pair the blended evaluators use: they read the track here and one later. A step
// count of 12 gives 11 and 12, while source 1 is not moved back and gives 12 and 13. Input 0 stays
// 0, as the unsigned value would wrap.
u32 cParticleManager::trackInputPrevious(const u8* track) const {
    const u32 input = trackInput(track);
    if (ParticleTrack::inputSource(readLE32(track)) == 1) return input;
    return input > 0 ? input - 1 : input;
}

// As trackInputPrevious, but for one particle: sources outside 1-4 read its age. Here it is source
// 0 that is not moved back, and source 1 is.
u32 cParticleManager::particleTrackInputPrevious(const u8* track, const ParticleRecord* p) const {
    const u32 source = ParticleTrack::inputSource(readLE32(track));
    u32 input = p->mAge;
    if (source >= 1 && source <= 4) input = trackInput(track);
    if (source == 0) return input;
    return input > 0 ? input - 1 : input;
}

// Blends the colours of two neighbouring inputs byte by byte. Both evaluations get the same random
// value, so the blend stays within one random choice.
u32 cParticleManager::evaluateColorBlended(const u8* track, u32 random) const {
    const u32 input = trackInputPrevious(track);
    u32 a = 0, b = 0;
    ParticleTrack::evaluateColorTrack(&a, track, input, random);
    ParticleTrack::evaluateColorTrack(&b, track, input + 1, random);
    const f32 f = std::clamp(mFrameFraction, 0.0f, 1.0f);
    // The clamp keeps the weight in 0-256, so each byte stays between its two ends and cannot
    // spill into its neighbour. Bytes 200 and 100 at weight 128 give 200 - 50 = 150, and weight
    // 256 gives exactly the second colour.
    const s32 k = static_cast<s32>(f * 256.0f);
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const s32 c0 = static_cast<s32>((a >> shift) & 0xFFu), c1 = static_cast<s32>((b >> shift) & 0xFFu);
        const s32 c = c0 + (((c1 - c0) * k) >> 8);
        out |= static_cast<u32>(c & 0xFF) << shift;
    }
    return out;
}

f32 cParticleManager::evaluateScalarBlended(const u8* track, f32 random) const {
    const u32 input = trackInputPrevious(track);
    const f32 a = ParticleTrack::evaluateScalarTrack(track, input, random);
    const f32 b = ParticleTrack::evaluateScalarTrack(track, input + 1, random);
    // The fraction is not clamped, so a value outside 0-1 extrapolates past the two samples.
    return a + (b - a) * mFrameFraction;
}

VxVector4 cParticleManager::evaluateVectorBlended(const u8* track, const f32 random[3]) const {
    const u32 input = trackInputPrevious(track);
    VxVector4 a{}, b{};
    ParticleTrack::evaluateVectorTrack(&a, track, input, random);
    ParticleTrack::evaluateVectorTrack(&b, track, input + 1, random);
    const f32 f = mFrameFraction;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 0.0f};
}

// ---- The life envelope ----

namespace {

// Enters the first phase that has a length: fade-in (1), hold (2) or fade-out (3).
void enterFade(cParticleManager::AppearFade* a, bool holdOn) {
    if (a->mFadeIn > 0) {
        a->mState = 1;
        a->mCounter = 0;
        // Dividing by one more than the length avoids a first step at alpha 0: a fade-in of 3
        // shows 0.25, 0.5, 0.75 and then 1.
        a->mAlpha = 1.0f / static_cast<f32>(a->mFadeIn + 1);
    } else if (a->mHold > 0 || (a->mHoldUntilStopped && holdOn)) {
        a->mState = 2;
        a->mCounter = a->mHold > 0 ? a->mHold : 1;
        a->mAlpha = 1.0f;
    } else {
        a->mState = 3;
        // At least 1, because state 3 decrements before it tests. A zero fade-out thus ends on the
        // next step, before anything is divided by it.
        a->mCounter = a->mFadeOut > 0 ? a->mFadeOut : 1;
        a->mAlpha = 1.0f;
    }
}

// Without a fade-out the particle keeps this step's alpha and dies on the
// next one.
bool startFadeOut(cParticleManager::AppearFade* a) {
    if (a->mFadeOut == 0) {
        a->mState = 4;
        return true;
    }
    a->mState = 3;
    // The alpha is left as it is for this step. With a length of 4 the following steps give 0.75,
    // 0.5 and 0.25, and the fourth ends the particle.
    a->mCounter = a->mFadeOut;
    return true;
}

}  // namespace

// Shortens a length to the effect's rate: a half at 1, a quarter at 0, unchanged above that or
// without an effect. Zero stays zero since it means the phase is absent, while a real phase keeps
// at least one step: 3 at rate 0 gives 1.
u16 cParticleManager::rateLength(u32 frames) const {
    const u32 rate = mpEffect ? mpEffect->getLifeFrameVolume() : 2u;
    if (frames == 0 || rate > 1) return static_cast<u16>(frames);
    const u32 shorter = frames >> (rate == 1 ? 1 : 2);
    return static_cast<u16>(shorter > 0 ? shorter : 1);
}

void cParticleManager::initAppearFade(AppearFade* a) const {
    const u8* c = mpSubParam;
    // The draws advance the shared counter even though the method is const. Reordering them, or
    // adding one, changes the lengths every later draw gets from the same seed.
    u32* counter = const_cast<u32*>(&mRandomCounter);
    a->mFadeIn = rateLength(randomPick(counter, readLE16(c + 0), readLE16(c + 2)));
    a->mHold = rateLength(randomPick(counter, readLE16(c + 4), readLE16(c + 6)));
    a->mFadeOut = rateLength(randomPick(counter, readLE16(c + 8), readLE16(c + 10)));
    a->mStopCountdown = readLE16(c + 14);
    a->mHoldUntilStopped = (mMode & MODE_HOLD) ? 1 : 0;
    const u32 kind = (mMode >> 12) & 0xF;
    const bool holdOn = !lifeHoldOff();
    if (kind == 5 || kind == 6) {
        const u16 delay = rateLength(randomPick(counter, readLE16(c + 16), readLE16(c + 18)));
        a->mState = 0;
        // Kinds 5 and 6 first wait unseen in state 0. The step decrements before testing, so the
        // delay must be at least 1.
        a->mCounter = delay > 0 ? delay : 1;
        a->mAlpha = 0.0f;
    } else {
        enterFade(a, holdOn);
    }
}

bool cParticleManager::stepAppearFade(AppearFade* a) const {
    const bool holdOn = (mMode & MODE_HOLD) && !lifeHoldOff();
    // Once the hold is released the flag stays cleared for this particle, even if holding is
    // allowed again later.
    if (!holdOn) a->mHoldUntilStopped = 0;
    // A cut skips what is left of the fade-in or hold. A particle still in its delay is not
    // affected, and one already fading out carries on.
    if (lifeCut() && (a->mState == 1 || a->mState == 2)) return startFadeOut(a);
    switch (a->mState) {
        case 0:
            if (--a->mCounter > 0) return true;
            enterFade(a, holdOn);
            return true;
        case 1:
            ++a->mCounter;
            if (a->mCounter < a->mFadeIn) {
                a->mAlpha = static_cast<f32>(a->mCounter + 1) / static_cast<f32>(a->mFadeIn + 1);
                return true;
            }
            a->mAlpha = 1.0f;
            if (a->mHold > 0 || a->mHoldUntilStopped) {
                a->mState = 2;
                a->mCounter = a->mHold > 0 ? a->mHold : 1;
                return true;
            }
            return startFadeOut(a);
        case 2:
            // The counter does not run while held, so after the release the particle still plays
            // its own hold length, unless it is cut.
            if (a->mHoldUntilStopped) return true;
            if (a->mCounter > 0) --a->mCounter;
            return a->mCounter > 0 ? true : startFadeOut(a);
        case 3:
            if (--a->mCounter == 0) {
                a->mAlpha = 0.0f;
                a->mState = 4;
                return false;
            }
            a->mAlpha = static_cast<f32>(a->mCounter) / static_cast<f32>(a->mFadeOut);
            return true;
        default: return false;
    }
}

void cParticleManager::initAppearCurve(AppearCurve* a) const {
    const u8* c = mpSubParam;
    u32* counter = const_cast<u32*>(&mRandomCounter);
    // The curve is copied into the particle, so later steps need only the record and not the
    // parameter block.
    std::memcpy(a->mCurve, c, sizeof a->mCurve);
    a->mCycle = rateLength(randomPick(counter, readLE16(c + 32), readLE16(c + 34)));
    a->mFadeOut = rateLength(randomPick(counter, readLE16(c + 36), readLE16(c + 38)));
    a->mState = 2;
    a->mPhase = 0;
    a->mCounter = a->mFadeOut;
    a->mAlpha = ParticleTrack::evaluateFourKeyCurve(a->mCurve, 0.0f);
}

namespace particle_appear {

// The fade of an appearing particle's alpha: shown (state 2) until its
// generator stops, then fading out over its fade-out steps (3) to gone (4).
// False once it is gone (or had no fade-out to play); *factor the share of
// the alpha the fade leaves.
template <class Appear>
bool stepFade(Appear* a, bool stopping, f32* factor) {
    // The factor is written only in state 3, so callers must preset it to 1.
    if (a->mState == 2 && stopping) {
        if (a->mFadeOut == 0) return false;
        a->mState = 3;
        a->mCounter = a->mFadeOut;
    }
    // The step that starts the fade also takes its first decrement: a fade-out of 4 gives 0.75 at
    // once, and a fade-out of 1 ends the particle on that same step.
    if (a->mState == 3) {
        if (a->mCounter == 0 || --a->mCounter == 0) {
            a->mState = 4;
            a->mAlpha = 0.0f;
            return false;
        }
        *factor = static_cast<f32>(a->mCounter) / static_cast<f32>(a->mFadeOut);
        return true;
    }
    return a->mState == 2;
}

}  // namespace particle_appear

bool cParticleManager::stepAppearCurve(AppearCurve* a) const {
    // Without MODE_HOLD this is true from the first step, so the fade-out length then limits the
    // particle's life.
    const bool stopping = lifeCut() || !(mMode & MODE_HOLD) || lifeHoldOff();
    f32 factor = 1.0f;
    if (!particle_appear::stepFade(a, stopping, &factor)) return false;
    ++a->mPhase;
    const bool loop = readLE32(a->mCurve + 12) != 0;
    // Wraps a looping phase back below the cycle: with a cycle of 10, phase 10 becomes 0. The test
    // for a zero cycle guards the remainder, and the next line then uses the curve's end.
    if (loop && a->mCycle && a->mPhase >= a->mCycle) a->mPhase = static_cast<u16>(a->mPhase % a->mCycle);
    const f32 x = a->mCycle ? static_cast<f32>(a->mPhase) / static_cast<f32>(a->mCycle) : 1.0f;
    const f32 v = ParticleTrack::evaluateFourKeyCurve(a->mCurve, x) * factor;
    a->mAlpha = v > 0.0f ? v : 0.0f;
    // A curve that does not loop keeps its particle past the cycle for as long as the alpha is
    // above 0.
    return loop || a->mPhase < a->mCycle || a->mAlpha > 0.0f;
}

void cParticleManager::initAppearTrack(const ParticleRecord* p, AppearTrack* a) {
    const u8* c = mpSubParam;
    a->mFadeOut = rateLength(randomPick(&mRandomCounter, readLE16(c + 0), readLE16(c + 2)));
    a->mCounter = a->mFadeOut;
    a->mState = 2;
    a->mReserved = 0;
    // Drawn before the track is looked up, so the counter moves equally with or without one.
    const f32 r = randomFloat(&mRandomCounter);
    const u8* track = lifeTrack(readLE32(c + 4));
    a->mLive = track && ParticleTrack::isLive(readLE32(track)) ? 1 : 0;
    const f32 v = track ? ParticleTrack::evaluateScalarTrack(track, lifeTrackInput(track, p), r) : 0.0f;
    a->mAlpha = v > 0.0f ? v : 0.0f;
    // A live track is evaluated again on each step and needs its random input kept; otherwise the
    // alpha found now is kept and only the fade changes it.
    a->mInput = a->mLive ? r : a->mAlpha;
}

bool cParticleManager::stepAppearTrack(const ParticleRecord* p, AppearTrack* a) const {
    const bool stopping = lifeCut() || !(mMode & MODE_HOLD) || lifeHoldOff();
    f32 factor = 1.0f;
    if (!particle_appear::stepFade(a, stopping, &factor)) return false;
    const u8* track = mpSubParam ? lifeTrack(readLE32(mpSubParam + 4)) : nullptr;
    const u32 input = track ? lifeTrackInput(track, p) : 0;
    const f32 value = a->mLive && track ? ParticleTrack::evaluateScalarTrack(track, input, a->mInput) : a->mInput;
    const f32 v = a->mLive || track ? value * factor : 0.0f;
    a->mAlpha = v > 0.0f ? v : 0.0f;
    if (!track) return a->mAlpha > 0.0f;
    // A looping track keeps the particle; otherwise it lives to the last
    // key's time, then until its alpha is 0.
    const u32 h = readLE32(track), n = ParticleTrack::keyCount(h);
    if (h & ParticleTrack::LOOP) return true;
    // Keys follow the 4-byte header and begin with their time. With no keys the time is 0, and the
    // alpha alone decides.
    const u32 last = n ? readLE32(track + 4 + size_t{n - 1} * ParticleTrack::kScalarKey) : 0;
    return input < last || a->mAlpha > 0.0f;
}

// Fills the envelope and answers the starting alpha. Kinds without an envelope get a constant 1,
// which updateLife leaves alone and does not end.
f32 cParticleManager::initLife(ParticleRecord* p) {
    f32* appear = envelopeOf(p);
    const u32 kind = (mMode >> 12) & 0xF;
    if (!isFadeKind(kind) && !isCurveKind(kind) && !isTrackKind(kind)) return *appear = 1.0f;
    if (isFadeKind(kind))
        initAppearFade(reinterpret_cast<AppearFade*>(appear));
    else if (isTrackKind(kind))
        initAppearTrack(p, reinterpret_cast<AppearTrack*>(appear));
    else
        initAppearCurve(reinterpret_cast<AppearCurve*>(appear));
    // The envelope's first float is read as the alpha whatever the layout, so it must stay the
    // first member. Squaring turns 0.5 into 0.25.
    if (mMode & MODE_SQUARE_APPEAR) *appear *= *appear;
    return *appear;
}

bool cParticleManager::updateLife(ParticleRecord* p) {
    f32* envelope = envelopeOf(p);
    bool alive = true;
    switch ((mMode >> 12) & 0xF) {
        case 1:
        case 2:
        case 5:
        case 6: alive = stepAppearFade(reinterpret_cast<AppearFade*>(envelope)); break;
        case 3:
        case 4: alive = stepAppearTrack(p, reinterpret_cast<AppearTrack*>(envelope)); break;
        case 7:
        case 8: alive = stepAppearCurve(reinterpret_cast<AppearCurve*>(envelope)); break;
        default: return true;
    }
    if (alive && (mMode & MODE_SQUARE_APPEAR)) *envelope *= *envelope;
    return alive;
}

void cParticleManager::resetParticle(ParticleRecord* p) {
    p->mSerial = 0;
    p->mFlags = 0;
    p->mAge = 0;
    p->mDirFlags = 0;
    p->mPattern = 0;
    // The current slot 0, the previous slot 1, in use.
    p->mBufferSelect = ParticleRecord::SELECT_PREVIOUS | ParticleRecord::SELECT_DRAWN;
    // Comes after the age is cleared, because a track envelope may read the age as its input.
    initLife(p);
}

f32* cParticleManager::envelopeOf(const ParticleRecord* p) const {
    return reinterpret_cast<f32*>(const_cast<u8*>(reinterpret_cast<const u8*>(p)) + kEnvelopeOffset);
}

// Unlike the Previous variants, this input is not moved back by one. Sources outside 1-4 use the
// particle's age, or the step count when no particle is given.
u32 cParticleManager::lifeTrackInput(const u8* track, const ParticleRecord* p) const {
    const u32 source = ParticleTrack::inputSource(readLE32(track));
    if (source >= 1 && source <= 4) return trackInput(track);
    return p ? p->mAge : mStepCount;
}

// The counter moves before the lookup, so the first value after pickSeed is the entry for the seed
// plus one.
f32 cParticleManager::randomFloat(u32* counter) const { return ParticleRandomTable::floatAt(++*counter); }

u32 cParticleManager::randomInt(u32* counter) const { return ParticleRandomTable::integerAt(++*counter); }

// Takes one draw even when the range is 0, so the number of draws does not depend on the data.
u32 cParticleManager::randomPick(u32* counter, u16 base, u16 range) const {
    return ParticleTrack::rangedU16(base, range, randomInt(counter));
}
