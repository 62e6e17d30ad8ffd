#pragma once
// The last two cockpit parts. The map shows the squares remaining to the
// goal of the dice board game (blue digits from eleven on, red from ten
// down), a minimap marker placed by that number, and the extra-board entry
// the center opens: the extra-creature icon, the extra boards left and the
// extra squares; an entry that closes unsealed plays a fail animation after
// 150 frames. The help page shows the rule card of the game on the seat's
// main screen (or the premium or extra rules) and flips between two pages
// on a touch, at most once in ten frames.
//
// Map phases: 0 none, 1-3 build, 10 shown, 20-21 entry failed, 30-32 entry
// accepted, 62 removing. Help phases: 0 none, 1-2 build, 10 shown, 62
// removing.
//
// Frame thread only.

#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/seat/cQelCockpitSatellitePart.h"

class cQelDataSatellite;
class rGUI;
class uQelGUIMultiDisp;
class uExtGUICounter;

class cQelCockpitSatellite::cQelCockpitSatelliteMap : public cQelCockpitSatellitePart {
    VX_DTI_DECLARE(cQelCockpitSatelliteMap)

public:
    static constexpr u32 kFailFrames = 150;

    cQelCockpitSatelliteMap() = default;
    ~cQelCockpitSatelliteMap() override;

    void update() override;
    void reset() override;
    void registerProperties(VxPropertyList* list) override;

    void setMapVisible(bool on) { m_bMapVisible = on ? 1 : 0; }
    void startExtendEntry() {
        if (!m_bExtendEntryStart) m_bExtendEntryStart = 1;
    }
    void setExtendSeal(bool on) { m_bExtendSeal = on ? 1 : 0; }

    // Picture of the extra boards left (10021 for none or ten and more).
    static s32 extraCountPicture(u32 count);

    u32 getMapValue() const { return m_uiLastMile; }
    u32 getExtendLastMile() const { return m_uiExtendLastMile; }
    bool isAccepting() const { return mAccepting != 0; }
    bool isExtendEntryEnd() const { return m_bExtendEntryEnd != 0; }
    bool isRed() const { return mRed != 0; }
    u32 getFailCount() const { return m_uiExtendFailCount; }
    uExtGUICounter* getSquares() const;
    uQelGUIMultiDisp* getMinimap() const;
    uQelGUIMultiDisp* getIcon() const;
    uQelGUIMultiDisp* getBoard() const;
    uExtGUICounter* getExtraSquares() const;

private:
    // Hidden, Open, Shown and CloseAtOnce are the cockpit's requests.
    enum class ePhase : u32 {
        Hidden = 0,
        Open = 1,
        WaitSquaresOpen = 2,
        WaitExtraOpen = 3,
        Shown = 10,
        EntryFailed = 20,
        WaitFailEnd = 21,
        EntryStart = 30,
        EntryIconEnd = 31,
        WaitEntryShown = 32,
        CloseAtOnce = 62,
    };
    // The shown map: the squares left, the extension entry and its end.
    void updateShown(cQelDataSatellite* data);
    void setDigits(bool red);
    void showSquares();
    void showExtraSquares();
    void showExtraCount();
    void applyVisibility();
    void setMarker();

    UnitLink mSquares;
    UnitLink mMinimap;
    UnitLink mIcon;
    UnitLink mBoard;
    UnitLink mExtraSquares;
    u32 m_uiLastMile = 0;
    u8 m_bMapVisible = 1;
    u8 mAccepting = 0;
    u8 mExtraCount = 0;
    u8 mRed = 0;
    u32 m_uiExtendFailCount = 0;
    u8 m_bExtendSeal = 0;
    u8 m_bExtendEntryStart = 0;
    u8 m_bExtendEntryEnd = 0;
    u32 m_uiExtendLastMile = 0;
};

class cQelCockpitSatellite::cQelCockpitSatelliteHelp : public cQelCockpitSatellitePart {
    VX_DTI_DECLARE(cQelCockpitSatelliteHelp)

public:
    static constexpr u32 kRules = 8;
    static constexpr u32 RULE_EXTRA = 6;
    static constexpr u32 RULE_PREMIUM = 7;
    static const char* const kRulePaths[kRules];

    cQelCockpitSatelliteHelp() = default;
    ~cQelCockpitSatelliteHelp() override;

    void update() override;
    void reset() override;
    void registerProperties(VxPropertyList* list) override;

    // Takes the eight rule layouts that are resident.
    void loadRules();
    // Only in phase 0: opens, with or without the premium rules.
    bool requestOpen(bool premium);
    // A change of the premium flag rebuilds the shown page.
    void setPremium(bool on);

    bool isPremium() const { return m_bPremium != 0; }
    bool isExtra() const { return m_bExtra != 0; }
    bool isChanged() const { return m_bChanged != 0; }
    u32 getMiniGame() const { return m_uiMiniGame; }
    u32 getPage() const { return m_uiPage; }
    uQelGUIMultiDisp* getUnit() const;
    // The rule layout shown (null without a unit).
    const rGUI* getShownRule() const;

private:
    enum class ePhase : u32 {
        Hidden = 0,
        Open = 1,
        EnableTouch = 2,
        Shown = 10,
        CloseAtOnce = 62,
    };
    void refreshGame();
    void showRule(u32 rule, bool minigame);
    void releaseRules();

    rGUI* mpRules[kRules] = {};
    UnitLink mUnit;
    u8 m_bPremium = 0;
    u8 m_bExtra = 0;
    u8 m_bChanged = 0;
    u32 m_uiMiniGame = 2;
    u32 m_uiPage = 99;
    u32 m_uiPageWait = 0;
};
