#pragma once
// Minigame 3, the fishing, as the game object of a station's unit slot.
// Four anglers fish at four spots; each roll names a character (0-3),
// everybody (5) or nobody (4). The chosen spots catch the fish the payout
// object drew for them; every Fint counted since the last bet time, over
// the odds step, picks the win from the payout table, less what was paid
// already. Dice of the slot's stock lie on spots and come back with their
// catch. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/cQelMinigameBase.h"

class cQelDataSatellite;
class cQelMiniGame3UI;
class cQelMiniGameSound;
class cQelPayoutMinigame3;

class cQelMiniGame3 : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelMiniGame3)

public:
    static constexpr s32 kSpots = 4;
    // The spot of each character number: Tobin 0, Garvo 1, Selka 2, Rumbo 3
    // stand at spots 0, 3, 2 and 1.
    static constexpr s32 kSpotOfCharacter[kSpots] = {0, 3, 2, 1};
    enum Category : s32 { CATEGORY_NONE, CATEGORY_FINT, CATEGORY_BIG, CATEGORY_GIANT };

    // What a spot's catch holds.
    struct Catch {
        s32 mKind = 0;
        s32 mCount = 0;
        s32 mBig = 0;
        s32 mGiant = 0;
    };

    cQelMiniGame3(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {}
    // The factory's entry: a new game, or null (the slot stays without a
    // game) when its payout table or its cockpit's screens are missing.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelMiniGame3() override;
    cQelMiniGame3(const cQelMiniGame3&) = delete;
    cQelMiniGame3& operator=(const cQelMiniGame3&) = delete;

    bool init() override;
    void update() override;
    void release() override;
    void requestFinish() override { mFinished = 1; }

    static s32 categoryOf(s32 kind);
    // Shows the spots the payout object drew for the coming roll.
    void setupSpots();

    cQelPayoutMinigame3* getPayout() const { return mpPayout; }
    cQelMiniGame3UI* getUI() const { return mpUI; }

    u32 mFintTotal = 0;
    u32 mFintAtPlayStart = 0;
    s32 mStep = 0;
    s32 mSettleStep = 0;
    s32 mPlayState = 3;
    u32 mCounterAdd = 0;
    u32 mShownTotal = 0;  // the total counter
    s32 mDiceCaught = 0;
    s32 mDiceToHand = 0;
    s32 mDiceHanded = 0;
    s32 mDiceAtSpot[kSpots] = {};
    u8 mCatchPending[kSpots] = {};
    u8 mSpotChosen[kSpots] = {};
    u8 mNoSpotChosen = 1;
    s32 mChosen = 0;
    Catch mCatch[kSpots];
    // The giant announcement's ticks: how many are still to play and the
    // frames to the next one.
    s32 mTickCount = 0;
    f32 mTickTimer = 0.0f;

protected:
    virtual cQelPayoutMinigame3* createPayout();
    virtual cQelDataSatellite* getSeat() const;
    virtual void playCue(s32 cue);
    // The dice of the slot's stock that request 11 places on spots.
    virtual s32 getDiceStock() const;

private:
    void onRequest(s32 request);
    void runRequest(s32 request);
    void enterPlay();
    void stepPlay();
    void landCatch(s32 spot);
    // True while the settlement has work.
    bool settle();
    void stepNextRoll();

    u8 mFinished = 0;
    s32 mLastRequest = 0;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame3* mpPayout = nullptr;
    cQelMiniGame3UI* mpUI = nullptr;
    UnitLink mLight;
    UnitLink mCamera;
};
