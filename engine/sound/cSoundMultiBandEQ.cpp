/*
 * Designs a second-order filter section per band and runs the sections in series over interleaved
 * samples. A setter stores its value and redesigns the band through recalcBand, but only while
 * that band is on; a band that is off holds the pass-through section, so the cascade can run over
 * all bands without testing them. The filter history outlives each block and is cleared wherever a
 * switch would leave it out of step with the signal. The channel count must be set before
 * processing, since it starts at 0 and nothing is processed then.
 */
#include "engine/sound/cSoundMultiBandEQ.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cSoundMultiBandEQ, VxObject, 0);

namespace {

constexpr f64 kPi = 3.14159265358979323846;
constexpr f64 kShelfAlpha = 0.70710677;  // sin(w0) / (2 Q) with Q = 1/sqrt(2)

bool usable(f32 v) { return std::isfinite(v); }

}  // namespace

cSoundMultiBandEQ::cSoundMultiBandEQ() {
    // mCoef has no initialiser of its own, so this gives it its first valid contents.
    for (u32 b = 0; b < kBandNum; ++b) setPassThrough(b);
}

void cSoundMultiBandEQ::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    using E = cSoundMultiBandEQ;
    // Writes through the list run the ordinary setters, so a property value gets the same checks,
    // redesign and history clearing as a direct call.
    list->addAccessor<VX_TYPE_BOOL, &E::getBypass, &E::setBypass>(this, "Bypass");
    list->addAccessor<VX_TYPE_BOOL, &E::getEnable, &E::setEnable>(this, "Enable");
    list->addAccessor<VX_TYPE_BOOL, &E::getLowEnable, &E::setLowEnable>(this, "LowEnable");
    list->addAccessor<VX_TYPE_U32, &E::getLowType, &E::setLowType>(this, "LowType");
    list->addAccessor<VX_TYPE_F32, &E::freqOf<0>, &E::setFreqOf<0>>(this, "LowFreq");
    list->addAccessor<VX_TYPE_F32, &E::qOf<0>, &E::setQOf<0>>(this, "LowQ");
    list->addAccessor<VX_TYPE_F32, &E::gainOf<0>, &E::setGainOf<0>>(this, "LowGain");
    list->addAccessor<VX_TYPE_BOOL, &E::getMidLowEnable, &E::setMidLowEnable>(this, "MidLowEnable");
    list->addAccessor<VX_TYPE_F32, &E::freqOf<1>, &E::setFreqOf<1>>(this, "MidLowFreq");
    list->addAccessor<VX_TYPE_F32, &E::qOf<1>, &E::setQOf<1>>(this, "MidLowQ");
    list->addAccessor<VX_TYPE_F32, &E::gainOf<1>, &E::setGainOf<1>>(this, "MidLowGain");
    list->addAccessor<VX_TYPE_BOOL, &E::getMidHighEnable, &E::setMidHighEnable>(this, "MidHighEnable");
    list->addAccessor<VX_TYPE_F32, &E::freqOf<2>, &E::setFreqOf<2>>(this, "MidHighFreq");
    list->addAccessor<VX_TYPE_F32, &E::qOf<2>, &E::setQOf<2>>(this, "MidHighQ");
    list->addAccessor<VX_TYPE_F32, &E::gainOf<2>, &E::setGainOf<2>>(this, "MidHighGain");
    list->addAccessor<VX_TYPE_BOOL, &E::getHighEnable, &E::setHighEnable>(this, "HighEnable");
    list->addAccessor<VX_TYPE_U32, &E::getHighType, &E::setHighType>(this, "HighType");
    list->addAccessor<VX_TYPE_F32, &E::freqOf<3>, &E::setFreqOf<3>>(this, "HighFreq");
    list->addAccessor<VX_TYPE_F32, &E::qOf<3>, &E::setQOf<3>>(this, "HighQ");
    list->addAccessor<VX_TYPE_F32, &E::gainOf<3>, &E::setGainOf<3>>(this, "HighGain");
}

// Computes in double precision and narrows only the finished quotients. Refused settings and
// unknown kinds return a default Section, which copies input to output. Q shapes only the peaking
// kind; the shelves and passes use the fixed kShelfAlpha, yet a Q that is not above zero is
// refused for them too.
cSoundMultiBandEQ::Section cSoundMultiBandEQ::design(u32 kind, f32 freq, f32 gainDb, f32 q) {
    if (!usable(freq) || !usable(gainDb) || !usable(q) || freq <= 0.0f || q <= 0.0f) return {};
    // Staying below half the sample rate, 24000 Hz, keeps w0 under pi and the sine above zero.
    const f64 f = freq > kFreqMax ? kFreqMax : freq;
    const f64 w0 = 2.0 * kPi * f / static_cast<f64>(kSampleRate);
    // A is the square root of the linear gain, hence 40 and not 20: 6 dB gives about 1.41. At the
    // centre of a peaking band the response is A * A, about 2.
    const f64 A = std::pow(10.0, static_cast<f64>(gainDb) / 40.0);
    const f64 c = std::cos(w0);
    const f64 sn = std::sin(w0);
    f64 b0, b1, b2, a0, a1, a2;
    switch (kind) {
        case KIND_PEAKING: {
            const f64 alpha = sn / (2.0 * static_cast<f64>(q));
            // At 0 dB A is 1, both rows are equal and the band leaves the signal unchanged.
            b0 = 1.0 + alpha * A, b1 = -2.0 * c, b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A, a1 = -2.0 * c, a2 = 1.0 - alpha / A;
            break;
        }
        case KIND_LOW_SHELF:
        case KIND_HIGH_SHELF: {
            const f64 s = 2.0 * std::sqrt(A) * sn * kShelfAlpha;
            if (kind == KIND_LOW_SHELF) {
                b0 = A * ((A + 1) - (A - 1) * c + s), b1 = 2 * A * ((A - 1) - (A + 1) * c);
                b2 = A * ((A + 1) - (A - 1) * c - s);
                a0 = (A + 1) + (A - 1) * c + s, a1 = -2 * ((A - 1) + (A + 1) * c), a2 = (A + 1) + (A - 1) * c - s;
            } else {
                b0 = A * ((A + 1) + (A - 1) * c + s), b1 = -2 * A * ((A - 1) + (A + 1) * c);
                b2 = A * ((A + 1) + (A - 1) * c - s);
                a0 = (A + 1) - (A - 1) * c + s, a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - s;
            }
            break;
        }
        case KIND_HIGH_PASS:
        case KIND_LOW_PASS: {
            const f64 alpha = sn * kShelfAlpha;
            const f64 k = kind == KIND_HIGH_PASS ? 1.0 + c : 1.0 - c;
            // At 0 Hz the response is the sum of the b values over the sum of the a values: 0 for
            // the high-pass, and 2k / (2 - 2c) = 1 for the low-pass.
            b0 = b2 = k / 2.0, b1 = kind == KIND_HIGH_PASS ? -k : k;
            a0 = 1.0 + alpha, a1 = -2.0 * c, a2 = 1.0 - alpha;
            break;
        }
        default: return {};
    }
    Section out;
    out.b0 = static_cast<f32>(b0 / a0);
    out.b1 = static_cast<f32>(b1 / a0);
    out.b2 = static_cast<f32>(b2 / a0);
    // The feedback terms are stored negated because eqSection adds all five products.
    out.f1 = static_cast<f32>(-a1 / a0);
    out.f2 = static_cast<f32>(-a2 / a0);
    // An extreme gain can pass the entry test and still overflow in the power or in the narrowing
    // to f32; the band then passes the signal through.
    if (!usable(out.b0) || !usable(out.b1) || !usable(out.b2) || !usable(out.f1) || !usable(out.f2)) return {};
    return out;
}

cSoundMultiBandEQ::Section cSoundMultiBandEQ::getSection(u32 band) const {
    if (band >= kBandNum) return {};
    return Section{mCoef[0][band], mCoef[1][band], mCoef[2][band], mCoef[3][band], mCoef[4][band]};
}

void cSoundMultiBandEQ::setPassThrough(u32 band) {
    const Section s;
    mCoef[0][band] = s.b0, mCoef[1][band] = s.b1, mCoef[2][band] = s.b2, mCoef[3][band] = s.f1, mCoef[4][band] = s.f2;
}

void cSoundMultiBandEQ::clearHistory() { std::memset(mHistory, 0, sizeof mHistory); }

// A band that is off returns early and keeps its pass-through section; its stored settings take
// effect when setBandEnable switches it on. A kind the band does not offer also returns early, so
// the previous section goes on sounding: setLowType(KIND_LOW_PASS) changes mLowType but not the
// filter.
void cSoundMultiBandEQ::recalcBand(u32 band) {
    if (!isBandEnabled(band)) return;
    u32 kind = KIND_PEAKING;
    if (band == BAND_LOW) {
        if (mLowType != KIND_PEAKING && mLowType != KIND_LOW_SHELF && mLowType != KIND_HIGH_PASS) return;
        kind = mLowType;
    } else if (band == BAND_HIGH) {
        if (mHighType != KIND_PEAKING && mHighType != KIND_HIGH_SHELF && mHighType != KIND_LOW_PASS) return;
        kind = mHighType;
    }
    const Section s = design(kind, mFreq[band], mGain[band], mQ[band]);
    mCoef[0][band] = s.b0, mCoef[1][band] = s.b1, mCoef[2][band] = s.b2, mCoef[3][band] = s.f1, mCoef[4][band] = s.f2;
}

void cSoundMultiBandEQ::setBypass(bool on) {
    mBypass = on;
    // run does not advance the history during bypass, so what it holds would belong to samples
    // from before the bypass.
    if (!on) clearHistory();
}

void cSoundMultiBandEQ::setEnable(bool on) {
    mEnable = on;
    if (!on || mBandEnable == 0) clearHistory();
}

// Only a mask with exactly one bit set names a band: 4 gives 2, while 5 gives -1.
s32 cSoundMultiBandEQ::getSingleBand() const {
    switch (mBandEnable) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        default: return -1;
    }
}

void cSoundMultiBandEQ::setBandEnable(u32 band, bool on) {
    if (band >= kBandNum) return;
    const bool singleBefore = getSingleBand() >= 0;
    bool newlyOn = false;
    const u32 bit = 1u << band;
    if (on) {
        if ((mBandEnable & bit) == 0) {
            mBandEnable |= bit;
            recalcBand(band);
            newlyOn = true;
        }
    } else {
        mBandEnable &= ~bit;
        // process does not look at mBandEnable, so the section itself has to become neutral.
        setPassThrough(band);
    }
    // In single-band mode the other bands' histories stand still, so crossing between that mode
    // and the cascade starts afresh. Going from mask 5 to 1 clears; going from 7 to 5 does not,
    // because the cascade runs before and after and the remaining bands continue smoothly.
    if (!mEnable || mBandEnable == 0 || singleBefore != (getSingleBand() >= 0) || newlyOn) clearHistory();
}

void cSoundMultiBandEQ::setLowType(u32 kind) {
    mLowType = kind;
    recalcBand(BAND_LOW);
}

void cSoundMultiBandEQ::setHighType(u32 kind) {
    mHighType = kind;
    recalcBand(BAND_HIGH);
}

void cSoundMultiBandEQ::setFreq(u32 band, f32 freq) {
    if (band >= kBandNum || !usable(freq) || freq <= 0.0f) return;
    mFreq[band] = freq;
    recalcBand(band);
}

void cSoundMultiBandEQ::setGain(u32 band, f32 gainDb) {
    if (band >= kBandNum || !usable(gainDb)) return;
    mGain[band] = gainDb;
    recalcBand(band);
}

void cSoundMultiBandEQ::setQ(u32 band, f32 q) {
    if (band >= kBandNum || !usable(q) || q <= 0.0f) return;
    mQ[band] = q;
    recalcBand(band);
}

// Each value is checked by itself, so a refused frequency does not hold back a valid gain. The
// band is designed once, after all three are stored.
void cSoundMultiBandEQ::storeBand(u32 band, f32 freq, f32 gain, f32 q) {
    if (usable(freq) && freq > 0.0f) mFreq[band] = freq;
    if (usable(gain)) mGain[band] = gain;
    if (usable(q) && q > 0.0f) mQ[band] = q;
    recalcBand(band);
}

void cSoundMultiBandEQ::setLowBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q) {
    setBandEnable(BAND_LOW, enable);
    // Written directly and not through setLowType, which would design a section from the new kind
    // and the old frequency, gain and Q.
    mLowType = kind;
    storeBand(BAND_LOW, freq, gain, q);
}

void cSoundMultiBandEQ::setMidLowBand(bool enable, f32 freq, f32 gain, f32 q) {
    setBandEnable(BAND_MID_LOW, enable);
    storeBand(BAND_MID_LOW, freq, gain, q);
}

void cSoundMultiBandEQ::setMidHighBand(bool enable, f32 freq, f32 gain, f32 q) {
    setBandEnable(BAND_MID_HIGH, enable);
    storeBand(BAND_MID_HIGH, freq, gain, q);
}

void cSoundMultiBandEQ::setHighBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q) {
    setBandEnable(BAND_HIGH, enable);
    mHighType = kind;
    storeBand(BAND_HIGH, freq, gain, q);
}

namespace {

// One section over one channel of an interleaved block, its history
// (x1, x2, y1, y2) held in locals. The negated comparison also turns a
// non-number into 0.
void eqSection(const f32 (&c)[5][cSoundMultiBandEQ::kBandNum], u32 b, f32* h, f32* s, u32 frames, u32 stride) {
    // The coefficients and history are copied to locals for the loop; h points at the four values
    // of this channel and band.
    const f32 b0 = c[0][b], b1 = c[1][b], b2 = c[2][b], f1 = c[3][b], f2 = c[4][b];
    f32 x1 = h[0], x2 = h[1], y1 = h[2], y2 = h[3];
    for (u32 i = 0; i < frames; ++i, s += stride) {
        const f32 x = *s;
        f32 y = b0 * x + b1 * x1 + b2 * x2 + f1 * y1 + f2 * y2;
        // Flushing small outputs stops the feedback from decaying into denormals. A NaN input
        // gives 0 for its own sample and the next two, while it moves through x1 and x2, and then
        // leaves the section.
        if (!(std::fabs(y) >= cSoundMultiBandEQ::kDenormalFloor)) y = 0.0f;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        *s = y;
    }
    // Written back so that the next block continues where this one ended, however the stream is
    // cut into blocks.
    h[0] = x1, h[1] = x2, h[2] = y1, h[3] = y2;
}

}  // namespace

// Band by band over the whole block: each band's output depends only on
// its own input, so this is the per-sample cascade, sample for sample.
void cSoundMultiBandEQ::process(f32* samples, u32 frames) {
    const u32 n = mChannelNum;
    // mHistory has kChannelMax rows, so a larger count leaves the samples untouched.
    if (!samples || n == 0 || n > kChannelMax) return;
    for (u32 ch = 0; ch < n; ++ch)
        for (u32 b = 0; b < kBandNum; ++b) eqSection(mCoef, b, mHistory[ch] + 4 * b, samples + ch, frames, n);
}

void cSoundMultiBandEQ::processBand(f32* samples, u32 frames, u32 band) {
    const u32 n = mChannelNum;
    if (!samples || n == 0 || n > kChannelMax || band >= kBandNum) return;
    // Uses the same history cells as the cascade does for this band.
    for (u32 ch = 0; ch < n; ++ch) eqSection(mCoef, band, mHistory[ch] + 4 * band, samples + ch, frames, n);
}

void cSoundMultiBandEQ::run(f32* samples, u32 frames) {
    if (!isActive()) return;
    const s32 single = getSingleBand();
    if (single >= 0)
        processBand(samples, frames, static_cast<u32>(single));
    else
        process(samples, frames);
}
