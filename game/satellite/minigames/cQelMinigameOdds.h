#pragma once
// A minigame's odds table: a ladder of lines, each showing a stock value (a
// multiple of the table's step) and the odds the payout gives there, with
// a dice item on the lines whose values earn a dice. The marking pass
// lights the dice lines; as the slot's stock grows the ladder scrolls up
// line by line, counting the dice earned, which the cockpit hands on.
// Subclasses give the number of lines. Frame thread only.

#include <vector>

#include "engine/scene/UnitLink.h"
#include "game/common/uQelGUIOddsScroll.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelMiniGameSound;
class cQelPayoutMinigame;
class rGUI;
class uExtGUI;
class uQelGUIMultiDisp;

class cQelMinigameOddsBase : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMinigameOddsBase)

public:
    static constexpr u32 kMoveLine = 13;
    static constexpr u32 kScreenLayer = 10;
    static constexpr s32 kRowHeight = 24;

    enum LineState : s32 {
        LINE_IDLE = 0,
        LINE_OPEN = 10,
        LINE_OPENING = 11,
        LINE_RAISE = 20,
        LINE_RAISING = 21,
        LINE_SHOWN = 30,
        LINE_SCROLL = 40,
        LINE_SCROLLING = 41,
        LINE_HIDE = 50,
        LINE_HIDING = 51,
        LINE_HIDDEN = 60,
    };

    // One line of the ladder: its value and odds counters and its item.
    class cQelMinigameOddsLine : public cQelMinigameObject {
        VX_DTI_DECLARE(cQelMinigameOddsLine)

    public:
        // The item of a line: plays the scroll display's sequences while on,
        // 10024 in their place while off.
        class uQelOddsItem : public uQelGUIOddsScroll {
            VX_DTI_DECLARE(uQelOddsItem)

        public:
            static constexpr s32 kSeqOff = 10024;
            void playIn() override;
            void playShown() override;
            void playOut() override;
            void playReenter() override;
            void playScroll() override;
            void playLeave() override;
            void playExtra() override;
            u8 mOn = 0;

        private:
            bool playOff();
        };

        // Takes a reference on each layout given (null: that part is left
        // out; no number layout makes a no-value line).
        cQelMinigameOddsLine(s32 station, s32 unitIndex, rGUI* number, rGUI* model, rGUI* item, s32 rowCount, s32 row);
        ~cQelMinigameOddsLine() override;
        cQelMinigameOddsLine(const cQelMinigameOddsLine&) = delete;
        cQelMinigameOddsLine& operator=(const cQelMinigameOddsLine&) = delete;

        void setValue(s32 value, s32 odds, bool highlight);
        void setOdds(s32 odds);
        void setHighlight(bool on);
        void setRow(s32 row);
        // From the idle or hidden state only: appear again (state 20).
        void raise();
        bool hasDice() const;
        bool isBusy() const {
            return (mAnimState != LINE_SHOWN && mAnimState != LINE_HIDDEN) || mNextState != LINE_IDLE;
        }
        void update();

        s32 getValue() const { return mValue; }
        s32 getRow() const { return mRow; }
        s32 getAnimState() const { return mAnimState; }
        void setAnimState(s32 state) { mAnimState = state; }
        // A scroll or hide given while the line is still appearing follows
        // once it stands.
        void requestAnimation(s32 state);
        bool isHighlighted() const { return mHighlight != 0; }
        uQelGUIOddsScrollCounter* getValueCounter() const;
        uQelGUIOddsScrollCounter* getOddsCounter() const;
        uQelOddsItem* getItem() const;

    private:
        void setPriorities(s32 rowPart);
        template <class F>
        void each(F f) const;
        bool allShown() const;
        bool allHidden() const;

        rGUI* mpLayouts[3] = {};
        UnitLink mValueCounter;
        UnitLink mOddsCounter;
        UnitLink mItem;
        s32 mRow = 0;
        s32 mRowCount = 0;
        s32 mValue = 0;
        s32 mAnimState = LINE_IDLE;
        u8 mHighlight = 0;
        u8 mNoValue = 0;
        s32 mNextState = LINE_IDLE;
    };

    cQelMinigameOddsBase() = default;
    ~cQelMinigameOddsBase() override;
    cQelMinigameOddsBase(const cQelMinigameOddsBase&) = delete;
    cQelMinigameOddsBase& operator=(const cQelMinigameOddsBase&) = delete;

    virtual void loadLayouts();
    virtual s32 getLineCount() const = 0;

    // Once: the displays and the lines 0, step, 2 x step ... and the top
    // line above them.
    void setup(s32 kind, s32 step);
    void setOddsSource(const cQelPayoutMinigame* source) { mpSource = source; }
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setMaxDice(s32 n) { mMaxDice = n; }
    void show();
    void refreshOdds();
    // A value that equals the value of a set pair of the source.
    bool isDiceValue(s32 value) const;
    // Scrolls up to the line of the stock (never down).
    void setTarget(s32 stock);
    // Starts the marking pass.
    void reset();
    // More dice held on the table; animated once the table is idle.
    void addDiceStock(s32 n);
    // The dice earned; the overflow becomes the count and is cleared.
    s32 takeDice();
    void clearDicePending() { mDicePending = 0; }
    void update();

    // The table's states: marking the dice lines at the start, scrolling
    // to the target (20 to 42, with a remembered die's flight) and showing
    // more dice held.
    enum class State : s32 {
        IDLE = 0,
        MARK_NEXT = 10,
        MARKER_RISE = 11,
        MARK_LINE = 12,
        MARK_WAIT_STOCK = 13,
        MARK_DONE = 14,
        START_DICE_IN = 15,
        START_DICE_IN_FRAME = 17,
        START_DICE_IN_WAIT = 18,
        START_DONE = 19,
        RAISE = 20,
        RAISE_AGAIN = 21,
        SCROLL = 30,
        DICE_REMEMBERED = 40,
        DICE_REMEMBERED_FRAME = 41,
        DICE_REMEMBERED_WAIT = 42,
        STOCK_SHOW = 50,
        STOCK_WAIT = 51,
    };

    s32 getKind() const { return mKind; }
    s32 getStep() const { return mStep; }
    State getState() const { return mState; }
    s32 getPosition() const { return mPosition; }
    s32 getTarget() const { return mTarget; }
    s32 getDice() const { return mDice; }
    s32 getDiceOverflow() const { return mDiceOverflow; }
    s32 getDiceStock() const { return mDiceStock; }
    bool isDone() const { return mDone != 0; }
    bool isDicePending() const { return mDicePending != 0; }
    bool isIdle() const { return mState == State::IDLE; }
    const cQelPayoutMinigame* getOddsSource() const { return mpSource; }
    s32 getOdds(s32 value) const;
    u32 getLineArraySize() const { return static_cast<u32>(mLines.size()); }
    cQelMinigameOddsLine* getLine(u32 i) const { return i < mLines.size() ? mLines[i] : nullptr; }
    cQelMinigameOddsLine* getTopLine() const { return mpTopLine; }
    uQelGUIMultiDisp* getBase() const;
    uQelGUIMultiDisp* getDiceStockDisplay() const;
    uExtGUI* getMarker() const;
    uExtGUI* getDiceIn() const;

protected:
    enum Layout { L_BASE, L_CURSOR, L_NUMBER, L_MODEL, L_ITEM, L_DICE_IN, L_DICE_STOCK, L_COUNT };
    static const char* const kLayoutPath[L_COUNT];
    void loadLayout(Layout which);

    rGUI* mpLayout[L_COUNT] = {};

private:
    cQelMinigameOddsLine* createLine(s32 index, s32 value);
    void giveLineAnimations();
    void stepDiceStockDown();
    void showDiceStock();
    void playSe(s32 id);
    bool diceInStopped() const;
    bool diceStockEnded() const;
    void end();
    void stepStart(s32 lines);
    void stepScroll(s32 lines);
    void stepStock();

    s32 mKind = 0;
    u8 mSetUp = 0;
    s32 mStep = 1;
    s32 mPosition = 0;
    s32 mTarget = 0;
    State mState = State::IDLE;
    s32 mDice = 0;
    s32 mMaxDice = 4;
    s32 mDiceOverflow = 0;
    u8 mDone = 0;
    s32 mMarkIndex = 0;
    s32 mFrame = 0;
    u8 mDicePending = 0;
    u8 mRaise = 1;
    s32 mDiceStock = 0;
    s32 mShownStock = 0;
    u8 mStart = 0;
    u8 mDiceRemembered = 0;
    UnitLink mBase;
    UnitLink mCursor;
    UnitLink mDiceIn;
    UnitLink mMarker;
    UnitLink mDiceStockDisp;
    std::vector<cQelMinigameOddsLine*> mLines;
    cQelMinigameOddsLine* mpTopLine = nullptr;
    const cQelPayoutMinigame* mpSource = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
};

// Minigame 1's table: seven lines.
class cQelMinigameOdds1 : public cQelMinigameOddsBase {
    VX_DTI_DECLARE(cQelMinigameOdds1)

public:
    s32 getLineCount() const override { return 7; }
};
