/*
 * Offers a station one fixed bet while other stations are in the jackpot challenge, then shows and
 * records how it came out. update enters and runs the steps BetOpen, Play and Settle as getState
 * reports them, and mState marks how far the current step has got. mBetPlaced carries the bet from
 * BetOpen into the later steps; without it Play ends at once and Settle records a bet of 0.
 * closeBetting moves BetOpen from betting to closing, and mJackpotWon must hold the outcome by the
 * time Play is entered.
 */
#include "game/satellite/modes/cQelJpWaitSatellite.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUISize.h"
#include "game/common/uQelNoticeGetMedalDice.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelJpWaitSatellite, cQelGameBaseSatellite, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_JP_WAIT, new cQelJpWaitSatellite(args.mStation));

namespace {
constexpr u32 kBetArea = 44;
constexpr const char* kSceneCut = "st\\jp\\sch\\cut004\\cut004";
}  // namespace

cQelJpWaitSatellite::cQelJpWaitSatellite(s32 station) : cQelGameBaseSatellite(station) {}

cQelJpWaitSatellite::~cQelJpWaitSatellite() { delete mpPayout; }

cQelDataSatellite* cQelJpWaitSatellite::seat() const { return cQelSeatUnits::seatOf(mStation); }

// The caller owns the result; settle keeps it in mpPayout, which the destructor deletes.
cQelPayoutPremium* cQelJpWaitSatellite::createPayout() {
    auto* payout = new cQelPayoutPremium();
    payout->setup(mStation);
    return payout;
}

bool cQelJpWaitSatellite::isBetTouched() const {
    const sQelGesture* g = sQelGesture::getInstance();
    return g && mStation >= 0 && g->isPressedRow21(static_cast<u32>(mStation), kBetArea);
}

void cQelJpWaitSatellite::setBetArea(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance(); g && mStation >= 0)
        g->setAreaRow21(static_cast<u32>(mStation), on);
}

void cQelJpWaitSatellite::playSatelliteSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->requestSatelliteSe(static_cast<u32>(mStation), n);
}

void cQelJpWaitSatellite::playModeSe(s32 n) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->requestPremiumSe(static_cast<u32>(mStation), n);
}

void cQelJpWaitSatellite::loadSounds() {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance(); s && mStation >= 0)
        s->loadGameKind(static_cast<u32>(mStation), 5);
}

// Each slot holds one scene: the old one is killed before the new one starts. Play uses this to
// replace the waiting scene in L_SCENE with another backdrop after a lost bet.
void cQelJpWaitSatellite::startScene(const char* path, eLink link) {
    cQelSeatUnits::kill(mLink[link]);
    mLink[link].set(cQelSeatUnits::startScheduler(path, true, 5, groupMask(), layerBits()));
}

u32 cQelJpWaitSatellite::layerBits() const { return cQelSeatUnits::modeLayer(mStation); }
// Bit 30 is common to both; station 1 adds bits 19 and 21, station 2 adds bits 18 and 20.
u64 cQelJpWaitSatellite::groupMask() const { return (mStation & 1) ? 0x40280000u : 0x40140000u; }

bool cQelJpWaitSatellite::init() {
    mState = STATE_IDLE;
    if (cQelSeatUnits::get(mLink[L_SCENE])) return true;
    startScene(kSceneCut, L_SCENE);
    loadSounds();
    return true;
}

void cQelJpWaitSatellite::end() {
    for (UnitLink& l : mLink) cQelSeatUnits::kill(l);
    setBetArea(false);
}

// runStep does not leave STATE_BETTING by itself, so the bet window stays until this is called;
// the next run of BetOpen then does the closing. The touch area goes off at once, so no late press
// is taken as a bet.
void cQelJpWaitSatellite::closeBetting() {
    mState = STATE_CLOSING;
    if (auto* b = cQelSeatUnits::as<uExtGUIButton>(mLink[L_BUTTON])) b->setEnable(false);
    setBetArea(false);
}

void cQelJpWaitSatellite::update() {
    // Repeated every frame ahead of the step, so units that turn up after a scene has started
    // still get this station's groups, layer and viewport.
    for (eLink l : {L_SCENE, L_LOST_CUT, L_WON_CUT})
        cQelSeatUnits::adoptSchedulerUnits(mLink[l].get(), groupMask(), layerBits(),
                                           cQelSeatUnits::modeViewport(mStation));
    const s32 step = getState();
    if (step != mLastStep) {
        enterStep(step);
        mLastStep = step;
    }
    runStep(step);
}

// Clears the last round's window and bet before building the new one. The touch area and
// STATE_BETTING come last, once the window has been opened.
void cQelJpWaitSatellite::openBetWindow() {
    mFrameCount = 0;
    mBetPlaced = false;
    for (eLink l : {L_WINDOW_BASE, L_BALLOON, L_BUTTON, L_BET_COUNTER, L_TELOP_BASE, L_STATION_TELOP})
        cQelSeatUnits::kill(mLink[l]);
    const u32 layer = layerBits();
    const u64 groups = groupMask();
    cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_WINDOW_BASE], "st\\jp\\etc\\gui\\window_base", 1100, 10, kMoveLine,
                                            groups, layer);
    if (auto* b = cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_BALLOON], "st\\jp\\etc\\gui\\window_bln", 1101, 10,
                                                          kMoveLine, groups, layer, "insmlt"))
        b->findItemInParts("setmlt", 10020);
    auto* button = new uExtGUIButton();
    cQelSeatUnits::setUp(button, "st\\jp\\etc\\gui\\window_btn", 1102, 10, nullptr, layer);
    button->setParts("insanm");
    button->setNumberParts("setnum", "insnum_1", "insnum_2");
    button->setFigure(2);
    button->setNumber(kBet);
    if (cQelSeatUnits::add(button, kMoveLine, groups, layer)) mLink[L_BUTTON].set(button);
    cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_TELOP_BASE], "st\\jp\\etc\\gui\\telop_base", 1000, 10, kMoveLine,
                                            groups, layer, "insmlt");
    auto* telop = new uQelSeatLayout();
    cQelSeatUnits::setUp(telop, "st\\jp\\etc\\gui\\telop", 1001, 10, nullptr, layer);
    telop->setPartSequenceByName("insmlt", 1);
    telop->setPartSequenceByName("insanm", 1);
    // The other stations in the challenge, as station number + 1.
    s32 entries[5] = {};
    u32 count = 0;
    const cQelDataSatellite* s = seat();
    // Lists the other stations whose bit is set, at most five to fit the array. For station 2 with
    // bits 0, 2 and 5 set, the entries are 1 and 6 and count is 2; the digits then take sequences
    // 10001 and 10006.
    for (s32 st = 0; st < 6 && count < 5; ++st)
        if (st != mStation && s && s->testCenterStateBit(static_cast<u32>(st))) entries[count++] = st + 1;
    // With no other station found, or no seat, one entry with the number 1 is used, so the count
    // passed on below is never 0.
    if (count == 0) entries[count++] = 1;
    telop->setPartSequenceByName("insmlt", static_cast<s32>(count));
    static constexpr const char* kDigits[] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5"};
    for (u32 i = 0; i < count; ++i)
        uExtGUI::setItemSequence(telop->findAnimationPart(kDigits[i]), "setnum", 10000 + entries[i]);
    if (cQelSeatUnits::add(telop, kMoveLine, groups, layer)) mLink[L_STATION_TELOP].set(telop);
    for (eLink l : {L_WINDOW_BASE, L_BALLOON, L_TELOP_BASE}) cQelSeatUnits::open(mLink[l]);
    if (auto* b = cQelSeatUnits::as<uExtGUIButton>(mLink[L_BUTTON])) b->open();
    telop->play(true);
    playSatelliteSe(110);
    setBetArea(true);
    mState = STATE_BETTING;
}

// Records the round in a fresh payout and sends message type 3 in all three cases. With a bet, the
// outcome is read from whether the lost display from Play is still linked, not from mJackpotWon.
void cQelJpWaitSatellite::settle() {
    delete mpPayout;
    mpPayout = createPayout();
    cQelDataSatellite* s = seat();
    if (!mBetPlaced) {
        mpPayout->mBet = 0;
        mpPayout->end();
    } else if (!cQelSeatUnits::get(mLink[L_LOST])) {
        // Play left the state at idle, so it is set again here for runStep to wait on; the frame
        // count is cleared below for the same wait.
        mState = STATE_WON;
        mpPayout->mBet = kBet;
        mpPayout->mJackpotWon = 1;
        mpPayout->end();
        if (auto* won = cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_WON], "st\\jp\\gui\\result_get", 1002, 10,
                                                                kMoveLine, groupMask(), layerBits()))
            won->open();
        mFrameCount = 0;
    } else {
        mState = STATE_LOST;
        cQelSeatUnits::kill(mLink[L_FLYING_DICE]);
        // The icon comes before the notice because the notice takes it as its target, read from
        // the link.
        if (cUnit* icon = cQelSeatUnits::makeIcon(cQelSeatUnits::ICON_GET_DICE, mStation))
            if (cQelSeatUnits::add(icon, 14, groupMask(), layerBits())) mLink[L_FLYING_DICE].set(icon);
        cQelSeatUnits::kill(mLink[L_DICE_NOTICE]);
        auto* notice = new uQelNoticeGetMedalDiceCommon();
        notice->setValue(1);
        notice->setSeat(mStation);
        notice->setTargetUnit(mLink[L_FLYING_DICE].get());
        if (cQelSeatUnits::add(notice, 9, groupMask(), layerBits())) {
            mLink[L_DICE_NOTICE].set(notice);
            notice->requestOpen();
        }
        ++mpPayout->mDice;
        mpPayout->mBet = kBet;
        mpPayout->end();
    }
    if (s) s->packMessage(3, 0);
    mResultSent = true;
}

void cQelJpWaitSatellite::enterStep(s32 step) {
    switch (static_cast<eStep>(step)) {
        case eStep::BetOpen: openBetWindow(); break;
        case eStep::Play:
            // mJackpotWon is read once, here, and decides which branch of Play runs, so a later
            // change has no effect on this step. Without a bet the state is left as it was.
            if (mBetPlaced) {
                for (eLink l : {L_WINDOW_BASE, L_BALLOON, L_BET_COUNTER}) cQelSeatUnits::close(mLink[l]);
                if (auto* b = cQelSeatUnits::as<uExtGUIButton>(mLink[L_BUTTON])) b->hide();
                mState = mJackpotWon ? STATE_WON : STATE_LOST;
            }
            break;
        case eStep::Settle: settle(); break;
        default: break;
    }
}

void cQelJpWaitSatellite::runStep(s32 step) {
    cQelDataSatellite* s = seat();
    switch (static_cast<eStep>(step)) {
        case eStep::BetOpen: {
            auto* button = cQelSeatUnits::as<uExtGUIButton>(mLink[L_BUTTON]);
            // Once the press animation has ended, the button gives way to the bet counter. The
            // local pointer is cleared because the code below still tests it and the unit has been
            // killed.
            if (mBetPlaced && button && !cQelSeatUnits::get(mLink[L_BET_COUNTER]) && button->isAnimationEnd()) {
                cQelSeatUnits::kill(mLink[L_BUTTON]);
                button = nullptr;
                // The counter's mask differs from the rest of the window: all upper 32 bits are
                // set, and bit 31 stands in place of bit 30.
                if (auto* c = cQelSeatUnits::show<uExtGUICounter>(
                        mLink[L_BET_COUNTER], "st\\jp\\etc\\gui\\window_bet", 1103, 10, kMoveLine,
                        0xFFFFFFFF00000000ull | ((mStation & 1) ? 0x80280000u : 0x80140000u), layerBits())) {
                    c->setNumberParts("setnum", "insnum_1", "insnum_2");
                    c->setDigitStyle(2);
                    c->setValue(kBet);
                    c->open();
                }
            }
            if (mState == STATE_BETTING && !mBetPlaced) {
                // Worked out anew every frame, so the button follows the seat's credit room while
                // betting is open.
                const bool enabled = s && s->getCreditRoom() >= kBet;
                if (button) button->setEnable(enabled);
                // joinJpWait comes last in the condition, so it is tried only on a touch with the
                // button enabled. If it returns false, nothing changes and the next touch can try
                // again.
                if (enabled && button && isBetTouched() && s->joinJpWait(kBet)) {
                    setBetArea(false);
                    if (auto* b = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_BALLOON]))
                        b->findItemInParts("setmlt", 10021);
                    button->press();
                    mBetPlaced = true;
                    playModeSe(19);
                }
            } else if (mState == STATE_CLOSING) {
                cQelSeatUnits::kill(mLink[L_CLOSED_TELOP]);
                // With no bet the window is closed here and the telop is made but not opened yet.
                // With a bet the window stays up until Play is entered.
                if (!mBetPlaced) {
                    cQelSeatUnits::show<uExtGUIInstantDisp>(mLink[L_CLOSED_TELOP], "st\\cmn\\gui\\telop_full", 2100, 20,
                                                            kMoveLine, groupMask(), layerBits(), "insmlt");
                    for (eLink l : {L_WINDOW_BASE, L_BALLOON, L_TELOP_BASE}) cQelSeatUnits::close(mLink[l]);
                    if (button) button->hide();
                    cQelSeatUnits::kill(mLink[L_STATION_TELOP]);
                }
                mState = STATE_CLOSED;
            } else if (mState == STATE_CLOSED) {
                // A bet made just before closing still waits here until the button has given way
                // to the counter.
                if (mBetPlaced && !cQelSeatUnits::get(mLink[L_BET_COUNTER])) break;
                if (cQelSeatUnits::get(mLink[L_CLOSED_TELOP])) {
                    // The telop opens only when both the window base and the balloon are gone, so
                    // it does not overlap them.
                    if (!cQelSeatUnits::isGone(mLink[L_WINDOW_BASE]) || !cQelSeatUnits::isGone(mLink[L_BALLOON])) break;
                    cQelSeatUnits::open(mLink[L_CLOSED_TELOP]);
                    playModeSe(15);
                }
                mState = STATE_IDLE;
                resetStep();
            }
            break;
        }
        case eStep::Play:
            if (!mBetPlaced) {
                resetStep();
            } else if (mState == STATE_LOST) {
                if (auto* lost =
                        cQelSeatUnits::show<uQelGUIInstantDispSize>(mLink[L_LOST], "st\\cmn\\gui\\result_bad", 1600, 20,
                                                                    kMoveLine, groupMask(), layerBits(), "insmlt")) {
                    lost->findItemInParts("setmlt", 10021);
                    lost->setSize(0);
                    lost->open();
                }
                mFrameCount = 0;
                startScene("st\\jp\\sch\\cut005\\cut005", L_LOST_CUT);
                startScene("st\\jp\\bg\\grumm_colony\\grumm_colony", L_SCENE);
                playModeSe(13);
                mState = STATE_LOST_SHOWN;
            } else if (mState == STATE_LOST_SHOWN) {
                // The count moves only while the display is open, because isOpen is tested first;
                // the 61st such frame closes it and ends the step.
                if (cQelSeatUnits::isOpen(mLink[L_LOST]) && ++mFrameCount > 60) {
                    cQelSeatUnits::close(mLink[L_LOST]);
                    mState = STATE_IDLE;
                    resetStep();
                }
            } else if (mState == STATE_WON) {
                // A win has no wait of its own: the scene is swapped, the sound requested and the
                // step reset in one frame.
                if (auto* telop = cQelSeatUnits::as<uExtGUI>(mLink[L_STATION_TELOP]))
                    uExtGUI::setItemSequence(telop->findAnimationPart("insmlt"), "setmlt", 10021);
                cQelSeatUnits::kill(mLink[L_SCENE]);
                startScene("st\\jp\\sch\\cut003\\cut003", L_WON_CUT);
                playModeSe(17);
                mState = STATE_IDLE;
                resetStep();
            } else {
                resetStep();
            }
            break;
        case eStep::Settle:
            // settle has already sent the message on entry, so without a bet there is nothing to
            // wait for.
            if (!mBetPlaced) {
                resetStep();
            } else if (mState == STATE_LOST) {
                auto* notice = cQelSeatUnits::as<uQelNoticeGetMedalDice>(mLink[L_DICE_NOTICE]);
                // Both the notice and the flying icon must be done. A missing one counts as done,
                // so a failed add does not hold the step.
                if ((!notice || notice->isFinished()) && !cQelSeatUnits::get(mLink[L_FLYING_DICE])) {
                    cQelSeatUnits::kill(mLink[L_DICE_NOTICE]);
                    mState = STATE_IDLE;
                    resetStep();
                }
            } else if (mState == STATE_WON) {
                // Waits for 61 open frames as Play does, but does not close the won display; end
                // kills it with the other links.
                if (cQelSeatUnits::isOpen(mLink[L_WON]) && ++mFrameCount > 60) {
                    mState = STATE_IDLE;
                    resetStep();
                }
            } else {
                resetStep();
            }
            break;
        default:
            // Step 0 is left alone; any other step without a case is reset at once.
            if (step != 0) resetStep();
            break;
    }
}
