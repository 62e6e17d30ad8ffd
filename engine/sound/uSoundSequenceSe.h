#pragma once
// The sound sequence unit: runs every command list of a sound sequence
// side by side, one step a frame, and sends each play to the sound system
// as a request of the sequence's request resource, owned by the unit, so
// its volume, position and stop commands touch only its own voices.
// Owners start it by setting the sequence, the placement and mSeqState 1,
// and stop it with 2 (the sounds fade out) or 4 (they ring out).
//
// Frame thread.

#include <vector>

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cResource;
class rSoundSequenceSe;

class uSoundSequenceSe : public cUnit {
    VX_DTI_DECLARE(uSoundSequenceSe)

public:
    enum State : s8 { STATE_IDLE = 0, STATE_PLAYING = 1, STATE_STOP = 2, STATE_PAUSED = 3, STATE_END = 4 };
    enum Mode : s8 { MODE_PLAIN = 0, MODE_JOINT_ONCE = 1, MODE_ON_JOINT = 2, MODE_AT_CALL_POS = 3 };
    static constexpr u32 kLoopDepth = 4;
    // Commands one list may run in one frame; the rest wait for the next
    // frame (nested loops without a wait would otherwise hold the frame).
    static constexpr u32 kCommandBudget = 0x10000;

    struct SeqPlayState {
        u8 mDone = 0;
        u16 mPc = 0;
        f32 mWaitMs = 0.0f;
        f32 mVolumeOffset = 0.0f;
        s8 mLoopDepth = 0;
        u16 mLoopStart[kLoopDepth] = {};
        s16 mLoopCount[kLoopDepth] = {};
    };

    uSoundSequenceSe() = default;
    ~uSoundSequenceSe() override;
    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassB() override {}
    void movePassC() override {}

    void setSequence(rSoundSequenceSe* sequence);
    rSoundSequenceSe* getSequence() const { return mpSequence; }
    const SeqPlayState* getPlayState(u32 list) const { return list < mPlayState.size() ? &mPlayState[list] : nullptr; }

    // ---- Requests (owner: this unit) ----
    virtual u32 findVoice(cResource* request, s32 number, intptr_t owner);
    virtual void playOnJoint(cResource* request, s32 number, intptr_t owner, cUnit* model, s32 joint);
    virtual void playAtPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& position);
    virtual void play(cResource* request, s32 number, intptr_t owner);
    virtual void release(cResource* request, s32 number, intptr_t owner);
    virtual void setVolume(cResource* request, s32 number, intptr_t owner, f32 gain);
    virtual void setPosition(cResource* request, s32 number, intptr_t owner, const VxVector4& position);
    virtual bool isPaused() { return false; }

    s8 mSeqState = STATE_IDLE;
    s8 mSavedSeqState = STATE_IDLE;
    s8 mRequestMode = MODE_PLAIN;
    s16 mJointNo = 0;
    f32 mVolume = 0.0f;
    bool mFollowCallPos = false;
    cUnit* mpTgtModel = nullptr;
    VxVector4 mCallPos{0, 0, 0, 0};

private:
    cResource* getSequenceProperty() const;
    void setSequenceProperty(cResource* const* r);
    void resetPlayStates();
    void stepSequences();
    void stepList(u32 index, SeqPlayState& st);
    void playRequest(u32 requestNo);
    intptr_t owner() const { return reinterpret_cast<intptr_t>(this); }

    rSoundSequenceSe* mpSequence = nullptr;
    std::vector<SeqPlayState> mPlayState;
};
