/*
 * Takes the seat's bet on one character and shows rate, bet, hits and win of the four characters.
 * The values live in mWindows[kind][character]; touches, payout results and hits change them, and
 * update copies them to the units frame by frame. setup comes first, because the layouts and the
 * payout pointer are used by what follows; openBetWindow then builds the units, startBetting lets
 * touches in and closeBetWindow ends them. After that addHit feeds the results in, and
 * releaseUnits drops units and layouts.
 */
#include "game/satellite/modes/cQelLuckyChallengeSatellite2Cockpit.h"

#include "engine/gui/rGUI.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelLuckyChallengeSatellite2Cockpit, VxObject, 0);

namespace {
// Indexed by character, not by place on the screen: character 2 stands at 528 and character 3 at
// 352, so from left to right the order is 0, 1, 3, 2, the same as that of the touch keys.
constexpr f32 kOffsetX[4] = {0.0f, 176.0f, 528.0f, 352.0f};

// Indexes into kLayoutPaths and mpLayouts, so the order here and in the path table must change
// together.
enum : u32 { L_FRAME, L_TITLE, L_POCKET_RULE, L_BUTTON, L_BET_RULE, L_BASE, L_RATE, L_HITS, L_BET, L_WIN };

void draw(const UnitLink& link, bool on) {
    if (cUnit* unit = link.get()) unit->setDisplaySwitch(on);
}
}  // namespace

// The last two entries are the same path on purpose of the index: L_BET and L_WIN stay separate
// entries although the bet and win windows look alike.
const char* const cQelLuckyChallengeSatellite2Cockpit::kLayoutPaths[kLayouts] = {
    "st\\rlt\\lucky\\gui\\baseflm",          "st\\rlt\\lucky\\gui\\basetitle",
    "st\\rlt\\lucky\\gui\\v2_rule_pk",       "st\\rlt\\lucky\\gui\\bet_btn",
    "st\\rlt\\lucky\\gui\\v2_rule_bet",      "st\\rlt\\lucky\\gui\\v2_window_base",
    "st\\rlt\\lucky\\gui\\v2_window_pkrate", "st\\rlt\\lucky\\gui\\v2_window_cnt",
    "st\\rlt\\lucky\\gui\\v2_window_betwin", "st\\rlt\\lucky\\gui\\v2_window_betwin"};

cQelLuckyChallengeSatellite2Cockpit::~cQelLuckyChallengeSatellite2Cockpit() {
    releaseUnits();
    // The screen can be destroyed while betting is still open, without closeBetWindow, so the keys
    // are switched off here as well. Without a station there are none to switch.
    if (mStation >= 0) setBetKeys(false);
}

// ---- Helpers ----

u32 cQelLuckyChallengeSatellite2Cockpit::keyCharacter(u32 key) {
    // The two right-hand keys are crossed to match kOffsetX: key 66 is index 2 and gives character
    // 3, key 67 gives character 2.
    static constexpr u32 kCharacterOfKey[4] = {0, 1, 3, 2};
    return key >= kFirstKey && key < kFirstKey + 4 ? kCharacterOfKey[key - kFirstKey] : kNone;
}

s32 cQelLuckyChallengeSatellite2Cockpit::windowDigits(u32 value) {
    // Capped at five because the widest counter, the win, has five number parts: 870 gives 3,
    // 123456 gives 5.
    const s32 n = cQelCockpitSatellite::digitCount(value);
    return n > 5 ? 5 : n;
}

uExtGUIButton* cQelLuckyChallengeSatellite2Cockpit::getRateWindow(u32 c) const {
    return c < kCharacters ? static_cast<uExtGUIButton*>(mWindows[WIN_RATE][c].mUnit.get()) : nullptr;
}
uExtGUICounter* cQelLuckyChallengeSatellite2Cockpit::getCounter(eWindow kind, u32 c) const {
    // The rate row holds uExtGUIButton units, so the cast below would be wrong for it;
    // getRateWindow serves that row.
    if (kind == WIN_RATE || kind >= WIN_KINDS || c >= kCharacters) return nullptr;
    return static_cast<uExtGUICounter*>(mWindows[kind][c].mUnit.get());
}
uExtGUIInstantDisp* cQelLuckyChallengeSatellite2Cockpit::getPocketRule() const {
    return static_cast<uExtGUIInstantDisp*>(mPocketRule.get());
}
uExtGUIInstantDisp* cQelLuckyChallengeSatellite2Cockpit::getBetRule() const {
    return static_cast<uExtGUIInstantDisp*>(mBetRule.get());
}
uExtGUI* cQelLuckyChallengeSatellite2Cockpit::getFrame() const { return static_cast<uExtGUI*>(mFrame.get()); }
uExtGUI* cQelLuckyChallengeSatellite2Cockpit::getTitle() const { return static_cast<uExtGUI*>(mTitle.get()); }
uExtGUI* cQelLuckyChallengeSatellite2Cockpit::getWindowBase() const { return static_cast<uExtGUI*>(mWindowBase.get()); }

// ---- Operations ----

void cQelLuckyChallengeSatellite2Cockpit::setup(s32 station, cQelPayoutLuckyChallenge2* payout) {
    beginSetup(station, kLayoutPaths, mpLayouts, kLayouts);
    // Kept as a plain pointer and not deleted here, so the payout object has to outlive its use by
    // this screen.
    mpPayout = payout;
}

void cQelLuckyChallengeSatellite2Cockpit::openTitle() { mTitle = openPlaying(kLayoutPaths[L_TITLE], 2300); }

void cQelLuckyChallengeSatellite2Cockpit::openPocketRule() {
    if (auto* rule = static_cast<uExtGUIInstantDisp*>(
            place(new uExtGUIInstantDisp(), kLayoutPaths[L_POCKET_RULE], 1200, 0.0f, 0.0f))) {
        rule->setParts("insanm");
        rule->open();
        mPocketRule = rule;
    }
}

// Builds the units of the bet phase with their start values. The buttons are placed but not
// opened; startBetting does that, so the explanation can be read before bets are taken.
void cQelLuckyChallengeSatellite2Cockpit::openBetWindow() {
    if (auto* rule = static_cast<uExtGUIInstantDisp*>(
            place(new uExtGUIInstantDisp(), kLayoutPaths[L_BET_RULE], 1400, 0.0f, 0.0f))) {
        rule->setParts("insanm");
        rule->open();
        mBetRule = rule;
    }
    for (u32 c = 0; c < kCharacters; ++c) {
        auto* button = static_cast<uExtGUIButton*>(
            place(new uExtGUIButton(), kLayoutPaths[L_BUTTON], 1401 + c, kOffsetX[c], 0.0f));
        mButtons[c] = button;
        if (button) button->setParts("insanm", "insmlt");
    }
    refreshBetButtons();
    mWindowBase = openPlaying(kLayoutPaths[L_BASE], 1301);
    for (u32 c = 0; c < kCharacters; ++c) {
        Window& rate = mWindows[WIN_RATE][c];
        auto* window =
            static_cast<uExtGUIButton*>(place(new uExtGUIButton(), kLayoutPaths[L_RATE], 1300, kOffsetX[c], 0.0f));
        rate.mUnit = window;
        // The rate is copied once, and update shows this copy. The payout must therefore have its
        // weights before openBetWindow; a later change would not reach the window.
        rate.mValue = mpPayout ? static_cast<u32>(mpPayout->mWeight[c]) : 0;
        if (!window) continue;
        window->setParts("insmlt");
        window->setItemSequenceInParts("setmlt", 10020 + static_cast<s32>(c));
        window->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
        window->open();
        window->setFigure(windowDigits(rate.mValue));
        window->setNumber(rate.mValue);
    }
    struct Counter {
        eWindow kind;
        u32 layout;
        u32 priority;
        f32 y;
        u32 digits;
    };
    // Bet and win use the same picture, so the win is set 112 lower to clear the bet. The bet has
    // four digits because it can reach 1000.
    static constexpr Counter kCounters[3] = {
        {WIN_BET, L_BET, 1302, 0.0f, 4}, {WIN_HITS, L_HITS, 1303, 0.0f, 1}, {WIN_WIN, L_WIN, 1304, 112.0f, 5}};
    static const char* const kDigits[5] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5"};
    for (const Counter& k : kCounters) {
        for (u32 c = 0; c < kCharacters; ++c) {
            Window& w = mWindows[k.kind][c];
            auto* counter = static_cast<uExtGUICounter*>(
                place(new uExtGUICounterPlus(), kLayoutPaths[k.layout], k.priority, kOffsetX[c], k.y));
            w.mUnit = counter;
            // Reset before the null check, so the value table starts at zero even where no unit
            // was made.
            w.mValue = 0;
            w.mShown = 0;
            if (!counter) continue;
            // The win counter alone gets this part, since update looks it up to replay the
            // animation when the win changes.
            if (k.kind == WIN_WIN) counter->setParts("insanm");
            counter->setNumberParts("setnum", kDigits[0], k.digits > 1 ? kDigits[1] : nullptr,
                                    k.digits > 2 ? kDigits[2] : nullptr, k.digits > 3 ? kDigits[3] : nullptr,
                                    k.digits > 4 ? kDigits[4] : nullptr);
            counter->setDigitStyle(1);
            counter->setValue(0);
            counter->open();
        }
    }
}

bool cQelLuckyChallengeSatellite2Cockpit::isBetRuleOpen() const { return getBetRule() && getBetRule()->isOpen(); }

void cQelLuckyChallengeSatellite2Cockpit::startBetting() {
    // Nothing in this class clears this flag again. Together with a closed mBettingOpen it tells
    // update that betting is over, rather than not yet begun.
    mWindowOpen = 1;
    mBettingOpen = 1;
    for (u32 c = 0; c < kCharacters; ++c)
        if (uExtGUIButton* button = getBetButton(c)) button->open();
    refreshBetButtons();
    setBetKeys(true);
}

bool cQelLuckyChallengeSatellite2Cockpit::canBet(u32 c, u32 step, u32 credit) const {
    // The limit is tested against the bet before the step, so a bet of 950 still takes a step of
    // 100. Once a character is selected the others are refused. The index c is not checked here;
    // callers must pass 0 to 3.
    return mBettingOpen && mWindows[WIN_BET][c].mValue < kBetLimit && credit >= step &&
        (mSelected == kNone || mSelected == c);
}

void cQelLuckyChallengeSatellite2Cockpit::takeTouch() {
    cQelDataSatellite* data = getData();
    if (!data) return;
    const u32 step = data->getBetStep();
    const u32 credit = data->getCreditRoom();
    const u32 c = keyCharacter(pressedKey());
    // The kNone test has to come first: kNone is 4, and canBet would index the window table with
    // it.
    if (c == kNone || !canBet(c, step, credit)) return;
    // The first accepted touch fixes the character for good; no method here sets mSelected back.
    mSelected = c;
    if (uExtGUIButton* button = getBetButton(c)) button->press();
    requestSe(6);
    // The amount returned by the seat data, not the requested step, goes into the window and the
    // payout, so the three keep the same bet.
    const u32 placed = data->placeLuckyBet(c, step);
    mWindows[WIN_BET][c].mValue += placed;
    if (mpPayout) mpPayout->addBet(c, static_cast<s32>(placed));
    if (uExtGUICounter* counter = getCounter(WIN_BET, c)) {
        counter->setDigitStyle(windowDigits(mWindows[WIN_BET][c].mValue));
        counter->setValue(mWindows[WIN_BET][c].mValue);
    }
}

void cQelLuckyChallengeSatellite2Cockpit::update() {
    // Touches are handled before the drawing below, so a new bet and the greyed rates appear in
    // the same frame.
    if (mBettingOpen) takeTouch();
    for (u32 c = 0; c < kCharacters; ++c) {
        const Window& rate = mWindows[WIN_RATE][c];
        if (uExtGUIButton* window = getRateWindow(c)) {
            window->setFigure(windowDigits(rate.mValue));
            window->setNumber(rate.mValue);
            // Grey in two cases: another character is selected (with 1 chosen, 0, 2 and 3 go
            // grey), or betting has closed without a choice, which greys all four. While the
            // choice is still open none is grey.
            const bool grey =
                (mSelected != kNone && mSelected != c) || (mSelected == kNone && mWindowOpen && !mBettingOpen);
            window->setEnable(!grey);
        }
        for (eWindow kind : {WIN_BET, WIN_HITS}) {
            const Window& w = mWindows[kind][c];
            uExtGUICounter* counter = getCounter(kind, c);
            if (!counter) continue;
            // A zero is not written but hidden by the draw call below, so a character without bet
            // or hits shows no counter.
            if (w.mValue != 0) {
                counter->setDigitStyle(windowDigits(w.mValue));
                counter->setValue(w.mValue);
            }
            draw(w.mUnit, w.mValue != 0);
        }
        Window& win = mWindows[WIN_WIN][c];
        if (uExtGUICounter* counter = getCounter(WIN_WIN, c)) {
            if (win.mValue != 0) {
                counter->setDigitStyle(windowDigits(win.mValue));
                counter->setValue(win.mValue);
                // mShown remembers the win last animated. When the win goes from 50 to 100 the
                // animation replays in that frame only; without the comparison it would restart
                // every frame.
                if (win.mValue != win.mShown) {
                    win.mShown = win.mValue;
                    uExtGUI::playPart(counter->findAnimationPart("insanm"), uExtGUI::kSeqReplay, true);
                }
            }
            draw(win.mUnit, win.mValue != 0);
        }
    }
    refreshBetButtons();
}

void cQelLuckyChallengeSatellite2Cockpit::closeBetWindow() {
    // Stops takeTouch from the next update on. The bets and the selection stay, as the hits and
    // the win still depend on them.
    mBettingOpen = 0;
    if (uExtGUIInstantDisp* rule = getBetRule()) rule->close();
    for (u32 c = 0; c < kCharacters; ++c)
        if (uExtGUIButton* button = getBetButton(c)) button->hide();
    setBetKeys(false);
}

// The windows are only switched off, not killed, so their units and values can still be read by
// getSelectedBet and getSelectedHits.
void cQelLuckyChallengeSatellite2Cockpit::hideWindows() {
    qelKillUnit(mPocketRule);
    draw(mWindowBase, false);
    for (auto& row : mWindows)
        for (Window& w : row) draw(w.mUnit, false);
}

void cQelLuckyChallengeSatellite2Cockpit::addHit(s32 pocket) {
    // Drops -1 (no ball) and 4 (the losing result), which belong to no character.
    if (pocket < 0 || pocket >= static_cast<s32>(kCharacters)) return;
    const u32 c = static_cast<u32>(pocket);
    if (!getCounter(WIN_HITS, c)) return;
    ++mWindows[WIN_HITS][c].mValue;
    // The win is read from the payout, not computed here, so the payout must have taken in this
    // hit before the call. A hit on a character that was not chosen raises its hit counter and
    // nothing else.
    if (mSelected == c && mpPayout) mWindows[WIN_WIN][c].mValue = static_cast<u32>(mpPayout->mWin4[c]);
}

u32 cQelLuckyChallengeSatellite2Cockpit::getSelectedBet() const {
    // The range test also covers kNone, so the result is 0 without a selection. It is 0 as well
    // when the counter has no unit.
    return mSelected < kCharacters && getCounter(WIN_BET, mSelected) ? mWindows[WIN_BET][mSelected].mValue : 0;
}

u32 cQelLuckyChallengeSatellite2Cockpit::getSelectedHits() const {
    return mSelected < kCharacters && getCounter(WIN_HITS, mSelected) ? mWindows[WIN_HITS][mSelected].mValue : 0;
}

void cQelLuckyChallengeSatellite2Cockpit::releaseUnits() {
    for (UnitLink* link : {&mFrame, &mTitle, &mPocketRule, &mWindowBase, &mBetRule}) qelKillUnit(*link);
    for (UnitLink& link : mButtons) qelKillUnit(link);
    for (auto& row : mWindows)
        for (Window& w : row) qelKillUnit(w.mUnit);
    // The layouts go last, after the units that were placed with them.
    releaseLayouts(mpLayouts, kLayouts);
}
