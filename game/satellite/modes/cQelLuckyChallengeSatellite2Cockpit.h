#pragma once
// The seat's betting screen of the second lucky challenge: frame and title
// bar, the pocket-rule display, the bet explanation, and per character
// (0 Tobin, 1 Garvo, 2 Selka, 3 Rumbo) a bet button and four windows: the
// character's rate, the seat's bet, the character's hits and the seat's
// win on it. The seat bets on one character only: the first accepted touch
// chooses it, every further touch on its button adds one bet step, as long
// as the free credit covers a step and the character's bet is below 1000.
//
// The mode owns it, calls update every frame and its operations at fixed
// points of its steps. Seat data, sounds and touch keys are reached through
// the virtual services.
//
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/modes/cQelLuckyChallengeCockpitBase.h"

class cQelPayoutLuckyChallenge2;
class rGUI;
class uExtGUI;
class uExtGUIButton;
class uExtGUICounter;
class uExtGUIInstantDisp;

class cQelLuckyChallengeSatellite2Cockpit : public cQelLuckyChallengeCockpitBase {
    VX_DTI_DECLARE(cQelLuckyChallengeSatellite2Cockpit)

public:
    static constexpr u32 kNone = 4;
    static constexpr u32 kLayouts = 10;
    // The layouts it takes at setup, in that order.
    static const char* const kLayoutPaths[kLayouts];
    // Touch keys: 64 Tobin, 65 Garvo, 66 Rumbo, 67 Selka.

    enum eWindow : u32 { WIN_RATE, WIN_BET, WIN_HITS, WIN_WIN, WIN_KINDS };

    cQelLuckyChallengeSatellite2Cockpit() = default;
    ~cQelLuckyChallengeSatellite2Cockpit() override;

    void setup(s32 station, cQelPayoutLuckyChallenge2* payout);
    void openTitle();
    void openPocketRule();
    void openBetWindow();
    bool isBetRuleOpen() const;
    void startBetting();
    void update();
    void closeBetWindow();
    void hideWindows();
    void addHit(s32 pocket);
    u32 getSelectedBet() const;
    u32 getSelectedHits() const;
    void releaseUnits();

    u32 getSelected() const { return mSelected; }
    bool isBettingOpen() const { return mBettingOpen != 0; }
    bool isWindowOpen() const { return mWindowOpen != 0; }
    u32 getValue(eWindow kind, u32 character) const {
        return kind < WIN_KINDS && character < kCharacters ? mWindows[kind][character].mValue : 0;
    }
    uExtGUIButton* getRateWindow(u32 character) const;
    uExtGUICounter* getCounter(eWindow kind, u32 character) const;
    uExtGUIInstantDisp* getPocketRule() const;
    uExtGUIInstantDisp* getBetRule() const;
    uExtGUI* getFrame() const;
    uExtGUI* getTitle() const;
    uExtGUI* getWindowBase() const;

    // The character of a touch key (64-67), kNone for another code.
    static u32 keyCharacter(u32 key);
    // Digits shown of a window value: 1 below 10 ... 5 from 10000 on.
    static s32 windowDigits(u32 value);

protected:
    struct Window {
        UnitLink mUnit;
        u32 mValue = 0;
        u32 mShown = 0;
    };

    void takeTouch();
    bool canBet(u32 character, u32 step, u32 credit) const override;

    u32 mSelected = kNone;
    u8 mWindowOpen = 0;
    u8 mBettingOpen = 0;
    Window mWindows[WIN_KINDS][kCharacters];
    UnitLink mTitle;
    UnitLink mPocketRule;
    UnitLink mWindowBase;
    UnitLink mBetRule;
    rGUI* mpLayouts[kLayouts] = {};
    cQelPayoutLuckyChallenge2* mpPayout = nullptr;
};
