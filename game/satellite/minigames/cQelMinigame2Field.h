#pragma once
// The bingo card of minigame 2: nine cells in three rows of three, each
// with the roll of the card on which it receives its ball. Every roll
// brings one ball kind to all cells scheduled for it; lines of one kind
// (wild cells match any) are paid through the cumulative line table and
// end the card. After the norm of lines a chance stage of three special
// cards follows. Held dice become wild item cells. Between rolls the
// player may buy a shuffle that moves the balls to new cells. Frame
// thread only.

#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelMiniGameSound;
class cQelMinigame2UI;
class cQelPayoutMinigame2;
class rEffectList;
class rModel;
class rMotionList;
class uQelMinigame2Notice;

class cQelMinigame2Field : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMinigame2Field)

public:
    static constexpr s32 kCells = 9;
    static constexpr s32 kLines = 8;
    static constexpr s32 kScripts = 28;
    static constexpr s32 kChanceGroups = 3;
    // Cell contents.
    static constexpr s32 CELL_EMPTY = 0;
    static constexpr s32 CELL_WILD = 5;
    static constexpr s32 CELL_ITEM = 6;

    static const s32 kLine[kLines][3];
    static const s32 kScript[kScripts][kCells];
    static const s32 kScriptItems[kScripts][3];
    static const s32 kChanceScript[kChanceGroups][kCells];
    static const s32 kChanceItems[kChanceGroups][3];
    // Orientations of a card (cell i goes to cell T[i]); 0 keeps it.
    static const s32 kOrientation[4][kCells];
    // The shuffle's rotations (a ball at cell i goes to cell R[i]).
    static const s32 kRotation[3][kCells];

    struct Move {
        s32 mTarget = 0;
        f32 mVelX = 0.0f;
        f32 mVelY = 0.0f;
        s32 mDelay = 0;
        s32 mFlight = 0;
        f32 mX = 0.0f;
        f32 mY = 0.0f;
    };

    cQelMinigame2Field() = default;
    ~cQelMinigame2Field() override;
    cQelMinigame2Field(const cQelMinigame2Field&) = delete;
    cQelMinigame2Field& operator=(const cQelMinigame2Field&) = delete;

    void setUI(cQelMinigame2UI* ui) { mpUI = ui; }
    void setPayout(cQelPayoutMinigame2* payout) { mpPayout = payout; }
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setNotice(uQelMinigame2Notice* notice);

    // ---- presentation ----
    // Ball part numbers and the effect lists, in the order they are held.
    enum Part : s32 {
        PART_BALL = 0,
        PART_NEXT = 4,  // + roll number: the number in its next look
        PART_WAITING = 22,  // + roll number: the number in its waiting look
        PART_ITEM = 33,
        PART_ITEM_BLINK = 35,
        PART_KIND = 39,  // + kind 1-4
        PART_WILD = 44,
    };
    enum Effect : s32 {
        EFFECT_NEXT,
        EFFECT_APPEAR,
        EFFECT_REACH,
        EFFECT_LINE_CELL,
        EFFECT_CLEAR,
        EFFECT_ITEM,
        EFFECT_BALLOON,
        EFFECTS
    };
    // Sparkle animations: "kira", then the roulette's faces 0-4.
    static const char* const kSparkleName[6];
    // What a cell's ball shows: its part bits, scale, its rise over its
    // grid point, its sparkle animation (index into kSparkleName) and frame,
    // and the motions asked of it. Kept whether or not the ball model is
    // there, and handed to the model every frame.
    struct Look {
        u64 mParts = 1;
        f32 mScale = 0.5f;
        f32 mRise = 0.0f;
        s32 mSparkle = 0;
        f32 mSparkleFrame = 0.0f;
        s32 mMotion = 0;
        u32 mMotionRequests = 0;
        bool has(s32 part) const { return part >= 0 && part < 64 && ((mParts >> part) & 1u) != 0; }
    };
    // Effect-grid position of a cell.
    static f32 effectX(s32 cell);
    static f32 effectY(s32 cell);

    // Background, ball models, effect lists; the sparkle switched on.
    void setup();
    void setBackground(bool night);
    bool isNight() const { return mNight != 0; }
    void stopRoulette();
    bool isUnderRoulette(s32 cell) const;
    const Look& getLook(s32 cell) const { return mLook[cell]; }
    cUnit* getBlockingEffect() const { return mBlocking.get(); }

    // ---- line rules ----
    // Equal non-empty contents, or non-empty contents of at most one kind
    // besides wild balls and item cells.
    static bool isLineComplete(const s32* cells, s32 a, s32 b, s32 c);
    // Counts the lines that are all wild, or complete and (kind 0 or one of
    // their cells holding kind). outCells / outLines may be null.
    static s32 countLines(const s32* cells, s32* outCells, u8* outLines, s32 kind);
    // The different item cells that lie on a marked line.
    static s32 countItemCellsInLines(const s32* cells, const u8* lines);
    static bool hasCompleteLine(const s32* cells);
    // A line a ball of one kind on the next roll would complete.
    bool hasReachNextRoll(const s32* cells, const s32* scripts) const;
    bool isCardFull() const;

    // ---- the round ----
    void update();
    void startRound();
    void drop(s32 result);
    void prepareNextRoll();
    bool isCardReady() const { return mCardReady != 0; }
    bool isDropDone() const { return mDropDone != 0; }
    bool isTurnDone() const { return mTurnDone != 0; }
    void makeCard();

    // ---- the shuffle ----
    // Starts a shuffle when the button was pressed, runs the animation and
    // finishes it; false while it runs.
    bool shuffleStep();
    void shuffle(f32 p, bool hadReach);
    void randomArrangement(bool free);
    void updateHome();
    // The grid position of a cell's ball.
    static f32 cellX(s32 cell);
    static f32 cellY(s32 cell);

    s32 mScript[kCells] = {};
    s32 mCell[kCells] = {};
    u32 mReach[kCells] = {};
    s32 mTurn = 0;
    // The field's states: waiting for a request, shuffling, a dropped roll
    // (evaluated, the bingo count, the pay, after the evaluation), the
    // chance start, the end of a roll, a new card and its items, the round
    // call of the next roll, the end of the chance cards.
    enum eState : s32 {
        STATE_WAIT = 0,
        STATE_SHUFFLE = 1,
        STATE_DROPPED = 3,
        STATE_BINGO_COUNT = 4,
        STATE_PAY = 5,
        STATE_EVALUATED = 7,
        STATE_CHANCE_START = 11,
        STATE_ROLL_END = 12,
        STATE_NEW_CARD = 13,
        STATE_CARD = 14,
        STATE_ROUND_CALL = 16,
        STATE_CHANCE_END = 17,
    };
    s32 mState = STATE_WAIT;
    // The sub-states of the pay, the all-lines chance, the refill, the card
    // items and the round call (each state reads mSubState by its own names;
    // every state starts at SUB_BEGIN).
    enum eSubState : s32 {
        SUB_BEGIN = 0,
        PAY_WAIT_BALL = 0,
        PAY_WAIT_SIGN = 1,
        PAY_SIGN_DONE = 2,
        PAY_WIN = 3,
        PAY_WAIT_NUMBER = 17,
        CHANCE_BEGIN = 0,
        CHANCE_WAIT_CLEAR = 1,
        CHANCE_SHOW = 2,
        CHANCE_WAIT_SIGN = 3,
        CHANCE_DONE = 4,
        REFILL_WAIT_CLEAR = 0,
        REFILL_PLACE = 1,
        REFILL_WAIT = 2,
        ITEMS_WAIT = 0,
        ITEMS_APPEAR = 1,
        ITEMS_PLACE = 2,
        ITEMS_WAIT_BLOCKING = 3,
        ROUND_CALL_SHOW = 0,
        ROUND_CALL_WAIT_CARD = 1,
        ROUND_CALL_DONE = 2,
    };
    s32 mSubState = SUB_BEGIN;
    // The line counter's sparkle after lines were made.
    enum eLineSignStep : s32 {
        LINE_SIGN_NONE = 0,
        LINE_SIGN_SPARKLE = 1,
        LINE_SIGN_SECOND = 2,
        LINE_SIGN_WAIT_SECOND = 3
    };
    s32 mCounter = 0;
    s32 mNewLines = 0;
    s32 mTotalLines = 0;
    s32 mLastLineCell = 0;
    u8 mDropDone = 0;
    u8 mTurnDone = 0;
    u8 mHasReach = 0;
    s32 mLinesToGo = 3;
    s32 mChance = -1;
    u8 mChanceGoesOn = 0;
    s32 mPendingResult = -1;
    s32 mLastResult = -1;
    s32 mShuffleFrames = 0;
    Move mMove[kCells];
    s32 mShuffleCount = 0;
    s32 mHome[kCells] = {};
    s32 mLastRotation = 0;
    s32 mLineSignStep = LINE_SIGN_NONE;
    s32 mLineSignFrames = 0;
    s32 mChanceKind = 0;
    s32 mPendingDice = 0;
    s32 mItemCount = 0;
    u8 mItemsPending = 0;
    u8 mItemCell[kCells] = {};
    s32 mAppearFrames = 0;
    u8 mCardReady = 0;
    u8 mClearing = 0;
    s32 mClearFrames = 0;
    f32 mCardOffset = 0.0f;
    u8 mRefilling = 0;
    u8 mBlink = 0;
    s32 mBlinkFrames = 0;
    u8 mRouletteOn = 0;
    u8 mRouletteWait = 0;
    s32 mRouletteFrames = 0;
    s32 mRouletteFace = 0;
    s32 mRouletteTurn = 0;
    u8 mSparkleOn = 0;
    s32 mSparkleFrames = 0;

protected:
    virtual void playCue(s32 cue);
    virtual void playCommonCue(s32 cue);
    // The dice the player holds (the cockpit's count).
    virtual s32 getDiceCount() const;
    // Plays an effect list at a cell's effect-grid point (cell -1: at the
    // point given) with the scale; the effect unit, or null when the list
    // is not there.
    virtual cUnit* spawnEffect(Effect effect, s32 cell, f32 scale, const VxVector4& at);
    // Whether the ball of the cell has played its motion to the end (no
    // model: at once).
    virtual bool isBallMotionEnd(s32 cell) const;

private:
    void stepState3();
    void stepState5();
    void stepState7();
    void stepState11();
    void stepState12();
    void stepState14();
    void stepState16();
    void stepState17();
    void stepLineSign();
    void clearCard();
    void prepareTurn();
    void finishShuffle();
    // The presentation's per-frame steps.
    void stepSparkleAndRoulette();
    void stepBlink();
    void stepClearing();
    void stepRefilling();
    void applyLooks();
    // Cells with a reach mask get their plain look back; the masks clear.
    void redrawReach();
    void resetBall(s32 cell);
    void clearRouletteParts(s32 cell);
    void setPart(s32 cell, s32 part, bool on);
    void requestMotion(s32 cell, s32 motion);
    void placeBalls(f32 rise);
    void showCardLook();
    void markNextRoll(s32 cell);
    UnitLink& playAtCell(Effect effect, s32 cell, UnitLink* keep);
    void killMarkers();
    void releaseEffects();

    cQelMinigame2UI* mpUI = nullptr;
    UnitLink mNotice;
    Look mLook[kCells];
    UnitLink mBackground;
    UnitLink mBall[kCells];
    UnitLink mNextMarker[kCells];
    UnitLink mReachMarker[kCells];
    UnitLink mBlocking;
    UnitLink mBalloon;
    rEffectList* mpEffects[EFFECTS] = {};
    u8 mNight = 0;
    cQelPayoutMinigame2* mpPayout = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
};
