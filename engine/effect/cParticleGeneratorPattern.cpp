// The pattern animation stages of the particle generator base.

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGenerator.h"

namespace {

constexpr u32 kModeWord = 0x40;
constexpr u32 kTrackField = 0x44;
constexpr u32 kFlagTemplate = 0x50;
constexpr u32 kRowBase = 0x52;
constexpr u32 kRowRange = 0x53;
constexpr u32 kCursorBase = 0x54;
constexpr u32 kCursorRange = 0x56;
constexpr u32 kStep = 0x58;
constexpr u32 kCursorMax = 0x5C;
constexpr u32 kModeTrackIsStep = 0x100;
// mDirFlags bit 2: the particle is held and its pattern stops.
constexpr u16 kDirHold = 0x4;

// Keeps a cursor between 0 and maximum: with a maximum of 7, -0.5 becomes 0, 3.25 stays and 9
// becomes 7.
f32 clampCursor(f32 v, f32 maximum) { return v < 0.0f ? 0.0f : (v > maximum ? maximum : v); }

}  // namespace

// Chooses a newborn particle's pattern flags, cursor, step, row and track input. The random draws
// share one counter, so adding, dropping or reordering one shifts the draws after it.
void cParticleGenerator::initPatternAnim(ParticleRecord* p, ParticlePattern::PatternAnimInit* out) {
    const u8* P = mpParticleParam;
    const u32 tmpl = readLE16(P + kFlagTemplate);
    u32 flags = tmpl;
    // The short circuit takes a random number only when the template bit is set; a template
    // without these three bits uses none here.
    if ((tmpl & 0x800) && (randomInt(&mRandomCounter) & 1u)) flags |= ParticlePattern::MIRROR_V;
    if ((tmpl & 0x10) && (randomInt(&mRandomCounter) & 1u)) flags |= ParticleDraw::PatternState::BACKWARDS;
    if ((tmpl & 0x400) && (randomInt(&mRandomCounter) & 1u)) flags |= ParticlePattern::MIRROR_U;
    // Exclusive or: a mirrored birth turns a U mirror that is already set back off.
    if (mMirrorFlags & NEW_MIRRORED) flags ^= ParticlePattern::MIRROR_U;
    *out = {flags, 0, 0.0f, 0.0f, 0.0f};
    u32 tableSize = 0;
    // Without a pattern table the flags still go out, with the other fields at zero.
    if (!entryPatternTable(&tableSize)) return;
    const u8* track = usesTracks() ? particleTrack(readLE16(P + kTrackField), ParticleTrack::kScalarKey) : nullptr;
    if (track) {
        // One random input per particle, kept in mPatternInput so that updatePatternAnim evaluates
        // the track with the same value on each step.
        const f32 r = randomFloat(&mRandomCounter);
        const bool live = ParticleTrack::isLive(readLE32(track));
        if (readLE32(P + kModeWord) & kModeTrackIsStep) {
            out->mPatternCursor =
                static_cast<f32>(randomPick(&mRandomCounter, readLE16(P + kCursorBase), readLE16(P + kCursorRange)));
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
            out->mPatternStep = v > 0.0f ? v : 0.0f;
            if (live) out->mPatternFlags |= ParticleDraw::PatternState::BLEND;
        } else {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r);
            out->mPatternCursor = clampCursor(v, pf(kCursorMax));
            out->mPatternStep = pf(kStep);
            if (live) out->mPatternFlags |= ParticleDraw::PatternState::BLEND | ParticleDraw::PatternState::LINEAR;
        }
        // Only a live track is evaluated again on later steps; for one that is not live, the value
        // taken here is final.
        if (live) p->mFlags |= PARTICLE_PATTERN_TRACK;
        out->mPatternInput = r;
    } else {
        out->mPatternCursor =
            static_cast<f32>(randomPick(&mRandomCounter, readLE16(P + kCursorBase), readLE16(P + kCursorRange)));
        out->mPatternStep = pf(kStep);
    }
    out->mPatternRow = randomPick(&mRandomCounter, P[kRowBase], P[kRowRange]);
}

// A false result ends the particle: stepCommon passes it on to the step.
bool cParticleGenerator::updatePatternAnim(ParticleRecord* p, ParticleDraw::PatternState* state, f32 input) const {
    // A held particle loses its track flag and blending, then goes on to stepFadeValue with the
    // step it last had.
    if (p->mDirFlags & kDirHold) {
        p->mFlags &= ~PARTICLE_PATTERN_TRACK;
        state->mPatternFlags = static_cast<u16>(state->mPatternFlags & ~ParticleDraw::PatternState::BLEND);
    }
    if (p->mFlags & PARTICLE_PATTERN_TRACK) {
        if (const u8* track = particleTrack(readLE16(mpParticleParam + kTrackField), ParticleTrack::kScalarKey)) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), input);
            if (readLE32(mpParticleParam + kModeWord) & kModeTrackIsStep) {
                state->mPatternStep = v > 0.0f ? v : 0.0f;
                return ParticlePattern::stepFadeValue(*state);
            }
            // Here the track places the cursor outright; in the other mode it only sets the step
            // and stepFadeValue does the rest.
            return ParticlePattern::setPatternFrame(*state, clampCursor(v, pf(kCursorMax)));
        }
    }
    return ParticlePattern::stepFadeValue(*state);
}
