/*
 * Runs the cockpit of one seat: credit and win counters, payout display, bet buttons and the parts
 * for balls, dice, jackpot, map and help. build() creates the counters and parts, preset() leaves
 * open and close requests, and update() then moves everything on once per frame from the seat's
 * data. GUI units are held through links and may vanish at any time, so they are checked on each
 * use; the parts are plain owned objects that live from build() to release().
 */
#include "game/satellite/seat/cQelCockpitSatellite.h"

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/gui/rGUI.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/seat/cQelCockpitSatelliteJp.h"
#include "game/satellite/seat/cQelCockpitSatelliteMap.h"
#include "game/satellite/seat/cQelCockpitSatelliteStock.h"
#include "game/satellite/seat/uQelGUIBetButtonEx.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelCockpitSatellite, VxObject, 0);

namespace {
// The largest value six digits can show; credit and win are both clamped to it.
constexpr u32 kMax = 999999;
constexpr u32 kShownPhase = cQelCockpitSatellitePart::kShown;

}  // namespace

cQelCockpitSatellite::cQelCockpitSatellite() = default;

cQelCockpitSatellite::~cQelCockpitSatellite() { release(); }

// ---- Services ----

cQelDataSatellite* cQelCockpitSatellite::getData() const {
    const cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    return system ? system->getDataSatellite(m_uiSeat) : nullptr;
}

cQelDataCommonSatellite* cQelCockpitSatellite::getCommon() const {
    const cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    return system ? system->getDataCommon() : nullptr;
}

void cQelCockpitSatellite::requestSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->requestSatelliteSe(m_uiSeat, number);
}

// Returns 0 when the services or the view control are missing, which callers cannot tell from a
// real role 0.
s32 cQelCockpitSatellite::getSlotView(u32 slot) const {
    const cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    const cQelViewControl* view = system ? system->getViewControl() : nullptr;
    return view ? view->getMiniViewRole(m_uiSeat, slot) : 0;
}

void cQelCockpitSatellite::setTouchArea(u32 row, bool on) {
    sQelGesture* gesture = sQelGesture::getInstance();
    // Without the gesture system a request is dropped, not kept for later.
    if (!gesture) return;
    switch (row) {
        case ROW_HELP: gesture->setAreaRow17(m_uiSeat, on); break;
        case ROW_BET_CHANGE: gesture->setAreaRow18(m_uiSeat, on); break;
        case ROW_ALL_REBET: gesture->setAreaRow19(m_uiSeat, on); break;
        default: break;
    }
}

bool cQelCockpitSatellite::isTouched(u32 row, u32 area) const {
    const sQelGesture* gesture = sQelGesture::getInstance();
    if (!gesture) return false;
    switch (row) {
        case ROW_HELP: return gesture->isPressedRow17(m_uiSeat, area);
        case ROW_BET_CHANGE: return gesture->isPressedRow18(m_uiSeat, area);
        case ROW_ALL_REBET: return gesture->isTouchInButton(m_uiSeat, area);
        default: return false;
    }
}

bool cQelCockpitSatellite::isFramePaused() const {
    const sMain* main = sMain::getInstance();
    return main && main->isFramePaused();
}

rGUI* cQelCockpitSatellite::findLayout(const char* path) const { return qelFindResidentLayout(path); }

uExtGUI* cQelCockpitSatellite::placeUnit(uExtGUI* unit, const char* path, u32 layer, u32 priority, u64 groups) {
    return qelPlaceSeatUnit(unit, path, kMoveLine, layer, priority, getDrawView(), groups);
}

bool cQelCockpitSatellite::isMainSlotExtra() const {
    const cQelDataSatellite* data = getData();
    if (!data) return false;
    // The first slot with view role 0 decides and the others are not looked at. Without a view
    // control getSlotView() gives 0 for each slot, so slot 0 is taken.
    for (u32 slot = 0; slot < 3; ++slot)
        if (getSlotView(slot) == 0) return data->getSlotGameKind(slot) == 8;
    return false;
}

// At least 1 and at most 6 digits: 0 gives 1, 1234 gives 4 and 999999 gives 6.
s32 cQelCockpitSatellite::digitCount(u32 value) {
    s32 n = 1;
    for (u32 limit = 10; n < 6 && value >= limit; limit *= 10) ++n;
    return n;
}

// Sequence of the bet button for a step: 10 gives 10021, 100 stands at index 3 and gives 10024,
// 500 gives 10028. A step that is not in the table gives 10020.
s32 cQelCockpitSatellite::betStepSequence(u32 step) {
    static constexpr u32 kSteps[] = {10, 20, 50, 100, 200, 300, 400, 500};
    for (u32 i = 0; i < 8; ++i)
        if (kSteps[i] == step) return 10021 + static_cast<s32>(i);
    return 10020;
}

// ---- Accessors ----

uExtGUISimpleCounter* cQelCockpitSatellite::getCreditCounter() const {
    return qelUnitAs<uExtGUISimpleCounter>(mCredit);
}
uExtGUISimpleCounter* cQelCockpitSatellite::getWinCounter() const { return qelUnitAs<uExtGUISimpleCounter>(mWin); }
uExtGUI* cQelCockpitSatellite::getPayoutDisplay() const { return qelUnitAs<uExtGUI>(mPayout); }
cQelCockpitSatellite::uQelGUIBetButtonEx* cQelCockpitSatellite::getBetChangeButton() const {
    return qelUnitAs<uQelGUIBetButtonEx>(mBetChange);
}
cQelCockpitSatellite::uQelGUIBetButtonEx* cQelCockpitSatellite::getAllRebetButton() const {
    return qelUnitAs<uQelGUIBetButtonEx>(mAllRebet);
}
uExtGUIInstantDisp* cQelCockpitSatellite::getBetBase() const { return qelUnitAs<uExtGUIInstantDisp>(mBetBase); }
uExtGUI* cQelCockpitSatellite::getBeginnerBalloon() const { return qelUnitAs<uExtGUI>(mBalloon); }
uExtGUI* cQelCockpitSatellite::getBeginnerCover() const { return qelUnitAs<uExtGUI>(mCover); }

// ---- Life ----

void cQelCockpitSatellite::build() {
    cQelDataSatellite* data = getData();
    if (data) m_uiBetStep = data->getBetStep();
    // Pending payout is shown as credit already, here and in updateCredit(). Both must use the
    // same sum, since the rise sound compares the two.
    const u32 credit = data ? std::min(data->getCreditRoom() + data->getPendingPayout(), kMax) : 0;
    const u64 counterGroups = (m_uiSeat & 1) ? kCounterGroupsOdd : kCounterGroupsEven;
    static const char* const kCounters[2] = {"st\\cmn\\gui\\mdlcredit", "st\\cmn\\gui\\mdlwin"};
    static constexpr u32 kPriorities[2] = {1600, 1700};
    for (u32 i = 0; i < 2; ++i) {
        auto* counter = static_cast<uExtGUISimpleCounter*>(
            placeUnit(new uExtGUISimpleCounter(), kCounters[i], 50, kPriorities[i], counterGroups));
        (i == 0 ? mCredit : mWin) = counter;
        // The unit could not be placed, for instance because its layout is not resident. The link
        // stays empty and the later updates skip this counter.
        if (!counter) continue;
        counter->setParts("insanm");
        counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
        counter->setDigitCount(6);
        if (i == 0) counter->setValue(credit);
        counter->setReplayOnChange(true);
    }
    if (auto* payout = static_cast<uQelGUIMultiDisp*>(
            placeUnit(new uQelGUIMultiDisp(), "st\\cmn\\gui\\mdlcredit_pay", 50, 1800))) {
        // Starts stopped; updatePayoutDisplay() plays it while a payout is pending.
        payout->setPlay(0);
        mPayout = payout;
    }
    // From here on the cockpit owns the parts through raw pointers, and each part is handed the
    // cockpit and the seat before it is used. A second build() needs a release() first, as the
    // pointers are simply overwritten.
    mpGameBalls = new cQelCockpitSatelliteGameBalls();
    mpGameBalls->setCockpit(this, m_uiSeat);
    mpDiceStock = new cQelCockpitSatelliteDiceStock();
    mpDiceStock->setCockpit(this, m_uiSeat);
    mpJpGauge = new cQelCockpitSatelliteJpGauge();
    mpJpGauge->setCockpit(this, m_uiSeat);
    mpJpGauge->setCounterValue(data ? data->getJpGaugeValue() : 0);
    mpJpStock = new cQelCockpitSatelliteJpStock();
    mpJpStock->setCockpit(this, m_uiSeat);
    mpMap = new cQelCockpitSatelliteMap();
    mpMap->setCockpit(this, m_uiSeat);
    mpHelp = new cQelCockpitSatelliteHelp();
    mpHelp->setCockpit(this, m_uiSeat);
    mpHelp->loadRules();
    // Remembers the starting credit, so that the first updateCredit() does not take it for a rise
    // and play the sound.
    m_uiLastCredit = credit;
}

// Also called by the destructor. Emptied pointers make a second call do nothing more to the parts,
// and a part is deleted while the cockpit it was given still exists.
void cQelCockpitSatellite::release() {
    setTouchArea(ROW_BET_CHANGE, false);
    delete mpHelp;
    delete mpMap;
    delete mpJpStock;
    delete mpJpGauge;
    delete mpDiceStock;
    delete mpGameBalls;
    mpHelp = nullptr;
    mpMap = nullptr;
    mpJpStock = nullptr;
    mpJpGauge = nullptr;
    mpDiceStock = nullptr;
    mpGameBalls = nullptr;
    for (UnitLink* link : {&mCover, &mBalloon, &mPayout, &mCredit, &mWin, &mBetChange, &mAllRebet, &mBetBase})
        qelKillUnit(*link);
    // The buttons were killed without their closing steps, so the phase is put back by hand.
    m_uiBetButtonPhase = eBetButtons::Hidden;
}

// ---- Requests ----

void cQelCockpitSatellite::preset(u32 balls, u32 dice, u32 gauge, u32 map, u32 help) {
    // Overwrites requests that are still waiting, so the latest preset wins for each part.
    mRequest[PART_BALLS] = balls;
    mRequest[PART_DICE] = dice;
    mRequest[PART_JP_GAUGE] = gauge;
    mRequest[PART_MAP] = map;
    mRequest[PART_HELP] = help;
    // The jackpot stock has no request slot. It is started here from phase 0 and is left alone in
    // any other phase.
    if (mpJpStock && mpJpStock->getPhase() == 0) mpJpStock->setPhase(1);
    // The counters open with the first preset only; later calls change just the requests.
    if (m_bOpened) return;
    for (UnitLink* link : {&mCredit, &mWin})
        if (auto* counter = qelUnitAs<uExtGUISimpleCounter>(*link)) counter->open();
    m_bOpened = 1;
}

bool cQelCockpitSatellite::isRequestIdle() const {
    // Idle means that each request has been taken up, not that the parts have finished moving.
    for (u32 r : mRequest)
        if (r != REQ_NONE) return false;
    return true;
}

// Hands waiting requests to the parts. A part takes one only at rest, hidden at phase 0 or shown;
// in between, the request waits for a later frame. One that asks for the state the part is already
// in is dropped. If a close arrives while the balls are at phase 1, nothing happens until they are
// shown; then the phase becomes 60 and the request is cleared.
void cQelCockpitSatellite::applyRequests() {
    // Ball counter: open from 0, close from 10.
    if (u32& r = mRequest[PART_BALLS]; r != REQ_NONE && mpGameBalls) {
        // Read once before any setPhase(), so that the clearing test below still sees the resting
        // phase and not the one just set.
        const u32 phase = mpGameBalls->getPhase();
        const bool open = r == REQ_OPEN || r == REQ_OPEN_NOW;
        // Balls have no immediate variant: both open requests start at phase 1 and every close at
        // 60.
        if (open ? phase == 0 : phase == kShownPhase) mpGameBalls->setPhase(open ? 1 : 60);
        if (phase == 0 || phase == kShownPhase) r = REQ_NONE;
    }
    if (u32& r = mRequest[PART_DICE]; r != REQ_NONE && mpDiceStock) {
        const u32 phase = mpDiceStock->getPhase();
        const bool open = r == REQ_OPEN || r == REQ_OPEN_NOW;
        // The dice do tell the variants apart: REQ_OPEN starts at phase 1 and REQ_OPEN_NOW at 5,
        // while REQ_CLOSE starts at 60 and another close at 62.
        if (open && phase == 0) mpDiceStock->setPhase(r == REQ_OPEN ? 1 : 5);
        if (!open && phase == kShownPhase) mpDiceStock->setPhase(r == REQ_CLOSE ? 60 : 62);
        if (phase == 0 || phase == kShownPhase) r = REQ_NONE;
    }
    if (u32& r = mRequest[PART_JP_GAUGE]; r != REQ_NONE && mpJpGauge) {
        const u32 phase = mpJpGauge->getPhase();
        // The gauge has a second resting phase, 100, from which it closes by other phases: 80
        // instead of 60 for REQ_CLOSE, and 83 instead of 63 for another close.
        const bool shown = phase == kShownPhase || phase == 100;
        const bool open = r == REQ_OPEN || r == REQ_OPEN_NOW;
        if (open && phase == 0) mpJpGauge->setPhase(r == REQ_OPEN ? 1 : 5);
        if (!open && shown) {
            const bool board = phase == 100;
            mpJpGauge->setPhase(r == REQ_CLOSE ? (board ? 80 : 60) : (board ? 83 : 63));
        }
        if (phase == 0 || shown) r = REQ_NONE;
    }
    if (u32& r = mRequest[PART_MAP]; r != REQ_NONE && mpMap) {
        const u32 phase = mpMap->getPhase();
        const bool open = r == REQ_OPEN || r == REQ_OPEN_NOW;
        // The map also has one way each, and its close starts at 62.
        if (open ? phase == 0 : phase == kShownPhase) mpMap->setPhase(open ? 1 : 62);
        if (phase == 0 || phase == kShownPhase) r = REQ_NONE;
    }
    if (u32& r = mRequest[PART_HELP]; r != REQ_NONE && mpHelp) {
        const u32 phase = mpHelp->getPhase();
        const bool open = r == REQ_OPEN || r == REQ_OPEN_NOW || r == REQ_OPEN_PREMIUM;
        if (open && phase == 0) mpHelp->requestOpen(r == REQ_OPEN_PREMIUM);
        // Help that is already shown is switched to or from premium in place, without closing and
        // opening again.
        if (open && phase == kShownPhase) mpHelp->setPremium(r == REQ_OPEN_PREMIUM);
        // Each request that is not one of the three opens closes the help by the same phase.
        if (!open && phase == kShownPhase) mpHelp->setPhase(62);
        if (phase == 0 || phase == kShownPhase) r = REQ_NONE;
    }
}

void cQelCockpitSatellite::setMapVisible(bool on) {
    if (mpMap) mpMap->setMapVisible(on);
}

void cQelCockpitSatellite::startMapExtendEntry() {
    if (mpMap) mpMap->startExtendEntry();
}

void cQelCockpitSatellite::resetParts() {
    // Help is not among the parts that are reset. Parts are null before build() and after
    // release(), hence the test.
    cQelCockpitSatellitePart* parts[] = {mpGameBalls, mpDiceStock, mpJpGauge, mpJpStock, mpMap};
    for (cQelCockpitSatellitePart* part : parts)
        if (part) part->reset();
}

// ---- Frame ----

void cQelCockpitSatellite::update() {
    // A paused frame stops the whole cockpit: touches are not read, the win does not count down
    // and requests keep waiting.
    if (isFramePaused()) return;
    updateBetChange();
    updateCredit();
    updateWin();
    updatePayoutDisplay();
    // Requests go in before the parts are updated, so a phase set here is already acted on in this
    // frame.
    applyRequests();
    cQelCockpitSatellitePart* parts[] = {mpGameBalls, mpDiceStock, mpJpGauge, mpJpStock, mpMap, mpHelp};
    for (cQelCockpitSatellitePart* part : parts)
        if (part) part->update();
    updateBetButtons();
    updateAllRebetDisarm();
}

void cQelCockpitSatellite::updateCredit() {
    const cQelDataSatellite* data = getData();
    if (!data) return;
    // An amount that moves from pending payout to credit leaves the sum unchanged, so the counter
    // does not jump at that moment.
    const u32 value = std::min(data->getCreditRoom() + data->getPendingPayout(), kMax);
    if (auto* counter = getCreditCounter()) {
        counter->setDigitCount(digitCount(value));
        counter->setValue(value);
    }
    // Sound 8 plays on a rise only: 500 to 520 plays it, 520 to 500 does not. At the cap of 999999
    // the value cannot rise, so it stays silent. The last value is kept even when the counter unit
    // is missing.
    if (value > m_uiLastCredit) requestSe(8);
    m_uiLastCredit = value;
}

void cQelCockpitSatellite::updateWin() {
    cQelDataSatellite* data = getData();
    if (!data) return;
    // This drives the countdown in the seat's data, one tick per update that is not paused,
    // whether or not the counter exists. The tick comes before the read, so the counter shows the
    // new value.
    data->tickWinCountDown();
    const u32 value = std::min(data->getWinCountDown(), kMax);
    if (auto* counter = getWinCounter()) {
        counter->setDigitCount(digitCount(value));
        counter->setValue(value);
    }
}

void cQelCockpitSatellite::updatePayoutDisplay() {
    const cQelDataSatellite* data = getData();
    auto* payout = qelUnitAs<uQelGUIMultiDisp>(mPayout);
    if (!data || !payout) return;
    const bool pending = data->getPendingPayout() != 0;
    // Switched only when the state changes, so a display that is already playing is not started
    // again each frame.
    if (pending && !payout->isPlaying()) payout->setPlay(1);
    if (!pending && payout->isPlaying()) payout->setPlay(0);
}

// ---- Bet buttons ----

void cQelCockpitSatellite::showBetStep() {
    if (auto* button = getBetChangeButton()) button->setItemValue(betStepSequence(m_uiBetStep));
}

void cQelCockpitSatellite::createBetButtons() {
    // Old buttons go first, since filling the links again would leave them on the move line with
    // nobody to close them.
    for (UnitLink* link : {&mBetChange, &mAllRebet, &mBetBase}) qelKillUnit(*link);
    auto* change =
        static_cast<uQelGUIBetButtonEx*>(placeUnit(new uQelGUIBetButtonEx(), "st\\cmn\\gui\\betchange", 10, 6400));
    auto* rebet =
        static_cast<uQelGUIBetButtonEx*>(placeUnit(new uQelGUIBetButtonEx(), "st\\cmn\\gui\\betallrebet", 10, 6300));
    auto* base =
        static_cast<uExtGUIInstantDisp*>(placeUnit(new uExtGUIInstantDisp(), "st\\cmn\\gui\\betbase", 10, 6200));
    // The links have to be set before showBetStep() below, which finds the button through
    // mBetChange.
    mBetChange = change;
    mAllRebet = rebet;
    mBetBase = base;
    if (change) {
        change->setParts("insanm", "insmlt");
        change->findItemInParts("setmlt", 10020);
        change->setAutoKill(true);
    }
    if (rebet) {
        rebet->setParts("insanm");
        rebet->setAutoKill(true);
    }
    if (base) {
        base->setParts("insanm");
        base->setAutoKill(true);
    }
    // The step is read afresh, as the data may have moved on since build(). showBetStep() then
    // replaces the default item 10020 set above.
    if (const cQelDataSatellite* data = getData()) m_uiBetStep = data->getBetStep();
    showBetStep();
    if (change) {
        // The change button can be used as soon as it opens, so it is armed and gets its touch
        // area. The rebet button is only opened; armAllRebet() arms it and turns its area on
        // later.
        change->setArmed(true);
        change->open();
        setTouchArea(ROW_BET_CHANGE, true);
    }
    if (rebet) rebet->open();
    if (base) base->open();
}

bool cQelCockpitSatellite::beginnerBalloonWanted() const {
    const cQelDataSatellite* data = getData();
    const cQelDataCommonSatellite* common = getCommon();
    if (!data || !data->testLinkFlag(0x80)) return false;
    // Without the common data the threshold is 0, and as no credit is below 0 the balloon is not
    // wanted. With a threshold of 100, a credit of 99 asks for it and 100 does not, unless the
    // main slot is an extra one.
    const u32 threshold = common ? common->getSettingValue(m_uiSeat) : 0;
    return data->getCreditRoom() < threshold && !isMainSlotExtra();
}

void cQelCockpitSatellite::createBalloon() {
    if (auto* balloon =
            static_cast<uQelGUIMultiDisp*>(placeUnit(new uQelGUIMultiDisp(), "st\\beginner\\gui\\bln_mdl", 10, 6600))) {
        balloon->setPlay(1);
        mBalloon = balloon;
    }
}

void cQelCockpitSatellite::createCover() {
    if (auto* cover =
            static_cast<uQelGUIMultiDisp*>(placeUnit(new uQelGUIMultiDisp(), "st\\beginner\\gui\\hide_bk", 10, 6500))) {
        cover->setPlay(1);
        mCover = cover;
    }
}

void cQelCockpitSatellite::updateBetButtons() {
    const cQelDataSatellite* data = getData();
    const bool beginner = data && data->testLinkFlag(0x80);
    // Show and Hide are the two entry phases, set from outside this function. Show runs through
    // WaitShown to Shown, Hide through WaitHidden to Hidden; release() goes to Hidden directly.
    switch (m_uiBetButtonPhase) {
        case eBetButtons::Show:
            createBetButtons();
            // Cover and balloon left from an earlier showing are removed even when the seat is no
            // longer a beginner's.
            qelKillUnit(mCover);
            if (beginner) createCover();
            qelKillUnit(mBalloon);
            if (beginnerBalloonWanted()) createBalloon();
            m_uiBetButtonPhase = eBetButtons::WaitShown;
            break;
        case eBetButtons::WaitShown: {
            const uQelGUIBetButtonEx* change = getBetChangeButton();
            // A change button that could not be placed does not hold up the phase.
            if (!change || change->isPlaying()) m_uiBetButtonPhase = eBetButtons::Shown;
            break;
        }
        case eBetButtons::Shown:
            if (beginner) {
                // The balloon follows the credit while the buttons are shown: it goes once the
                // credit reaches the threshold and returns when the credit falls below it. The
                // cover stays throughout and is made again if it has gone.
                const bool wanted = beginnerBalloonWanted();
                if (!mBalloon.get() && wanted) createBalloon();
                if (mBalloon.get() && !wanted) qelKillUnit(mBalloon);
                if (!mCover.get()) createCover();
            } else {
                qelKillUnit(mBalloon);
                qelKillUnit(mCover);
            }
            break;
        case eBetButtons::Hide:
            if (auto* change = getBetChangeButton()) change->close();
            // The touch areas go off as closing starts, not when it ends, so the closing buttons
            // take no more presses.
            setTouchArea(ROW_BET_CHANGE, false);
            if (auto* rebet = getAllRebetButton()) rebet->close();
            setTouchArea(ROW_ALL_REBET, false);
            if (auto* base = getBetBase()) base->close();
            m_uiBetButtonPhase = eBetButtons::WaitHidden;
            break;
        case eBetButtons::WaitHidden: {
            const uQelGUIBetButtonEx* change = getBetChangeButton();
            // A change button that no longer exists counts as finished. Balloon and cover stay
            // until then, so they do not vanish ahead of the buttons.
            if (change && change->isPlaying()) break;
            qelKillUnit(mBalloon);
            qelKillUnit(mCover);
            m_uiBetButtonPhase = eBetButtons::Hidden;
            break;
        }
        default: break;
    }
}

void cQelCockpitSatellite::updateBetChange() {
    uQelGUIBetButtonEx* change = getBetChangeButton();
    if (!change) return;
    if (isTouched(ROW_BET_CHANGE, AREA_BET_CHANGE)) {
        if (cQelDataSatellite* data = getData()) {
            // The data decides which step comes next; the cockpit only keeps a copy to show.
            data->advanceBetStep();
            m_uiBetStep = data->getBetStep();
        }
        showBetStep();
        change->replay();
        // One press moves the bet by one step. The touch area is off while the lock is held and
        // comes back when the button reports armed again.
        m_bBetChangeLock = 1;
        setTouchArea(ROW_BET_CHANGE, false);
        requestSe(13);
    }
    // Tied to the lock, so this does not turn the area on in each frame in which the button
    // happens to be armed.
    if (m_bBetChangeLock && change->isArmed()) {
        m_bBetChangeLock = 0;
        setTouchArea(ROW_BET_CHANGE, true);
    }
}

void cQelCockpitSatellite::armAllRebet() {
    uQelGUIBetButtonEx* rebet = getAllRebetButton();
    const cQelDataSatellite* data = getData();
    if (!rebet || !data) return;
    // The three slot bets are added up just to see whether there is anything to bet again; with
    // all at 0 the button keeps its state.
    const u32 sum = static_cast<u32>(data->getBetValue(0)) + data->getBetValue(1) + data->getBetValue(2);
    if (sum == 0) return;
    // An armed button is left alone, so repeated calls do not restart its sequence.
    if (rebet->getPart() && !rebet->isArmed()) {
        rebet->playSequence(uExtGUI::kSeqShown, false);
        rebet->setArmed(true);
    }
    setTouchArea(ROW_ALL_REBET, true);
}

void cQelCockpitSatellite::updateAllRebetDisarm() {
    uQelGUIBetButtonEx* rebet = getAllRebetButton();
    if (!rebet) return;
    const cQelDataSatellite* data = getData();
    bool rebettable = false;
    // One slot that can be bet again is enough: no bet placed yet, a bet value to repeat, credit
    // for it and a unit kind from 2 to 7. The credit is compared with each slot by itself, not
    // with the sum: 60 credits with bets of 50 and 50 still pass. Without data no slot passes and
    // the button is disarmed.
    for (u32 slot = 0; data && slot < 3 && !rebettable; ++slot) {
        const u32 bet = data->getBetValue(slot);
        const u32 kind = data->getUnitKind(slot);
        rebettable = data->getUnitBet(slot) == 0 && bet != 0 && data->getCreditRoom() >= bet && kind >= 2 && kind <= 7;
    }
    // A touch on the button disarms it as well, even while a slot could still be bet again.
    if (rebettable && !isTouched(ROW_ALL_REBET, AREA_ALL_REBET)) return;
    if (!rebet->isArmed()) return;
    if (rebet->getPart()) {
        rebet->playSequence(uExtGUI::kSeqDisabled, false);
        rebet->setArmed(false);
    }
    setTouchArea(ROW_ALL_REBET, false);
}

// ---- Debug page ----

bool cQelCockpitSatellite::isDiceShown() const { return mpDiceStock && mpDiceStock->getPhase() == kShownPhase; }
// Between phase 0 and the shown phase both queries are false. Without a dice stock the dice count
// as hidden.
bool cQelCockpitSatellite::isDiceHidden() const { return !mpDiceStock || mpDiceStock->getPhase() == 0; }

void cQelCockpitSatellite::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_BOOL, &cQelCockpitSatellite::isDiceShown>(this, "ダイス表示中");
    list->addAccessor<VX_TYPE_BOOL, &cQelCockpitSatellite::isDiceHidden>(this, "ダイス隠蔽中");
    cQelCockpitSatellitePart* parts[] = {mpJpStock, mpJpGauge, mpDiceStock, mpGameBalls, mpMap, mpHelp};
    // Parts that do not exist at the time of the call are skipped, so they add no properties to
    // this list.
    for (cQelCockpitSatellitePart* part : parts)
        if (part) part->registerProperties(list);
}
