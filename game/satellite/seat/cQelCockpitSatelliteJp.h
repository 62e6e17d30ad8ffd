#pragma once
// Two cockpit parts for the seat's standing in the jackpot system. The
// jackpot gauge shows the gauge rank, a bar filled within the rank's band
// and a medal counter; once the center has reserved a jackpot entry for the
// seat it gives way to a board with that entry's kind and value, until the
// next close request. The jackpot stock shows the reserved entries (at most
// two) and animates entries being added and used.
//
// Gauge phases: 0 none, 1-2 and 5-6 build, 10 gauge shown, 20 settling
// after a change, 60-63 closing the gauge, 80-83 closing the board, 90-93
// gauge to board, 100 board shown. Stock phases: 0 none, 1 build, 10
// shown, 20-22 adding, 30-33 using.
//
// Frame thread only.

#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/seat/cQelCockpitSatellitePart.h"

class cQelDataSatellite;
class uQelGUIMultiDisp;
class uExtGUICounter;

class cQelCockpitSatellite::cQelCockpitSatelliteJpGauge : public cQelCockpitSatellitePart {
    VX_DTI_DECLARE(cQelCockpitSatelliteJpGauge)

public:
    cQelCockpitSatelliteJpGauge() = default;
    ~cQelCockpitSatelliteJpGauge() override;

    void update() override;
    void reset() override;
    void registerProperties(VxPropertyList* list) override;
    void setCounterValue(u32 value) { m_uiCounterValue = value; }

    // The bar's fill (50 to 100) of a value within the rank's band.
    static f32 fillOf(s32 rank, u32 value);

    u32 getGaugeValue() const { return m_uiGaugeValue; }
    u32 getCounterValue() const { return m_uiCounterValue; }
    s32 getRank() const { return m_iRank; }
    bool isRankUp() const { return m_bRankUp != 0; }
    f32 getFill() const { return mFill; }
    uQelGUIMultiDisp* getGaugeUnit() const;
    uQelGUIMultiDisp* getRankUpUnit() const;
    uExtGUICounter* getCounter() const;
    uQelGUIMultiDisp* getBoard() const;

private:
    void updateShown(cQelDataSatellite* data);
    // Hidden, Open, Shown and the closes are the cockpit's requests; the
    // gauge gives way to the entry board from SwitchToBoard on.
    enum class ePhase : u32 {
        Hidden = 0,
        Open = 1,
        OpeningGauge = 2,
        OpenAtOnce = 5,
        OpeningBoard = 6,
        Shown = 10,
        GaugeChanging = 20,
        Close = 60,
        CloseCounter = 61,
        WaitGaugeClosed = 62,
        CloseAtOnce = 63,
        CloseBoard = 80,
        WaitBoardClosed = 81,
        CloseBoardAtOnce = 83,
        SwitchToBoard = 90,
        SwitchCloseCounter = 91,
        SwitchBuildBoard = 92,
        SwitchOpening = 93,
        BoardShown = 100,
    };
    void setFill(bool quiet);
    void showRank(s32 rank);
    void showCounter(u32 value);
    void buildGauge();
    void buildBoard();
    void setFlow(const UnitLink& link, s32 value);
    bool entryPresent() const;

    UnitLink mGauge;
    UnitLink mRankUp;
    UnitLink mCounter;
    UnitLink mBoard;
    u32 m_uiGaugeValue = 0;
    u32 m_uiCounterValue = 0;
    u32 m_uiRankUpFrames = 0;
    u8 m_bRankUp = 0;
    s32 m_iRank = -1;
    f32 mFill = 0.0f;
};

class cQelCockpitSatellite::cQelCockpitSatelliteJpStock : public cQelCockpitSatellitePart {
    VX_DTI_DECLARE(cQelCockpitSatelliteJpStock)

public:
    cQelCockpitSatelliteJpStock() = default;
    ~cQelCockpitSatelliteJpStock() override;

    void update() override;
    void reset() override;
    void registerProperties(VxPropertyList* list) override;

    u32 getCount() const { return m_uiCount; }
    s32 getEntryKind(u32 i) const { return i < 2 ? mKind[i] : -1; }
    u32 getEntryValue(u32 i) const { return i < 2 ? mValue[i] : 0; }
    uQelGUIMultiDisp* getStockUnit() const;

private:
    enum class ePhase : u32 {
        Hidden = 0,
        Open = 1,
        Shown = 10,
        AddFirst = 20,
        AddBoth = 21,
        AddSecond = 22,
        UseRight = 30,
        UseOnly = 31,
        UseFirstOfTwo = 32,
        ShiftRights = 33,
    };
    void play(s32 sequence);
    bool ended() const;

    UnitLink mStock;
    s32 mKind[2] = {-1, -1};
    u32 mValue[2] = {};
    u32 m_uiCount = 0;
};
