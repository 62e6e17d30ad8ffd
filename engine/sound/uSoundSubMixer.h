#pragma once
// The sub-mixer unit: mixes sub-mixer presets held in up to eight slots
// into one volume (decibels) and equaliser and effect routing per fader
// number, and applies them to the voices of the sound system: a voice whose
// request names a fader number gets that fader's gains when it starts and
// every frame, and its routing when it starts. Within a slot each fader
// moves to its new value over a transition, holds for a sustain and moves
// back over a release, optionally along a curve; across slots the faders
// of one number are summed, or replaced by an absolute one.
//
// The mixer's sizes (slots, fader numbers and where a voice's fader number
// comes from) are set by configure; a unit that has not been configured
// visits the voices and changes nothing. Only one sub-mixer unit is
// connected to the sound system at a time: the newest.
//
// Frame thread; onVoiceStart runs on the sound system's update thread under
// its update lock.

#include <vector>

#include "engine/scene/cUnit.h"
#include "engine/sound/rSoundSubMixer.h"
#include "engine/sound/sSound.h"
#include "platform/sys/Mutex.h"

class rSoundSimpleCurve;

class uSoundSubMixer : public cUnit {
    VX_DTI_DECLARE(uSoundSubMixer)

public:
    static constexpr u32 kMaxSlots = 8;
    static constexpr u32 kBlockRows = 32;  // matrix rows per block
    static constexpr u32 kCurves = rSoundSubMixer::kCurves;

    // A working mixer. As a slot mixer it keeps the slot's active flag,
    // priority and fader-number index (number -> matrix row). As a block
    // or the final mixer, mFaders holds one setting per cell, mCurrentFaders
    // one output per cell, and mActive says that some setting changed.
    class CurrentSubMixer : public rSoundSubMixer {
        VX_DTI_DECLARE(CurrentSubMixer)

    public:
        // A property view of one cell of a block.
        class CurrentFader : public rSoundSubMixer::Fader {
            VX_DTI_DECLARE(CurrentFader)
        };

        // One cell's state: its value and routing, and the phases of the
        // transition it runs.
        struct Cell {
            f32 mValue = 0.0f;
            s8 mEq = -2, mEqEffect = -2, mEffect = -2;
            bool mAbs = false;
            bool mActive = false;
            u8 mPhaseFlags = 0;  // bit 0 transition, bit 1 sustain, bit 2 release
            u8 mPhase = 0;  // 0 start, 1 transition, 2 sustain, 3 release, 4 end
            s16 mCurve = -1;
            u16 mTransition = 0, mSustain = 0, mRelease = 0;
            f32 mStart = 0.0f, mTarget = 0.0f, mRest = 0.0f;
            s8 mSavedEq = -2, mSavedEqEffect = -2, mSavedEffect = -2;
            bool mSavedAbs = false;
            s16 mSavedCurve = -1;
            u16 mElapsed = 0;
        };
        // One row (cell) of the mixer: member 0 its own state, the others
        // copies of the rows that feed it.
        struct Row {
            std::vector<Cell> mMembers;
            std::vector<u32> mRefs;  // the row each member stands for (0: itself)
            std::vector<u8> mDisabled;
            bool mChanged = false;
        };

        CurrentSubMixer() { mActive = false; }
        // Cells with their settings and outputs; `group` > 1 makes every
        // group-th row the head of the next group - 1 rows.
        void build(u32 rows, u32 group);
        u32 getRowCount() const { return static_cast<u32>(mRows.size()); }
        Fader* getSetting(u32 row) const { return static_cast<Fader*>(mFaders.get(row)); }
        Fader* getOutput(u32 row) const { return static_cast<Fader*>(mCurrentFaders.get(row)); }
        Row& getRow(u32 row) { return mRows[row]; }

        void gather();
        void step(u32 ms);
        void combine();
        void setCell(u32 row, u32 member, const Fader& fader);

    private:
        f32 shape(const Cell& c, u32 time) const;

        std::vector<Row> mRows;
    };

    // One mixed output: "OutputVol" is the fader's summed volume in decibels.
    class FaderParam : public rSoundSubMixer::Fader {
        VX_DTI_DECLARE(FaderParam)

    public:
        void registerProperties(VxPropertyList* list) override;
    };

    uSoundSubMixer();
    ~uSoundSubMixer() override;
    void registerProperties(VxPropertyList* list) override;
    void move() override;

    // Sets the mixer's sizes: `slots` slots (at most eight), one matrix row
    // per fader number (in the given order), and the user value of a
    // voice's request entry that holds its fader number (negative: none).
    void configure(u32 slots, const std::vector<u8>& faderNumbers, s8 voiceParamIndex);

    // ---- Voices ----
    virtual s32 getFaderNo(sSound::Voice* voice);
    virtual void applyDryGain(sSound::Voice* voice, f32 db);
    virtual void applySendGain(sSound::Voice* voice, f32 db);
    static void onVoiceStart(sSound::VoiceHandle* handle, void* unit);
    static void onVoiceUpdate(sSound::Voice* voice, void* unit);

    // ---- Slots and curves ----
    void setSlotResource(u32 slot, rSoundSubMixer* preset);
    rSoundSubMixer* getSlotResource(u32 slot) const { return slot < kMaxSlots ? mpSlotResource[slot] : nullptr; }
    void setDefaultResource(rSoundSubMixer* preset);
    void applySlot(u32 slot, rSoundSubMixer* preset);
    void applyAllSlots();
    void setSlotActive(u32 slot, bool on);
    bool isSlotActive(u32 slot) const;
    void setCurve(u32 n, rSoundSimpleCurve* curve);
    // Hands curve n to every block.
    void applyCurve(u32 n);

    u32 getSlotCount() const { return mSlotCount; }
    u32 getRowCount() const { return mRowCount; }
    const FaderParam* getFaderParam(u32 row) const { return row < mFaderParams.size() ? mFaderParams[row] : nullptr; }
    // The output of fader number `fader`, or null.
    const FaderParam* findFaderParam(u8 fader) const;

    s32 mEq[4] = {-1, -1, -1, -1};
    s32 mEqEffect[4] = {-1, -1, -1, -1};
    s32 mEqMaster = -1;
    s32 mEffect[4] = {-1, -1, -1, -1};

private:
    void clearMixer();
    void applyVoice(sSound::Voice* voice, bool start);
    f32 getCategoryVolume(u32 category) const;
    template <u32 Category>
    f32 getCategoryProperty() const {
        return getCategoryVolume(Category);
    }
    cResource* getSlotResourceProperty(u32 slot) const { return getSlotResource(slot); }
    void setSlotResourceProperty(cResource* r, u32 slot);
    u32 getSlotCountProperty() const { return mSlotCount; }
    bool getSlotActiveProperty(u32 slot) const { return isSlotActive(slot); }
    void setSlotActiveProperty(bool on, u32 slot) { setSlotActive(slot, on); }
    void applySlotEvent(u32 slot);
    template <u32 N>
    cResource* getCurveProperty() const;
    template <u32 N>
    void setCurveProperty(cResource* const* r);
    void applyCurveEvent(u32 n) { applyCurve(n); }

    platform::RecursiveMutex mSlotLock;
    platform::RecursiveMutex mCurveLock;
    std::vector<CurrentSubMixer*> mSlotMixers;
    std::vector<CurrentSubMixer*> mBlocks;
    std::vector<FaderParam*> mFaderParams;
    CurrentSubMixer mMixer;
    rSoundSubMixer* mpDefaultResource = nullptr;
    rSoundSubMixer* mpSlotResource[kMaxSlots] = {};
    rSoundSimpleCurve* mpCurve[kCurves] = {};
    u8 mSlotCount = 0;
    u8 mBlockCount = 0;
    u16 mRowCount = 0;
    s8 mVoiceParamIndex = -1;
    u32 mCallbackId = 0;  // this unit's registration with the sound system
};
