#pragma once
// The four-band equaliser of the sound system's EQ effects: a low band, two
// mid bands and a high band. This holds its settings (the output layer's EQ
// requests set and read them); its filtering is not built yet, so an EQ
// effect passes the signal unchanged.

#include "engine/core/VxObject.h"

class cSoundMultiBandEQ : public VxObject {
    VX_DTI_DECLARE(cSoundMultiBandEQ)

public:
    static constexpr u32 kBandNum = 4;
    enum Band : u32 { BAND_LOW = 0, BAND_MID_LOW = 1, BAND_MID_HIGH = 2, BAND_HIGH = 3 };

    cSoundMultiBandEQ();

    void setBypass(bool on) { mBypass = on; }
    bool getBypass() const { return mBypass; }
    void setEnable(bool on) { mEnable = on; }
    bool getEnable() const { return mEnable; }
    void setBandEnable(u32 band, bool on);
    // Bit 0 low, 1 mid-low, 2 mid-high, 3 high.
    u32 getBandEnable() const { return mBandEnable; }
    void setLowBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q);
    void setMidLowBand(bool enable, f32 freq, f32 gain, f32 q);
    void setMidHighBand(bool enable, f32 freq, f32 gain, f32 q);
    void setHighBand(bool enable, u32 kind, f32 freq, f32 gain, f32 q);
    void setChannelNum(u32 n) { mChannelNum = n; }
    u32 getChannelNum() const { return mChannelNum; }
    // Not bypassed, enabled, and a band on.
    bool isActive() const { return !mBypass && mEnable && mBandEnable != 0; }

    u32 getLowType() const { return mLowType; }
    u32 getHighType() const { return mHighType; }
    f32 getFreq(u32 band) const { return band < kBandNum ? mFreq[band] : 0.0f; }
    f32 getGain(u32 band) const { return band < kBandNum ? mGain[band] : 0.0f; }
    f32 getQ(u32 band) const { return band < kBandNum ? mQ[band] : 0.0f; }

private:
    void setBand(u32 band, bool enable, f32 freq, f32 gain, f32 q);

    f32 mFreq[kBandNum] = {100.0f, 400.0f, 1000.0f, 4000.0f};
    f32 mGain[kBandNum] = {};
    f32 mQ[kBandNum] = {0.70710677f, 0.70710677f, 0.70710677f, 0.70710677f};
    u32 mChannelNum = 0;
    bool mBypass = false;
    bool mEnable = false;
    u32 mBandEnable = 0;
    u32 mLowType = 0;
    u32 mHighType = 0;
};
