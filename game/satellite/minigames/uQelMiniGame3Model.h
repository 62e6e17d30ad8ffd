#pragma once
// What minigame 3's anglers, rods and floats share: the motion they asked
// for last and whether it has played out (without a model it plays out at
// once), their model and motion list looked up by name (left out with a
// message when not loaded), effects they make, and their cues. Frame
// thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelModel.h"

class cQelMiniGameSound;
class rEffectList;

class uQelMiniGame3Model : public uQelModel {
    VX_DTI_DECLARE(uQelMiniGame3Model)

public:
    uQelMiniGame3Model() = default;
    ~uQelMiniGame3Model() override;

    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setStation(s32 station, s32 unitIndex) {
        mStation = station;
        mUnitIndex = unitIndex;
    }
    s32 getMotionNo() const { return mMotionNo; }
    bool isPlaying(s32 motion) const { return mMotionNo == motion; }

    s32 mStation = -1;
    s32 mUnitIndex = 3;
    u32 mDrawMode = 0;

protected:
    void play(s32 motion, f32 blend = 10.0f, f32 frame = 0.0f, u32 flags = 0);
    // The current motion has played to its end.
    virtual bool isMotionEnd() const;
    // How far the current motion has played, 0 to 1.
    virtual f32 motionProgress() const;
    virtual void playCue(s32 cue);
    virtual void playCommon(s32 id);
    // Binds the model and the motion list of the paths when loaded.
    void loadModel(const char* model, const char* motion);
    // An effect of the list (looked up by path or given) on move line 14
    // with this unit's view and groups, attached to it at the joint (-1:
    // no joint; kAtPosition: not attached, at the position given).
    static constexpr s32 kAtPosition = -2;
    cUnit* addEffect(const char* path, s32 joint, const VxVector4& at, bool shown = true);
    cUnit* addEffect(rEffectList* list, s32 joint, const VxVector4& at, bool shown = true);
    static f32 frameRate();
    // Seconds in the frame-delta units the timers count.
    static f32 seconds(f32 s) { return 1000.0f / frameRate() * s; }

    cQelMiniGameSound* mpSound = nullptr;
    s32 mMotionNo = -1;
};
