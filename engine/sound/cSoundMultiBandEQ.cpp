#include "engine/sound/cSoundMultiBandEQ.h"

VX_DTI_DEFINE(cSoundMultiBandEQ, VxObject, 0);

cSoundMultiBandEQ::cSoundMultiBandEQ() = default;

void cSoundMultiBandEQ::setBandEnable(u32 band, bool on) {
    if (band >= kBandNum) return;
    if (on)
        mBandEnable |= 1u << band;
    else
        mBandEnable &= ~(1u << band);
}

void cSoundMultiBandEQ::setBand(u32 band, bool enable, f32 freq, f32 gain, f32 q) {
    setBandEnable(band, enable);
    mFreq[band] = freq;
    mGain[band] = gain;
    mQ[band] = q;
}

void cSoundMultiBandEQ::setLowBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q) {
    mLowType = kind;
    setBand(BAND_LOW, enable, freq, gain, q);
}

void cSoundMultiBandEQ::setMidLowBand(bool enable, f32 freq, f32 gain, f32 q) {
    setBand(BAND_MID_LOW, enable, freq, gain, q);
}

void cSoundMultiBandEQ::setMidHighBand(bool enable, f32 freq, f32 gain, f32 q) {
    setBand(BAND_MID_HIGH, enable, freq, gain, q);
}

void cSoundMultiBandEQ::setHighBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q) {
    mHighType = kind;
    setBand(BAND_HIGH, enable, freq, gain, q);
}
