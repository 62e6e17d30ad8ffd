#pragma once
// Minigame 1's ball field: a grid of balls eight columns wide and sixteen
// rows deep (rows 0-7 wait above the visible rows 8-15), with the rules
// that move them from roll to roll: refills whose new balls never complete
// a line of three, dice marks, the hit of a roll's face, falls, groups of
// three or more vanishing in chains, bombs, and the collection of items
// that reach the bottom row. Stepped once a frame by the game's scene unit.
// Frame thread only.

#include <vector>

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigame1Ball.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelMiniGameSound;
class cQelMinigame1UI;
class cQelPayoutMinigame1;
class rGUI;
class uQelMinigame1Notice;
class uQelMinigame1;

class cQelMinigame1Field : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMinigame1Field)

public:
    static constexpr s32 kColumns = 8;
    static constexpr s32 kRows = 16;
    static constexpr s32 kCells = kColumns * kRows;
    static constexpr s32 kFirstVisibleRow = 8;
    static constexpr s32 kBottomRow = 15;
    static constexpr s32 kCollected = 8;
    static constexpr s32 kIncoming = 64;
    static constexpr s32 kDiceItems = 16;
    static constexpr s32 kOriginX = 220;
    static constexpr s32 kOriginY = 110;
    static constexpr f32 kCellWidth = 41.0f;
    static constexpr f32 kCellHeight = 41.0f;

    enum Layout { L_VANISH, L_VANISH_PBALL, L_GLOW, L_MARK, L_ITEM, L_INCOMING, L_BOMB, L_COUNT };

    cQelMinigame1Field();
    ~cQelMinigame1Field() override;
    cQelMinigame1Field(const cQelMinigame1Field&) = delete;
    cQelMinigame1Field& operator=(const cQelMinigame1Field&) = delete;

    void setPayout(cQelPayoutMinigame1* payout) { mpPayout = payout; }
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setUI(cQelMinigame1UI* ui) { mpUI = ui; }
    void setNotice(uQelMinigame1Notice* notice);
    // The display layouts (null: the displays are left out).
    // Takes its own reference on the layout.
    void setLayout(Layout which, rGUI* layout);
    void setScene(uQelMinigame1* scene);

    void update(f32 dt);

    // ---- Turn rules ----
    void startPlay(u32 stock);
    void applyDiceResult(s32 face);
    void prepareNextRoll();
    void markRollReady() { mTurnPhase = TURN_ROLL_READY; }
    bool isSettled(bool act);
    bool isTurnOver();
    bool hasNoFreeBallPending() const;
    bool spawnMystroBlock();
    bool dropDiceItem(bool visible);
    void refill();
    void assignMarks();
    void showPreview();
    // The number of clearing passes the hit of a face would cause (at
    // least 1), on copies of the grid.
    s32 simulateFace(s32 face) const;
    static s32 markOfFace(s32 face);

    // ---- Prizes, settlement and challenge ----
    void addIncoming(s32 kind, s32 mark, bool bomb, s32 count);
    void placeIncoming();
    void stepIncoming();
    void stepCollected();
    void stepPickup();
    void applyPrize();
    void stepBonus();
    void stepSettlement(f32 dt);
    // Shows the turn's win and dice and books them in the payout object;
    // whether a notice was shown.
    bool settle(s32 win, bool special);
    void stepSparkles(f32 dt);
    void stepChallenge(f32 dt);
    // The challenge's chequerboard of two ball types; the face that hits
    // the marked one. With keep the field stays aside until restoreField.
    s32 buildChallengeField(bool keep);
    void restoreField();
    cQelMinigame1Ball* getIncoming(s32 i) const { return i >= 0 && i < kIncoming ? mIncoming[i] : nullptr; }
    s32 getSparkleCount() const;

    // ---- Grid ----
    cQelMinigame1Ball* getBall(s32 column, s32 row) const;
    // Puts a ball into a cell at the cell's place (the old one is deleted).
    void putBall(s32 column, s32 row, cQelMinigame1Ball* ball);
    void clearGrid();
    f32 getTop() const { return static_cast<f32>(kOriginY) - 8.0f * kCellHeight; }
    f32 cellX(s32 column) const { return static_cast<f32>(kOriginX) + kCellWidth * static_cast<f32>(column); }
    f32 cellY(s32 row) const { return getTop() + kCellHeight * static_cast<f32>(row); }
    // No ball moving, vanishing or waiting, no gap under a ball.
    bool isQuiet() const;
    // The quiet test without its bottom-row item condition.
    bool isQuietBesidesBottomItems() const;
    bool isChallengeUp() const { return mChallengeActive != 0; }
    cQelMinigame1Ball* getCollected(s32 i) const { return i >= 0 && i < kCollected ? mCollected[i] : nullptr; }

    s32 mChain = 0;
    s32 mChainShown = 0;
    s32 mChainTotal = 0;
    s32 mItemWin = 0;
    s32 mOddsWin = 0;
    s32 mMystroPending = 0;
    s32 mBlocksPending = 0;
    s32 mBombsPending = 0;
    s32 mMystroRequest = 0;
    s32 mDicePending = 0;
    s32 mDiceToReveal = 0;
    u32 mDiceColumns = 0;
    s32 mDiceCollected = 0;
    s32 mCollectedCount = 0;
    s32 mIncomingCount = 0;
    f32 mMarkFade = 255.0f;
    u8 mChallengeActive = 0;
    // The challenge: the field swapped behind a wipe, played, then won
    // or missed, and the saved field restored.
    enum eChallengeState : s32 {
        CHALLENGE_NONE = 0,
        CHALLENGE_BEGIN = 1,
        CHALLENGE_FADE = 2,
        CHALLENGE_BUILD = 3,
        CHALLENGE_OVERLAY = 4,
        CHALLENGE_SIGN = 5,
        CHALLENGE_PLAY = 6,
        CHALLENGE_CLEARED = 7,
        CHALLENGE_WON = 8,
        CHALLENGE_MISSED = 10,
        CHALLENGE_WAIT_NOTICE = 16,
        CHALLENGE_RESTORE = 17,
        CHALLENGE_END = 18,
    };
    s32 mChallengeState = CHALLENGE_NONE;
    u8 mMystroReady = 0;
    u8 mTurnDone = 0;
    u8 mBlockAtBottom = 0;
    u8 mCollecting = 0;
    u8 mMarksPending = 0;
    u8 mIncomingCheck = 0;
    u8 mActive = 0;
    s32 mIdleFrames = 0;
    u8 mPreviewPending = 0;
    s32 mDiceItems[kDiceItems];
    s32 mDiceItemCount = 0;
    s32 mRemoveKinds[3];
    s32 mRemoveKindCount = 0;
    // The all-clear bonus of a turn.
    enum eBonusState : s32 {
        BONUS_CHECK = 0,
        BONUS_ALL_CLEAR = 1,
        BONUS_WAIT_SCENE = 2,
        BONUS_WAIT_SCENE_END = 3,
        BONUS_DONE = 4,
    };
    // The settlement of a turn.
    enum eSettleState : s32 {
        SETTLE_WAIT_FIELD = 0,
        SETTLE_SHOW_CHAIN = 1,
        SETTLE_PAY = 2,
        SETTLE_WAIT_NOTICE = 3,
        SETTLE_AFTER_CHALLENGE = 4,
        SETTLE_DONE = 5,
    };
    s32 mBonusState = BONUS_CHECK;
    s32 mSettleState = SETTLE_WAIT_FIELD;
    s32 mLastFace = -1;
    // Where the turn stands (tests read the number).
    enum eTurnPhase : s32 {
        TURN_IDLE = 0,
        TURN_NEXT_ROLL = 1,
        TURN_ROLL_READY = 2,
        TURN_RESULT = 3,
        TURN_OVER = 4,
    };
    s32 mTurnPhase = TURN_IDLE;
    f32 mTime = 0.0f;
    s32 mLandFrames = 0;
    u8 mLanded = 0;
    s32 mLandDelay = 2;
    // An item picked up: the character's motion, the prize, the item's fade.
    enum ePickupState : s32 {
        PICKUP_NONE = 0,
        PICKUP_BEGIN = 1,
        PICKUP_WAIT_MOTION = 2,
        PICKUP_TAKE = 3,
        PICKUP_RISE = 4,
        PICKUP_HOLD = 5,
        PICKUP_FADE = 6,
    };
    s32 mPickupState = PICKUP_NONE;
    s32 mPickupFrame = 0;
    cQelMinigame1Ball* mpPickupItem = nullptr;
    s32 mPickupModel = 0;
    s32 mPrizeKind = 5;
    s32 mPrizeAmount = 0;
    f32 mSettleTimer = 0.0f;
    u8 mChallengeWon = 0;
    f32 mFade = 255.0f;
    u8 mFading = 0;
    u8 mOverlay = 0;
    s32 mOddsSeen = 0;
    s32 mSparkleStep = 0;
    f32 mSparkleTimer = 0.0f;
    s32 mChallengeFace = 0;
    // The roll preview's faces by their simulated passes, highest first.
    s32 mPreviewFace[4] = {};
    s32 mPreviewCount[4] = {};

protected:
    // The cue of the game's bank (100-156) and whether the notice's
    // ball-colour display has closed; the cockpit's dice-chance effects.
    virtual void playCue(s32 cue);
    virtual bool isColourDisplayClosed() const;
    virtual bool haveDiceEffectsArrived() const;
    // The scene unit: a motion request of its character, whether its show
    // has reached the state to go on from (5) or has finished (9), and the
    // go-on. Without a scene unit the show takes no time.
    virtual void requestMotion(s32 request, s32 value);
    virtual bool isSceneShowing() const;
    virtual bool isSceneFinished() const;
    virtual void continueScene();
    // The screen wipe of the challenge: started covering or uncovering,
    // and whether it has covered or uncovered the slot.
    virtual void wipe(bool in);
    virtual bool isWipeInEnd() const;
    virtual bool isWipeOutEnd() const;
    virtual void killWipe();
    // Whether the notice's all-clear and challenge displays have closed.
    virtual bool isNoticeDisplayClosed() const;

    cQelMinigame1Ball* mGrid[kCells] = {};
    cQelMinigame1Ball* mCollected[kCollected] = {};
    cQelMinigame1Ball* mIncoming[kIncoming] = {};
    cQelMinigame1Ball* mSavedGrid[kCells] = {};
    cQelMinigame1Ball* mSparkles[10] = {};
    UnitLink mWipe;
    UnitLink mVanishEffects[64];

private:
    static s32 index(s32 column, s32 row) { return row * kColumns + column; }
    bool inGrid(s32 column, s32 row) const { return column >= 0 && column < kColumns && row >= 0 && row < kRows; }
    void moveInGrid(s32 fromColumn, s32 fromRow, s32 toRow);
    void landing(bool& falling, bool& vanishing);
    bool startFalls();
    void matching();
    void collectBottomRow();
    void releaseCollecting();
    void clearing();
    void finishBalls();
    void vanishBall(s32 column, s32 row, bool pball);
    void explode(s32 column, s32 row);
    void searchGroup(s32 column, s32 row, s32 kind, std::vector<cQelMinigame1Ball*>& list, u32 directions) const;
    bool itemAtBottom() const;
    bool repairPass(s32 pass);
    s32 freshKind(s32 column, s32 row, s32 pass) const;
    void placeAmongNew(std::vector<cQelMinigame1Ball*>& fresh);
    void countBalls();
    void removeIncoming(s32 i);
    bool incomingAllFree() const;
    bool collectedWaiting() const;
    void giveItemDisplays();
    cUnit* makeDisplay(Layout which, s32 variant, cQelMinigame1Ball* ball, s32 delay, bool glow);

    rGUI* mpLayouts[L_COUNT] = {};
    cQelPayoutMinigame1* mpPayout = nullptr;
    cQelMinigame1UI* mpUI = nullptr;
    // The notice unit dies with its move line: held by a weak link.
    UnitLink mNotice;
    uQelMinigame1Notice* notice() const;
    cQelMiniGameSound* mpSound = nullptr;
    UnitLink mScene;
    uQelMinigame1* scene() const;
};
