#pragma once
// The head-up display of one seat: the credit and win counters, the payout
// display, the three bet controls (bet change, all re-bet, bet base) with
// the beginner overlays, and six parts that show the seat's stocks and
// gauges (ball counter, dice stock, jackpot gauge, jackpot stock, map,
// help). The game controls talk to it through five request words and a few
// small requests; everything else it shows it reads from the seat data
// each frame.
//
// Request codes: 1 open, 3 open at once, 2 close, 4 close at once, 5 (help
// only) open with the premium rules. A request stays pending while its
// part is in a transitional phase; an open request for a shown part, or a
// close request for an absent one, is dropped.
//
// The parts and the screens reach the rest of the satellite (seat data,
// common data, sounds, touch rows, slot views, the unit manager) through
// the virtual services below. A layout that is not resident leaves its
// unit out: the logic runs on, nothing of it is drawn.
//
// Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelDataSatellite;
class cQelDataCommonSatellite;
class cUnit;
class rGUI;
class uExtGUI;
class uExtGUIInstantDisp;
class uExtGUISimpleCounter;

class cQelCockpitSatellite : public VxObject {
    VX_DTI_DECLARE(cQelCockpitSatellite)

public:
    // The six parts and the two bet buttons, each in its own header.
    class cQelCockpitSatelliteGameBalls;
    class cQelCockpitSatelliteDiceStock;
    class cQelCockpitSatelliteJpGauge;
    class cQelCockpitSatelliteJpStock;
    class cQelCockpitSatelliteMap;
    class cQelCockpitSatelliteHelp;
    class uQelGUIBetButtonEx;

    enum eRequest : u32 { REQ_NONE, REQ_OPEN, REQ_CLOSE, REQ_OPEN_NOW, REQ_CLOSE_NOW, REQ_OPEN_PREMIUM };
    enum ePart : u32 { PART_BALLS, PART_DICE, PART_JP_GAUGE, PART_MAP, PART_HELP, PART_REQUESTS };
    // The unit groups of a seat's cockpit units, and of its two counters.
    static constexpr u64 kGroupsEven = (1ull << 17) | (1ull << 18) | (1ull << 20);
    static constexpr u64 kGroupsOdd = (1ull << 17) | (1ull << 19) | (1ull << 21);
    static constexpr u64 kCounterGroupsEven = (1ull << 17) | (1ull << 18);
    static constexpr u64 kCounterGroupsOdd = (1ull << 17) | (1ull << 19);
    static constexpr u32 kMoveLine = 3;
    // Touch rows of a seat's help page, bet change and all re-bet.
    static constexpr u32 ROW_HELP = 17;
    static constexpr u32 ROW_BET_CHANGE = 18;
    static constexpr u32 ROW_ALL_REBET = 19;
    static constexpr u32 AREA_HELP = 80;
    static constexpr u32 AREA_BET_CHANGE = 14;
    static constexpr u32 AREA_ALL_REBET = 70;

    cQelCockpitSatellite();
    ~cQelCockpitSatellite() override;

    virtual void update();
    virtual void updateEmpty() {}
    virtual void setSeat(u32 seat) { m_uiSeat = seat; }

    void build();
    void release();

    // Presets by game type (1 and 9, 3, 4, 5 and 7, 6).
    void setupForMainGame() { preset(REQ_OPEN, REQ_OPEN, REQ_OPEN, REQ_OPEN, REQ_OPEN); }
    void setupForLuckyChallenge() { preset(REQ_CLOSE, REQ_OPEN, REQ_OPEN, REQ_OPEN, REQ_CLOSE); }
    void setupForBossBattle() { preset(REQ_OPEN, REQ_OPEN, REQ_OPEN, REQ_CLOSE, REQ_OPEN); }
    void setupForJpChallenge() { preset(REQ_CLOSE, REQ_OPEN, REQ_CLOSE, REQ_CLOSE, REQ_CLOSE); }
    void setupForJpWait() { preset(REQ_CLOSE, REQ_OPEN, REQ_OPEN, REQ_CLOSE, REQ_CLOSE); }

    void requestBallCounterOpen(bool now) { mRequest[PART_BALLS] = now ? REQ_OPEN_NOW : REQ_OPEN; }
    void requestBallCounterClose(bool now) { mRequest[PART_BALLS] = now ? REQ_CLOSE_NOW : REQ_CLOSE; }
    void setRequest(ePart part, u32 code) {
        if (part < PART_REQUESTS) mRequest[part] = code;
    }
    u32 getRequest(ePart part) const { return part < PART_REQUESTS ? mRequest[part] : 0; }
    bool isRequestIdle() const;

    void showBetButtons() { m_uiBetButtonPhase = eBetButtons::Show; }
    void hideBetButtons() { m_uiBetButtonPhase = eBetButtons::Hide; }
    void armAllRebet();
    void setMapVisible(bool on);
    void startMapExtendEntry();
    void resetParts();
    // The debug page: the dice stock's state, then the parts' pages.
    void registerProperties(VxPropertyList* list) override;
    bool isDiceShown() const;
    bool isDiceHidden() const;

    // ---- State ----
    u32 getSeat() const { return m_uiSeat; }
    u32 getBetStep() const { return m_uiBetStep; }
    u32 getBetButtonPhase() const { return static_cast<u32>(m_uiBetButtonPhase); }
    bool isOpened() const { return m_bOpened != 0; }
    bool isBetChangeLocked() const { return m_bBetChangeLock != 0; }
    uExtGUISimpleCounter* getCreditCounter() const;
    uExtGUISimpleCounter* getWinCounter() const;
    uExtGUI* getPayoutDisplay() const;
    uQelGUIBetButtonEx* getBetChangeButton() const;
    uQelGUIBetButtonEx* getAllRebetButton() const;
    uExtGUIInstantDisp* getBetBase() const;
    uExtGUI* getBeginnerBalloon() const;
    uExtGUI* getBeginnerCover() const;
    cQelCockpitSatelliteGameBalls* getGameBalls() const { return mpGameBalls; }
    cQelCockpitSatelliteDiceStock* getDiceStock() const { return mpDiceStock; }
    cQelCockpitSatelliteJpGauge* getJpGauge() const { return mpJpGauge; }
    cQelCockpitSatelliteJpStock* getJpStock() const { return mpJpStock; }
    cQelCockpitSatelliteMap* getMap() const { return mpMap; }
    cQelCockpitSatelliteHelp* getHelp() const { return mpHelp; }

    // ---- Services for the cockpit and its parts ----
    virtual cQelDataSatellite* getData() const;
    virtual cQelDataCommonSatellite* getCommon() const;
    virtual void requestSe(s32 number);
    // View position of a game-unit slot: 0 main screen, 1 upper, 2 lower.
    virtual s32 getSlotView(u32 slot) const;
    // Registers (on) or removes the seat's area of the row.
    virtual void setTouchArea(u32 row, bool on);
    virtual bool isTouched(u32 row, u32 area) const;
    virtual bool isFramePaused() const;
    // The resident layout of the path with one reference for the caller,
    // or null.
    virtual rGUI* findLayout(const char* path) const;
    // Gives the unit its layout, layer, priority and the seat's draw view,
    // and adds it to the cockpit's move line with the groups. The unit is
    // deleted, and null returned, when its layout is not resident or it
    // cannot be added.
    uExtGUI* placeUnit(uExtGUI* unit, const char* path, u32 layer, u32 priority, u64 groups);
    uExtGUI* placeUnit(uExtGUI* unit, const char* path, u32 layer, u32 priority) {
        return placeUnit(unit, path, layer, priority, getGroups());
    }
    u64 getGroups() const { return (m_uiSeat & 1) ? kGroupsOdd : kGroupsEven; }
    u32 getDrawView() const { return (m_uiSeat & 1) ? 0x800u : 0x20u; }
    // The first slot on the main screen holds the extra game (kind 8).
    bool isMainSlotExtra() const;
    // Digits of a counter value: 1 below 10 ... 6 from 100000 on.
    static s32 digitCount(u32 value);
    static s32 betStepSequence(u32 step);

protected:
    // The bet buttons: shown, then hidden again; getBetButtonPhase reports the
    // number.
    enum class eBetButtons : u32 {
        Hidden = 0,
        Show = 10,
        WaitShown = 11,
        Shown = 20,
        Hide = 30,
        WaitHidden = 31,
    };
    void preset(u32 balls, u32 dice, u32 gauge, u32 map, u32 help);
    void applyRequests();
    void updateBetChange();
    void updateCredit();
    void updateWin();
    void updatePayoutDisplay();
    void updateBetButtons();
    void updateAllRebetDisarm();
    void showBetStep();
    void createBetButtons();
    bool beginnerBalloonWanted() const;
    void createBalloon();
    void createCover();

    u32 m_uiSeat = 0;
    u32 m_uiBetStep = 5;
    eBetButtons m_uiBetButtonPhase = eBetButtons::Hidden;
    UnitLink mCredit;
    UnitLink mWin;
    UnitLink mBetChange;
    UnitLink mPayout;
    UnitLink mAllRebet;
    UnitLink mBetBase;
    UnitLink mBalloon;
    UnitLink mCover;
    cQelCockpitSatelliteGameBalls* mpGameBalls = nullptr;
    cQelCockpitSatelliteDiceStock* mpDiceStock = nullptr;
    cQelCockpitSatelliteJpGauge* mpJpGauge = nullptr;
    cQelCockpitSatelliteJpStock* mpJpStock = nullptr;
    cQelCockpitSatelliteMap* mpMap = nullptr;
    cQelCockpitSatelliteHelp* mpHelp = nullptr;
    u8 m_bBetChangeLock = 0;
    u8 m_bOpened = 0;
    u32 m_uiLastCredit = 0;
    u32 mRequest[PART_REQUESTS] = {};
};
