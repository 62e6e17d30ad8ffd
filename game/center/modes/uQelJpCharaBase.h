#pragma once
// The model base of the jackpot's characters on the center: a game model
// that plays its idle motion when it starts. A character whose model or
// motions the resource set does not hold plays nothing; its motions then
// count as ended at once (frame past any length), so its actions run on.
// The same holds for a single motion its motion list lacks.
//
// Frame thread only.

#include "game/common/uQelModel.h"

class uQelJpCharaBase : public uQelModel {
    VX_DTI_DECLARE(uQelJpCharaBase)

public:
    uQelJpCharaBase() = default;
    void startup() override;
    virtual s32 getIdleMotion() const { return 37; }
    virtual s32 getActionMotion() const { return 81; }

    // Sets the model (turned to face back) and the motion list 0.
    void load(const char* modelPath, const char* motionPath);
    void play(s32 motion);
    bool isMotionEnded();
    f32 motionFrame();
    f32 motionLength();

protected:
    bool hasMotions() const { return mHasMotions; }

private:
    // A motion of the list plays now (not one the list lacks).
    bool playing() const { return mHasMotions && mPlayable; }

    bool mHasMotions = false;
    bool mPlayable = false;
};
