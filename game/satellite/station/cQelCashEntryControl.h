#pragma once
// The cash entry panel of a station: what 1 to 5 entries are worth, a cursor
// on the seat's entry count, a lend button that turns the entries into medals
// on the credit and records the rental, and a button that hands the entries
// to the premiere entry of the game select control. Every frame it tells the
// mechanics whether the entry count has reached the maximum. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"

class cQelCashEntryControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelCashEntryControl)

public:
    enum ePart : u32 {
        PART_DIM,
        PART_ENTRY_IN,
        PART_BASE,
        PART_EX,
        PART_LEND,
        PART_LIST,
        PART_ROW1,
        PART_ROW5 = PART_ROW1 + 4,
        PART_CURSOR,
        PART_WAIT,
        PART_NOTE,
        PART_CREDIT,
        PART_CREDIT_NUM1,
        PART_CREDIT_NUM2,
        PART_COUNT
    };
    static constexpr u32 kCreditFrames = 90;

    cQelCashEntryControl() : cQelCashEntryControl(0) {}
    explicit cQelCashEntryControl(s32 station) : mStation(station) { takeSeatSources(station); }
    ~cQelCashEntryControl() override;

    void update() override;
    void end() override;
    void suspend() override { mSuspended = true; }
    void resume() override { mSuspended = false; }

    void setEnabled(bool on) { mEnabled = on; }
    bool isEnabled() const { return mEnabled; }
    s32 getState() const { return static_cast<s32>(mState); }
    u32 getLent() const { return mLent; }
    bool isBusy() const { return mBusy; }
    bool isShown(ePart part) const { return part < PART_COUNT && (mShown >> part & 1u); }
    bool isLendEnabled() const { return mLendEnabled; }
    s32 getCursorY() const { return mCursorY; }
    u32 maxEntries() const;

protected:
    virtual bool isAreaTouched(u32 area) const;
    virtual void setTouchAreas(bool on);
    virtual void playSe(s32 number);
    virtual void reportEntryLimit(bool reached);
    virtual void logRental(u32 medals, u32 entries);
    // Whether a part has finished its animation (true when it is not shown).
    virtual bool isPartDone(ePart part) const;

private:
    // The panel: idle, its entry, the list, a press, the credit shown;
    // getState reports the number.
    enum class eState : s32 {
        Idle = 0,
        WaitEntryIn = 1,
        Panel = 2,
        WaitPressed = 3,
        ShowCredit = 4,
    };
    u32 entries() const;
    void show(ePart part, bool on);
    void create(ePart part);
    void remove(ePart part);
    void buildPanel();
    void removePanel();
    void placeCursor();
    // Steps 1 to 4 of the panel; false when the panel has closed.
    bool refresh();
    void press(ePart part);

    s32 mStation;
    eState mState = eState::Idle;
    u32 mFrame = 0;
    u32 mLent = 0;
    bool mEnabled = false;
    bool mLendChosen = false;
    bool mBusy = false;
    UnitLink mPart[PART_COUNT];
    u32 mSeen = 0;
    u32 mShown = 0;
    bool mLendEnabled = false;
    s32 mCursorY = -24;
};
