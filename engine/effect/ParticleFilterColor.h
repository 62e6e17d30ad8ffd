#pragma once
// Colour kernels of filter and light particles: a colour that may be
// brighter than 1 (a normalised colour times a brightness) faded by the
// particle's appear value into its double-buffered colour, range and fade,
// at birth (both copies) and every step (the current copy); and the mode
// words of a light particle.
//
// Pure functions on the records they are given; any thread.

#include "engine/base/VxTypes.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/math/VxVector.h"

// The filter particle's colour fields after the common head.
struct FilterParticle : ParticleRecord {
    // mFlags bits: the colour from mTrackColor, the intensity from
    // mVertexValueF.
    static constexpr u32 OWN_COLOR = 0x1;
    static constexpr u32 OWN_INTENSITY = 0x2;

    u8 mTrackColor[4];  // r, g, b, a
    f32 mFilterRange[2][4];  // per slot: inner, outer, extra, 0
    VxVector4 mFilterColor[2];
    f32 mFilterFade[2];
};

// The filter settings of the colour members.
struct FilterColorSettings {
    static constexpr u32 RANGE_GROWS = 1u << 9;
    u32 mFilterFlags = 0;
    f32 mRangeStart[2] = {0, 0};
    f32 mRangeGrowth[2] = {0, 0};
    VxVector4 mFilterColorA{0, 0, 0, 0};
    u8 mFilterKind = 0;
    VxVector4 mFilterColorB{0, 0, 0, 0};
};

// The filter settings of the fade members.
struct FilterFadeSettings {
    static constexpr u32 FADE_COLOR = 1u << 24;
    static constexpr u32 FADE_ALPHA = 1u << 25;
    static constexpr u32 FADE_EXTRA = 1u << 26;
    u32 mFilterFlags = 0;
    f32 mRangeStart[2] = {0, 0};
    f32 mRangeGrowth[2] = {0, 0};
    u32 mFadeOptions = 0;  // low byte 0: toward white, else toward black
    f32 mRangeExtra = 0;
    VxVector4 mFadeColor{0, 0, 0, 0};
};

// A light particle's mode words.
struct LightParticleMode {
    u8 mLightSubKind = 0;
    u8 mLightSolid = 0;
    u32 mLightModeCode = 0;
    f32 mLightSolidFactor = 0;
};

namespace ParticleFilterColor {

// The settings colour, or the particle's own colour bytes and intensity.
VxVector4 resolveHdrColor(const FilterParticle& p, const VxVector4& colour);
VxVector4 resolveHdrColorAlpha(const FilterParticle& p, const VxVector4& colour);
// The colour of the neutral members: colour A faded toward the neutral of
// the blend kind.
VxVector4 computeFilterColor(const FilterParticle& p, const FilterColorSettings& s, f32 fade);

void initFilterParticleColor(FilterParticle& p, const FilterColorSettings& s, f32 fade);
void stepFilterParticleColor(FilterParticle& p, const FilterColorSettings& s, f32 fade);
void initFilterParticleNeutral(FilterParticle& p, const FilterColorSettings& s, f32 fade);
void stepFilterParticleNeutral(FilterParticle& p, const FilterColorSettings& s, f32 fade);
void initFilterParticleColor2(FilterParticle& p, const FilterColorSettings& s, f32 fade);
void stepFilterParticleColor2(FilterParticle& p, const FilterColorSettings& s, f32 fade);
void initFilterParticleFade(FilterParticle& p, const FilterFadeSettings& s, f32 fade);
void stepFilterParticleFade(FilterParticle& p, const FilterFadeSettings& s, f32 fade);

// The mode words from the light settings' two flag words.
void initLightParticleMode(LightParticleMode& m, u32 flags1, u32 flags2);

}  // namespace ParticleFilterColor
