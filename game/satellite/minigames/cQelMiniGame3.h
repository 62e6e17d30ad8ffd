#pragma once
// Minigame 3, the fishing, as the game object of a station's unit slot.
// Four anglers fish at four spots; each roll names a character (0-3),
// everybody (5) or nobody (4). The chosen spots catch the fish the payout
// object drew for them; every Fint counted since the last bet time, over
// the odds step, picks the win from the payout table, less what was paid
// already. Dice of the slot's stock lie on spots and come back with their
// catch. Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/minigames/rQelMiniGame3.h"

class cQelDataSatellite;
class cQelMiniGame3FishManager;
class cQelMiniGame3ShadowManager;
class cQelMiniGame3UI;
class cQelMiniGameSound;
class cQelPayoutMinigame3;
class rEffectList;
class rGUI;
class uQelMiniGame3Angler;
class uQelMiniGame3Buoy;
class uQelMiniGame3Camera;
class uQelMiniGame3Notice;
class uQelMiniGame3NoticeFint;
class uQelMiniGame3Rod;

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
    // Where a world point lies on the slot's screen part (left, top, right,
    // bottom) under the camera's view and projection, lowered by offset;
    // false behind the camera.
    static bool screenPoint(const VxMatrix& view, const VxMatrix& projection, const VxVector4& at, const s32 (&rect)[4],
                            f32 offset, f32& x, f32& y);
    // Shows the spots the payout object drew for the coming roll.
    void setupSpots();

    cQelPayoutMinigame3* getPayout() const { return mpPayout; }
    cQelMiniGame3UI* getUI() const { return mpUI; }
    uQelMiniGame3Angler* getAngler(s32 spot) const;
    uQelMiniGame3Rod* getRod(s32 spot) const;
    uQelMiniGame3Buoy* getFloat(s32 spot) const;
    cQelMiniGame3FishManager* getFishManager(s32 spot) const {
        return spot >= 0 && spot < kSpots ? mpFish[spot] : nullptr;
    }
    cQelMiniGame3ShadowManager* getShadowManager(s32 spot) const {
        return spot >= 0 && spot < kSpots ? mpShadow[spot] : nullptr;
    }
    cQelMiniGame3ShadowManager* getGiantShadowManager() const { return mpGiantShadow; }
    uQelMiniGame3Camera* getCamera() const;
    uQelMiniGame3NoticeFint* getTotalCounter() const;
    uQelMiniGame3Notice* getResultNotice() const;
    cUnit* getChanceUp(s32 spot) const { return spot >= 0 && spot < kSpots ? mChanceUp[spot].get() : nullptr; }
    cUnit* getDiceNotice(s32 spot) const { return spot >= 0 && spot < kSpots ? mDiceNotice[spot].get() : nullptr; }
    cUnit* getGiantCall() const { return mGiantCall.get(); }
    bool isNormalBackground() const { return mNormalBackground != 0; }
    // The giant or normal background: shown or hidden by draw bit 0x4000.
    void showNormalBackground(bool on);

    // The preparation of the next roll.
    enum class NextStep : s32 {
        DRAW_SPOTS = 0,
        CLOSE_GIANT_CALL = 1,
        HAND_DICE = 2,
        SHOW_DICE = 3,
        WAIT_DICE = 4,
        READY = 5
    };
    // The settlement of a roll's catch.
    enum class SettleStep : s32 { IDLE = 0, BEGIN = 1, PAY = 2, SHOWN = 3, WAIT_NOTICE = 4 };
    // A roll: the small catches, then the giants, the result and its
    // settlement, the spots of the next roll, the anglers' reactions.
    enum class PlayState : s32 {
        SMALL_CATCHES = 0,
        GIANT_BEGIN = 1,
        GIANT_CATCHES = 100,
        WAIT_ZOOM = 2,
        ODDS = 3,
        DONE = 4,
        AFTER_SETTLE = 300,
        DRAW_SPOTS = 301,
        CHANCE_UP = 302,
        CHANCE_UP_SHOWN = 303,
        CHANCE_UP_OVER = 304,
        TO_REACTIONS = 310,
        WAIT_ANGLERS = 401,
        TURN_BACK = 402,
        WAIT_TURNED = 403,
        REACT = 404,
        WAIT_REACTION = 405,
        RESULT_SHOW = 3000,
        RESULT_CLOSE = 3001,
        RESULT_WAIT_GONE = 3002,
        WAIT_ODDS = 3003,
        SETTLE = 3004,
    };

    u32 mFintTotal = 0;
    u32 mFintAtPlayStart = 0;
    NextStep mStep = NextStep::DRAW_SPOTS;
    SettleStep mSettleStep = SettleStep::IDLE;
    PlayState mPlayState = PlayState::ODDS;
    u32 mCounterAdd = 0;
    u32 mShownTotal = 0;  // the total counter
    s32 mDiceCaught = 0;
    s32 mDiceToHand = 0;
    s32 mDiceHanded = 0;
    s32 mDiceAtSpot[kSpots] = {};
    u8 mCatchPending[kSpots] = {};
    u8 mSpotChosen[kSpots] = {};
    u8 mNoSpotChosen = 1;
    u8 mGiantWait[kSpots] = {};
    u8 mCatchTaken[kSpots] = {};
    s32 mGiantLanded = -1;
    f32 mGiantBiteTimer = 0.0f;
    u8 mGiantCallShown = 0;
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
    virtual void playCommonCue(s32 id);
    // The dice of the slot's stock that request 11 places on spots.
    virtual s32 getDiceStock() const;

private:
    void onRequest(s32 request);
    void runRequest(s32 request);
    void enterPlay();
    void stepPlay();
    void addToCounter();
    void stepCatches();
    void stepResult();
    void stepChanceUp();
    void stepReactions();
    // True while the settlement has work.
    bool settle();
    void stepNextRoll();
    void buildScene();
    void releaseScene();
    // The spot's part of a play: its bite, its catch and its landings.
    void stepBite(s32 spot);
    void startCatch(s32 spot, bool giant);
    void countLandings(s32 spot, bool giant);
    void offerCatch(s32 spot, s32 cue);
    bool anglersIdle() const;
    bool anglersResting() const;
    void cameraRequest(s32 request, s32 chosen);
    void spawnEffect(s32 index, const VxVector4& at);
    VxVector4 floatPosition(s32 spot) const;
    void placeChanceUpNotices();

    u8 mFinished = 0;
    s32 mLastRequest = STEP_NONE;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame3* mpPayout = nullptr;
    cQelMiniGame3UI* mpUI = nullptr;
    UnitLink mLight;
    UnitLink mCamera;
    rQelMiniGame3::Data mData = rQelMiniGame3::defaults();
    UnitLink mAngler[kSpots], mRod[kSpots], mStand[kSpots], mFloat[kSpots];
    cQelMiniGame3FishManager* mpFish[kSpots] = {};
    cQelMiniGame3ShadowManager* mpShadow[kSpots] = {};
    cQelMiniGame3ShadowManager* mpGiantShadow = nullptr;
    UnitLink mChanceUp[kSpots], mDiceNotice[kSpots];
    UnitLink mTotal, mGiantNotice, mRank, mGiantCall, mResultNotice, mNotice;
    UnitLink mBackground[2];
    rEffectList* mpEffects[11] = {};
    rGUI* mpIconLayout = nullptr;
    u8 mNormalBackground = 1;
    s32 mPrevKind[kSpots] = {};
    s32 mChosenArg = 0;
};
