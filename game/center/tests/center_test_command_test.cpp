// The stations' test channel on the center: the command of the station that
// holds the center right runs on the mechanics, the answer byte tells it is
// running and then done, and a finished command is not run again.

#include <vector>

#include "game/center/state/cQelDataCenter.h"
#include "game/center/tests/CenterMechaFixture.h"

using namespace centertest;

namespace {

constexpr u32 kHolderAt =
    offsetof(cQelCenterRecord, mMechaRightHolder);  // where the record writer mirrors the right's holder

class CenterTestCommand : public MechaFixture {
protected:
    void SetUp() override {
        MechaFixture::SetUp();
        withFacade();
        settle();
        data = new cQelDataCenter(centerData.data(), common, blocks, words);
        holder(-1);
    }
    void TearDown() override {
        delete data;
        MechaFixture::TearDown();
    }

    void holder(s32 station) {
        const u32 v = u32(station);
        for (u32 i = 0; i < 4; ++i) centerData[kHolderAt + i] = u8(v >> (8 * i));
    }
    // The station's next block with its test command.
    void command(u32 station, u8 code) {
        blocks[152 * station] = u8(station);
        blocks[152 * station + 0x2F] = code;
        data->onStationBlock(station);
    }
    // One frame of the center: the boards and the mechanics, then the channel.
    void tick() {
        frame();
        Io::runTestCommand(data);
    }
    u8 answer() const { return common[32]; }
    // Frames until the answer reads `want`, at most `limit`; the answers seen.
    std::vector<u8> until(u8 want, u32 limit = 20) {
        std::vector<u8> seen;
        for (u32 i = 0; i < limit && (seen.empty() || seen.back() != want); ++i) {
            tick();
            seen.push_back(answer());
        }
        return seen;
    }
    // Board 1's outputs: the turntable at its full level plus these bits.
    void outputs(u32 bits) { switches(0, kFullLevelMotor | bits); }

    std::vector<u8> centerData = std::vector<u8>(cQelDataCenter::kCenterDataSize);
    u8 common[44] = {};
    u8 blocks[6 * 152] = {};
    u8 words[6 * 8] = {};
    cQelDataCenter* data = nullptr;
};

TEST_F(CenterTestCommand, OnlyTheRightHoldersCommandRuns) {
    command(1, 7);
    tick();
    EXPECT_EQ(answer(), 0) << "nobody holds the right";
    EXPECT_FALSE(Io::isManual());
    holder(2);
    tick();
    EXPECT_EQ(answer(), 0) << "station 1 does not hold it";
    EXPECT_FALSE(Mecha::isStirring());
    holder(1);
    tick();
    EXPECT_EQ(answer(), 7);
    EXPECT_TRUE(Io::isManual());
    EXPECT_TRUE(Mecha::isTestMode());
    EXPECT_TRUE(Io::getKurun()->mDisabled && Io::getLucky()->mDisabled && Io::getLed()->mDisabled);
    tick();
    EXPECT_EQ(answer(), 107);
    EXPECT_TRUE(Mecha::isStirring());
}

// Each command: what it asks of the mechanics, and the board state that
// confirms it.
TEST_F(CenterTestCommand, DeviceCommandsRunUntilTheBoardConfirmsThem) {
    holder(0);
    constexpr u32 kLifterMotor = 1u << 0, kMotor = 12u << 3, kTable = kFullLevelMotor;
    constexpr u32 kOk = 1u << 31, kUp1 = 1u << 20, kUp2 = 1u << 23, kUp3 = 1u << 26, kCoverUp = 1u << 28;
    // code; what the mechanics are asked (test outputs wanted, lucky bits
    // wanted); the boards' confirmation (KX report or null, board 1 outputs,
    // board 2 word 5).
    const struct {
        u8 code;
        u32 testWanted, luckyWanted;
        const char* kx;
        u32 out, word5;
    } cases[] = {
        {5, 2, 0, nullptr, kTable | kLifterMotor, kGoodWord5},
        {6, 0, 0, nullptr, kTable, kGoodWord5},
        {4, 0, 0, nullptr, kMotor, kGoodWord5},
        {3, 1, 0, nullptr, kTable, kGoodWord5},
        {10, 1, 8, "KX:1,108,108\n", kTable, kOk | kCoverUp},
        {11, 1, 0, "KX:1,100,100\n", kTable, kGoodWord5},
        {14, 1, 2, "KX:1,102,102\n", kTable, kGoodWord5 | kUp2},
        {18, 1, 7, "KX:1,107,107\n", kTable, kOk | kUp1 | kUp2 | kUp3},
        {19, 1, 0, "KX:1,100,100\n", kTable, kGoodWord5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        command(0, c.code);
        tick();
        EXPECT_EQ(answer(), c.code) << "running";
        EXPECT_EQ(Mecha::getInstance()->mTestWanted, c.testWanted);
        EXPECT_EQ(Mecha::getInstance()->mLuckyWanted & 15u, c.luckyWanted);
        if (c.code != 3) {  // the motor test reads as on once it is wanted
            tick();
            EXPECT_EQ(answer(), c.code) << "until the board confirms";
        }
        if (c.kx) report(b2, c.kx);
        switches(0, c.out, c.word5);
        EXPECT_EQ(until(u8(c.code + 100), 3).back(), c.code + 100);
    }
}

TEST_F(CenterTestCommand, QuickCommandsFinishInTheFrameTheyAreTaken) {
    holder(3);
    const struct {
        u8 code;
        s32 lamp;
    } lamps[] = {{47, 62}, {48, 63}, {49, 64}, {46, 0}};
    for (const auto& l : lamps) {
        command(3, l.code);
        tick();
        EXPECT_EQ(answer(), l.code + 100);
        EXPECT_EQ(Mecha::getInstance()->mLampWanted, l.lamp);
    }
    b2.getPocketData().mLuckyQueued = 5;
    command(3, 50);
    tick();
    EXPECT_EQ(answer(), 150);
    EXPECT_EQ(b2.getPocketData().mLuckyQueued, 0);
    io->mPocketCount[4] = 3;
    io->mSensorCount[0] = 9;
    command(3, 20);
    tick();
    EXPECT_EQ(answer(), 120);
    EXPECT_EQ(io->mPocketCount[4], 0u);
    EXPECT_EQ(io->mSensorCount[0], 0u);
}

TEST_F(CenterTestCommand, AFinishedCommandIsNotRunAgain) {
    holder(0);
    command(0, 7);
    until(107);
    ASSERT_EQ(answer(), 107);
    Mecha::setStirring(false);  // the stirring stopped by something else
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(answer(), 107);
    EXPECT_FALSE(Mecha::isStirring()) << "the same command again does nothing";
    command(0, 8);
    until(108);
    command(0, 7);
    until(107);
    EXPECT_TRUE(Mecha::isStirring()) << "after another command it runs again";
}

TEST_F(CenterTestCommand, AMechanicsErrorBlocksTheCommandAndItRunsAfterwards) {
    holder(0);
    command(0, 7);
    io->mErrorRow = 12;
    io->mErrorDelay = 1000;  // the row stays as set
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(answer(), 0) << "treated as no command";
    EXPECT_FALSE(Mecha::isStirring());
    io->mErrorRow = 0;
    until(107);
    command(0, 8);
    io->mErrorRow = 12;
    tick();
    EXPECT_EQ(answer(), 100) << "after a command, the blocked channel answers as for no command";
    EXPECT_TRUE(Mecha::isStirring());
    io->mErrorRow = 0;
    EXPECT_EQ(until(108).back(), 108);
}

TEST_F(CenterTestCommand, ResetReinitialisesAfterFiveFramesAndWaitsForTheTestMode) {
    holder(0);
    command(0, 1);
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_EQ(answer(), 1);
    Mecha::setLampPattern(5, 0, 0, 0);
    tick();
    EXPECT_EQ(Mecha::getInstance()->mLampWanted, 0) << "the reinitialise clears the lamps";
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(answer(), 1) << "the mechanics have not entered their test mode";
    kr(12);
    EXPECT_EQ(until(101, 30).back(), 101);
    EXPECT_TRUE(Mecha::isTestEntered());
}

TEST_F(CenterTestCommand, BallEntryFinishesAfterOneMoreRunOfTheLifter) {
    holder(0);
    constexpr u32 kLifter = 1u << 0, kStir = 1u << 1;
    command(0, 43);
    tick();
    outputs(kLifter | kStir);
    EXPECT_EQ(until(143).back(), 143);
    EXPECT_EQ(Mecha::getInstance()->mTestArg, 100);
    // The lifter's run ends: after 120 frames it is switched on again.
    outputs(kStir);
    tick();
    EXPECT_EQ(Mecha::getInstance()->mTestWanted & 2u, 0u);
    for (int i = 0; i < 119; ++i) tick();
    EXPECT_EQ(Mecha::getInstance()->mTestWanted & 2u, 0u);
    tick();
    EXPECT_EQ(Mecha::getInstance()->mTestWanted & 2u, 2u);
    EXPECT_EQ(answer(), 143);

    command(0, 44);
    tick();
    EXPECT_EQ(Mecha::getInstance()->mTestWanted & 2u, 0u);
    tick();
    EXPECT_EQ(Mecha::getInstance()->mTestArg, 108) << "lifter off: on again for 108 balls";
    outputs(kLifter | kStir);
    tick();
    tick();
    EXPECT_EQ(answer(), 44);
    switches(0, 12u << 3);  // the last run is over; everything goes off
    tick();
    EXPECT_EQ(Mecha::getInstance()->mTestWanted, 0u);
    EXPECT_FALSE(Mecha::isStirring());
    EXPECT_EQ(until(144).back(), 144);
}

TEST_F(CenterTestCommand, LuckyPocketTestShootsTheSetAndCountsThePockets) {
    holder(0);
    constexpr u32 kLifter = 1u << 0, kStir = 1u << 1;
    command(0, 22);  // two balls, no timer
    tick();
    EXPECT_EQ(Mecha::getInstance()->mTestWanted, 1u) << "turntable on";
    Io::getKurun()->mAligned = 2;
    tick();
    EXPECT_EQ(Mecha::getInstance()->mTestArg, 2);
    outputs(kLifter | kStir);
    tick();
    kr(12, 0, 2);  // two balls launched
    tick();
    tick();
    EXPECT_EQ(io->mSubStep, sQelCenterSerialInterface::SubStep::WaitCounted);
    report(b2, "BX:D,0,0,0,0\n");
    report(b2, "BX:T,0,0,1,0\n");
    tick();
    EXPECT_EQ(io->mBallsCounted, 2u);
    EXPECT_EQ(io->mLuckyBits, 2u);
    EXPECT_EQ(io->mPocketCount[3], 1u);
    EXPECT_EQ(io->mSubStep, sQelCenterSerialInterface::SubStep::WaitSettle);
    for (int i = 0; i < 120; ++i) tick();  // the cover is down: straight to lowering
    EXPECT_EQ(io->mSubStep, sQelCenterSerialInterface::SubStep::Lower)
        << "lowering next, the lifters were never raised";
    EXPECT_EQ(Mecha::getInstance()->mLuckyWanted & 7u, 0u);
    for (int i = 0; i < 61; ++i) tick();
    switches(0, 12u << 3);
    EXPECT_EQ(until(122).back(), 122);
    EXPECT_EQ(Mecha::getInstance()->mTestWanted, 0u);
}

}  // namespace
