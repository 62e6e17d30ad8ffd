#pragma once
// The numbered reverb presets of the sound system's output reverb ("revr"):
// a 12-byte header and 64-byte entries, found by identifier. The sound
// system holds the loaded presets and blends its reverb slots towards them.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"
#include "engine/sound/cSoundPresetIndex.h"

class rSoundReverb : public cResource {
    VX_DTI_DECLARE(rSoundReverb)

public:
    // The level of the unit gain in decibels (0): the default output level
    // of a preset.
    static const f32 DefaultLevel;

    class cSoundReverbData : public VxObject {
        VX_DTI_DECLARE(cSoundReverbData)

    public:
        static constexpr u32 kBytes = 64;
        void registerProperties(VxPropertyList* list) override;
        // Copies an entry's fixed part (the 56 bytes after identifier and
        // output level).
        void fill(const u8* bytes, u32 id, f32 outputLevel);

        u32 mId = 0xFFFFFFFF;
        s32 mRoom = -10000;
        s32 mRoomHF = 0;
        f32 mDecayTime = 1.0f;
        f32 mDecayHFRatio = 0.5f;
        s32 mReflections = -10000;
        f32 mReflectionsDelay = 0.02f;
        s32 mReverb = -10000;
        f32 mReverbDelay = 0.04f;
        f32 mDiffusion = 100.0f;
        f32 mDensity = 100.0f;
        f32 mHFReference = 5000.0f;
        f32 mEarlyReflectionScaler = 100.0f;
        f32 mLFreference = 20000.0f;
        f32 mRoomLF = -400.0f;
        f32 mOutputLevel = DefaultLevel;  // dB
    };

    static constexpr u8 kVersion = 1;
    static constexpr u32 kHeaderBytes = 12;

    rSoundReverb();
    ~rSoundReverb() override;
    const char* getExtension() const override { return "revr"; }
    void registerProperties(VxPropertyList* list) override;
    // A short or foreign file, or another version, keeps the presets.
    bool load(VxStream* stream) override;

    const cSoundReverbData* findData(u32 id) const;
    u32 getDataCount() const { return mData.getLength(); }
    const cSoundReverbData* getData(u32 i) const { return static_cast<const cSoundReverbData*>(mData.get(i)); }

    cSoundPresetHeader mHeader;

private:
    VxArray mData;
    cSoundPresetIndex mIndex;
};
