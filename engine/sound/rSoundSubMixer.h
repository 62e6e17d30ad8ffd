#pragma once
// A sub-mixer preset: faders, each addressing one fader number with a
// volume (decibels), a transition shape and optional equaliser and effect
// numbers, with nine equaliser and four reverb preset numbers, a priority
// and an active flag. The sub-mixer unit takes presets into its slots.
// Binary form "smxr"; the XML form "smxr.xml" holds the same object.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"

class rSoundSimpleCurve;

class rSoundSubMixer : public cResource {
    VX_DTI_DECLARE(rSoundSubMixer)

public:
    class Fader : public VxObject {
        VX_DTI_DECLARE(Fader)

    public:
        void registerProperties(VxPropertyList* list) override;

        f32 mVol = 0.0f;
        s16 mSendID = -1;
        u16 mTransitionTime = 0;
        s16 mCurve = -1;  // transition curve 0-3, -1 a straight line
        u16 mSustainTime = 0;
        u16 mReleaseTime = 0;
        u8 mFaderID = 0;
        s8 mEqNo = -2;  // -2: leave unchanged
        s8 mEqEffectNo = -2;
        s8 mEffectNo = -2;
        bool mAbs = false;  // replaces what other slots give instead of adding to it
        bool mSetFlag = true;  // new values the unit must take over
    };

    static constexpr u32 kVersion = 1;
    static constexpr u32 kHeaderBytes = 68;
    static constexpr u32 kFaderBytes = 20;
    static constexpr u16 kNoFader = 0xFFFF;
    static constexpr u32 kEqPresets = 9;
    static constexpr u32 kReverbPresets = 4;
    static constexpr u32 kCurves = 4;

    rSoundSubMixer();
    ~rSoundSubMixer() override;
    const char* getExtension() const override { return "smxr"; }
    void registerProperties(VxPropertyList* list) override;
    // A wrong magic or version, or a fader table cut short, fails and keeps
    // the faders the preset had.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    void clearFaders();
    Fader* addFader(const Fader& values);
    u32 getFaderCount() const { return mFaders.getLength(); }
    Fader* getFader(u32 i) const { return static_cast<Fader*>(mFaders.get(i)); }
    u8 highestFaderID() const;
    // Fader number -> index into the faders (kNoFader: none); a later fader
    // of one number wins.
    bool buildFaderIndex();
    u16 getFaderIndexCount() const { return static_cast<u16>(mFaderIndex.size()); }
    u16 getFaderIndex(u32 faderID) const { return faderID < mFaderIndex.size() ? mFaderIndex[faderID] : kNoFader; }
    // Whether `incoming` may replace this preset in a slot: priorities -1
    // and -2 always win, otherwise the higher or equal one.
    bool acceptsOver(const rSoundSubMixer& incoming) const;

    // A transition curve (counted reference), 0-3.
    void setCurve(u32 n, rSoundSimpleCurve* curve);
    rSoundSimpleCurve* getCurve(u32 n) const { return n < kCurves ? mpCurve[n] : nullptr; }

    VxArray mFaders;
    VxArray mCurrentFaders;
    s32 mEQPreset[kEqPresets] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    s32 mReverbPreset[kReverbPresets] = {-1, -1, -1, -1};
    bool mActive = true;
    s8 mPriority = -2;
    std::vector<u16> mFaderIndex;
    u32 mCurveStyle = 1;

protected:
    rSoundSimpleCurve* mpCurve[kCurves] = {};
};

class rSoundSubMixerXml : public rSoundSubMixer {
    VX_DTI_DECLARE(rSoundSubMixerXml)

public:
    rSoundSubMixerXml() { mAttr = 0x0E; }
    const char* getExtension() const override { return "smxr.xml"; }
    // The fader-number index is not rebuilt by an XML load.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
};
