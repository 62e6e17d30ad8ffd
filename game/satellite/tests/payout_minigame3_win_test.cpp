// How large minigame 3's wins are, on the payout table the programs load
// (the content built from content/payout/minigame3.txt): a whole game on a
// seat, from bet time through its rolls to the payout, with the catches
// laid out per roll. The win is the table line of the Fint caught since
// bet time (one line per five Fint, per ten with the station's special
// setting), paid as it rises, times the multiplier at the end. Every
// expected figure below was worked out by hand from that rule at a rate of
// 90 and the table's values; none is asked of the payout code.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMiniGame3.h"
#include "game/satellite/minigames/cQelMiniGame3UI.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

// The built table, loaded once the way the resource manager loads it.
struct Mini3WinTable {
    Mini3WinTable() {
        std::ifstream in(std::string(QEL_PAYOUT_NATIVE) + "/st/payout/minigame3.pom1", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string s = bytes.str();
        VxMemoryStream stream(s.data(), static_cast<u32>(s.size()), 1);
        mLoaded = !s.empty() && mTable.load(&stream);
    }
    rQelPayoutMinigame3 mTable;
    bool mLoaded = false;
};

const Mini3WinTable& mini3WinTable() {
    static const Mini3WinTable table;
    return table;
}

class Mini3WinGame : public cQelMiniGame3 {
public:
    explicit Mini3WinGame(cQelDataSatellite* seat) : cQelMiniGame3(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame3* createPayout() override {
        auto* p = new cQelPayoutMinigame3();
        p->setupWith(0, 1, mini3WinTable().mTable, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    cQelDataSatellite* mpTestSeat;
};

// A spot's catch as the payout object hands it to the game: its kind and
// its size (the plain Fint of kinds 2 to 5, the big Fint of kind 6).
using Mini3Catch = std::pair<s32, s32>;
constexpr Mini3Catch kCatchGiant{7, 1};  // 100 Fint at the table's giant value
constexpr Mini3Catch kCatchBig{6, 1};  // 20 Fint at its big value
constexpr Mini3Catch kCatchLone{2, 1};  // a spot without shadows brings 1
constexpr Mini3Catch kCatchNone{3, 0};  // one shadow that brought nothing
constexpr Mini3Catch kCatchThree{4, 3};  // two shadows: 3 Fint
constexpr Mini3Catch kCatchSeven{5, 7};  // three shadows at their most: 7 Fint
constexpr Mini3Catch kCatchFive{5, 5};  // three shadows at their least: 5 Fint

struct Mini3Roll {
    s32 result;  // 0 to 3 one character's spot, 5 all four
    std::array<Mini3Catch, 4> spots;
};

class Mini3Win : public SlotGameFixture<Mini3WinGame> {
protected:
    void setSpots(const std::array<Mini3Catch, 4>& spots) {
        cQelPayoutMinigame3* p = mGame->getPayout();
        for (u32 i = 0; i < 4; ++i) {
            p->mSpot[i].mKind = spots[i].first;
            p->mSpot[i].mSize = spots[i].second;
        }
        mGame->setupSpots();
    }
};

}  // namespace

TEST_F(Mini3Win, AWinIsTheTableLineOfTheFintCaughtTimesTheMultiplier) {
    // The table's values that the figures below are worked from.
    const Mini3WinTable& built = mini3WinTable();
    ASSERT_TRUE(built.mLoaded) << "the built minigame 3 table";
    ASSERT_FLOAT_EQ(built.mTable.getF32(rQelPayoutMinigame::kBaseOffset), 13.4f);
    ASSERT_FLOAT_EQ(built.mTable.getF32(rQelPayoutMinigame::kDeductionOffset), 0.1f);
    ASSERT_FLOAT_EQ(built.mTable.getF32(1716 + 8), 20.0f);  // a big Fint counts 20
    ASSERT_FLOAT_EQ(built.mTable.getF32(1748 + 8), 100.0f);  // a giant one 100

    // A line of the table at bet b and line x is
    //   (0.9 - 0.1) x b / base x n x x + 0.5, truncated,
    // with n = 1 / (the expected multiplier): 1 / 1.2488 plain, 1 / 1.5325
    // with the special setting, whose base is 13.4 x 0.46163789; so one line
    // is worth 0.047807 x b plain and 0.084388 x b special. The table ends at
    // line 999. The final win is the multiplier (1, 1.2, 1.5, 2, 3, 4, 5
    // for kinds 1 to 7) times the win, plus 0.5, truncated; a bet below the
    // multiplier threshold keeps 1 (kind 0 here).
    const std::vector<Mini3Roll> fourGiants13(13, Mini3Roll{5, {kCatchGiant, kCatchGiant, kCatchGiant, kCatchGiant}});
    struct Case {
        const char* what;
        u16 bet;
        bool special;
        s32 multiplier;
        std::vector<Mini3Roll> rolls;
        u32 fint, win, paid;
    };
    const Case cases[] = {
        {"bet 1, below the first line", 1, false, 1, {{0, {kCatchThree, kCatchLone, kCatchLone, kCatchLone}}}, 3, 0, 0},
        {"bet 1, the first line rounds to nothing",
         1,
         false,
         1,
         {{0, {kCatchFive, kCatchLone, kCatchLone, kCatchLone}}},
         5,
         0,
         0},
        {"bet 1, a giant (line 20) pays one medal",
         1,
         false,
         1,
         {{0, {kCatchGiant, kCatchLone, kCatchLone, kCatchLone}}},
         100,
         1,
         1},
        {"bet 10, the first line rounds to nothing",
         10,
         false,
         1,
         {{0, {kCatchFive, kCatchLone, kCatchLone, kCatchLone}}},
         5,
         0,
         0},
        {"bet 10, line 2 the first medal",
         10,
         false,
         1,
         {{5, {kCatchSeven, kCatchLone, kCatchLone, {3, 1}}}},
         10,
         1,
         1},
        {"bet 10, one catch of every kind",
         10,
         false,
         1,
         {{5, {kCatchLone, kCatchBig, kCatchSeven, kCatchGiant}}},
         128,
         12,
         12},
        {"bet 10, two giants among four",
         10,
         false,
         1,
         {{5, {kCatchGiant, kCatchGiant, kCatchSeven, kCatchThree}}},
         210,
         20,
         20},
        {"bet 10, five giants",
         10,
         false,
         1,
         {{5, {kCatchGiant, kCatchGiant, kCatchGiant, kCatchGiant}},
          {0, {kCatchGiant, kCatchLone, kCatchLone, kCatchLone}}},
         500,
         48,
         48},
        {"bet 10, five giants at 1.2",
         10,
         false,
         2,
         {{5, {kCatchGiant, kCatchGiant, kCatchGiant, kCatchGiant}},
          {0, {kCatchGiant, kCatchLone, kCatchLone, kCatchLone}}},
         500,
         48,
         58},
        {"bet 10, four giants at 2",
         10,
         false,
         4,
         {{5, {kCatchGiant, kCatchGiant, kCatchGiant, kCatchGiant}}},
         400,
         38,
         76},
        {"bet 10, past the table's end at 5", 10, false, 7, fourGiants13, 5200, 478, 2390},
        {"bet 1000, one giant",
         1000,
         false,
         1,
         {{0, {kCatchGiant, kCatchLone, kCatchLone, kCatchLone}}},
         100,
         956,
         956},
        {"bet 1000, past the table's end at 5", 1000, false, 7, fourGiants13, 5200, 47759, 238795},
        {"special, below the first line",
         10,
         true,
         1,
         {{5, {kCatchSeven, kCatchLone, kCatchLone, kCatchNone}}},
         9,
         0,
         0},
        {"special, the first line", 10, true, 1, {{5, {kCatchSeven, kCatchLone, kCatchLone, {3, 1}}}}, 10, 1, 1},
        {"special, one giant", 10, true, 1, {{0, {kCatchGiant, kCatchLone, kCatchLone, kCatchLone}}}, 100, 8, 8},
        {"special, bet 1000, one giant",
         1000,
         true,
         1,
         {{0, {kCatchGiant, kCatchLone, kCatchLone, kCatchLone}}},
         100,
         844,
         844},
    };
    auto play = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        gRandom.seed(3);
        mPayoutSystem.getRandom().seed(3);
        mSeat->addCredit(2000);
        cQelPayoutMinigame3* p = mGame->getPayout();
        if (c.special) {
            p->setupWith(0, 1, built.mTable, true, 1000, 0);
            mGame->getUI()->setOddsStep(10);
        }
        // The multiplier drawn at set-up, reached when the bet is at the
        // threshold.
        p->mDrawnKind = c.multiplier == 0 ? 7 : c.multiplier;
        p->mMultiplierThreshold = c.multiplier == 0 ? c.bet + 1 : c.bet;
        p->mStarted = 0;
        GameRequests requests;
        ASSERT_TRUE(playBetTime(mGame, mSeat, c.bet, requests, [&] { frame(); }));
        ASSERT_EQ(p->mBet, c.bet);
        ASSERT_TRUE(p->mStarted);
        ASSERT_TRUE(run(4, 3000));
        for (const Mini3Roll& roll : c.rolls) {
            setSpots(roll.spots);
            mGame->setResult(roll.result);
            ASSERT_TRUE(run(8, 3000));
            ASSERT_TRUE(run(11, 3000));
        }
        for (s32 request : {16, 17, 18, 19}) ASSERT_TRUE(run(request, 3000));
        EXPECT_EQ(mGame->mFintTotal, c.fint);
        EXPECT_EQ(p->mBaseWin, c.win);
        EXPECT_TRUE(p->mEnded);
        EXPECT_EQ(p->mFinalWin, c.paid);
        EXPECT_EQ(mSeat->getUnitWin(1), c.paid);
    };
    for (const Case& c : cases) play(c);

    // One giant on a bet of 10 (line 20, 10) under each multiplier.
    const u32 byKind[8] = {10, 10, 12, 15, 20, 30, 40, 50};
    for (s32 kind = 0; kind <= 7; ++kind) {
        const std::string what = "one giant, multiplier kind " + std::to_string(kind);
        play(Case{what.c_str(),
                  10,
                  false,
                  kind,
                  {{0, {kCatchGiant, kCatchLone, kCatchLone, kCatchLone}}},
                  100,
                  10,
                  byKind[kind]});
    }
}
