#pragma once
// The lucky challenge at a station, what both versions share: the result
// pocket of the last ball (-1 none, 0-3 a character, 4 the losing result,
// 6 all, 7 a chance), the win and the end flag that the control reads; the
// step protocol's bookkeeping (last step seen, sub-step); the characters'
// motion table and the scene hooks; the wipe, the screens on the seat's
// placement, and the services (seat data, sounds) they reach the rest of
// the satellite through.
//
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelDataSatellite;
class cUnit;

class cQelLuckyChallengeBaseSatellite : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelLuckyChallengeBaseSatellite)

public:
    // The steps the lucky challenge's relay posts.
    enum class eStep : s32 {
        Opening = 72,
        Title = 73,
        Intro = 74,
        PrepareBet = 75,
        BetTime = 76,
        Cancel = 77,
        PocketRule = 78,
        GameStart = 79,
        Ball = 80,
        NextBall = 81,
        Result = 85,
        Settle = 87,
        Close = 88,
    };
    static constexpr u32 kCharacters = 4;
    static constexpr u32 kMotionRows = 7;
    // Motion of each character by row: waiting, entrance, after the
    // entrance, win, after the win, lose, after the lose.
    static const s32 kMotions[kMotionRows][kCharacters];

    explicit cQelLuckyChallengeBaseSatellite(s32 station = 0) : cQelGameBaseSatellite(station) {}
    ~cQelLuckyChallengeBaseSatellite() override;

    virtual void endBetTime() {}
    virtual void setResultPocket(s32 pocket) { mResultPocket = pocket; }
    virtual void clearResultPocket() { mResultPocket = -1; }

    bool isEnd() const { return mEnd != 0; }
    s32 getResultPocket() const { return mResultPocket; }
    u32 getWin() const { return mWin; }
    s32 getSubStep() const { return mSubStep; }

protected:
    // kSubStart starts every step; kSubSignalled is set from outside (the
    // bets closed, a pocket in, the result's wipe started). Each step's work
    // names its sub-steps in an enum of its own.
    static constexpr s32 kSubStart = 0;
    static constexpr s32 kSubSignalled = 2;
    template <class E>
    static constexpr s32 sub(E e) {
        return static_cast<s32>(e);
    }
    // The opening of the bet preparation, shared by both challenges.
    enum class eOpening : s32 {
        CloseTitle = 0,
        StartWipe = 2,
        Opened = 3,
    };
    // ---- Services ----
    virtual cQelDataSatellite* getData() const;
    virtual void requestLuckySe(s32 number);
    virtual void stopLuckySe(s32 number);
    virtual void requestSe(s32 number);
    virtual void loadSoundBank();
    // "station ST<n>: lucky <phase>" in the log as a phase a player sees
    // begins (the title, the rule, the bets, the result).
    void logPhase(const char* phase) const;
    // A screen or result unit with the seat's placement on its line; null
    // (and deleted) when it cannot be added.
    virtual cUnit* addScreen(cUnit* unit, u32 line);
    // ---- The stage scene: the characters' motions as the mode sees them
    // (-1 for a character that is not on stage) and the camera. ----
    virtual s32 getCharacterMotion(u32 character) const;
    virtual bool isCharacterMotionEnd(u32 character) const;
    virtual void changeCharacterMotion(u32 character, s32 motion);
    virtual void setCameraCut(s32 cut, f32 frame);
    // Forgets the ship, kills the stage and mob schedulers and the ship
    // effect, and takes the characters off the ship.
    virtual void releaseStage();
    // The upper stage (the ship with its effect, the characters on it) or
    // the lower one (no ship), as a looping scheduler on line 5; the mob
    // schedulers A and B. Schedulers, models and effect lists that are not
    // resident are left out.
    void setupStage(bool upper);
    void setupMobs();
    // Puts the characters on the ship once the upper stage's scheduler has
    // made it: every frame, before the step's work.
    void adoptStage();
    // The four characters (0 Tobin, 1 Garvo, 2 Selka, 3 Rumbo) on line 13.
    void createCharacters();
    void killCharacters();
    // Puts the characters back on the ship (origin, scale 1, joint c + 1).
    void boardShip();
    cUnit* getCharacter(u32 c) const { return c < kCharacters ? mCharacters[c].get() : nullptr; }
    // The scene's camera on the seat's viewport (1 even, 7 odd) with the
    // camera list "st\rlt\lucky\bg\cam\lucky" (without the list it
    // stays a fixed camera); killed by killCamera.
    void createCamera();
    void killCamera();

    void setCharacterMotions(u32 row);
    // Characters on a from-row motion that have played it move to the
    // to-row's; true while any still plays a from-row motion.
    bool advanceMotions(u32 fromA, u32 toA, s32 fromB = -1, s32 toB = -1);
    // A wipe of type 8 on the seat's screen (an existing one killed first),
    // covering.
    void startWipe(UnitLink& link);
    // The steps both versions run alike: 72 entrance, 73 title (done after
    // 60 shown frames, or at once without a title), 74, 79, 81 and 87 at
    // once. False for any other step.
    bool commonStepWork(s32 step, const UnitLink& title);
    // The entry work both versions do alike: 72 the entrance motions, 73 the
    // title, 77 the cancel screen with its sound, 85 the covering wipe
    // (sub-step 2). False for any other step.
    bool commonEntryWork(s32 step, UnitLink& title, UnitLink& cancel, UnitLink& wipe);
    // Sub-steps 0 and 2 of the bet preparation, alike in both versions:
    // close the shown title, then, once it is gone, cover the screen.
    void prepareBetOpening(const UnitLink& title, UnitLink& wipe);
    static bool isWipeIn(const UnitLink& link);
    static bool isWipeOut(const UnitLink& link);
    static void wipeOut(const UnitLink& link);

    s32 mResultPocket = -1;
    u32 mWin = 0;
    u8 mEnd = 0;
    s32 mSubStep = kSubStart;
    s32 mLastStep = 0;
    UnitLink mCamera;
    UnitLink mStage;
    UnitLink mMobs[2];
    UnitLink mShip;
    UnitLink mShipEffect;
    u8 mUpperStage = 0;
    UnitLink mCharacters[kCharacters];
};
