/*
 * Computes the faded colour, range and fade of filter particles, plus the mode words of light
 * particles. Each init function fills both buffer slots, and the matching step function then
 * writes only the current slot, taking a growing range from the previous one, so init has to come
 * first. The colour is first resolved from the settings or the particle's own values, then split
 * into a normalised part and a brightness that fade separately. The function families differ in
 * which colour they use and what it fades toward.
 */
#include "engine/effect/ParticleFilterColor.h"

#include <algorithm>

namespace ParticleFilterColor {

namespace {

// Never below 1, so dividing by it is harmless and colours within 0 to 1 count as having no extra
// brightness.
f32 brightness(const VxVector4& c) { return std::max({1.0f, c.x, c.y, c.z}); }

// The normalised part of a colour (alpha kept).
VxVector4 normalisedPart(const VxVector4& c, f32 g) { return g > 1.0f ? VxVector4{c.x / g, c.y / g, c.z / g, c.w} : c; }

// The colour of the colour members: n x fade x ((g - 1) x fade + 1), alpha
// x fade.
VxVector4 fadedColour(const VxVector4& c, f32 fade) {
    const f32 g = brightness(c);
    const VxVector4 n = normalisedPart(c, g);
    // The brightness above 1 fades twice, the normalised part once. Colour (2, 1, 0) at fade 0.5
    // has g 2 and k 0.75, giving (0.75, 0.375, 0); at fade 1, k equals g and the colour comes back
    // unchanged.
    const f32 k = fade * ((g - 1.0f) * fade + 1.0f);
    return {n.x * k, n.y * k, n.z * k, c.w * fade};
}

template <class S>
void writeBoth(FilterParticle& p, const S& s, f32 extra, f32 fade, const VxVector4& colour) {
    // Both slots start equal because the first step already reads the previous slot's range.
    for (u32 b = 0; b < 2; ++b) {
        p.mFilterRange[b][0] = s.mRangeStart[0];
        p.mFilterRange[b][1] = s.mRangeStart[1];
        p.mFilterRange[b][2] = extra;
        p.mFilterRange[b][3] = 0.0f;
        p.mFilterFade[b] = fade;
        p.mFilterColor[b] = colour;
    }
}

template <class S>
void stepCurrent(FilterParticle& p, const S& s, f32 fade, const VxVector4& colour) {
    const u32 cur = p.current(), prev = p.previous();
    if (s.mFilterFlags & FilterColorSettings::RANGE_GROWS) {
        // The inner edge stops at 0 and the outer edge never falls below the inner. From (1, 3)
        // with growth (2, -1) the range becomes (3, 3), not (3, 2).
        const f32 inner = std::max(0.0f, p.mFilterRange[prev][0] + s.mRangeGrowth[0]);
        p.mFilterRange[cur][0] = inner;
        p.mFilterRange[cur][1] = std::max(inner, p.mFilterRange[prev][1] + s.mRangeGrowth[1]);
    }
    p.mFilterFade[cur] = fade;
    p.mFilterColor[cur] = colour;
}

VxVector4 fadeMemberColour(const FilterParticle& p, const FilterFadeSettings& s, f32 fade) {
    const VxVector4 c = resolveHdrColorAlpha(p, s.mFadeColor);
    VxVector4 out = c;
    if (s.mFadeOptions & FilterFadeSettings::FADE_COLOR) {
        const f32 g = brightness(c);
        const VxVector4 n = normalisedPart(c, g);
        const f32 k = (g - 1.0f) * fade + 1.0f;
        // Only the low byte picks the direction, so the option bits from 24 up do not affect it.
        // With g 1 and fade 0.5, a channel of 0.5 becomes 0.75 toward white and 0.25 toward black;
        // at fade 1 both give the original colour.
        const bool towardWhite = (s.mFadeOptions & 0xFF) == 0;
        const f32 ch[3] = {n.x, n.y, n.z};
        f32 v[3];
        for (u32 i = 0; i < 3; ++i) v[i] = (towardWhite ? 1.0f - (1.0f - ch[i]) * fade : ch[i] * fade) * k;
        out = {v[0], v[1], v[2], c.w};
    }
    out.w = (s.mFadeOptions & FilterFadeSettings::FADE_ALPHA) ? c.w * fade : c.w;
    return out;
}

f32 fadeExtra(const FilterFadeSettings& s, f32 fade) {
    return (s.mFadeOptions & FilterFadeSettings::FADE_EXTRA) ? s.mRangeExtra * fade : s.mRangeExtra;
}

}  // namespace

VxVector4 resolveHdrColorAlpha(const FilterParticle& p, const VxVector4& colour) {
    if (!(p.mFlags & (FilterParticle::OWN_COLOR | FilterParticle::OWN_INTENSITY))) return colour;
    const f32 m = brightness(colour);
    // Without an intensity of its own, a particle with its own colour bytes still takes the
    // brightness of the settings colour. With intensity 2 and no own colour, (4, 2, 0) normalises
    // to (1, 0.5, 0) and ends as (2, 1, 0). Alpha is not multiplied.
    const f32 intensity = (p.mFlags & FilterParticle::OWN_INTENSITY) ? p.mVertexValueF : m;
    VxVector4 base;
    if (p.mFlags & FilterParticle::OWN_COLOR) {
        base = {p.mTrackColor[0] / 255.0f, p.mTrackColor[1] / 255.0f, p.mTrackColor[2] / 255.0f,
                p.mTrackColor[3] / 255.0f};
    } else {
        base = normalisedPart(colour, m);
    }
    return {base.x * intensity, base.y * intensity, base.z * intensity, base.w};
}

VxVector4 resolveHdrColor(const FilterParticle& p, const VxVector4& colour) {
    VxVector4 c = resolveHdrColorAlpha(p, colour);
    c.w = 0.0f;
    return c;
}

VxVector4 computeFilterColor(const FilterParticle& p, const FilterColorSettings& s, f32 fade) {
    if (s.mFilterKind == 0) return {0.5f, 0.5f, 0.5f, 0.0f};
    const VxVector4 c = resolveHdrColor(p, s.mFilterColorA);
    const f32 g = brightness(c);
    const VxVector4 n = normalisedPart(c, g);
    const u8 kind = s.mFilterKind;
    // The neutral is what remains at fade 0, where k is 1. For kind 8, a channel of 0.2 with g 1
    // gives 0.6 at fade 0.5. Kind 0 has already returned a fixed grey that ignores both colour and
    // fade.
    const f32 neutral = (kind >= 2 && kind <= 5) ? 0.5f : (kind == 8 || kind == 9) ? 1.0f : 0.0f;
    const f32 k = (g - 1.0f) * fade + 1.0f;
    return {(neutral + (n.x - neutral) * fade) * k, (neutral + (n.y - neutral) * fade) * k,
            (neutral + (n.z - neutral) * fade) * k, 0.0f};
}

void initFilterParticleColor(FilterParticle& p, const FilterColorSettings& s, f32 fade) {
    writeBoth(p, s, 0.0f, fade, fadedColour(resolveHdrColorAlpha(p, s.mFilterColorA), fade));
}
void stepFilterParticleColor(FilterParticle& p, const FilterColorSettings& s, f32 fade) {
    stepCurrent(p, s, fade, fadedColour(resolveHdrColorAlpha(p, s.mFilterColorA), fade));
}
void initFilterParticleNeutral(FilterParticle& p, const FilterColorSettings& s, f32 fade) {
    writeBoth(p, s, 0.0f, fade, computeFilterColor(p, s, fade));
}
void stepFilterParticleNeutral(FilterParticle& p, const FilterColorSettings& s, f32 fade) {
    stepCurrent(p, s, fade, computeFilterColor(p, s, fade));
}
void initFilterParticleColor2(FilterParticle& p, const FilterColorSettings& s, f32 fade) {
    writeBoth(p, s, 0.0f, fade, fadedColour(resolveHdrColorAlpha(p, s.mFilterColorB), fade));
}
void stepFilterParticleColor2(FilterParticle& p, const FilterColorSettings& s, f32 fade) {
    stepCurrent(p, s, fade, fadedColour(resolveHdrColorAlpha(p, s.mFilterColorB), fade));
}
void initFilterParticleFade(FilterParticle& p, const FilterFadeSettings& s, f32 fade) {
    writeBoth(p, s, fadeExtra(s, fade), fade, fadeMemberColour(p, s, fade));
}
void stepFilterParticleFade(FilterParticle& p, const FilterFadeSettings& s, f32 fade) {
    stepCurrent(p, s, fade, fadeMemberColour(p, s, fade));
    // Has to be rewritten each step because it follows the fade. Without the option, both slots
    // keep the constant that init stored.
    if (s.mFadeOptions & FilterFadeSettings::FADE_EXTRA) p.mFilterRange[p.current()][2] = s.mRangeExtra * fade;
}

void initLightParticleMode(LightParticleMode& m, u32 flags1, u32 flags2) {
    m.mLightSubKind = static_cast<u8>((flags2 >> 8) & 0xF);
    // This bit takes precedence: when it is set, bit 0x2 is not looked at and the code is 72.
    if (flags1 & 0x10) {
        m.mLightSolidFactor = 1.0f;
        m.mLightSolid = 1;
        m.mLightModeCode = 72;
    } else {
        m.mLightSolidFactor = 0.0f;
        m.mLightSolid = 0;
        m.mLightModeCode = (flags1 & 0x2) ? 66u : 72u;
    }
}

}  // namespace ParticleFilterColor
