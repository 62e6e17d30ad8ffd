#pragma once
// The sea battle's and the lucky challenge's units on the center display:
// the notices, the life gauge, the rule, the clear notice, the lucky
// title and centre-pocket display, the wipe, the battle's two timers, the
// count-down and START/END displays, the attack buttons, the final call,
// the station scores, and the stations' cannons with their shells, launch
// and hit effects.
// What a unit decides for the game (the gauge's life, whether a show is
// over) is kept by the scene's defaults as well, so a unit whose layout is
// missing leaves the game running. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/center/modes/cQelEmergencyCenter.h"

class cQelEmergencyCenterScene : public cQelEmergencyCenter::Scene {
public:
    using Pair = cQelEmergencyCenter::Pair;

    explicit cQelEmergencyCenterScene(u64 groups) : mGroups(groups) {}
    ~cQelEmergencyCenterScene() override { killAll(); }

    void killAll() override;

    void createMurk() override;
    void killMurk() override { kill(mMurk); }
    // The Murk's and the ships' units as they stand (null once gone).
    cUnit* getMurk() const { return mMurk.get(); }
    cUnit* getShip(u32 i) const { return i < cQelEmergencyCenter::kShips ? mShipUnit[i].get() : nullptr; }
    void murkAppear() override;
    bool isMurkReady() const override;
    bool isMurkPinch() const override;
    void murkEnterPinch() override;
    void murkHitReaction() override;
    void murkStartInk() override;
    bool isMurkInkMoment() const override;
    void murkStartDefeat() override;
    bool isMurkDefeatOver() const override;
    void murkRequestBattleMove() override;
    void murkSetBattleStance(bool on) override;

    void createOpening(u64 groups) override;
    void startOpening() override;
    s32 getOpeningFrame() const override;
    bool isOpeningDone() const override;
    bool takeOpeningCue(s32* number, s32* type) override;
    void killOpening() override { kill(mOpening); }
    void startEndingTimeline(u64 groups) override;
    cUnit* spawnFireworks(s32 layer, u64 groups) override;

    void createShip(u32 i) override;
    void killShips() override;
    bool hasShip(u32 i) const override { return ship(i) != nullptr; }
    bool hasShipArrived(u32 i) const override;
    bool isShipIdle(u32 i) const override;
    bool hasShipHit(u32 i) const override;
    void shipAttack(u32 i) override;
    void shipSetIdle(u32 i) override;
    cUnit* spawnParadeUnit(s32 kind, f32 radius, s32 layer, u64 groups) override;

    void createGauge(s32 life, s32 full) override;
    void gaugeDamage(s32 n) override;
    void hideGauge() override;

    void showEntry() override { replace(mEntry, newEntry(), 12); }
    bool isEntryAlive() const override { return mEntry.get() != nullptr; }
    void showRule() override { replace(mRule, newRule(), 13); }
    void showClearNotice() override { replace(mClear, newClear(), 12); }
    void killClearNotice() override { kill(mClear); }
    void showLostNotice() override;
    bool isLostNoticeSettled() const override;
    void showStartNotice() override { replace(mStart, newStart(), 12); }
    bool isStartNoticeAlive() const override { return mStart.get() != nullptr; }
    void killStartNotice() override { kill(mStart); }
    void showPerfectNotice() override { replace(mPerfect, newPerfect(), 12); }
    void killPerfectNotice() override { kill(mPerfect); }

    void startWipe(s32 type) override;
    bool isWipeCovering() const override;
    void uncoverWipe() override;
    bool isWipeDone() const override;

    void showFinalCall() override;
    bool isFinalCallPlaying() const override;
    void killFinalCall() override { kill(mFinalCall); }
    void createAttackButtons() override;
    bool startAttackButtons() override;
    void killAttackButtons() override;

    void createPair(Pair p) override;
    bool isPairReady(Pair p) const override;
    void openPair(Pair p) override;
    bool isPairOpen(Pair p) const override;
    void closePair(Pair p) override;
    bool isPairClosed(Pair p) const override;
    void killPair(Pair p) override;
    void setCounterValue(s32 v) override;
    // The battle's timers: the top one counts 20 seconds, the bottom one
    // shows what it counts; red at or below 5.
    void startTimer() override;
    u32 getTimerSeconds() const override;
    bool isTimerOut() const override;
    static constexpr const char* kTimerLayout = "ct\\cmn\\gui\\timegame";
    static constexpr u32 kTimerRedLimit = 5;

    // The stations' cannons and their shells.
    static constexpr const char* kCannonModel = "ct\\kinkyu\\mod\\houdai\\houdai";
    static constexpr const char* kCannonMotions = "ct\\kinkyu\\mot\\houdai\\houdai";
    static constexpr const char* kShellModel = "ct\\kinkyu\\mod\\tama\\mod\\tama";
    static constexpr const char* kLaunchList = "eff\\kinkyu\\efl\\ef_kinkyu_bm00_big";
    static constexpr const char* kHitList = "eff\\kinkyu\\efl\\ef_kinkyu_bm00_hit";
    void createCannon(u32 s, s32 colourPart) override;
    void killCannon(u32 s) override;
    void showCannon(u32 s) override;
    void placeCannon(u32 s, f32 radius) override;
    void playCannonMotion(u32 s, s32 motion) override;
    f32 getCannonMotionFrame(u32 s) const override;
    bool isCannonMotionEnd(u32 s) const override;
    bool getCannonJoint(u32 s, u32 joint, f32* x, f32* y) const override;
    void onShellLaunched(u32 s) override;
    void onShellMoved(u32 s, f32 x, f32 y, f32 z) override;
    void onShellLanded(u32 s, f32 x, f32 y, bool effective) override;
    cUnit* getCannon(u32 s) const { return s < cQelEmergencyCenter::kStations ? mCannon[s].get() : nullptr; }
    cUnit* getShell(u32 s) const { return s < cQelEmergencyCenter::kStations ? mShell[s].get() : nullptr; }
    cUnit* getShellEffect(u32 s, bool hit) const {
        return s < cQelEmergencyCenter::kStations ? (hit ? mHitFx[s] : mLaunchFx[s]).get() : nullptr;
    }

    void createScores() override;
    bool turnScores() override;
    bool isScoreOpen(u32 s) const override;
    void openScore(u32 s) override;
    void showScore(u32 s, u32 value, u32 style) override;
    void closeScore(u32 s) override;
    void killScore(u32 s) override;
    bool isScoreShown(u32 s) const override;

    void createTitle() override;
    void closeTitle() override;
    void killTitle() override { kill(mTitle); }
    bool isTitleAlive() const override { return mTitle.get() != nullptr; }
    bool isTitleSettled() const override;
    // The lucky challenge's bet-time markers, one a taking-part station.
    void createBetTime(u32 s) override;
    void closeBetTimes() override;
    bool isBetTimeAlive(u32 s) const override;
    void createLuckyPocket() override { replace(mPocket, newPocket(), 13); }
    bool hasLuckyPocket() const override { return mPocket.get() != nullptr; }
    void closeLuckyPocket() override;
    // The challenge's end notice: "setmlt" the outcome's look (10020 on),
    // "setwin" whether a station won (10021) or none (10020), "setst1" to
    // "setst6" each station's number shown (10021) or left out (10020).
    void showLuckyResult(s32 outcome, const bool (&won)[cQelEmergencyCenter::kStations]) override;

private:
    class uQelEmergencyCenterBattleShip* ship(u32 i) const;
    class uQelEmergencyCenterMurk* murk() const;
    class uScheduler* opening() const;
    // A timeline of the resource set on the timeline line, its track
    // objects in the scene's view and groups; null when it is missing.
    static class uScheduler* newTimeline(const char* path, s32 layer, u64 groups, bool run, bool loop);
    static void kill(UnitLink& link);
    void replace(UnitLink& link, cUnit* unit, u32 line);
    static cUnit* newEntry();
    static cUnit* newRule();
    static cUnit* newClear();
    static cUnit* newStart();
    static cUnit* newPerfect();
    static cUnit* newPocket();

    u64 mGroups;
    UnitLink mOpening, mEnding;
    s32 mLastCue[2] = {-1, 0};
    UnitLink mMurk, mEntry, mRule, mClear, mStart, mPerfect, mGauge, mWipe, mFinalCall, mTitle, mPocket;
    UnitLink mShipUnit[cQelEmergencyCenter::kShips];
    UnitLink mButton[cQelEmergencyCenter::kStations];
    UnitLink mScoreDisp[cQelEmergencyCenter::kStations];
    UnitLink mPairDisp[cQelEmergencyCenter::kPairs][2];
    UnitLink mCannon[cQelEmergencyCenter::kStations];
    UnitLink mBetMarker[cQelEmergencyCenter::kStations];
    UnitLink mShell[cQelEmergencyCenter::kStations];
    UnitLink mLaunchFx[cQelEmergencyCenter::kStations];
    UnitLink mHitFx[cQelEmergencyCenter::kStations];
};
