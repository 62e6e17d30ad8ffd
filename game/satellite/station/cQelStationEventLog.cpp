#include "game/satellite/station/cQelStationEventLog.h"

#include <cstdarg>
#include <cstdio>

#include "game/common/sQelGesture.h"
#include "game/satellite/dice/cQelDiceControl.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"

void cQelStationEventLog::line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

const char* cQelStationEventLog::stateName(s32 state) {
    switch (state) {
        case cQelGameControlSatellite::STATE_SETTLE: return "settle";
        case cQelGameControlSatellite::STATE_MAIN: return "main";
        case cQelGameControlSatellite::STATE_LUCKY: return "lucky";
        case cQelGameControlSatellite::STATE_JP: return "jackpot";
        case cQelGameControlSatellite::STATE_JP_WAIT: return "jackpot wait";
        case cQelGameControlSatellite::STATE_PREMIUM: return "premium";
        case cQelGameControlSatellite::STATE_INTERRUPT: return "interrupt";
        default: return nullptr;
    }
}

void cQelStationEventLog::stakesReturned(s32 station, u32 medals, u32 credit) {
    if (medals != 0) line("station ST%d: stakes back %u, credit %u\n", station + 1, medals, credit);
}

void cQelStationEventLog::observe(const cQelGameControlSatellite& station) {
    const cQelDataSatellite* seat = station.getSeatData();
    if (!seat) return;
    const int st = station.getStation() + 1;
    const u32 credit = seat->getCredit();
    // The seat's own total win: the payout rate's tally takes a dice
    // square's win when the square decides it, frames before its medals
    // reach the credit.
    const u32 win = seat->getTotalWin();
    const u32 pending = seat->getPayoutPending();
    if (!mStarted) {
        // What the seat holds when the log starts is no event.
        mStarted = true;
        mWin = win;
        mPayoutPending = pending;
    }

    const s32 state = station.getState();
    if (state != mState) {
        if (const char* name = stateName(state)) line("station ST%d: game %s\n", st, name);
        mState = state;
    }
    // The boss battle runs inside the main game: its own line as the
    // station takes part.
    const bool boss = state == cQelGameControlSatellite::STATE_MAIN &&
        station.getCurrentGameType() == cQelGameControlSatellite::kTypeBoss;
    if (boss && !mBoss) line("station ST%d: boss battle\n", st);
    mBoss = boss;

    // The slots the seat's views show (a touch on a small view brings its
    // slot to the main view), as they change: before the bets, so that a
    // bet follows the views it was touched on.
    if (const sQelGesture* gesture = sQelGesture::getInstance()) {
        u32 view[kUnits] = {0, 1, 2};
        for (u32 slot = 0; slot < kUnits; ++slot) {
            const u32 layout = gesture->getSlotLayout(static_cast<u32>(station.getStation()), slot);
            if (layout < kUnits) view[layout] = slot;
        }
        if (view[0] != mView[0] || view[1] != mView[1] || view[2] != mView[2])
            line("station ST%d: main view slot %u, upper slot %u, lower slot %u\n", st, view[0], view[1], view[2]);
        for (u32 i = 0; i < kUnits; ++i) mView[i] = view[i];
    }

    for (u32 i = 0; i < kUnits; ++i) {
        const u32 stock = seat->getUnitBet(i);
        if (stock > mStock[i]) line("station ST%d: bet %u on slot %u, credit %u\n", st, stock - mStock[i], i, credit);
        mStock[i] = stock;
    }

    const cQelDiceControl* dice = station.getDiceControl();
    const s32 diceState = dice ? dice->getState() : -1;
    if (diceState != mDiceState) {
        if (diceState == cQelDiceControl::STATE_WAIT_DICE_VIEW) line("station ST%d: dice turn\n", st);
        mDiceState = diceState;
    }

    // The dice the seat holds and the board square its piece stands on, as
    // they change (and once when the log starts).
    const s32 diceStock = seat->getDiceStock();
    if (diceStock != mDiceStock) line("station ST%d: dice stock %d\n", st, diceStock);
    mDiceStock = diceStock;
    const s32 square = seat->getBoardPosition();
    if (square != mDiceSquare) line("station ST%d: dice square %d\n", st, square);
    mDiceSquare = square;

    if (win > mWin) line("station ST%d: win %u, credit %u\n", st, win - mWin, credit);
    mWin = win;

    // A hopper payout: the medals pending rise as the payout starts and fall
    // to none when the hopper has paid them all.
    if (pending > mPayoutPending && mPayoutPending == 0) mPayoutLargest = 0;
    if (pending > mPayoutLargest) mPayoutLargest = pending;
    if (pending == 0 && mPayoutPending != 0)
        line("station ST%d: payout of %u medals finished, credit %u\n", st, mPayoutLargest, credit);
    mPayoutPending = pending;
}
