// The mechanics interface against the simulated board, frame by frame, under
// seeded scripts of inserts, payouts, interrupts, hopper faults, spoilt
// replies and silences. The driver's worker is played by the test: each
// frame one host frame goes to the board, and the board's ticks are stepped
// until its reply is complete or the host's wait (30 ticks) is over.
//
// Ledger, per seat and frame: credit + payout pending moves by exactly the
// medals counted in minus the medals paid out; medals paid out never exceed
// what the hopper dropped. Once the script ends and everything settles,
// every medal the selector took is counted, and the hopper dropped more than
// was booked only past a payout's amount, with a hopper error. The seat's
// log lines come in the order its credit changed.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelArchive.h"
#include "game/satellite/mechanics/cQelSatelliteMechaPayout.h"
#include "game/satellite/mechanics/cQelSatelliteMechaProtocol.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "tools/board_sim/SatelliteBoard.h"

using namespace qelLink;
using tools::HopperFault;
using tools::SatelliteBoard;
using tools::SatelliteReplyFault;

namespace {

constexpr u32 kPayoutButton = 1u << 1;
constexpr int kHostWaitTicks = 30;

// What the center's store gives a served seat 0 back at the start: its
// credit, and of it the medals waiting for the hopper.
struct Restored {
    u32 credit;
    u32 pending;
};

class Rig {
public:
    // A board of its own, or `board` (one that ran on under a program now
    // gone); seat 0 served by a center whose store gave back `restored`,
    // and that follows the seat from the first frame when `follow` is set.
    explicit Rig(u32 seed, SatelliteBoard* board = nullptr, const Restored* restored = nullptr, bool follow = false)
        : mFollow(follow), mOwnBoard(board ? nullptr : new SatelliteBoard(seed)), mBoard(board ? *board : *mOwnBoard),
          mRandom(seed * 2654435761u + 1) {
        u8* settings = mCommon.getSettingsBlock();
        wr32(settings, set::kCreditLimit, 100000);
        wr32(settings, set::kMaxPayout, 100000);
        settings[set::kBit2] = 1;  // the payout button stops a payout
        settings[set::kBit3] = 0;
        for (u32 s = 0; s < 2; ++s)
            mData[s] = new cQelDataSatellite(s, settings, mCommon.getCommonBlock(), mWords[s], mBlocks[s]);
        mMecha.openBoard("NOPORT");
        mMecha.setDataSources(&mCommon, mData[0], mData[1]);
        if (restored) {
            mMecha.setCenterServed(true);
            u8 message[kInitialSettingsSize] = {};
            wr32(message, kSeatRecordOffset, restored->credit);
            wr16(message, kSeatRecordOffset + kSeatPendingOffset, restored->pending);
            for (cQelDataSatellite* d : mData) d->decodeSeatMessage(message, sizeof message);
            store(restored->credit - restored->pending, restored->pending);
        }
        mMecha.requestStart();
        for (int i = 0; i < 5; ++i) frame();
        mMecha.initSeats(0, 1);
        mMecha.enable();
        for (u32 s = 0; s < 2; ++s) mMecha.setPayoutMode(s, 1);
        frame();
    }
    ~Rig() {
        for (cQelDataSatellite* d : mData) delete d;
    }

    cQelSatelliteMechaSerial& driver() { return *mMecha.getDriver(); }
    u32 medalsIn(u32 s) const { return rd32(mBlocks[s], blk::kMedalsIn); }
    u32 medalsOut(u32 s) const { return rd32(mBlocks[s], blk::kMedalsOut); }
    u32 held(u32 s) const { return mData[s]->getCredit() + mData[s]->getPayoutPending(); }
    // The common block's say that the center's store holds seat 0 with the
    // credit and pending; storeNow as the seat holds them now; with
    // follow on, each frame stores the seat as it starts.
    void store(u32 credit, u32 pending) {
        mStoredCredit = credit;
        mStoredPending = pending;
        setStoredSeatCode(mCommon.getCommonBlock(), 0, encodeStoredSeatCode(credit, pending));
    }
    void storeNow() { store(mData[0]->getCredit(), mData[0]->getPayoutPending()); }
    bool mFollow = false;
    u32 mStoredCredit = 0;
    u32 mStoredPending = 0;

    // One frame of the host and its checks; false at the first broken rule.
    bool frame() {
        if (mFollow) storeNow();
        u32 heldBefore[2], inBefore[2], outBefore[2];
        for (u32 s = 0; s < 2; ++s) {
            heldBefore[s] = held(s);
            inBefore[s] = medalsIn(s);
            outBefore[s] = medalsOut(s);
        }
        if (driver().isPollOpen()) {
            driver().dropText();
            cQelSatelliteMechaSerial::HostFrame f;
            driver().buildHostFrame(&f);
            mBoard.receive(std::string(f.mBytes, f.mLength));
            for (int t = 0; t < kHostWaitTicks; ++t) {
                const std::string r = mBoard.step();
                if (r.empty()) continue;
                driver().receiveBytes(reinterpret_cast<const u8*>(r.data()), static_cast<u32>(r.size()));
                if (driver().processText() != 0) break;
            }
        } else {
            mBoard.step();
        }
        mMecha.step(1.0f, 30.0f);
        for (u32 s = 0; s < 2; ++s) {
            if (mMecha.getHopperErrorNumber(s) != 0) mErrorSeen[s] = true;
            const s64 moved = s64(held(s)) - s64(heldBefore[s]);
            const s64 expected = s64(medalsIn(s) - inBefore[s]) - s64(medalsOut(s) - outBefore[s]);
            if (moved != expected) {
                ADD_FAILURE() << "seat " << s << ": held moved by " << moved << ", in - out is " << expected;
                return false;
            }
            if (medalsOut(s) > mBoard.dropped(s)) {
                ADD_FAILURE() << "seat " << s << ": paid out " << medalsOut(s) << " of " << mBoard.dropped(s)
                              << " dropped";
                return false;
            }
        }
        return true;
    }

    u32 random(u32 n) {
        mRandom ^= mRandom << 13;
        mRandom ^= mRandom >> 17;
        mRandom ^= mRandom << 5;
        return mRandom % n;
    }

    // One frame of the script's events.
    void script() {
        for (u32 u = 0; u < 2; ++u) {
            if (random(5) == 0) mBoard.insertMedals(u, 1 + random(6));
            if (mPressed[u] > 0 && --mPressed[u] == 0) mBoard.setSwitches(u, mBoard.switches(u) | kPayoutButton);
            if (mPressed[u] == 0 && random(40) == 0) {
                mBoard.setSwitches(u, mBoard.switches(u) & ~kPayoutButton);
                mPressed[u] = 1 + random(3);
            }
            if (random(120) == 0) {
                const HopperFault faults[] = {HopperFault::Jam, HopperFault::Runaway, HopperFault::Overpay,
                                              HopperFault::Sensor, HopperFault::FallingCount};
                const HopperFault f = faults[random(5)];
                if (f == HopperFault::Runaway || f == HopperFault::Overpay) mOverrun[u] = true;
                mBoard.setHopperFault(u, f, 1 + random(8));
            }
            if (random(200) == 0) mBoard.setHopperRate(u, 1 + random(3));
            clearErrors(u);
        }
        if (random(30) == 0) {
            const SatelliteReplyFault faults[] = {SatelliteReplyFault::Lost, SatelliteReplyFault::Late,
                                                  SatelliteReplyFault::Split, SatelliteReplyFault::Garbled};
            mBoard.injectReply(faults[random(4)], 1 + random(3));
        }
        if (mSilence > 0) {
            if (--mSilence == 0) mBoard.setSilent(false);
        } else if (random(400) == 0) {
            mSilence = 20 + random(40);
            mBoard.setSilent(true);
        }
    }

    // The operator clears a hopper error once the hopper stands still.
    void clearErrors(u32 u) {
        const u32 state = mMecha.getPayout(u)->getState();
        if (mMecha.getHopperErrorNumber(u) != 0 && mBoard.hopperIdle(u) && (state == 0 || state == 1)) {
            mBoard.clearHopperError(u);
            mMecha.clearHopperError(u);
        }
    }

    void settle() {
        mBoard.setSilent(false);
        for (u32 u = 0; u < 2; ++u) {
            mBoard.setHopperFault(u, HopperFault::None);
            if (mPressed[u] > 0) mBoard.setSwitches(u, mBoard.switches(u) | kPayoutButton);
            mPressed[u] = 0;
        }
    }

    std::unique_ptr<SatelliteBoard> mOwnBoard;
    SatelliteBoard& mBoard;
    cQelSoundSatellite mSound;
    cQelDataCommonSatellite mCommon;
    u8 mWords[2][kStationWordSize] = {};
    u8 mBlocks[2][kStationBlockSize] = {};
    cQelDataSatellite* mData[2] = {};
    sQelSatelliteMechaInterface mMecha;
    u32 mRandom;
    u32 mPressed[2] = {};
    u32 mSilence = 0;
    bool mOverrun[2] = {};
    bool mErrorSeen[2] = {};
};

}  // namespace

TEST(MechaLedger, SeededScriptsKeepEveryMedalAccountedFor) {
    for (u32 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::printf("ledger seed %u\n", seed);
        Rig rig(seed);
        bool ok = true;
        for (int f = 0; f < 3000 && ok; ++f) {
            rig.script();
            ok = rig.frame();
        }
        ASSERT_TRUE(ok);
        rig.settle();
        for (int f = 0; f < 900 && ok; ++f) {
            for (u32 u = 0; u < 2; ++u) rig.clearErrors(u);
            ok = rig.frame();
        }
        ASSERT_TRUE(ok);
        for (u32 s = 0; s < 2; ++s) {
            SCOPED_TRACE("seat " + std::to_string(s));
            EXPECT_EQ(rig.medalsIn(s), rig.mBoard.medalsAccepted(s)) << "every medal the selector took, once";
            EXPECT_EQ(rig.held(s), rig.medalsIn(s) - rig.medalsOut(s));
            EXPECT_EQ(rig.mData[s]->getPayoutPending(), 0u);
            EXPECT_GT(rig.medalsOut(s), 0u) << "the script paid out";
            const u64 unbooked = rig.mBoard.dropped(s) - rig.medalsOut(s);
            if (unbooked > 0) {
                EXPECT_TRUE(rig.mOverrun[s]) << unbooked << " medals short without an overrun";
                EXPECT_TRUE(rig.mErrorSeen[s]) << "medals past the amount come with an error";
            }
        }
    }
}

namespace {

class NoArchiveList : public cQelArchive {
public:
    void makeList() override {}
    u32 getCount() const override { return 0; }
};

class LedgerStation : public cQelGameControlSatellite {
public:
    explicit LedgerStation(s32 station) : cQelGameControlSatellite(station) {}
    cQelArchive* createArchive(const char*) override { return new NoArchiveList(); }
};

}  // namespace

// A slot's bet is placed after the station's frame has looked at the seat
// (its bet time runs later in the frame); medals the board counts before
// the station's next frame come into a credit that has the bet taken off.
// The bet's line comes first, so that each line's credit follows from the
// one before it.
TEST(MechaLedger, ABetIsLoggedBeforeMedalsCountedAfterIt) {
    Rig rig(3);
    cQelDataSatellite& seat = *rig.mData[0];
    LedgerStation station(0);
    station.setDataSources(&seat, &rig.mCommon);
    station.init();
    station.start();
    rig.mMecha.setAttendantTargets(&station, nullptr);
    seat.addCredit(30);
    // The log starts with what the seat holds; the medal selector opens.
    for (int f = 0; f < 30; ++f) {
        ASSERT_TRUE(rig.frame());
        station.update();
    }

    testing::internal::CaptureStdout();
    const bool bet = seat.addUnitBet(1, 10);
    rig.mBoard.insertMedals(0, 1);
    bool framed = true;
    for (int f = 0; f < 200 && framed && rig.medalsIn(0) == 0; ++f) framed = rig.frame();
    station.update();
    const std::string log = testing::internal::GetCapturedStdout();
    station.end();
    ASSERT_TRUE(bet);
    ASSERT_TRUE(framed);
    ASSERT_EQ(rig.medalsIn(0), 1u) << "accepted " << rig.mBoard.medalsAccepted(0) << "\n" << log;
    const size_t betLine = log.find("station ST1: bet 10 on slot 1, credit 20\n");
    const size_t medalLine = log.find("mechanics board: seat 0: 1 medals in, credit 21\n");
    ASSERT_NE(medalLine, std::string::npos) << log;
    ASSERT_NE(betLine, std::string::npos) << log;
    EXPECT_LT(betLine, medalLine) << log;
}

// A program killed during a payout, which its hopper pays a medal at a
// time, leaves the medal last asked for to its board, which reports its
// amount and count until a host tells it idle while it is idle. The store
// stops following (the center held back), so the hopper stands still with
// that medal paid and the board holding it; the program is killed there,
// the store having seen that medal paid or not. The program started again
// books every medal the board dropped once against the credit the store
// gives back, the rest is credit again, and the board is told to forget
// the medal only once the store has seen the payout end. A start killed
// in its first frames, whose block the store took before it had taken the
// payout up, leaves the next start the same payout to book.
struct LeftAtStart {
    const char* what;
    bool storeSawIt;  // the store saw the last medal paid just before the kill
    bool killedAgain;  // the next start is killed before the store saw it take the payout up
};

class PayoutLeftAtStart : public testing::TestWithParam<LeftAtStart> {};

TEST_P(PayoutLeftAtStart, IsBookedOnceByTheNextStart) {
    const LeftAtStart& c = GetParam();
    constexpr u32 kAmount = 40;
    SatelliteBoard board(7);
    const Restored before{kAmount, 0};
    auto first = std::make_unique<Rig>(7, &board, &before);
    first->mFollow = true;
    bool framed = true;
    // The payout button, pressed until the payout starts (the first press
    // of a start may come before the seat reads its buttons).
    for (int f = 0; f < 60 && framed && first->mData[0]->getPayoutPending() == 0; ++f) {
        if (f % 5 == 0) board.pressButtons(0, kPayoutButton);
        framed = first->frame();
    }
    ASSERT_TRUE(framed);
    ASSERT_EQ(first->mData[0]->getPayoutPending(), 1u) << "a medal at a time";
    for (int f = 0; f < 600 && framed && board.dropped(0) < 5; ++f) framed = first->frame();
    ASSERT_TRUE(framed);
    // The store follows no more: the hopper stands still within a medal.
    first->mFollow = false;
    auto stands = [&] {
        const cQelSatelliteMechaSerial::HopperReport& r = first->driver().getLastHopperReport(0);
        return r.mState == qelMecha::kReportIdle && r.mValue == 1 && r.mPaid == 1;
    };
    for (int f = 0; f < 600 && framed && !stands(); ++f) framed = first->frame();
    ASSERT_TRUE(framed);
    ASSERT_TRUE(stands()) << "the board does not hold the medal";
    const u64 dropped = board.dropped(0);
    for (int f = 0; f < 30 && framed; ++f) framed = first->frame();
    ASSERT_TRUE(framed);
    EXPECT_EQ(board.dropped(0), dropped) << "the hopper paid on while the store did not follow";
    EXPECT_NE(first->driver().getHopperCommand(0).mCode, qelMecha::kHopperIdle);
    if (c.storeSawIt) first->storeNow();
    const Restored store{first->mStoredCredit + first->mStoredPending, first->mStoredPending};
    first.reset();
    Restored given = store;
    if (c.killedAgain) {
        const Rig killed(9, &board, &store, true);
        given = Restored{killed.mStoredCredit + killed.mStoredPending, killed.mStoredPending};
        EXPECT_EQ(given.credit, store.credit) << "the store's credit moved without a medal";
    }

    Rig next(8, &board, &given);
    for (int f = 0; f < 60 && framed; ++f) framed = next.frame();
    ASSERT_TRUE(framed);
    EXPECT_EQ(next.medalsOut(0), dropped - (kAmount - store.credit)) << "the medals the store had not seen paid";
    EXPECT_EQ(next.mData[0]->getCredit(), kAmount - dropped) << "what it did not drop is credit again";
    EXPECT_EQ(next.mData[0]->getPayoutPending(), 0u);
    EXPECT_NE(next.mMecha.getPayout(0)->getStatus(), cQelSatelliteMechaPayout::STATUS_PAYING);
    EXPECT_EQ(board.dropped(0), dropped);
    if (!c.storeSawIt) {
        EXPECT_NE(next.driver().getHopperCommand(0).mCode, qelMecha::kHopperIdle)
            << "the board keeps the medal until the store has seen the payout end";
    }
    next.mFollow = true;
    for (int f = 0; f < 3 && framed; ++f) framed = next.frame();
    ASSERT_TRUE(framed);
    EXPECT_EQ(next.driver().getHopperCommand(0).mCode, qelMecha::kHopperIdle);
    EXPECT_TRUE(board.hopperIdle(0));
}

INSTANTIATE_TEST_SUITE_P(BoardStates, PayoutLeftAtStart,
                         testing::Values(LeftAtStart{"unseen", false, false}, LeftAtStart{"seen", true, false},
                                         LeftAtStart{"unseenThenKilledAgain", false, true},
                                         LeftAtStart{"seenThenKilledAgain", true, true}),
                         [](const testing::TestParamInfo<LeftAtStart>& i) { return std::string(i.param.what); });
