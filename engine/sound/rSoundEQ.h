#pragma once
// The numbered presets of the four-band output equalisers ("equr"): the
// file structure and identifier lookup of the reverb presets, with 68-byte
// entries of one equaliser setting each. The sound system holds the loaded
// presets and blends its equalisers towards them.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"
#include "engine/sound/cSoundPresetIndex.h"

class rSoundEQ : public cResource {
    VX_DTI_DECLARE(rSoundEQ)

public:
    class cEQData : public VxObject {
        VX_DTI_DECLARE(cEQData)

    public:
        static constexpr u32 kBytes = 68;
        void registerProperties(VxPropertyList* list) override;
        // Copies an entry's fixed part (the 60 bytes after identifier and
        // category).
        void fill(const u8* bytes, u32 id, u32 category);

        u32 mId = 0xFFFFFFFF;
        u32 mCategory = 0;
        u32 mEnable = 0;  // bit 0 low, 1 mid-low, 2 mid-high, 3 high
        u32 mLowType = 0;  // 0 peaking, 1 low shelf, 2 high-pass
        u32 mHighType = 0;  // 0 peaking, 3 high shelf, 4 low-pass
        f32 mLowFreq = 100.0f, mLowGain = 0.0f, mLowQ = 0.707107f;
        f32 mMidLowFreq = 400.0f, mMidLowGain = 0.0f, mMidLowQ = 0.707107f;
        f32 mMidHighFreq = 1000.0f, mMidHighGain = 0.0f, mMidHighQ = 0.707107f;
        f32 mHighFreq = 4000.0f, mHighGain = 0.0f, mHighQ = 0.707107f;
        // The twelve band values in order (frequency, gain, Q per band).
        f32 getBand(u32 i) const;
    };

    static constexpr u8 kVersion = 1;
    static constexpr u32 kHeaderBytes = 12;

    rSoundEQ();
    ~rSoundEQ() override;
    const char* getExtension() const override { return "equr"; }
    // A short or foreign file, or another version, keeps the presets.
    bool load(VxStream* stream) override;

    const cEQData* findData(u32 id) const;
    u32 getDataCount() const { return mData.getLength(); }
    const cEQData* getData(u32 i) const { return static_cast<const cEQData*>(mData.get(i)); }

    cSoundPresetHeader mHeader;

private:
    VxArray mData;
    cSoundPresetIndex mIndex;
};
