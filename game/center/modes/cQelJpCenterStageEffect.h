#pragma once
// The screen effects of the jackpot event on the center: the lamp glow of
// the current chance with its full-screen flash, the falling wall of the reach, a one-shot effect
// (the special pocket, the center pocket) and the two-part star of a won
// jackpot. Each is an effect unit on move line 14 that this holder
// replaces, shows, hides and kills on request.
//
// An effect list the resource set does not hold is left out with a
// message: nothing plays, and the effect counts as gone. Frame thread
// only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cUnit;

class cQelJpCenterStageEffect : public VxObject {
    VX_DTI_DECLARE(cQelJpCenterStageEffect)

public:
    static constexpr s32 kStarBeginFrames = 150;

    cQelJpCenterStageEffect() = default;
    ~cQelJpCenterStageEffect() override = default;

    virtual void update();

    void playLed(s32 level);
    void killLed();
    void playWall();
    void killWall();
    // The wall unit is alive; a wall asked for whose effect list is missing
    // counts as standing until it is killed, so the reach starts once.
    bool isWallActive() const { return mWall.get() != nullptr || mWallMissing; }
    void showWall(bool visible);
    void playOneShot(s32 index, cUnit* unit = nullptr, s32 joint = 0);
    void killOneShot();
    void playStarBegin();
    void killStars();
    static const char* pathOf(s32 index);

    s32 mStarFrames = 0;
    // The stars' begin effect plays until the loop takes over; the number
    // stays readable.
    enum eStarState : s32 { STARS_IDLE = 0, STARS_BEGINNING = 1 };
    s32 mStarState = STARS_IDLE;
    UnitLink mOneShot;
    UnitLink mWall;
    UnitLink mLed;
    UnitLink mFlash;
    UnitLink mStarBegin;
    UnitLink mStarLoop;
    bool mWallMissing = false;

private:
    // Kills the link's unit, then fills it with an effect of entry `index`.
    void create(UnitLink& link, s32 index, cUnit* attach = nullptr, s32 joint = 0);
    void createFlash(s32 level);
};
