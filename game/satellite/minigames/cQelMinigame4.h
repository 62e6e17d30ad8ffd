#pragma once
// Minigame 4, the desert pitfall, as the game object of a station's unit
// slot: a board of 4 x 4 tiles with the bet's medals and dice on them,
// four characters at the switches of the columns (then of the rows), and
// the boss's son who may land on an empty tile. Each roll makes the named
// character (or all four, or nobody) jump on its switch and marks its
// line; where marked columns and rows cross the tiles drop and their
// medals and dice are won. A stepped pit may add medals; an empty board is
// wiped and refilled; the drop of the boss's son's tile gives the jackpot
// award and ends the game. The payout object decides every medal and draw.
// Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigame4Board.h"
#include "game/satellite/minigames/cQelMinigame4CoinDrops.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

class cQelDataSatellite;
class cQelMiniGameSound;
class cQelMinigame4UI;
class cQelPayoutMinigame4;
class rEffectList;
class rScheduler;
class uMinigame4Camera;
class uQelMinigame4Coin;
class uQelMinigame4Floor;
class uQelMinigame4Character;
class uQelMinigame4DraskJr;
class uQelMinigame4Notice;
class uQelMinigameSwitch;

class cQelMinigame4 : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelMinigame4)

public:
    static constexpr s32 kTiles = 16;
    static constexpr u32 kJackpotAward = 500;
    // How long a drop coin falls when its motion is not loaded.
    static constexpr s32 kCoinFallFrames = 30;

    cQelMinigame4(s32 station, s32 unitIndex);
    // The factory's entry: a new game, or null (the slot stays without a
    // game) when its payout table or its screens are missing.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelMinigame4() override;
    cQelMinigame4(const cQelMinigame4&) = delete;
    cQelMinigame4& operator=(const cQelMinigame4&) = delete;

    bool init() override;
    void update() override;
    void requestFinish() override { mFinished = 1; }
    // The main game control's navigation signal, passed by the unit control.
    void notifyNavi();

    // World position of a tile (y 0) and of a line's frame.
    static VxVector4 tilePosition(s32 tile);
    // The camera cut of a tile: column + 1 + 4 x (3 - row).
    static s32 cutOfTile(s32 tile) { return (tile & 3) + 1 + 4 * (3 - ((tile & 15) >> 2)); }

    cQelPayoutMinigame4* getPayout() const { return mpPayout; }
    cQelMinigame4UI* getUI() const { return mpUI; }
    uQelMinigame4Notice* getNotice() const;
    uQelMinigame4Character* getCharacter(s32 position) const;
    uQelMinigame4DraskJr* getDraskJr() const;
    uQelMinigameSwitch* getSwitch(s32 index) const;
    cUnit* getDie(s32 tile, s32 place) const { return mDice[tile & 15][place & 3].get(); }
    uQelMinigame4Floor* getFloor(s32 tile) const;
    uQelMinigame4Coin* getTileCoin(s32 tile) const;
    uQelMinigame4Coin* getDropCoin(s32 coin) const;
    cUnit* getPitEffect(s32 tile) const { return mPitEffects[tile & 15].get(); }
    cUnit* getLineFrame(s32 i) const { return mLineFrames[i & 3].get(); }

    // The effect lists the game holds, by use.
    enum Effect : s32 {
        EFFECT_DUST = 0,  // where a tile drops
        EFFECT_SWITCH_DUST,  // at a switch stepped on
        EFFECT_COIN,  // the coins' sparkle
        EFFECT_PIT,  // a pit that adds medals
        EFFECT_DICE,  // on a die as it is placed
        EFFECT_LANDING,  // where the boss's son lands
        EFFECT_UNUSED,  // loaded with the others, used by nothing
        EFFECT_GLOW,  // on standing tiles that hold a prize after a roll
        EFFECT_COUNT
    };
    static const char* const kEffectPath[EFFECT_COUNT];
    static constexpr const char* kFramePath = "eff\\mini4\\efl\\ef_mini4_waku00";
    static constexpr const char* kStagePath = "st\\mini\\mini4\\sch\\desert_stage";
    static constexpr const char* kFloorPath = "st\\mini\\mini4\\sch\\desert_stage_yuka";
    const cQelMinigame4Board& getBoard() const { return mBoard; }
    cQelMinigame4Board& getBoard() { return mBoard; }
    const cQelMinigame4CoinDrops& getCoins() const { return mCoins; }
    bool isTileCoinShown(s32 tile) const { return mCoins.mTileCoin[tile & 15]; }

    // Places a die of the kind on a place (0-3) of a tile.
    void placeDie(s32 kind, s32 tile, s32 place);
    // The medals the payout object has just added to the tiles fall onto
    // them (the amount is not used: each tile's share comes from the payout
    // object).
    void dropAddedMedals(u32 amount, bool instant);
    void spawnDraskJr();

    // Properties.
    u8 mForceDraskJr = 0;
    u8 mFixDraskJrFloor = 0;
    u32 mDraskJrFloorSetting = 0;

    // The steps of a roll: the lines pressed and the floors dropped, the
    // refill of a cleared board, the jackpot of the boss's son's fall, and
    // the verdict of a roll that names nobody.
    enum class RoundStep : s32 {
        ANNOUNCE = 0,
        PRESS_LINES = 1,
        WAIT_JUMP = 2,
        WAIT_FLOORS = 3,
        CHECK_BOARD = 4,
        NEXT_LINES = 5,
        WAIT_WALK = 6,
        REFILL = 7,
        WAIT_UNCOVERED = 8,
        REFILLED = 9,
        JACKPOT_ACHIEVEMENT = 100,
        JACKPOT_SHOW = 101,
        JACKPOT_TELOP = 102,
        JACKPOT_WAIT_TELOP = 103,
        JACKPOT_OVER = 104,
        WATCH_WAIT = 110,
        VERDICT = 111,
        WAIT_VERDICT = 113,
        VERDICT_OVER = 114,
    };
    // The start of play: the dice chance, then the dice judged.
    enum class StartStep : s32 { DICE_CHANCE = 0, JUDGE_DICE = 3, DONE = 4 };
    // The camera: still on the overview, flying to a tile and holding
    // there, and flying back.
    enum class CameraMode : s32 { OVERVIEW = 0, TO_DRASK_JR = 1, HOLD = 2, BACK = 3, TO_JACKPOT = 4 };

    // State (read by the tests).
    s32 mLastState = STEP_NONE;
    u32 mBet = 0;
    RoundStep mRoundStep = RoundStep::ANNOUNCE;
    s32 mPlayMode = cQelMinigame4Board::PLAY_NONE;
    u32 mRoundWin = 0;
    u32 mTotalWin = 0;
    u32 mPendingAdd = 0;
    s32 mDraskJrFloor = -1;
    CameraMode mCameraMode = CameraMode::OVERVIEW;
    s32 mCameraHold = 0;
    u8 mDraskJrPending = 0;
    s32 mRoundDice = 0;
    s32 mFloorsDropped = 0;
    StartStep mIdleStep = StartStep::DICE_CHANCE;
    u8 mDraskJrFell = 0;
    u8 mGameOver = 0;
    s32 mStandingFloors = 16;
    VxVector4 mCameraGoal[2];
    VxVector4 mCameraStart[2];
    f32 mCameraT = 0.0f;
    f32 mWaitTime = 0.0f;
    s32 mOrder[4] = {-1, -1, -1, -1};

protected:
    virtual cQelPayoutMinigame4* createPayout();
    virtual cQelDataSatellite* getSeat() const;
    virtual void playCue(s32 cue);
    virtual void playCommon(s32 id);
    // The eye and target of a camera cut (0 the overview, 1-16 the tiles).
    virtual void captureCut(s32 cut, VxVector4& eye, VxVector4& target);

private:
    // The drop coins: logical coins whose fall ends after its motion (or
    // kCoinFallFrames without one).
    class Coins : public cQelMinigame4CoinDrops {
    public:
        cQelMinigame4* mpGame = nullptr;
        bool mVisible[kCoins] = {};
        f32 mFrame[kCoins] = {};
        bool mTileCoin[kTiles] = {};
        void advance();
        void clear();

    protected:
        void playCoin(s32 coin, f32 frame) override;
        void hideCoin(s32 coin) override;
        bool isCoinVisible(s32 coin) const override { return mVisible[coin]; }
        bool isCoinMotionEnd(s32 coin) const override;
        f32 getCoinFrame(s32 coin) const override;
        void showTileCoin(s32 tile) override;
        void setCounter(s32 tile) override;
        void addCounter(s32 tile, u32 medals) override;
        void playLanding() override;
    };

    void enterState(s32 step);
    void stepBetTime();
    void stepPlayStart();
    void stepNextRound();
    bool playRound(bool endRequest);
    bool stepRoll(uQelMinigame4Notice* notice, s32 x, uQelMinigame4Character* acting);
    bool stepRefill(uQelMinigame4Notice* notice);
    bool stepJackpot(uQelMinigame4Notice* notice);
    bool stepVerdict();
    void updateCoinDrops();
    void updateCamera();
    void startFlight(s32 tile, CameraMode kind);
    void pressActiveLine(s32 line);
    void dropFloors();
    void finishRoundLines();
    void setInitialMedal(s32 tile, s32 count, s32 interval, bool instant);
    void killDie(s32 tile, s32 place);
    // An effect of the list at a position (w 0) on move line 14; null
    // without the list.
    cUnit* spawnEffect(rEffectList* list, const VxVector4& at, f32 yaw = 0.0f);
    void createScene(u32 view, u64 group);
    void placeLineFrames();
    // The tiles' units take the board's state.
    void syncFloors();
    s32 actingPosition() const { return cQelMinigame4Board::isOneCharacter(mPlayMode) ? mPlayMode : 0; }
    bool isDraskJrOnBoard() const;

    u8 mFinished = 0;
    cQelMinigame4Board mBoard;
    Coins mCoins;
    cQelMinigame4UI* mpUI = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame4* mpPayout = nullptr;
    UnitLink mNotice;
    UnitLink mCamera;
    UnitLink mLight;
    UnitLink mCharacters[4];
    UnitLink mSwitches[8];
    UnitLink mDraskJr;
    UnitLink mDice[kTiles][4];
    UnitLink mWipe;
    UnitLink mWinEffect;
    UnitLink mAchievement;
    UnitLink mTelop;
    UnitLink mStage;
    UnitLink mFloors[kTiles];
    UnitLink mTileCoins[kTiles];
    UnitLink mDropCoins[cQelMinigame4CoinDrops::kCoins];
    UnitLink mPitEffects[kTiles];
    UnitLink mLineFrames[4];
    rEffectList* mpEffects[EFFECT_COUNT] = {};
    rEffectList* mpFrameEffect = nullptr;
    rScheduler* mpStageSchedule = nullptr;
    rScheduler* mpFloorSchedule = nullptr;
    s32 mAchievementWait = 0;
    s32 mTelopWait = 0;
};
