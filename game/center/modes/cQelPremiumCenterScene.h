#pragma once
// The premium game's units on the center display: the six characters (each
// on a base turned to its station), the eighteen pockets, the game's
// looping timeline (its stage and its sound cues), the star and the
// congratulations for the whole game;
// the title, count-down, START and END notices; the rule buttons; the
// chests and coins flying to the stations. The count-down's number is kept
// by the scene's defaults as well, so a missing layout leaves the game's
// count running. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/center/modes/cQelPremiumCenter.h"
#include "game/center/screens/QelCenterUnits.h"

class uQelPremiumCenterChara;

class cQelPremiumCenterScene : public cQelPremiumCenter::Scene {
public:
    // Every unit of the game is in the premium game's group, which its
    // control switches off when the game is held.
    static constexpr u64 kGroups = qelCenterUnits::groupMask(qelCenterUnits::kGroupPremium);
    // Who the game's missing resources are reported by.
    static constexpr const char* kWho = "premium";
    // The draw layer of every unit of the game: the premium view's
    // viewport.
    static constexpr u32 kLayer = 5;
    static constexpr const char* kTimeline = "st\\jp\\bg\\premium\\sch\\premium_game";
    static constexpr u32 kStations = cQelPremiumCenter::kStations;
    static constexpr u32 kPockets = cQelPremiumCenter::kPockets;

    cQelPremiumCenterScene();
    ~cQelPremiumCenterScene() override;

    void showTitle() override { replace(mTitle, newTitle(), 12); }
    bool isTitleAlive() const override { return mTitle.get() != nullptr; }
    void showStart() override { replace(mStart, newStart(), 12); }
    void showEnd() override { replace(mEnd, newEnd(), 12); }
    bool isEndAlive() const override { return mEnd.get() != nullptr; }
    void killEnd() override { kill(mEnd); }
    void showCount(s32 n) override;
    void setCountNumber(s32 n) override;
    void killCount() override;
    void openButtons() override;
    void closeButtons() override;
    bool hasCharacter(u32 s) const override;
    void startAction(u32 s) override;
    bool isActive(u32 s) const override;
    bool isActionDone(u32 s) const override;
    bool isHitFrame(u32 s) const override;
    void resetAction(u32 s) override;
    void playPocketHit(s32 pocket) override;
    void setWheelAngle(f32 angle) override;
    void showCoin(u32 s, s32 tier) override;
    void showChest(u32 s) override;
    uQelSchedulerSound* getSoundCue() const override;

    // The whole game's units: characters on their bases, pockets, the
    // timeline, star, congratulations.
    void start();
    cUnit* getPocket(u32 i) const { return i < kPockets ? mPocket[i].get() : nullptr; }
    cUnit* getCharacter(u32 s) const { return s < kStations ? mChara[s].get() : nullptr; }
    cUnit* getTimeline() const { return mTimeline.get(); }

private:
    static void kill(UnitLink& link);
    bool replace(UnitLink& link, cUnit* unit, u32 line);
    static cUnit* newTitle();
    static cUnit* newStart();
    static cUnit* newEnd();
    uQelPremiumCenterChara* chara(u32 s) const;
    void startTimeline();

    UnitLink mTitle, mStart, mEnd, mCount, mStar, mCongratulations, mTimeline;
    // The timeline's sound track (the last one, when it holds several).
    UnitLink mSoundCue;
    UnitLink mBase[kStations], mChara[kStations], mButton[kStations], mCoin[kStations], mChest[kStations];
    UnitLink mPocket[kPockets];
};
