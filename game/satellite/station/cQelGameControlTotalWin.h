#pragma once
// The total-win display of a station at the end of a main-game round: a
// column per game unit that played (its minigame, win, dice and
// multiplier), a column for the boss bet when it paid, and the total. The
// main game starts it, waits until it is shown, closes it (which hands the
// round's win to the seat's payout) and waits until it is gone.
// States: 0 hidden, 1-10 building and showing, 11 shown, 12-14 closing.
// Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/records/QelSeatSources.h"

class cQelCockpitSatellite;

class cQelGameControlTotalWin : public VxObject, public QelSeatSources {
    VX_DTI_DECLARE(cQelGameControlTotalWin)

public:
    // The display, in order; the columns and the bonus column are shown only
    // where they have a value (nextAfter). getState reports the number.
    enum class eState : s32 {
        Hidden = 0,
        Build = 1,
        WaitBaseOpen = 2,
        Column1 = 3,
        Column2 = 4,
        Column3 = 5,
        BossColumn = 6,
        Marks = 7,
        MarkValues = 8,
        Total = 9,
        TotalSound = 10,
        Shown = 11,
        Reveal = 12,
        WaitCountUp = 13,
        WaitClosed = 14,
    };
    template <class E>
    static constexpr s32 num(E e) {
        return static_cast<s32>(e);
    }
    static constexpr u32 kMaxShown = 999999;

    cQelGameControlTotalWin() : cQelGameControlTotalWin(0, nullptr) {}
    cQelGameControlTotalWin(s32 station, cQelCockpitSatellite* cockpit);
    ~cQelGameControlTotalWin() override;

    void start();
    void close();
    void update();
    bool isShown() const { return mState == num(eState::Shown); }
    bool isHidden() const { return mState == num(eState::Hidden); }

    s32 getState() const { return mState; }
    bool isParticipated() const { return mParticipated; }
    u32 getWinsShown() const { return mWinsShown; }
    u32 getTotalShown() const { return mTotalShown; }
    // The unit shown in column 0-2 (-1: none).
    s32 getColumnUnit(u32 column) const { return column < 3 ? mColumnUnit[column] : -1; }
    // The column order of the units for the view positions of units 0 and 1.
    static void columnOrder(s32 p0, s32 p1, s32 (&units)[3]);
    // The total sound: 94 below 1000, else 95.
    static s32 totalSound(u32 total) { return total < 1000 ? 94 : 95; }

protected:
    virtual s32 viewPositionOf(u32 unit) const;
    virtual void playSe(s32 number);
    virtual void setTouchArea(bool on);
    virtual void recordInspection(u32 winsLess1);
    virtual bool isPaused() const;

private:
    void build();
    void removeParts();
    // The next state after column `from` (3-5 columns, 6 boss, 7 marks).
    s32 nextAfter(s32 from) const;
    void openPart(UnitLink& link);

    s32 mStation;
    cQelCockpitSatellite* mpCockpit;
    u32 mFrame = 0;
    u32 mWinsShown = 0;
    s32 mState = 0;
    bool mParticipated = false;
    u32 mTotalShown = 0;
    UnitLink mBase;
    UnitLink mTotal;
    UnitLink mColumn[3];
    UnitLink mBossColumn;
    UnitLink mMark[3];
    s32 mOffset = 0;
    u32 mDiceTotal = 0;
    u32 mColumnValue[3] = {};
    u32 mMultiplier[3] = {};
    s32 mColumnUnit[3] = {-1, -1, -1};
    bool mBossColumnShown = false;
    bool mAnyMark = false;
};
