/*
 * Runs the mechanics board for two seats: step() is a connection state machine that waits for the
 * board, retries a silent port and, once running, moves switches, coins, medals, payouts, lamps
 * and attendant calls between the serial driver and each seat's data. openBoard() has to come
 * before initSeats(), because the seat parts are handed the driver as it is at that moment. Seats
 * are worked only after initSeats(), enable() and setDataSources() have all been called; until
 * then the board is still polled. Coin and medal batches stay held per seat until it is known
 * whether the center restores that seat, and the hopper waits for the same release.
 */
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"

#include <cstdio>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "game/satellite/mechanics/cQelLedControl.h"
#include "game/satellite/mechanics/cQelMechaSeat.h"
#include "game/satellite/mechanics/cQelSatelliteMechaAttendant.h"
#include "game/satellite/mechanics/cQelSatelliteMechaCoin.h"
#include "game/satellite/mechanics/cQelSatelliteMechaPayout.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSw.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(sQelSatelliteMechaInterface, cSystem, 0);

sQelSatelliteMechaInterface* sQelSatelliteMechaInterface::sInstance = nullptr;

namespace {

constexpr s32 kSeCoin = 24;
constexpr s32 kSeMedal = 5;
constexpr u32 kLinkFlagAttendant = 0x40;
constexpr u32 kLinkFlagTest = 4;
constexpr u16 kButtonBits = 0x3C0;  // TEST/ENTER, DOWN, UP, CANCEL read inverted
// Coins a seat may have pending; updateSeat() leaves coins beyond this in the counter.
constexpr u32 kCoinsPendingMax = 255;

}  // namespace

sQelSatelliteMechaInterface::sQelSatelliteMechaInterface() {
    // The first object made stays the instance; the destructor clears the pointer only for that
    // one.
    if (!sInstance) sInstance = this;
}

sQelSatelliteMechaInterface::~sQelSatelliteMechaInterface() {
    for (u32 s = 0; s < 2; ++s) {
        // The seat parts hold the driver they were given, so they go before it. The LED control,
        // seat data and game controls are not owned here and are left alone.
        delete mpPayout[s];
        delete mpAttendant[s];
        delete mpCoin[s];
        delete mpMedal[s];
        delete mpSw[s];
    }
    delete mpDriver;
    if (sInstance == this) sInstance = nullptr;
}

bool sQelSatelliteMechaInterface::openBoard(const char* port) {
    // A second call keeps the driver and its present holds and only opens the port again.
    if (!mpDriver) {
        mpDriver = new cQelSatelliteMechaSerial();
        // No medal batch is counted before the seats know what the center
        // holds of them (enable).
        for (u32 s = 0; s < 2; ++s) {
            mpDriver->holdMedals(s);
            mpDriver->holdCoins(s);
        }
    }
    // A failed open keeps the driver, so step() can still run through its timeout and reopen the
    // port.
    const bool open = mpDriver->open(port);
    if (!open) std::fprintf(stderr, "mechanics board: cannot open %s\n", port ? port : "(none)");
    return open;
}

cQelSatelliteMechaAttendant* sQelSatelliteMechaInterface::createAttendant(s32 station) {
    // The caller owns the result: initSeats() stores it and the destructor deletes it.
    return new cQelSatelliteMechaAttendant(station, this);
}

void sQelSatelliteMechaInterface::initSeats(u32 station0, u32 station1) {
    // The first call wins. Running again would replace the parts without deleting them.
    if (mInitialised) return;
    mStation[0] = station0;
    mStation[1] = station1;
    for (u32 s = 0; s < 2; ++s) {
        const s32 station = static_cast<s32>(mStation[s]);
        mpPayout[s] = new cQelSatelliteMechaPayout(station, mpDriver);
        mpAttendant[s] = createAttendant(station);
        mpCoin[s] = new cQelSatelliteMechaCoin(station, mpDriver);
        mpMedal[s] = new cQelSatelliteMechaMedal(station, mpDriver);
        mpSw[s] = new cQelSatelliteMechaSw(station, mpDriver);
    }
    // step() enters Running only once this is set, which is why updateSeat() uses the seat parts
    // without null checks.
    mInitialised = true;
}

void sQelSatelliteMechaInterface::enable() {
    mEnabled = true;
    if (!mpDriver) return;
    // A seat whose restored data has not come yet stays held here; updateSeat() tries it again
    // each frame.
    for (u32 s = 0; s < 2; ++s) releaseSeatMedals(s);
    mpDriver->enableFullFrame();
}

void sQelSatelliteMechaInterface::releaseSeatMedals(u32 s) {
    // The release happens once per seat, so the batch base is not set again in the middle of play.
    if (!mMedalsHeld[s] || !mpDriver) return;
    // A seat the center restored counts on from the batch its credit
    // includes and echoes a batch only once the center has stored it; a seat
    // without a center echoes every batch at once.
    cQelDataSatellite* data = mpData[s];
    if (data && data->isRestored()) {
        const u32 batch = data->getRestoredMedalBatch();
        mpDriver->setMedalBase(s, batch);
        // Coins the same way, from the batch the restored coins include.
        mpDriver->setCoinBase(s, data->getRestoredCoinBatch());
        // The credit the store gave back, with the medals of it that wait
        // for the hopper (held apart until the board's payout is known).
        std::printf("mechanics board: seat %u: credit %u from the center, medal batch %d\n", s,
                    data->getCredit() + data->getPayoutPending(), static_cast<s32>(batch));
        std::fflush(stdout);
    } else if (mCenterServed) {
        // The center serves this cabinet but has not restored the seat yet. Returning before the
        // flag is cleared keeps the seat held for another try.
        return;
    } else {
        mpDriver->releaseMedals(s);
        mpDriver->releaseCoins(s);
    }
    mMedalsHeld[s] = false;
}

void sQelSatelliteMechaInterface::setAttendantTargets(cQelMechaSeat* seat0, cQelMechaSeat* seat1) {
    mpGameControl[0] = seat0;
    mpGameControl[1] = seat1;
}

void sQelSatelliteMechaInterface::setDataSources(cQelDataCommonSatellite* common, cQelDataSatellite* seat0,
                                                 cQelDataSatellite* seat1) {
    mpCommon = common;
    mpData[0] = seat0;
    mpData[1] = seat1;
    // Together with setLedControl() this lets the two setters come in either order: the later one
    // hands the seat data to the LED control.
    if (mpLed) mpLed->setSeatData(seat0, seat1);
}

void sQelSatelliteMechaInterface::setLedControl(cQelLedControl* led) {
    mpLed = led;
    if (mpLed) mpLed->setSeatData(mpData[0], mpData[1]);
}

// Without a driver the answer is 0, the same as a word with no bit set.
u16 sQelSatelliteMechaInterface::getDipSwitches() const { return mpDriver ? mpDriver->getDipSwitches() : 0; }

void sQelSatelliteMechaInterface::update() {
    if (mpLed) mpLed->writeLampError();
    const sMain* main = sMain::getInstance();
    // Without sMain one frame at 30 fps is assumed, which makes a step of 1/30 second.
    step(main ? main->mDeltaTime : 1.0f, main && main->mFps > 0.0f ? main->mFps : 30.0f);
}

void sQelSatelliteMechaInterface::step(f32 deltaFrames, f32 fps) {
    if (!mpDriver) return;
    // The connection timers count in frames, the driver and the attendant call in seconds: 2
    // frames at 60 fps are 1/30 second.
    const f32 seconds = fps > 0.0f ? deltaFrames / fps : 0.0f;
    switch (mConnection) {
        case eConnection::Idle:
            if (mStartRequest) mConnection = eConnection::WaitBoard;
            break;
        case eConnection::WaitBoard:
            mWaitTimer += deltaFrames;
            if (mWaitTimer >= kBoardWaitFrames) mConnection = eConnection::Silent;
            // Tested after the timeout on purpose of order: if the board answers in the very frame
            // the wait runs out, BoardFound replaces Silent.
            if (mpDriver->isDipRead()) {
                std::snprintf(mBoardVersion, sizeof mBoardVersion, "%s", mpDriver->getVersionText().c_str());
                std::printf("mechanics board: version %s, DIP switches %04X\n", mBoardVersion,
                            mpDriver->getDipSwitches());
                std::fflush(stdout);
                mConnection = eConnection::BoardFound;
            }
            break;
        case eConnection::BoardFound:
            mpDriver->update(seconds);
            // The switch readers may not exist before initSeats(), so only the four buttons are
            // turned to pressed = 1 here, and no press or release edges are set.
            for (u32 s = 0; s < 2; ++s) mState[s] = static_cast<u16>(mpDriver->getSwitchWord(s) ^ kButtonBits);
            mBoardReady = true;
            // Stays in this state, polling the board, until initSeats() has built the seat parts.
            if (mInitialised) mConnection = eConnection::Running;
            break;
        case eConnection::Running:
            mpDriver->update(seconds);
            for (u32 s = 0; s < 2; ++s) {
                mpSw[s]->update();
                mState[s] = mpSw[s]->getState();
                mPress[s] = mpSw[s]->getPress();
                mRelease[s] = mpSw[s]->getRelease();
            }
            // The switches above are already read at this point, so buttons work before the seats
            // are enabled or have data.
            if (!mEnabled || !mpCommon) break;
            for (u32 s = 0; s < 2; ++s)
                if (mpData[s]) updateSeat(s, seconds);
            break;
        case eConnection::Silent:
            // mRetries is not cleared in step(), so once the limit is reached each later silence
            // leads straight to ComError again.
            if (++mRetries >= kSilentRetries) {
                mConnection = eConnection::ComError;
            } else {
                mpDriver->close();
                // WaitBoard and ReopenPause share this timer. Left at the expired wait, it would
                // cut the pause short.
                mWaitTimer = 0.0f;
                mConnection = eConnection::ReopenPause;
            }
            break;
        case eConnection::ReopenPause:
            mWaitTimer += deltaFrames;
            if (mWaitTimer >= kReopenPauseFrames) {
                mpDriver->reopen();
                mWaitTimer = 0.0f;
                mConnection = eConnection::WaitBoard;
            }
            break;
        case eConnection::ComError:
            // Both seats show the communication error; the port keeps being
            // reopened at the same pace, so a board that comes late is found.
            mpDriver->setComError(0, true);
            mpDriver->setComError(1, true);
            mpDriver->close();
            mWaitTimer = 0.0f;
            mConnection = eConnection::ReopenPause;
            break;
        default: break;
    }
    // The latched error holds until the program starts again: the line tells
    // the attendant's logs when it came.
    if (!mComErrorTold && mpDriver->getComError(0)) {
        mComErrorTold = true;
        std::printf("mechanics board: communication error (COM1), held until the program starts again\n");
        std::fflush(stdout);
    }
}

bool sQelSatelliteMechaInterface::seatBlocked(u32 s) const {
    // Stops coin and medal intake outside their tests and interrupts payouts. mTest is not part of
    // it; updateSeat() handles test mode separately.
    return mAdjusting[s] || mError[s] || mAttendant[s] || mDoor[s];
}

u32 sQelSatelliteMechaInterface::stockSum(const cQelDataSatellite& d) const {
    // Everything staked or waiting to be exchanged. A single pending coin makes the sum 1, which
    // is enough to interrupt a payout and, outside test mode, switch the hopper off.
    u32 sum = u32{d.getPremiereStake()} + u32{d.getJpWaitStake()} + u32{d.getBossBet()} + u32{d.getCoinsPending()};
    for (u32 i = 0; i < 3; ++i) sum += d.getUnitBet(i);
    for (u32 i = 0; i < 4; ++i) sum += d.getLuckyBet(i);
    return sum;
}

// The caller has checked that mpData[s] is set and no call is running. What is held and flagged
// here is undone in updateSeat() when the call's kind returns to KIND_NONE.
void sQelSatelliteMechaInterface::startCall(u32 s, s32 kind) {
    std::printf("mechanics board: seat %u: attendant call (%s), credit %u\n", s,
                kind == cQelSatelliteMechaAttendant::KIND_PAYOUT ? "payout" : "credit limit", mpData[s]->getCredit());
    std::fflush(stdout);
    mpAttendant[s]->start(kind);
    mAttendant[s] = true;
    mpData[s]->setLinkFlag(kLinkFlagAttendant, true);
    if (mpGameControl[s]) mpGameControl[s]->holdForAttendant();
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->stopSeatSounds(mStation[s]);
}

void sQelSatelliteMechaInterface::followPayout(u32 s, const cQelDataSatellite& data) {
    const cQelSatelliteMechaPayout& payout = *mpPayout[s];
    const bool paying = payout.getStatus() == cQelSatelliteMechaPayout::STATUS_PAYING;
    // Acts only when paying starts or ends, so each holdForPayout() is paired with one
    // releasePayout() however many frames the payout lasts.
    if (paying == mPayoutHeld[s]) return;
    mPayoutHeld[s] = paying;
    if (paying) {
        std::printf("mechanics board: seat %u: paying out %u medals\n", s, payout.getAmount());
        if (mpGameControl[s]) mpGameControl[s]->holdForPayout();
    } else {
        std::printf("mechanics board: seat %u: %u medals paid out, credit %u\n", s, payout.getBooked(),
                    data.getCredit());
        if (mpGameControl[s]) mpGameControl[s]->releasePayout();
    }
    std::fflush(stdout);
}

void sQelSatelliteMechaInterface::updateSeat(u32 s, f32 seconds) {
    cQelDataSatellite& data = *mpData[s];
    const cQelDataCommonSatellite& common = *mpCommon;
    cQelSatelliteMechaPayout& payout = *mpPayout[s];
    cQelSoundSatellite* sound = cQelSoundSatellite::getInstance();
    const u32 station = mStation[s];
    // Either reset closes both selectors for play and interrupts a payout.
    const bool center = common.isClockReset() || common.isMaintenanceReset();
    const bool payoutPress = bit(mPress[s], SW_PAYOUT);

    // Coins.
    cQelSatelliteMechaCoin& coins = *mpCoin[s];
    // Coins of play that wait in the counter for room stay the credit's,
    // whatever the test does meanwhile.
    const u32 waiting = coins.getCount();
    coins.update();
    const u32 pending = data.getCoinsPending();
    bool accept;
    // The test setting goes first, so a coin test works even while the seat is blocked. In play
    // the selector closes kCoinHeadroom coins before the limit, leaving room for coins already
    // past it.
    if (mCoin[s].mTestEnabled)
        accept = !mCoin[s].mTestBlock;
    else if (center || seatBlocked(s))
        accept = false;
    else
        accept = mCoin[s].mGameEnabled && !mCoin[s].mGameBlock &&
            pending + coins.getCount() + kCoinHeadroom <= kCoinsPendingMax;
    // Asked before sent() hears of this frame's setting, so the coins just read are sorted by what
    // held before it. The medals below follow the same order.
    const bool coinTest = mCoin[s].countsForTest();
    mpDriver->setCoinSelector(s, accept);
    mCoin[s].sent(accept);
    if (coinTest) {
        // Only coins above the count noted before update() go to the test.
        mCoinTestCount[s] += coins.takeCountAbove(waiting);
    } else if (const u32 n = coins.getCount(); n != 0 && n <= kCoinsPendingMax - pending) {
        // Coins that would not fit wait in the counter until some are exchanged.
        coins.takeCount();
        data.addCoins(n);
        std::printf("mechanics board: seat %u: %u coins in\n", s, n);
        std::fflush(stdout);
        if (sound) sound->requestSatelliteSe(station, kSeCoin);
    }
    // Once every coin taken is in the seat's counts, the block tells the
    // center the batch they include, and the board's batch is echoed once
    // the center's store holds it: a batch that waits in the counter is
    // not echoed yet. (A seat released in this frame counts from its base
    // from the next.)
    if (!mMedalsHeld[s] && coins.getCount() == 0) {
        data.setCoinBatch(coins.getBatch());
        mpDriver->confirmCoinBatch(s, data.getStoredCoinBatch());
    }

    // Medals.
    releaseSeatMedals(s);
    cQelSatelliteMechaMedal& medals = *mpMedal[s];
    medals.update();
    // While the seat's test mode runs the selector takes nothing for play:
    // what the board reports then on play's side passed it before.
    const bool inTest = data.testLinkFlag(kLinkFlagTest);
    // In play the selector closes once getCreditRoom() reaches half of getCommonCounter(), rounded
    // down: with 9999 that is from 4999 up. The attendant call further down comes only at the full
    // value. Medals are also refused while the hopper pays.
    if (mMedal[s].mTestEnabled)
        accept = !mMedal[s].mTestBlock;
    else if (center || seatBlocked(s) || inTest || data.getCreditRoom() >= common.getCommonCounter() / 2)
        accept = false;
    else
        accept = mMedal[s].mGameEnabled && !mMedal[s].mGameBlock &&
            payout.getStatus() != cQelSatelliteMechaPayout::STATUS_PAYING;
    const bool medalTest = mMedal[s].countsForTest();
    mpDriver->setMedalSelector(s, accept);
    mMedal[s].sent(accept);
    // Unlike coins, medals are taken whole each frame, with no check for room.
    if (medalTest) {
        mMedalTestCount[s] += medals.takeCount();
    } else if (const u32 n = medals.takeCount(); n != 0) {
        // Called before the credit changes.
        if (mpGameControl[s]) mpGameControl[s]->logEvents();
        if (inTest)
            data.addMedalsOfPlay(n);
        else
            data.addMedals(n);
        std::printf("mechanics board: seat %u: %u medals in, credit %u\n", s, n, data.getCredit());
        std::fflush(stdout);
        if (sound) sound->requestSatelliteSe(station, kSeMedal);
    }
    // The block tells the center which batch its credit includes; the
    // center's answer which one it has stored.
    if (!mMedalsHeld[s]) {
        data.setMedalBatch(medals.getBatch());
        mpDriver->confirmMedalBatch(s, data.getStoredMedalBatch());
    }

    // Payout interrupt and request.
    const bool paying = payout.getStatus() == cQelSatelliteMechaPayout::STATUS_PAYING;
    // While paying, the payout button stops the hopper only if the common data allows it.
    bool interrupt = paying && common.getStopByButton() == 1 && payoutPress;
    // These reasons apply whether or not a payout runs: they break off a running one and also keep
    // a new one from being requested below.
    interrupt = interrupt || stockSum(data) != 0 || center || mTest[s] || seatBlocked(s);
    mInterrupt[s] = interrupt;
    payout.setInterrupt(interrupt);
    const u32 room = data.getCreditRoom();
    // The same button starts and stops. A press that stops a payout sets interrupt, so it cannot
    // request a new one in the same frame.
    if (payout.getMode() == 1 && mPayoutEnabled[s] && payout.getStatus() == cQelSatelliteMechaPayout::STATUS_READY &&
        !interrupt && room != 0 && payoutPress)
        payout.requestPayout();
    // The hopper waits for the seat's credit as the center restores it: a
    // payout the board still holds is taken up against it.
    if (!mMedalsHeld[s]) {
        payout.setStoreHandshake(mCenterServed);
        // Runs after the interrupt and the request are set, so both count in this frame;
        // followPayout() then sees the new status at once.
        payout.update(data, common);
        followPayout(s, data);
    }

    // Hopper enable and payout lamp.
    const bool hopperOn = mTest[s] || (payout.getMode() == 1 && stockSum(data) == 0);
    mpDriver->setHopperEnable(s, hopperOn);
    // The first state that applies decides. If none does and mLampAuto is off, mLamp keeps its
    // last value. In automatic mode an interrupt gives 0 even with credit left, for example while
    // one coin is pending.
    if (mAdjusting[s])
        mLamp[s] = 0;
    else if (mTest[s])
        mLamp[s] = mTestLamp[s];
    else if (mError[s])
        mLamp[s] = 0;
    else if (mLampAuto[s])
        mLamp[s] = ((data.getCreditRoom() != 0 || payout.getStatus() == cQelSatelliteMechaPayout::STATUS_PAYING) &&
                    !interrupt && payout.getStatus() != cQelSatelliteMechaPayout::STATUS_IDLE)
            ? 2
            : 0;
    mpDriver->setLampValue(s, mLamp[s], true);

    // Attendant call.
    cQelSatelliteMechaAttendant& call = *mpAttendant[s];
    call.update(seconds, &data);
    if (call.getKind() != cQelSatelliteMechaAttendant::KIND_NONE) {
        // Set from the call's own state as well, so a call not begun by startCall() also blocks
        // the seat and gets released at its end.
        mAttendant[s] = true;
    } else if (mAttendant[s]) {
        if (mpGameControl[s]) mpGameControl[s]->releaseAttendant();
        data.setLinkFlag(kLinkFlagAttendant, false);
        // A request left standing would start the same call again a few lines down.
        if (payout.getAttendantRequest() != -1) payout.clearAttendantRequest();
        mAttendant[s] = false;
    }
    // Payout requests come before the credit limit check, which then finds mAttendant set and
    // starts nothing over them.
    if (!mAttendant[s] && payout.getAttendantRequest() != -1) startCall(s, cQelSatelliteMechaAttendant::KIND_PAYOUT);
    if (mAttendantCheck[s]) {
        // One check per requestEndOfPlayCheck(). It is used up and counted even when a call
        // already runs.
        mAttendantCheck[s] = false;
        ++mAttendantCheckCount[s];
        if (!mAttendant[s] && data.getCreditRoom() >= common.getCommonCounter())
            startCall(s, cQelSatelliteMechaAttendant::KIND_CREDIT_LIMIT);
    }

    // Medal check.
    if (mAttendant[s]) {
        mMedalCheck[s] = false;
        mpDriver->setMedalCheckRequest(s, false);
    } else if (mTest[s]) {
        mMedalCheck[s] = false;
        mpDriver->setMedalCheckRequest(s, true);
    } else if (mMedalCheck[s]) {
        mMedalCheck[s] = false;
        mpDriver->setMedalCheckRequest(s, true);
    }
}

bool sQelSatelliteMechaInterface::isTestReturnHeld(u32 seat) const {
    // TEST and CANCEL have to be held together, with UP and DOWN both released.
    return isTestButtonOn(seat) && isCancelButtonOn(seat) && !isDownButtonOn(seat) && !isUpButtonOn(seat);
}

s32 sQelSatelliteMechaInterface::getHopperErrorNumber(u32 seat) const {
    // By the board's hopper error code (none, jam, runaway, overpaid,
    // sensor): the row in the game error table.
    static constexpr s32 kRows[] = {0, 5, 3, 4, 2};
    const s32 code = mpDriver ? mpDriver->getHopperError(seat) : 0;
    // Code 3 gives row 4. A code outside the table, such as -1 or 5, reads as 0, no error.
    return code >= 0 && code < static_cast<s32>(sizeof kRows / sizeof kRows[0]) ? kRows[code] : 0;
}

s32 sQelSatelliteMechaInterface::getCoinErrorNumber(u32 seat) const {
    // Only board code 1 is reported, as row 6; other codes give 0.
    return mpDriver && mpDriver->getCoinError(seat) == 1 ? 6 : 0;
}

bool sQelSatelliteMechaInterface::isMedalErrorActive(u32 seat) const {
    // Not reported while an attendant call is on, though the driver's error stays as it is.
    return mpDriver && mpDriver->getMedalError(seat) == 1 && !mAttendant[seat & 1];
}

// The seat is ignored because step() sets the error for both seats together, so seat 0 answers for
// either.
s32 sQelSatelliteMechaInterface::getComErrorNumber(u32) const { return mpDriver && mpDriver->getComError(0) ? 60 : 0; }

s32 sQelSatelliteMechaInterface::getLampErrorNumber(u32) const {
    // One LED control serves both seats, so both report the same lamp error; without one the
    // answer is 0.
    return mpLed && mpLed->isLampError() ? cQelLedControl::kLampErrorNumber : 0;
}

void sQelSatelliteMechaInterface::clearCoinError(u32 seat) {
    if (mpDriver) mpDriver->clearCoinError(seat);
}
void sQelSatelliteMechaInterface::clearHopperError(u32 seat) {
    if (mpDriver) mpDriver->clearHopperError(seat);
}
void sQelSatelliteMechaInterface::clearMedalError(u32 seat) {
    if (mpDriver) mpDriver->clearMedalError(seat);
}

u32 sQelSatelliteMechaInterface::takeCoinTestCount(u32 seat) {
    // Reading empties the count, so a second call returns only what updateSeat() has added since.
    const u32 n = mCoinTestCount[seat & 1];
    mCoinTestCount[seat & 1] = 0;
    return n;
}

u32 sQelSatelliteMechaInterface::takeMedalTestCount(u32 seat) {
    const u32 n = mMedalTestCount[seat & 1];
    mMedalTestCount[seat & 1] = 0;
    return n;
}

u32 sQelSatelliteMechaInterface::getHopperTestCount(u32 seat) const {
    // The payout parts do not exist before initSeats(); until then the count is 0, no test runs
    // and the setters below skip them.
    return mpPayout[seat & 1] ? mpPayout[seat & 1]->getHopperTestCount() : 0;
}

void sQelSatelliteMechaInterface::clearHopperTestCount(u32 seat) {
    if (mpPayout[seat & 1]) mpPayout[seat & 1]->clearHopperTestCount();
}

bool sQelSatelliteMechaInterface::isHopperTestRunning(u32 seat) const {
    return mpPayout[seat & 1] && mpPayout[seat & 1]->getHopperTestState() != 0;
}

void sQelSatelliteMechaInterface::setPayoutMode(u32 seat, s32 mode) {
    if (mpPayout[seat & 1]) mpPayout[seat & 1]->setMode(mode);
}

void sQelSatelliteMechaInterface::setHopperTest(u32 seat, bool on) {
    if (mpPayout[seat & 1]) mpPayout[seat & 1]->setHopperTest(on);
    // The flag is kept even when there is no payout part yet, and either setting cancels a clear
    // mark.
    mTestHopper[seat & 1] = on;
    mTestHopperClear[seat & 1] = false;
}

void sQelSatelliteMechaInterface::requestEndOfPlayCheck(u32 seat) {
    // Both marks wait until updateSeat() next runs for the seat, which looks at the credit limit
    // first and the medal check last.
    mAttendantCheck[seat & 1] = true;
    mMedalCheck[seat & 1] = true;
}

void sQelSatelliteMechaInterface::registerProperties(VxPropertyList* list) {
    if (mpDriver) mpDriver->registerProperties(list);
    // Before initSeats() only the driver's properties are listed.
    if (!mInitialised) return;
    list->addMemberArray<VX_TYPE_BOOL>(this, "アテンダント有効", mAttendantCheck);
    list->addMemberArray<VX_TYPE_U32>(this, "アテンダント有効回数", mAttendantCheckCount);
    list->addMemberArray<VX_TYPE_BOOL>(this, "メダルエラー有効", mMedalCheck);
    list->addMemberArray<VX_TYPE_BOOL>(this, "エラー", mError);
    list->addMemberArray<VX_TYPE_BOOL>(this, "ドア", mDoor);
    list->addMemberArray<VX_TYPE_BOOL>(this, "調整中", mAdjusting);
    list->addMemberArray<VX_TYPE_BOOL>(this, "テスト", mTest);
    list->addMemberArray<VX_TYPE_BOOL>(this, "アテンダント", mAttendant);
    list->addMemberArray<VX_TYPE_BOOL>(this, "中断フラグ", mInterrupt);
    list->addMemberArray<VX_TYPE_BOOL>(this, "テストホッパー指定", mTestHopper);
    list->addMemberArray<VX_TYPE_BOOL>(this, "テストホッパークリア", mTestHopperClear);
}
