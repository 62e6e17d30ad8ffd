/*
 * Runs the lucky challenge's screens, from a layout bound in startup to the end of the unit. The
 * single displays time themselves in move around the base class's own move. The two result units
 * draw nothing themselves: they place a base and panels as separate units, keep links to them and
 * walk through a step machine that reveals, holds and closes them. Their setValues must come
 * before startup, because the digits are written there and not refreshed later.
 */
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

VX_DTI_DEFINE(uExtGUIInstantDispHold, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteTitle, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteCancel, uQelLuckyChallengeSatelliteTitle, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteClear, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatellite2Rule, uQelLuckyChallengeSatelliteTitle, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteRule, uQelLuckyChallengeSatellite2Rule, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatellite2Lose, uExtGUIInstantDispHold, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatellite2ExplainBet, uExtGUIInstantDispHold, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteWin, uExtGUICounter, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatellite2Result, cUnit, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteGoal, uQelGUIInstantDispSize, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteResult, cUnit, 0);

namespace {
// Binds the resident layout of the path and sets priority and layer; false
// (and nothing bound) when the layout is not resident.
bool bindScreen(uExtGUI* screen, const char* path, u32 priority, u32 layer) {
    rGUI* layout = qelFindResidentLayout(path);
    if (!layout) return false;
    screen->setResource(layout);
    // The reference that came with the lookup is given back here, after the screen has been handed
    // the layout.
    layout->release();
    screen->setPriority(priority);
    screen->setScreenLayer(layer);
    return true;
}

// A move that begins with the display shown counts as a shown frame.
void countShown(bool shown, u32& frames) {
    if (shown) ++frames;
}
}  // namespace

// ---- Hold display ----

void uExtGUIInstantDispHold::move() {
    uExtGUIInstantDisp::move();
    mElapsed += mDeltaTime;
    // Both conditions must hold, and the time runs from the first move, not from the moment the
    // display is shown. With a hold of 45, an animation that ends at 20 still waits until 45,
    // while one that ends at 60 finishes the hold at 60. Once set, the flag stays set.
    if (isShownAnimationEnd() && mElapsed >= mHoldFrames) mHoldDone = 1;
}

// ---- Title ----

void uQelLuckyChallengeSatelliteTitle::startup() {
    uExtGUIInstantDisp::startup();
    mShownFrames = 0;
    if (!bindScreen(this, "st\\rlt\\lucky\\gui\\title", 1000, 10)) return;
    setParts("insanm");
    open();
}

void uQelLuckyChallengeSatelliteTitle::move() {
    // Tested ahead of the base move, so a display that becomes closed during one move is killed in
    // the next.
    if (!getResource() || isClosed()) {
        kill();
        return;
    }
    // Sampled before the base move, so the move in which the display becomes open is not counted
    // yet.
    const bool shown = isOpen();
    uExtGUIInstantDisp::move();
    countShown(shown, mShownFrames);
}

// ---- Cancel ----

void uQelLuckyChallengeSatelliteCancel::startup() {
    // Calls the instant display's startup directly and not the title's, which would bind the title
    // layout and open it.
    uExtGUIInstantDisp::startup();
    mShownFrames = 0;
    if (!bindScreen(this, "st\\rlt\\lucky\\gui\\cancel", 2200, 10)) return;
    setParts("insanm");
    open();
}

void uQelLuckyChallengeSatelliteCancel::move() {
    if (!getResource() || isClosed()) {
        kill();
        return;
    }
    // The action comes in the move in which the count already holds n.
    const bool shown = isOpen();
    // The count holds 90 after 90 shown moves, so close is called in the 91st, and the base move
    // below already runs with the close requested.
    if (shown && mShownFrames >= kShowFrames) close();
    uExtGUIInstantDisp::move();
    countShown(shown, mShownFrames);
}

// ---- Congratulation ----

void uQelLuckyChallengeSatelliteClear::startup() {
    uExtGUIInstantDisp::startup();
    if (!bindScreen(this, "st\\rlt\\lucky\\gui\\call_congratulations", 1900, 10)) return;
    // The shown sequence is played directly and open is not called, so the end of this screen is
    // seen from the playback and not from a closed phase.
    startPlayback(true);
    setParts("insanm");
    playSequence(kSeqShown, false);
}

void uQelLuckyChallengeSatelliteClear::move() {
    // Goes straight to uExtGUI::move and passes over the instant display's move, because this
    // screen was never opened.
    uExtGUI::move();
    if (!getResource() || !isPlaying()) kill();
}

// ---- Rules ----

void uQelLuckyChallengeSatellite2Rule::startup() {
    uExtGUIInstantDisp::startup();
    mShownFrames = 0;
    mSecondPage = 0;
    // The path comes from a virtual method, which is the sole thing the first version's rule
    // overrides; pages and timing are shared.
    if (!bindScreen(this, getLayoutPath(), 1100, 10)) return;
    setParts("insanm");
    // Page one is item value 10020; move changes it to 10021 for page two.
    findItemInParts("setmlt", 10020);
    open();
}

void uQelLuckyChallengeSatellite2Rule::move() {
    if (!getResource() || isClosed()) {
        kill();
        return;
    }
    const bool shown = isOpen();
    // Reached in the 211th shown move of a page, when the count already holds 210. On the first
    // page it turns the page, on the second it closes the display.
    if (shown && mShownFrames >= kPageFrames) {
        if (!mSecondPage) {
            // The counter restarts after this move.
            mSecondPage = 1;
            setItemValue(10021);
            mShownFrames = 0;
            uExtGUIInstantDisp::move();
            // Returning here leaves the turning move uncounted, so page two starts from 0 and gets
            // its full 210 frames.
            return;
        } else {
            close();
        }
    }
    uExtGUIInstantDisp::move();
    countShown(shown, mShownFrames);
}

// ---- Lose ----

void uQelLuckyChallengeSatellite2Lose::startup() {
    uExtGUIInstantDisp::startup();
    if (!bindScreen(this, "st\\cmn\\gui\\result_bad", 1900, 10)) return;
    setParts("insmlt");
    findItemInParts("setmlt", 10021);
    setPosition(640.0f, 256.0f);
    // With no minimum time, the hold is done as soon as the shown animation has ended.
    setHoldFrames(0.0f);
    open();
}

void uQelLuckyChallengeSatellite2Lose::move() {
    if (!getResource()) {
        kill();
        return;
    }
    uExtGUIInstantDispHold::move();
}

// ---- Bet rule ----

void uQelLuckyChallengeSatellite2ExplainBet::startup() {
    uExtGUIInstantDisp::startup();
    if (!bindScreen(this, "st\\rlt\\lucky\\gui\\v2_rule_bet", 1900, 10)) return;
    setParts("insanm");
    setPosition(600.0f, 150.0f);
    setHoldFrames(kHoldFrames);
    open();
}

void uQelLuckyChallengeSatellite2ExplainBet::move() {
    // A missing layout is the one case in which this method kills the unit; a closed display is
    // not tested for here.
    if (!getResource()) {
        kill();
        return;
    }
    uExtGUIInstantDispHold::move();
}

// ---- Win ----

s32 uQelLuckyChallengeSatelliteWin::digitsOf(u32 value) {
    // Zero counts as one digit. For 1234 the loop sees 1234, 123 and 12 and stops at 1 with n = 4;
    // the bound keeps longer values from asking for more digits than there are parts.
    s32 n = 1;
    for (u32 v = value; v >= 10 && n < static_cast<s32>(kDigits); v /= 10) ++n;
    return n;
}

void uQelLuckyChallengeSatelliteWin::setWin(u32 medals) {
    // Clamped first so that value and digit style come from the same number: 1234567 is shown as
    // 999999.
    const u32 shown = medals > 999999u ? 999999u : medals;
    setValue(shown);
    setDigitStyle(digitsOf(shown));
}

void uQelLuckyChallengeSatelliteWin::startup() {
    uExtGUICounter::startup();
    mShownFrames = 0;
    if (!bindScreen(this, "st\\cmn\\gui\\get_mdl_nm", 1200, 20)) return;
    setParts("fig_win");
    setNumberParts("num", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6");
    // setWin may have run before the layout was bound, so the style is worked out again from the
    // stored value.
    setDigitStyle(digitsOf(getValue()));
    setPosition(640.0f, 210.0f);
    open();
}

void uQelLuckyChallengeSatelliteWin::move() {
    if (!getResource() || isClosed()) {
        kill();
        return;
    }
    const bool shown = isOpen();
    if (shown && mShownFrames >= kShowFrames) close();
    uExtGUICounter::move();
    countShown(shown, mShownFrames);
}

// ---- Version 2 result ----

uQelLuckyChallengeSatellite2Result::~uQelLuckyChallengeSatellite2Result() {
    // Base and panels are units of their own and would outlive this one if it ended before its
    // last step.
    qelKillUnit(mBase);
    for (UnitLink& panel : mPanels) qelKillUnit(panel);
}

void uQelLuckyChallengeSatellite2Result::setValues(s32 station, u32 character, u32 rate, u32 bet, u32 hits, u32 win) {
    mStation = station;
    mCharacter = character;
    mRate = rate;
    mBet = bet;
    mHits = hits;
    mWin = win;
}

uExtGUIInstantDisp* uQelLuckyChallengeSatellite2Result::getBase() const {
    // The cast holds because startup stores nothing but a uExtGUIInstantDisp in mBase.
    return static_cast<uExtGUIInstantDisp*>(mBase.get());
}

void uQelLuckyChallengeSatellite2Result::requestLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void uQelLuckyChallengeSatellite2Result::requestSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

namespace {
// Digits "insnum_1" (ones) up to the count; positions above the value's
// length blank unless leading zeros are shown.
void showDigits(uExtGUI* panel, u32 value, u32 count, bool zeros) {
    static const char* const kNames[6] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    u32 rest = value;
    for (u32 i = 0; i < count && i < 6; ++i, rest /= 10) {
        // A position is blank only when nothing of the value is left. 305 on four digits gives 5,
        // 0, 3 and a blank, because rest is still 30 at the tens. The ones are never blank, so 0
        // shows as 0.
        const bool blank = !zeros && i > 0 && rest == 0;
        const s32 seq = blank ? uExtGUI::kSeqBlank : uExtGUI::kSeqDigit + static_cast<s32>(rest % 10);
        uExtGUI::playPart(panel->findAnimationPart(kNames[i]), seq, false);
    }
}
}  // namespace

void uQelLuckyChallengeSatellite2Result::startup() {
    // Every child gets this unit's draw view and groups, so both must be set before startup runs.
    const u32 view = getDrawView();
    const u64 groups = getUnitGroup();
    if (auto* base = static_cast<uExtGUIInstantDisp*>(qelPlaceSeatUnit(
            new uExtGUIInstantDisp(), "st\\rlt\\lucky\\gui\\v2_result_base", 13, 10, 2100, view, groups))) {
        base->setParts("insanm");
        base->open();
        mBase = base;
    }
    auto panel = [&](ePanel which, const char* path, u32 priority) {
        auto* p = static_cast<uQelGUIMultiDisp*>(
            qelPlaceSeatUnit(new uQelGUIMultiDisp(), path, 13, 10, priority, view, groups));
        mPanels[which] = p;
        if (!p) return p;
        // The panel plays from the start but stays switched off until move reveals it.
        p->setPlay(1);
        p->setDisplaySwitch(false);
        return p;
    };
    // This first wait runs while the base is still opening, so the rate panel appears once the
    // base is open and 30 has elapsed, whichever comes later.
    mTimer = 30.0f;
    // A character of kNone or above stands for no bet. Just the no-bet panel is made then, and the
    // other links stay empty; with a bet it is the other way round.
    if (mCharacter >= kNone) {
        if (auto* p = panel(PANEL_NO_BET, "st\\rlt\\lucky\\gui\\result_notbet", 2101)) {
            p->setParts("insanm");
            p->playSequence(1, false);
        }
    } else {
        if (auto* p = panel(PANEL_RATE, "st\\rlt\\lucky\\gui\\v2_result_pkrate", 2101)) {
            // Characters 0 to 3 select sequences 10020 to 10023.
            uExtGUI::playPart(p->findAnimationPart("insmlt"), 10020 + static_cast<s32>(mCharacter), false);
            // The rate keeps its leading zeros, so 7 reads 007; bet and total blank theirs.
            showDigits(p, mRate, 3, true);
        }
        if (auto* p = panel(PANEL_BET, "st\\rlt\\lucky\\gui\\v2_result_bet", 2102)) {
            uExtGUI::playPart(p->findAnimationPart("insanm"), 1, false);
            showDigits(p, mBet, 4, false);
        }
        if (auto* p = panel(PANEL_HITS, "st\\rlt\\lucky\\gui\\v2_result_cnt", 2103))
            uExtGUI::playPart(p->findAnimationPart("insnum"), uExtGUI::kSeqDigit + static_cast<s32>(mHits % 10), false);
        if (auto* p = panel(PANEL_TOTAL, "st\\rlt\\lucky\\gui\\v2_result_total", 2104)) {
            uExtGUI::playPart(p->findAnimationPart("insanm"), 1, false);
            showDigits(p, mWin, 5, false);
        }
    }
    requestLuckySe(18);
}

void uQelLuckyChallengeSatellite2Result::move() {
    mTimer -= mDeltaTime;
    const bool elapsed = mTimer <= 0.0f;
    auto reveal = [&](ePanel which, f32 next, eStep step) {
        // A panel that could not be placed is skipped, but the sound and the step go ahead, so the
        // sequence cannot stall on it.
        if (cUnit* p = mPanels[which].get()) p->setDisplaySwitch(true);
        requestLuckySe(18);
        mTimer = next;
        mStep = step;
    };
    uExtGUIInstantDisp* base = getBase();
    switch (mStep) {
        case eStep::WaitBase:
            // A missing base counts as open here and as closed in WaitClosed, so the unit still
            // reaches its end.
            if (base && !base->isOpen()) break;
            if (mCharacter >= kNone) {
                if (cUnit* p = mPanels[PANEL_NO_BET].get()) p->setDisplaySwitch(true);
                // Without a bet the result is done at once, and the longer hold of 165 stands in
                // for the reveals.
                mDone = 1;
                mTimer = 165.0f;
                mStep = eStep::Hold;
            } else if (elapsed) {
                reveal(PANEL_RATE, 15.0f, eStep::RevealBet);
            }
            break;
        case eStep::RevealBet:
            if (elapsed) reveal(PANEL_BET, 15.0f, eStep::RevealHits);
            break;
        case eStep::RevealHits:
            if (elapsed) reveal(PANEL_HITS, 15.0f, eStep::RevealTotal);
            break;
        case eStep::RevealTotal:
            if (elapsed) reveal(PANEL_TOTAL, 25.0f, eStep::ShowWin);
            break;
        case eStep::ShowWin:
            if (!elapsed) break;
            // The sound needs a win, but the done flag is set either way. With a base open in
            // time, this step falls at 30 + 3 * 15 + 25 = 100 and the close 95 later, at 195.
            if (mWin != 0) requestSe(29);
            mDone = 1;
            mTimer = 95.0f;
            mStep = eStep::Hold;
            break;
        case eStep::Hold:
            if (!elapsed) break;
            // The base closes with its own animation while the panels vanish at once; the next
            // step waits for the base before killing it.
            if (base) base->close();
            for (UnitLink& panel : mPanels) qelKillUnit(panel);
            mStep = eStep::WaitClosed;
            break;
        case eStep::WaitClosed:
            if (base && !base->isClosed()) break;
            qelKillUnit(mBase);
            mStep = eStep::Done;
            break;
        case eStep::Done: kill(); break;
        default: break;
    }
}

// ---- Goal ----

void uQelLuckyChallengeSatelliteGoal::startup() {
    uQelGUIInstantDispSize::startup();
    mFrames = 0;
    if (!bindScreen(this, "st\\cmn\\gui\\startend_goal", 1500, 20)) return;
    setParts("insanm");
    setSize(3);
    open();
}

void uQelLuckyChallengeSatelliteGoal::move() {
    if (!getResource() || isClosed()) {
        kill();
        return;
    }
    // mFrames counts playing moves, including those of the opening, so 20 moves of opening leave
    // about 40 more before the close. The isOpen test holds the close back if the opening takes
    // longer than the limit.
    if (isPlaying() && isOpen() && mFrames >= kShowFrames) close();
    uQelGUIInstantDispSize::move();
    if (isPlaying()) ++mFrames;
}

// ---- Version 1 result ----

uQelLuckyChallengeSatelliteResult::~uQelLuckyChallengeSatelliteResult() {
    qelKillUnit(mBase);
    for (UnitLink& panel : mPanels) qelKillUnit(panel);
}

void uQelLuckyChallengeSatelliteResult::setValues(s32 station, u32 chestWin, u32 coinWin, u32 totalBet) {
    mStation = station;
    mChestWin = chestWin;
    mCoinWin = coinWin;
    // The total is derived here, so the total panel and the win sound always match the two parts.
    mTotalWin = chestWin + coinWin;
    mTotalBet = totalBet;
}

void uQelLuckyChallengeSatelliteResult::requestLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void uQelLuckyChallengeSatelliteResult::requestSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

namespace {
// Digits "insnum_1" (ones) up to the count; positions above the value's
// length are hidden.
void showHiddenDigits(uExtGUI* panel, u32 value, u32 count) {
    static const char* const kNames[6] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
    u32 rest = value;
    for (u32 i = 0; i < count && i < 6; ++i, rest /= 10) {
        cGUIInstAnimation* part = panel->findAnimationPart(kNames[i]);
        if (!part) continue;
        // Leading positions are hidden instead of played blank: 1050 on six digits hides insnum_5
        // and insnum_6. Nothing here makes them visible again, so this suits a panel that has just
        // been made.
        if (i > 0 && rest == 0) {
            part->setVisible(false);
            continue;
        }
        uExtGUI::playPart(part, uExtGUI::kSeqDigit + static_cast<s32>(rest % 10), false);
    }
}
}  // namespace

void uQelLuckyChallengeSatelliteResult::startup() {
    const u32 view = getDrawView();
    const u64 groups = getUnitGroup();
    if (auto* base = static_cast<uExtGUIInstantDisp*>(qelPlaceSeatUnit(
            new uExtGUIInstantDisp(), "st\\rlt\\lucky\\gui\\result_base", 13, 10, 2100, view, groups))) {
        base->setParts("insanm");
        base->open();
        mBase = base;
    }
    struct Panel {
        ePanel which;
        const char* path;
        u32 priority;
        u32 value;
        u32 digits;
    };
    // All four panels are made whatever was bet, and move decides which of them start. The third
    // column is the draw priority, followed by the value and its digit count, which the no-bet
    // panel does not use.
    const Panel panels[] = {{PANEL_NO_BET, "st\\rlt\\lucky\\gui\\result_notbet", 2101, 0, 0},
                            {PANEL_CHEST, "st\\rlt\\lucky\\gui\\result_1", 2101, mChestWin, 6},
                            {PANEL_COIN, "st\\rlt\\lucky\\gui\\result_3", 2102, mCoinWin, 3},
                            {PANEL_TOTAL, "st\\rlt\\lucky\\gui\\result_total", 2103, mTotalWin, 6}};
    for (const Panel& p : panels) {
        auto* unit = static_cast<uQelGUIMultiDisp*>(
            qelPlaceSeatUnit(new uQelGUIMultiDisp(), p.path, 13, 10, p.priority, view, groups));
        mPanels[p.which] = unit;
        if (!unit) continue;
        unit->setParts("insanm");
        unit->playSequence(1, false);
        // The no-bet panel already plays but is switched off. The others get their digits now and
        // wait for startPanel to set them playing.
        if (p.which == PANEL_NO_BET) {
            unit->setPlay(1);
            unit->setDisplaySwitch(false);
        } else {
            showHiddenDigits(unit, p.value, p.digits);
        }
    }
    requestLuckySe(18);
}

void uQelLuckyChallengeSatelliteResult::startPanel(ePanel panel) {
    if (auto* unit = static_cast<uQelGUIMultiDisp*>(mPanels[panel].get())) unit->setPlay(1);
    requestLuckySe(18);
    // Restarting the count here makes each limit in move count from the latest reveal.
    mFrames = 0;
}

void uQelLuckyChallengeSatelliteResult::move() {
    auto* base = static_cast<uExtGUIInstantDisp*>(mBase.get());
    ++mFrames;
    switch (mStep) {
        case eStep::WaitBase:
            if (base && !base->isOpen()) {
                // Held at 0 while the base opens, so the 30 frames before the chest panel start
                // once it is open.
                mFrames = 0;
                break;
            }
            if (mTotalBet == 0) {
                if (cUnit* p = mPanels[PANEL_NO_BET].get()) p->setDisplaySwitch(true);
                // Setting the flag now also makes Hold skip its frame 25 branch, so no win sound
                // is requested without a bet.
                mDone = 1;
                mFrames = 0;
                mStep = eStep::Hold;
            } else if (mFrames >= 30) {
                startPanel(PANEL_CHEST);
                mStep = eStep::RevealCoin;
            }
            break;
        case eStep::RevealCoin:
            if (mFrames < 15) break;
            startPanel(PANEL_COIN);
            mStep = eStep::RevealTotal;
            break;
        case eStep::RevealTotal:
            if (mFrames < 15) break;
            startPanel(PANEL_TOTAL);
            mStep = eStep::Hold;
            break;
        case eStep::Hold:
            // With a bet, Hold is entered as the total panel starts: the win sound and the done
            // flag come 25 frames after that, and the close at 120, a further 95 frames on.
            if (mFrames == 25 && !mDone) {
                if (mTotalWin != 0) requestSe(29);
                mDone = 1;
            }
            if (mFrames < 120) break;
            if (base) base->close();
            for (UnitLink& panel : mPanels) qelKillUnit(panel);
            mStep = eStep::WaitClosed;
            break;
        case eStep::WaitClosed:
            // A base that was never placed counts as closed, so the unit does not wait forever.
            if (base && !base->isClosed()) break;
            qelKillUnit(mBase);
            mStep = eStep::Done;
            break;
        case eStep::Done: kill(); break;
        default: break;
    }
}
