/*
 * Declares a UI unit that keeps a link for each display it shows, so the gauges can be shown, set
 * and closed independently of one another. Besides the links it holds just the board's timer and
 * the last added-ball count.
 */
#pragma once
// The jackpot level board and the live counters of the jackpot challenge
// at a station: pockets, balls, added balls (a balloon) and the win.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelJpCommon.h"

class rGUI;
class cQelDataSatellite;

class uQelJpSatelliteUI : public uQelJpUI {
    VX_DTI_DECLARE(uQelJpSatelliteUI)

public:
    // Sizes both mpLayout and the path table in the source file, so a new layout needs this raised
    // along with a new path.
    static constexpr u32 kLayouts = 9;
    static constexpr u32 kMoveLine = 13;
    static constexpr s32 kBoardFrames = 150;

    explicit uQelJpSatelliteUI(s32 station = 0);
    ~uQelJpSatelliteUI() override;
    void startup() override;
    void move() override;

    // The mask is read when a display is made. Set it before startup for the level board, and
    // before the matching show call for the others.
    void setGroupMask(u64 groups) { mGroups = groups; }

    virtual void startLevelBoard();
    virtual bool isLevelBoardDone() const { return mBoardDone; }
    virtual void playLevelBoardSequence3();
    virtual void showWin();
    virtual void showPocketCounter();
    virtual void showBallCounter(u32 balls);
    virtual void setPockets(u32 n);
    virtual void setBalls(u32 n);
    virtual void setAddedBalls(s32 n);
    virtual void setWin(u32 n);
    virtual u32 getWin() const;
    virtual void closePocketCounter();
    virtual void closeBallCounter();
    virtual void closeWin();
    virtual void closeAddedBalls();

    s32 getAddedBalls() const { return mAddedBalls; }
    cUnit* getBalloon() const { return mLink[L_BALLOON].get(); }
    cUnit* getLevelBoard() const { return mLink[L_BOARD].get(); }

protected:
    // L_COUNT sizes mLink, and the destructor kills whatever any of the links holds.
    enum eLink : u32 { L_BOARD, L_POCKETS, L_BALLS, L_BALLOON, L_WIN_FRAME, L_WIN, L_COUNT };
    virtual cQelDataSatellite* seat() const;
    virtual void playModeSe(s32 n);
    void buildLevelBoard();
    void refreshBalloonDigits();

    UnitLink mLink[L_COUNT];
    rGUI* mpLayout[kLayouts] = {};
    s32 mSeat;
    // 0 while idle, otherwise 1 up to kBoardFrames - 1 between moves.
    s32 mBoardCount = 0;
    // The count last set; above 0 it means that a balloon was requested and has not been sent
    // away.
    s32 mAddedBalls = 0;
    bool mBoardDone = false;
    u64 mGroups = 0;
};
