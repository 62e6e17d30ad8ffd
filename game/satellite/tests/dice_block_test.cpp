// The blocks above lucky squares: a block is hit once, its medal jumps,
// the notice shows the medals, and only then are they booked to the seat.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/dice/uQelDiceBlock.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// Runs a block and its medal frame by frame with their outside effects replaced: sounds, effects,
// medals and notices become strings in one ordered list, and two flags let a test decide when the
// jump and the notice end. The fixture owns the list, and the block passes the same pointer on to
// the medal it makes. A test adds a block, hits it, steps frames, then checks states, events and
// the seat's credit.
struct Log {
    std::vector<std::string> mEvents;
};

class TestMedal : public uQelDiceBlockMedal {
public:
    explicit TestMedal(Log* log) : mpLog(log) {}
    void startup() override {}
    bool mJumpOver = false;

protected:
    bool isJumpOver() override { return mJumpOver; }
    void playSound(u32 id) override { mpLog->mEvents.push_back("sound " + std::to_string(id)); }

private:
    Log* mpLog;
};

class TestBlock : public uQelDiceBlock {
public:
    explicit TestBlock(Log* log) : mpLog(log) {}
    void startup() override {}
    // The downcast holds because createMedal below links nothing but a TestMedal.
    TestMedal* medal() const { return static_cast<TestMedal*>(mMedalLink.get()); }
    cUnit* notice() const { return mNoticeLink.get(); }
    bool mNoticeDone = false;

protected:
    cUnit* createEffect(const char* path, const VxVector4& position, f32) override {
        // Only the height is logged, with the six decimals of std::to_string: the block set up at
        // y 2 gives "30.000000".
        mpLog->mEvents.push_back(std::string("effect ") + path + " " + std::to_string(position.y));
        return nullptr;
    }
    uQelDiceBlockMedal* createMedal() override {
        auto* m = new TestMedal(mpLog);
        sUnit::getInstance()->addUnit(kMedalLine, m, 0);
        mMedalLink = m;
        mpLog->mEvents.push_back("medal");
        return m;
    }
    cUnit* createNotice() override {
        auto* n = new cUnit();
        sUnit::getInstance()->addUnit(kNoticeLine, n, 0);
        mNoticeLink = n;
        // Taking the count at this moment shows that the medals of the hit are known before the
        // notice opens.
        mpLog->mEvents.push_back("notice " + std::to_string(getMedals()));
        return n;
    }
    bool isNoticeFinished(cUnit*) override { return mNoticeDone; }

private:
    Log* mpLog;
    UnitLink mMedalLink;
    UnitLink mNoticeLink;
};

class DiceBlock : public ::testing::Test, public DiceSeatFixture {
protected:
    TestBlock* add(s32 station = 0) {
        auto* b = new TestBlock(&mLog);
        b->setup(QelDiceSeat::viewOf(station), station, vxVector(1, 2, 3), 90.0f, 0.0f, nullptr);
        mUnits.addUnit(12, b, QelDiceSeat::groupsOf(station));
        return b;
    }
    Log mLog;
};

}  // namespace

TEST_F(DiceBlock, TheMedalsReachTheSeatOnlyAfterTheNoticeHasClosed) {
    TestBlock* block = add();
    const u32 credit = mSeat.getCredit();
    frame(3);
    EXPECT_EQ(block->getState(), 0) << "waits for the hit";
    EXPECT_TRUE(mLog.mEvents.empty());

    block->hit(6, 25);
    frame();
    EXPECT_EQ(block->getState(), 10);
    EXPECT_FALSE(block->getFlags() & cUnit::FLAG_DISPLAY) << "the block hides";
    // Stops the test here if events are missing, since the next lines index the first two.
    ASSERT_GE(mLog.mEvents.size(), 2u);
    EXPECT_EQ(mLog.mEvents[0], "effect eff\\cmn\\efl\\ef_c_bk02_obj00 30.000000");
    EXPECT_EQ(mLog.mEvents[1], "medal");

    // The medal shows, jumps with its sound and lands.
    TestMedal* medal = block->medal();
    ASSERT_NE(medal, nullptr);
    frame(5);
    EXPECT_TRUE(medal->getFlags() & cUnit::FLAG_DISPLAY);
    EXPECT_EQ(mLog.mEvents.back(), "sound " + std::to_string(uQelDiceBlockMedal::kLandSound));
    EXPECT_FALSE(medal->isDone());
    EXPECT_EQ(block->getState(), 10);
    medal->mJumpOver = true;
    frame();
    EXPECT_TRUE(medal->isDone());
    // The medal finishes in the frame before; by this one the block has seen it and moved from 10
    // to 11.
    frame();
    EXPECT_EQ(block->getState(), 11);
    EXPECT_EQ(mLog.mEvents.back(), "notice 25");
    // Read before another frame runs, as this plain pointer does not keep a killed medal in
    // memory.
    EXPECT_FALSE(medal->isAlive()) << "the landed medal is killed";

    frame(10);
    EXPECT_EQ(mSeat.getCredit(), credit) << "nothing before the notice has closed";
    EXPECT_FALSE(block->isFinished());
    block->mNoticeDone = true;
    frame();
    EXPECT_EQ(mSeat.getCredit(), credit + 25);
    EXPECT_EQ(block->getState(), 30);
    frame();
    EXPECT_TRUE(block->isFinished());
    frame(5);
    EXPECT_EQ(mSeat.getCredit(), credit + 25) << "booked once";
}

TEST_F(DiceBlock, ABlockIsHitOnlyOnce) {
    TestBlock* block = add();
    block->hit(6, 10);
    // No frame lies between these hits, so the block must refuse the second within the call
    // itself: 10 stays, not 40 or 50.
    block->hit(6, 40);
    EXPECT_EQ(block->getMedals(), 10u);
    frame(2);
    block->hit(6, 40);
    EXPECT_EQ(block->getMedals(), 10u);
    EXPECT_EQ(std::count(mLog.mEvents.begin(), mLog.mEvents.end(), "medal"), 1);
}

TEST_F(DiceBlock, KillingTheBlockTakesWhatItMadeWithIt) {
    TestBlock* block = add();
    block->hit(6, 10);
    frame();
    TestMedal* medal = block->medal();
    ASSERT_NE(medal, nullptr);
    // The medal is a unit of its own in the manager, and must be dead after these two calls
    // without a frame in between.
    block->killChildren();
    block->kill();
    EXPECT_FALSE(medal->isAlive());
    // A medal the unit manager has already removed counts as landed.
    TestBlock* other = add();
    other->hit(6, 5);
    frame();
    // mJumpOver is still false, so only the medal's removal can bring the block to state 11.
    other->medal()->kill();
    frame(3);
    EXPECT_EQ(other->getState(), 11);
}
