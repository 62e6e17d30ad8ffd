// Medal (and coin) batches against the center's store, with the program
// killed at any moment. The board repeats a batch until the host echoes its number; the
// credit is safe only once the center has stored the station block that
// includes it. Here the program (a driver and the credit it has counted) is
// thrown away between any two steps of the cycle and started again from
// what the simulated center stored, and the center must end up holding
// exactly the medals the board took.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "tools/board_sim/SatelliteBoard.h"

namespace mecha_batch_test {

constexpr int kHostWaitTicks = 30;

// One poll of the host: its frame to the board, the board's answer back
// (as many board ticks as the host waits, at most).
void poll(cQelSatelliteMechaSerial& d, tools::SatelliteBoard& board) {
    d.dropText();
    cQelSatelliteMechaSerial::HostFrame f;
    d.buildHostFrame(&f);
    board.receive(std::string(f.mBytes, f.mLength));
    for (int t = 0; t < kHostWaitTicks; ++t) {
        const std::string r = board.step();
        if (r.empty()) continue;
        d.receiveBytes(reinterpret_cast<const u8*>(r.data()), static_cast<u32>(r.size()));
        if (d.processText() != 0) break;
    }
}

// What the center keeps of seat 0: the credit and the batch number of the
// last station block it stored.
struct Center {
    u32 credit = 0;
    u32 batch = qelLink::kBatchUnknown;
};

// One satellite program's life: its driver, the seat's credit and the
// station blocks on their way to the center (lost with the program).
// A program counting coins counts them the same way, as the seat's coins
// in ("credit" here).
struct Program {
    Program(const Center& center, bool gated, bool coins) : credit(center.credit) {
        driver = std::make_unique<cQelSatelliteMechaSerial>();
        driver->holdMedals(0);
        driver->holdCoins(0);
        driver->enableFullFrame();
        driver->setMedalSelector(0, true);
        driver->setCoinSelector(0, true);
        if (!gated) {
            driver->releaseMedals(0);
            driver->releaseCoins(0);
        } else if (coins) {
            driver->setCoinBase(0, center.batch);
        } else {
            driver->setMedalBase(0, center.batch);
        }
    }
    std::unique_ptr<cQelSatelliteMechaSerial> driver;
    u32 credit = 0;
    std::deque<Center> blocks;
};

// The steps of one cycle, in the order the cabinet runs them.
enum Step : u32 {
    kPoll,  // a host frame to the board (with the echo) and the board's reply read
    kTake,  // the frame thread takes the count into the credit and sends the block
    kStore,  // the center stores the block sent `lag` cycles ago
    kConfirm,  // the station word tells the satellite what is stored
    kSteps,
};

class Cabinet {
public:
    Cabinet(bool gated, u32 lag, bool coins = false) : mGated(gated), mCoins(coins), mLag(lag), mBoard(7) {
        mProgram = std::make_unique<Program>(mCenter, gated, coins);
        // The host's first frame opens the selector.
        poll();
    }

    void run(Step step) {
        Program& p = *mProgram;
        switch (step) {
            case kPoll: poll(); break;
            case kTake: {
                u32 batch = 0;
                p.credit +=
                    static_cast<u32>(mCoins ? p.driver->takeCoinCount(0, &batch) : p.driver->takeMedalCount(0, &batch));
                p.blocks.push_back(Center{p.credit, batch});
                break;
            }
            case kStore:
                if (p.blocks.size() > mLag) {
                    mCenter = p.blocks.front();
                    p.blocks.pop_front();
                }
                break;
            case kConfirm:
                if (mCoins)
                    p.driver->confirmCoinBatch(0, mCenter.batch);
                else
                    p.driver->confirmMedalBatch(0, mCenter.batch);
                break;
            default: break;
        }
    }
    void cycle() {
        for (u32 s = 0; s < kSteps; ++s) run(static_cast<Step>(s));
    }
    // SIGKILL: what the program held is gone; a new one starts from the center.
    void kill() { mProgram = std::make_unique<Program>(mCenter, mGated, mCoins); }

    void insert(u32 n) {
        if (mCoins)
            mBoard.insertCoins(0, n);
        else
            mBoard.insertMedals(0, n);
    }
    bool settled() const { return mBoard.countersSettled(0); }
    u64 accepted() const { return mCoins ? mBoard.coinsAccepted(0) : mBoard.medalsAccepted(0); }
    const Center& center() const { return mCenter; }
    u32 programCredit() const { return mProgram->credit; }

private:
    void poll() { mecha_batch_test::poll(*mProgram->driver, mBoard); }

    bool mGated;
    bool mCoins;
    u32 mLag;
    tools::SatelliteBoard mBoard;
    Center mCenter;
    std::unique_ptr<Program> mProgram;
};

// Plays the cycle until the board has reported every medal and the center
// stored it all, with one kill just before step `killAt` (counted over all
// cycles); the center's credit at the end.
u32 playWithKillAt(bool gated, u32 lag, u32 killAt, u32 medals, bool coins = false) {
    Cabinet cabinet(gated, lag, coins);
    cabinet.insert(medals);
    u32 at = 0;
    for (u32 cycle = 0; cycle < 200; ++cycle) {
        for (u32 s = 0; s < kSteps; ++s, ++at) {
            if (at == killAt) cabinet.kill();
            cabinet.run(static_cast<Step>(s));
        }
        if (at > killAt + lag * kSteps + kSteps && cabinet.settled()) break;
    }
    for (u32 cycle = 0; cycle <= lag; ++cycle) cabinet.cycle();
    EXPECT_TRUE(cabinet.settled()) << "kill at " << killAt;
    EXPECT_EQ(cabinet.accepted(), medals);
    return cabinet.center().credit;
}

// Cycles until the center's credit holds the board's first batch.
void untilStored(Cabinet& cabinet, u32 credit) {
    for (u32 cycle = 0; cycle < 20 && cabinet.center().credit < credit; ++cycle) cabinet.cycle();
    ASSERT_EQ(cabinet.center().credit, credit);
}

// The window has two ends: the program dies after the count and before the
// center stored the credit (where a program that echoes at once has given
// the board its echo), or after the center stored it and before the board
// had the echo.
TEST(MechaBatch, AKillAfterTheCountAndBeforeTheStoreCountsTheBatchOnce) {
    // The center stores a block one cycle after it was sent.
    Cabinet cabinet(true, 1);
    cabinet.insert(9);
    for (u32 cycle = 0; cycle < 20; ++cycle) {
        cabinet.run(kPoll);
        cabinet.run(kTake);
        if (cabinet.programCredit() == 9) break;
        cabinet.run(kStore);
        cabinet.run(kConfirm);
    }
    ASSERT_EQ(cabinet.programCredit(), 9u);
    // Counted; the center stores the block before it and confirms that one,
    // the next poll goes out (a driver that echoes at once echoes the batch
    // there) and the block with the batch is still on its way.
    cabinet.run(kStore);
    cabinet.run(kConfirm);
    cabinet.run(kPoll);
    cabinet.run(kTake);
    ASSERT_EQ(cabinet.center().credit, 0u);
    cabinet.kill();
    untilStored(cabinet, 9);
    for (u32 cycle = 0; cycle < 20; ++cycle) cabinet.cycle();
    EXPECT_TRUE(cabinet.settled());
    EXPECT_EQ(cabinet.center().credit, 9u);
}

TEST(MechaBatch, AKillAfterTheStoreAndBeforeTheEchoCountsTheBatchOnce) {
    // The center stores each block at once.
    Cabinet cabinet(true, 0);
    cabinet.insert(9);
    for (u32 cycle = 0; cycle < 20 && cabinet.center().credit == 0; ++cycle) {
        cabinet.run(kPoll);
        cabinet.run(kTake);
        cabinet.run(kStore);
    }
    ASSERT_EQ(cabinet.center().credit, 9u);
    // Stored; no station word and no poll since: the board repeats the batch.
    cabinet.kill();
    for (u32 cycle = 0; cycle < 20; ++cycle) cabinet.cycle();
    EXPECT_TRUE(cabinet.settled());
    EXPECT_EQ(cabinet.center().credit, 9u);
}

TEST(MechaBatch, AKillAtAnyStepOfAnyCycleLeavesTheCenterWithEveryMedalAndCoinOnce) {
    // 23 medals (or coins): batches of 9, 9 and 5 with zero batches between.
    constexpr u32 kMedals = 23;
    for (const bool coins : {false, true})
        for (u32 lag = 0; lag < 3; ++lag)
            for (u32 killAt = 0; killAt < 40 * kSteps; ++killAt)
                EXPECT_EQ(playWithKillAt(true, lag, killAt, kMedals, coins), kMedals)
                    << (coins ? "coins" : "medals") << ", the center " << lag << " cycles behind, kill before step "
                    << killAt;
}

// A driver released without the center echoes every batch at once, as a
// seat without a center does: there a kill in the window loses a batch
// (the store behind the echo) or counts it twice (the store before it).
TEST(MechaBatch, EchoingAtOnceLosesOrDoublesABatchInTheWindow) {
    constexpr u32 kMedals = 23;
    bool lost = false;
    bool doubled = false;
    for (u32 lag = 0; lag < 2; ++lag)
        for (u32 killAt = 0; killAt < 40 * kSteps; ++killAt) {
            const u32 credit = playWithKillAt(false, lag, killAt, kMedals);
            lost = lost || credit < kMedals;
            doubled = doubled || credit > kMedals;
        }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(doubled);
    // Coins too, as every coin batch was before the store held them.
    lost = doubled = false;
    for (u32 lag = 0; lag < 2; ++lag)
        for (u32 killAt = 0; killAt < 40 * kSteps; ++killAt) {
            const u32 coins = playWithKillAt(false, lag, killAt, kMedals, true);
            lost = lost || coins < kMedals;
            doubled = doubled || coins > kMedals;
        }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(doubled);
}

TEST(MechaBatch, AHeldSeatReadsNoMedalsAndEchoesNothing) {
    cQelSatelliteMechaSerial d;
    d.holdMedals(0);
    d.holdMedals(1);
    d.enableFullFrame();
    const char reply[] = "/S\nDP:0,0\nC1:1,5\n/E\n\x03";
    d.receiveBytes(reinterpret_cast<const u8*>(reply), sizeof reply - 1);
    ASSERT_EQ(d.processText(), 1);
    EXPECT_EQ(d.takeMedalCount(0), 0);
    EXPECT_EQ(d.getMedalEcho(0), cQelSatelliteMechaSerial::kNoEcho);
    // The store holds batch 5: the board's repeat is echoed, not counted.
    d.setMedalBase(0, 5);
    EXPECT_EQ(d.getMedalEcho(0), 5);
    d.receiveBytes(reinterpret_cast<const u8*>(reply), sizeof reply - 1);
    ASSERT_EQ(d.processText(), 1);
    EXPECT_EQ(d.takeMedalCount(0), 0);
    // A second base is not taken: the hold ended.
    d.setMedalBase(0, 2);
    EXPECT_EQ(d.getMedalEcho(0), 5);
    // The other seat is held still.
    EXPECT_EQ(d.getMedalEcho(1), cQelSatelliteMechaSerial::kNoEcho);
}

// The mechanics interface of a satellite served by a center: its seats count
// no medal before the center's settings have restored them, however late
// those come, and then count on from the restored batch.
TEST(MechaBatch, ASeatOfACenterCountsMedalsOnlyOnceTheCenterRestoredIt) {
    using namespace qelLink;
    tools::SatelliteBoard board(3);
    cQelSoundSatellite sound;
    cQelDataCommonSatellite common;
    wr32(common.getSettingsBlock(), set::kCreditLimit, 100000);
    u8 words[2][kStationWordSize] = {};
    u8 blocks[2][kStationBlockSize] = {};
    cQelDataSatellite seat0(0, common.getSettingsBlock(), common.getCommonBlock(), words[0], blocks[0]);
    cQelDataSatellite seat1(1, common.getSettingsBlock(), common.getCommonBlock(), words[1], blocks[1]);
    sQelSatelliteMechaInterface mecha;
    mecha.openBoard("NOPORT");
    mecha.setDataSources(&common, &seat0, &seat1);
    mecha.setCenterServed(true);
    cQelSatelliteMechaSerial& d = *mecha.getDriver();
    auto frame = [&] {
        if (d.isPollOpen())
            poll(d, board);
        else
            board.step();
        mecha.step(1.0f, 30.0f);
    };
    mecha.requestStart();
    for (int i = 0; i < 5; ++i) frame();
    mecha.initSeats(0, 1);
    mecha.enable();
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_TRUE(d.getMedalSelector(0));
    board.insertMedals(0, 6);
    board.insertCoins(0, 3);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(seat0.getCredit(), 0u) << "counted before the center gave the credit";
    EXPECT_EQ(seat0.getCoinsPending(), 0u) << "coins counted before the center gave the coins pending";
    EXPECT_EQ(d.getMedalEcho(0), cQelSatelliteMechaSerial::kNoEcho);
    EXPECT_EQ(d.getCoinEcho(0), cQelSatelliteMechaSerial::kNoEcho);

    // The center's settings: credit 40, its last stored batch 2; 4 coins
    // pending with their last batch 5 (in the station's setting word). The
    // board repeats its batches of 6 medals and 3 coins until the store
    // holds them.
    u8 message[kInitialSettingsSize] = {};
    wr32(message, kSeatRecordOffset, 40);
    message[kSeatRecordOffset + 5] = 4;
    message[kSeatBatchOffset] = static_cast<u8>(encodeBatchCode(2));
    message[kSeatBatchOffset + 1] = kBatchCodeNone;
    wr16(message, 26, encodeBatchCode(5) << kSettingCoinBatchShift);
    ASSERT_TRUE(seat0.decodeSeatMessage(message, sizeof message));
    EXPECT_EQ(seat0.getRestoredCoinBatch(), 5u);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(seat0.getCredit(), 46u);
    EXPECT_EQ(seat0.getMedalBatch(), 6u);
    EXPECT_EQ(seat0.getCoinsPending(), 7u);
    EXPECT_EQ(seat0.getCoinBatch(), 3u);
    EXPECT_EQ(blocks[0][blk::kCoinBatch], encodeBatchCode(3));
    EXPECT_FALSE(board.countersSettled(0)) << "echoed before the center stored it";
    seat0.setStoredMedalBatch(6);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(d.getCoinEcho(0), 5) << "a coin batch echoed before the center stored it";
    // The common block names the coin batch the store holds.
    setStoredCoinBatchCode(common.getCommonBlock(), 0, encodeBatchCode(3));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(board.countersSettled(0));
    EXPECT_EQ(seat0.getCredit(), 46u);
    EXPECT_EQ(seat0.getCoinsPending(), 7u);
}

// A player drops a handful of medals and the operator opens the test mode at
// once, as for a service: the board reports what it took in batches, each
// echoed only once the center has stored it, so most of them come while the
// test mode holds the seat. Every one of them passed the selector in play
// and reaches the credit; those the operator then drops on the medal test
// page are the test's.
TEST(MechaBatch, MedalsTakenInPlayAllReachTheCreditThoughTheTestModeOpensMeanwhile) {
    using namespace qelLink;
    tools::SatelliteBoard board(5);
    cQelSoundSatellite sound;
    cQelDataCommonSatellite common;
    wr32(common.getSettingsBlock(), set::kCreditLimit, 100000);
    u8 words[2][kStationWordSize] = {};
    u8 blocks[2][kStationBlockSize] = {};
    cQelDataSatellite seat0(0, common.getSettingsBlock(), common.getCommonBlock(), words[0], blocks[0]);
    cQelDataSatellite seat1(1, common.getSettingsBlock(), common.getCommonBlock(), words[1], blocks[1]);
    sQelSatelliteMechaInterface mecha;
    mecha.openBoard("NOPORT");
    mecha.setDataSources(&common, &seat0, &seat1);
    mecha.setCenterServed(true);
    cQelSatelliteMechaSerial& d = *mecha.getDriver();
    // The center stores each station block two frames after the frame
    // that sent it and names the stored batch in its answer.
    std::deque<u32> onTheirWay;
    auto frame = [&] {
        if (d.isPollOpen())
            poll(d, board);
        else
            board.step();
        mecha.step(1.0f, 30.0f);
        onTheirWay.push_back(seat0.getMedalBatch());
        if (onTheirWay.size() > 2) {
            seat0.setStoredMedalBatch(onTheirWay.front());
            onTheirWay.pop_front();
        }
    };
    // The test mode's hold of a seat, as it opens and closes.
    auto testMode = [&](bool on) {
        seat0.setLinkFlag(4, on);
        mecha.setTest(0, on);
        mecha.setCoinTestControlEnabled(0, on);
        mecha.setMedalTestControlEnabled(0, on);
        if (on) {
            mecha.setCoinTestBlock(0, true);
            mecha.setMedalTestBlock(0, true);
        }
    };
    mecha.requestStart();
    for (int i = 0; i < 5; ++i) frame();
    mecha.initSeats(0, 1);
    mecha.enable();
    u8 message[kInitialSettingsSize] = {};
    message[kSeatBatchOffset] = kBatchCodeNone;
    message[kSeatBatchOffset + 1] = kBatchCodeNone;
    ASSERT_TRUE(seat0.decodeSeatMessage(message, sizeof message));
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_TRUE(d.getMedalSelector(0));

    board.insertMedals(0, 300);
    for (int i = 0; i < 200 && seat0.getCredit() == 0; ++i) frame();
    ASSERT_GT(seat0.getCredit(), 0u);
    testMode(true);
    frame();
    EXPECT_FALSE(d.getMedalSelector(0)) << "the test mode closes the selector";
    for (int i = 0; i < 2000 && !board.countersSettled(0); ++i) frame();
    ASSERT_TRUE(board.countersSettled(0));
    EXPECT_EQ(board.medalsAccepted(0), 300u);
    EXPECT_EQ(seat0.getCredit(), 300u);
    EXPECT_EQ(mecha.takeMedalTestCount(0), 0u);

    // The medal test page: its blocker open, the operator drops 7.
    mecha.setMedalTestBlock(0, false);
    frame();
    frame();
    ASSERT_TRUE(board.medalSelectorOpen(0));
    board.insertMedals(0, 7);
    for (int i = 0; i < 200 && !(board.countersSettled(0) && board.medalsAccepted(0) == 307); ++i) frame();
    mecha.setMedalTestBlock(0, true);
    frame();
    EXPECT_EQ(mecha.takeMedalTestCount(0), 7u);
    testMode(false);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(seat0.getCredit(), 300u);
}

}  // namespace mecha_batch_test
