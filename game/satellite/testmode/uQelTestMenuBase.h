#pragma once
// The base of every test page: an item table with its cursor, the four
// test inputs (panel buttons and on-screen touch buttons), the requests by
// which a page opens a child page or closes itself (served by the station
// controller), the status lines and a few numeric helpers. A page handles
// its input, then builds its texts, once per frame in move. Frame thread
// only.

#include "game/common/uQelTestDrawString.h"

class cQelTestServices;
class cQelTestSatellite;

// One row of an item table; a table ends with a row whose mIsEnd is set.
struct cQelTestItem {
    s32 mCol = 0;
    s32 mRow = 0;
    u32 mColor = 0xFFFFFFFFu;
    char mText[61] = {};
    u8 mIsEnd = 1;
    u8 mVisible = 0;
    u8 mDisabled = 0;

    bool isSelectable() const { return mVisible && !mDisabled; }
    // Fills the row as a visible, enabled white item.
    void set(s32 col, s32 row, const char* text);
};

// A static item: column, row, text. The table is built from these with an
// end row after them.
struct cQelTestItemDef {
    s32 mCol;
    s32 mRow;
    const char* mpText;
};

// A static item table of N rows and its end row.
template <u32 N>
struct cQelTestItemTable {
    cQelTestItem mRows[N + 1];
    explicit cQelTestItemTable(const cQelTestItemDef (&defs)[N]);
};

// The last-seen values and change counts of the 36 center sensor counters.
struct cQelTestCenterCounters {
    static constexpr u32 kCount = 36;
    u16 mLast[kCount] = {};
    u32 mChanges[kCount] = {};
};

class uQelTestMenuBase : public uQelTestDrawString {
    VX_DTI_DECLARE(uQelTestMenuBase)

public:
    uQelTestMenuBase();
    ~uQelTestMenuBase() override;

    // ---- The unit ----
    bool isAlive() const override { return isActive(); }
    // Input, then the texts.
    void move() override;
    // The status lines, then the text screen.
    void draw(cDraw* context) override;

    // ---- The page's own ----
    virtual void initPage();
    virtual void drawPage() {}
    virtual void updatePage() {}
    virtual bool isPageVisible() { return true; }
    virtual bool isInputEnabled() { return mInputEnabled; }

    // ---- Inputs ----
    virtual bool isEnter(bool withTouch);
    virtual bool isDown(bool withTouch);
    virtual bool isUp(bool withTouch);
    virtual bool isCancel(bool withTouch);
    virtual bool isReturnCombo(bool withTouch);
    virtual bool isNoInput(bool withTouch);
    virtual bool isTouchCancel();

    // ---- Items ----
    s32 drawItems(const cQelTestItem* items, s32 cursor, s32 rowOffset, s32 cursorStyle, bool showHidden);
    static s32 nextItem(const cQelTestItem* items, s32 cursor, s32 count);
    static s32 prevItem(const cQelTestItem* items, s32 cursor, s32 count);
    // Fills a table of n + 1 rows from n definitions and an end row.
    static void buildItems(cQelTestItem* out, const cQelTestItemDef* defs, u32 n);

    // ---- Requests ----
    bool openPage(uQelTestMenuBase* child, s32 argument);
    bool requestClose();
    bool isCloseRequested() const { return mCloseRequest; }
    bool isOpenRequested() const { return mOpenRequest; }
    uQelTestMenuBase* getRequestedPage() const { return mpRequestedPage; }
    void clearOpenRequest();

    void setBackgroundBox(s32 col, s32 row, s32 widthPx, s32 heightPx, u32 colour);
    void hideStatusLines() { mHideStatus = true; }

    // ---- Numbers ----
    static u64 lowDigits64(u64 value, u32 n);
    static s32 lowDigitsSigned(s32 value, u32 n);
    static u32 lowDigits(u32 value, u32 n);
    static void snapshotCenterCounters(cQelTestCenterCounters* block, const u32* current);
    static void updateCenterCounterDeltas(cQelTestCenterCounters* block, const u32* current);
    // The center pocket's rate as the caution line judges it (one decimal).
    static f32 centerPocketRate(u32 in, u32 tries);
    static bool isCenterPocketCaution(u32 in, u32 tries);

    s32 getCursor() const { return mCursor; }
    void setCursor(s32 cursor) { mCursor = cursor; }
    s32 getItemCount() const { return mItemCount; }
    s32 getArgument() const { return mArgument; }
    bool isStatusHidden() const { return mHideStatus; }
    bool isBoxEnabled() const { return mBoxEnabled; }

    // The station's controller (null without one).
    cQelTestSatellite* getController() const;

protected:
    // The test mode's outside (never null).
    cQelTestServices& services() const;
    // The station controller's background calls (nothing without one).
    void setBackground(s32 pattern);
    void restoreBackground(s32 pattern);
    // A page of the named class (null while the class does not exist).
    static uQelTestMenuBase* createPage(const char* className);
    // Opens a page of the named class; false when there is none.
    bool openNamedPage(const char* className, s32 argument = -1);
    // The frame's time step.
    f32 frameTime() const { return mDeltaTime; }
    // The list input of a page, one action a frame: DOWN and UP move the
    // cursor, CANCEL or TEST/ENTER on row 0 closes the page and shows the
    // background (-1: the one remembered when it opened), TEST/ENTER on
    // another selectable row returns that row; -1 otherwise.
    s32 listInput(const cQelTestItem* items, s32 closeBackground);
    // UP raises the value by the step while it is below `upBelow`, DOWN
    // lowers it while it is above `downAbove` (no wrap); true when either
    // button was pressed, whether the value moved or not.
    bool stepInput(s32* value, s32 step, s32 upBelow, s32 downAbove);
    // A blink of 0.6 s shown and 0.2 s hidden, counted in seconds of the
    // frame time; true while shown.
    struct Blink {
        s32 mOn = 0;
        f32 mTimer = 0.0f;
        void restart() {
            mOn = 0;
            mTimer = 0.0f;
        }
        void step(f32 seconds);
    };
    // The frame's time in seconds (the frame time over the frame rate).
    f32 frameSeconds() const;
    // "- SATELLITE %d -" and the page's title.
    void drawHeader(const char* title);
    // The underline of an edited value: a white line at the top of the row.
    void underline(s32 col, s32 row, s32 cells) { drawLine(col, row, cells, kWhite, true); }
    // A dialog of this page's station on the dialog line (priority 8); the
    // page owns it.
    void addDialog(uQelTestMenuBase* dialog);
    // Kills (or, off the lines, deletes) a dialog of the page and clears the
    // pointer.
    template <class T>
    static void dropDialog(T*& dialog) {
        dropUnit(dialog);
        dialog = nullptr;
    }
    static void dropUnit(cUnit* unit);

    uQelTestMenuBase* mpRequestedPage = nullptr;
    bool mOpenRequest = false;
    bool mCloseRequest = false;
    bool mHideStatus = false;
    bool mInputEnabled = true;
    bool mShowVersion = true;
    s32 mCursorAnimStep = 0;
    f32 mCursorAnimTime = 0.0f;
    s32 mCursor = 0;
    s32 mItemCount = 0;
    s32 mArgument = -1;
    bool mBoxEnabled = false;
    u32 mBoxColor = kBlack;
    s32 mBoxCol = 0;
    s32 mBoxRow = 0;
    s32 mBoxWidth = 0;
    s32 mBoxHeight = 0;

public:
    // The status lines of the frame (the draw adds them before it lays out
    // the texts); the error lock takes effect here.
    void addStatusLines();

private:
    bool input(u32 sw, u32 area, bool withTouch);
};

template <u32 N>
cQelTestItemTable<N>::cQelTestItemTable(const cQelTestItemDef (&defs)[N]) {
    uQelTestMenuBase::buildItems(mRows, defs, N);
}
