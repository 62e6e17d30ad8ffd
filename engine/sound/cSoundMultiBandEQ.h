#pragma once
// The four-band equaliser of the sound system's EQ effects: a low band, two
// mid bands and a high band, each a second-order section designed from
// frequency, gain and Q at 48 kHz and cascaded per channel over interleaved
// float samples. The low band is peaking, a low shelf or a high-pass, the
// high band peaking, a high shelf or a low-pass; the mid bands are peaking.
//
// Settings that are not numbers (NaN, infinities) and Q values that are not
// above zero are refused: the band keeps what it had, so no setting can put
// a non-number into the mix. Frequencies above 23900 Hz are designed as
// 23900 Hz.
//
// Threads: no lock of its own. The owner (the output layer's EQ effect)
// serialises setting (update or frame thread) and processing (the audio
// engine's thread).

#include "engine/core/VxObject.h"

class cSoundMultiBandEQ : public VxObject {
    VX_DTI_DECLARE(cSoundMultiBandEQ)

public:
    static constexpr u32 kBandNum = 4;
    static constexpr u32 kChannelMax = 8;
    static constexpr f32 kSampleRate = 48000.0f;
    static constexpr f32 kFreqMax = 23900.0f;
    static constexpr f32 kDefaultQ = 0.70710677f;
    // Outputs smaller than this in magnitude come out as 0.
    static constexpr f32 kDenormalFloor = 1e-6f;
    enum Band : u32 { BAND_LOW = 0, BAND_MID_LOW = 1, BAND_MID_HIGH = 2, BAND_HIGH = 3 };
    enum Kind : u32 {
        KIND_PEAKING = 0,
        KIND_LOW_SHELF = 1,
        KIND_HIGH_PASS = 2,
        KIND_HIGH_SHELF = 3,
        KIND_LOW_PASS = 4
    };
    // One band's section, already divided by a0: y = b0 x + b1 x1 + b2 x2 +
    // f1 y1 + f2 y2 (f1 = -a1/a0, f2 = -a2/a0).
    struct Section {
        f32 b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, f1 = 0.0f, f2 = 0.0f;
    };

    cSoundMultiBandEQ();
    void registerProperties(VxPropertyList* list) override;

    // The section the cookbook formulas give for a kind at 48 kHz (the
    // pass-through section for a kind nothing designs, or settings that are
    // not numbers).
    static Section design(u32 kind, f32 freq, f32 gainDb, f32 q);

    void setBypass(bool on);
    bool getBypass() const { return mBypass; }
    void setEnable(bool on);
    bool getEnable() const { return mEnable; }
    void setBandEnable(u32 band, bool on);
    bool isBandEnabled(u32 band) const { return band < kBandNum && (mBandEnable & (1u << band)) != 0; }
    // Bit 0 low, 1 mid-low, 2 mid-high, 3 high.
    u32 getBandEnable() const { return mBandEnable; }
    void setLowType(u32 kind);
    void setHighType(u32 kind);
    void setFreq(u32 band, f32 freq);
    void setGain(u32 band, f32 gainDb);
    void setQ(u32 band, f32 q);
    void setLowBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q);
    void setMidLowBand(bool enable, f32 freq, f32 gain, f32 q);
    void setMidHighBand(bool enable, f32 freq, f32 gain, f32 q);
    void setHighBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q);
    void setChannelNum(u32 n) { mChannelNum = n; }
    u32 getChannelNum() const { return mChannelNum; }
    // Not bypassed, enabled, and a band on.
    bool isActive() const { return !mBypass && mEnable && mBandEnable != 0; }
    // The one enabled band, or -1 when none or several are.
    s32 getSingleBand() const;

    // In place over `frames` interleaved frames of mChannelNum channels (at
    // most 8): all four bands in cascade, or one band only.
    void process(f32* samples, u32 frames);
    void processBand(f32* samples, u32 frames, u32 band);
    // What the owner runs: nothing unless active, the one band when exactly
    // one is on, else the cascade.
    void run(f32* samples, u32 frames);

    u32 getLowType() const { return mLowType; }
    u32 getHighType() const { return mHighType; }
    f32 getFreq(u32 band) const { return band < kBandNum ? mFreq[band] : 0.0f; }
    f32 getGain(u32 band) const { return band < kBandNum ? mGain[band] : 0.0f; }
    f32 getQ(u32 band) const { return band < kBandNum ? mQ[band] : 0.0f; }
    Section getSection(u32 band) const;
    void clearHistory();

private:
    void recalcBand(u32 band);
    void storeBand(u32 band, f32 freq, f32 gain, f32 q);
    void setPassThrough(u32 band);

    // Property accessors.
    bool getLowEnable() const { return isBandEnabled(BAND_LOW); }
    void setLowEnable(bool on) { setBandEnable(BAND_LOW, on); }
    bool getMidLowEnable() const { return isBandEnabled(BAND_MID_LOW); }
    void setMidLowEnable(bool on) { setBandEnable(BAND_MID_LOW, on); }
    bool getMidHighEnable() const { return isBandEnabled(BAND_MID_HIGH); }
    void setMidHighEnable(bool on) { setBandEnable(BAND_MID_HIGH, on); }
    bool getHighEnable() const { return isBandEnabled(BAND_HIGH); }
    void setHighEnable(bool on) { setBandEnable(BAND_HIGH, on); }
    template <u32 B>
    f32 freqOf() const {
        return mFreq[B];
    }
    template <u32 B>
    void setFreqOf(f32 v) {
        setFreq(B, v);
    }
    template <u32 B>
    f32 gainOf() const {
        return mGain[B];
    }
    template <u32 B>
    void setGainOf(f32 v) {
        setGain(B, v);
    }
    template <u32 B>
    f32 qOf() const {
        return mQ[B];
    }
    template <u32 B>
    void setQOf(f32 v) {
        setQ(B, v);
    }

    // Rows b0, b1, b2, f1, f2; one column per band.
    f32 mCoef[5][kBandNum];
    // Per channel and band: x1, x2, y1, y2.
    f32 mHistory[kChannelMax][kBandNum * 4] = {};
    f32 mFreq[kBandNum] = {100.0f, 400.0f, 1000.0f, 4000.0f};
    f32 mGain[kBandNum] = {};
    f32 mQ[kBandNum] = {kDefaultQ, kDefaultQ, kDefaultQ, kDefaultQ};
    u32 mChannelNum = 0;
    bool mBypass = false;
    bool mEnable = false;
    u32 mBandEnable = 0;
    u32 mLowType = KIND_PEAKING;
    u32 mHighType = KIND_PEAKING;
};
