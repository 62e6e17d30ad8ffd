#pragma once
// What the minigame tests share: a seat's data on blocks of its own, a
// minigame 1 field that logs its cues, with helpers to lay out balls, and
// the bet time and request log of the whole-game tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/minigames/cQelMinigame1Field.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

// Station 0's seat over the common block of the test; the cap of a slot's
// stock is the common block's maximum bet.
struct MinigameSeat {
    MinigameSeat() { reset(); }
    void reset() {
        qelLink::initStationWord(mWord);
        qelLink::resetStationBlock(mBlock);
        mSeat =
            std::make_unique<cQelDataSatellite>(0, mCommon.getSettingsBlock(), mCommon.getCommonBlock(), mWord, mBlock);
    }
    void setCap(u16 cap) {
        u8* settings = mCommon.getSettingsBlock();
        settings[qelLink::set::kMaxBet] = static_cast<u8>(cap);
        settings[qelLink::set::kMaxBet + 1] = static_cast<u8>(cap >> 8);
    }
    cQelDataCommonSatellite mCommon;
    u8 mWord[qelLink::kStationWordSize] = {};
    u8 mBlock[qelLink::kStationBlockSize] = {};
    std::unique_ptr<cQelDataSatellite> mSeat;
};

// The requests a whole game asks for and those that ended, in order.
struct GameRequests {
    std::vector<s32> ended, expected;
    // Asks for the request through `run` (true once it has ended).
    template <class Run>
    bool step(s32 request, Run&& run) {
        expected.push_back(request);
        const bool done = run(request);
        if (done) ended.push_back(request);
        return done;
    }
};

// The seat once a slot's game has settled through its payout object: the
// slot's stock taken off, the win paid to the credit and kept as the
// slot's result.
inline void expectSlotSettled(const cQelDataSatellite& seat, u32 unit, u32 creditBeforeWin, u32 win) {
    EXPECT_EQ(seat.getUnitBet(unit), 0u);
    EXPECT_EQ(seat.getCredit(), creditBeforeWin + win);
    EXPECT_EQ(seat.getUnitWin(unit), win);
    EXPECT_EQ(seat.getUnitWinFlag(unit), win != 0 ? 1 : 0);
}

// A whole game's bet time: request 2 opened, `bet` medals on unit slot 1
// ten frames later, the bet closed sixty frames after that; true once the
// game is idle again (within 600 frames), one frame later, with request 2
// noted as asked and ended.
// (The game and the seat are pointers or owning pointers.)
template <class Game, class Seat, class Frame>
bool playBetTime(const Game& game, const Seat& seat, u16 bet, GameRequests& requests, Frame&& frame) {
    if (!game->requestStep(2)) return false;
    requests.expected.push_back(2);
    for (u32 n = 0; n < 10; ++n) frame();
    if (!seat->addUnitBet(1, bet)) return false;
    for (u32 n = 0; n < 60; ++n) frame();
    game->setBetClosed();
    for (u32 n = 0; n < 600 && game->getState() != 0; ++n) frame();
    if (game->getState() != 0) return false;
    frame();
    requests.ended.push_back(2);
    return true;
}

// Minigame 1's field with its cues logged.
class CueField : public cQelMinigame1Field {
public:
    void playCue(s32 cue) override { mCues.push_back(cue); }
    bool played(s32 cue) const { return std::find(mCues.begin(), mCues.end(), cue) != mCues.end(); }
    cQelMinigame1Ball* put(s32 c, s32 r, s32 kind, s32 mark = 0, bool bomb = false) {
        auto* b = new cQelMinigame1Ball(kind, mark, bomb);
        putBall(c, r, b);
        return b;
    }
    // A full visible field without any group: neighbours always differ.
    void checker() {
        for (s32 r = 8; r <= 15; ++r)
            for (s32 c = 0; c < 8; ++c) put(c, r, (c + 2 * r) % 4);
    }
    // A collected item already parked beside the field in slot `slot`.
    cQelMinigame1Ball* park(s32 slot, s32 kind) {
        auto* b = new cQelMinigame1Ball(kind, 0, false);
        b->mState = cQelMinigame1Ball::ST_PARKED;
        mCollected[slot] = b;
        ++mCollectedCount;
        if (kind == cQelMinigame1Ball::KIND_MYSTRO) ++mMystroPending;
        return b;
    }
    std::vector<s32> mCues;
};
