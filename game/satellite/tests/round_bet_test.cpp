// A seat that sat a round out bets in the rounds after it. The station game
// control runs with its real main game and unit controls; the game's touch
// system gets the touch device's events, on the manual clock; each slot runs
// a game of the test's own whose bet time takes the slot's bet from a touch
// on the slot's bet area (the nom button), as the slot's bet panel does, or
// (RoundBetMinigame3) the large view's slot plays minigame 3 with its own
// bet panel and scene units, beside a dice board whose piece starts on its
// start square. The test plays the center's part by writing its codes into
// the seat's blocks, and reads the station's answers and the operator's log
// of the bets.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelArchive.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/dice/cQelDiceGameBase.h"
#include "game/satellite/minigames/cQelMiniGame3.h"
#include "game/satellite/minigames/cQelMiniGame3UI.h"
#include "game/satellite/minigames/cQelMinigameBase.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "game/satellite/station/cQelMainGameControlSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "game/satellite/tests/StationSeat.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"
#include "testing/PacedMain.h"

namespace round_bet_test {

using namespace qelLink;

cQelDataSatellite* gSeat = nullptr;
cQelDataCommonSatellite* gCommon = nullptr;

// A slot's game: its bet time registers the slot's bet areas and takes the
// seat's bet step on each touch of the nom button until the bets close;
// every other step ends at once with its flags raised.
class BetPanelGame : public cQelMinigameBase {
public:
    using cQelMinigameBase::cQelMinigameBase;
    ~BetPanelGame() override { closeAreas(); }

    void update() override {
        const s32 step = getState();
        if (step == STEP_NONE) return;
        if (step == STEP_BET_TIME) {
            betTime();
            return;
        }
        if (step == STEP_POCKET) {
            setResultAccepted();
            setResultApplied();
        }
        if (step == STEP_NEXT_ROUND) setNextReady();
        resetStep();
    }
    void end() override { closeAreas(); }

private:
    static constexpr u32 kNomArea = 1;

    void betTime() {
        sQelGesture* touch = sQelGesture::getInstance();
        if (!mOpen) {
            touch->registerTouchArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), 1);
            mOpen = true;
        }
        if (isBetClosed()) {
            closeAreas();
            resetStep();
            return;
        }
        if (touch->isTouchInArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), kNomArea))
            gSeat->addUnitBet(static_cast<u32>(mUnitIndex), gSeat->getBetStep());
    }
    void closeAreas() {
        if (!mOpen) return;
        if (sQelGesture* touch = sQelGesture::getInstance())
            touch->registerTouchArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), 0);
        mOpen = false;
    }

    bool mOpen = false;
};

// Minigame 3 as the slot plays it, on the test's seat with an empty payout
// table: its cockpit opens the bet panel that takes the touches.
class Minigame3OnSeat : public cQelMiniGame3 {
public:
    using cQelMiniGame3::cQelMiniGame3;
    bool init() override {
        const bool ok = cQelMiniGame3::init();
        if (getUI()) getUI()->setSeatData(gSeat, gCommon);
        if (getPayout()) getPayout()->mStarted = 1;
        return ok;
    }

protected:
    cQelPayoutMinigame3* createPayout() override {
        auto* p = new cQelPayoutMinigame3();
        rQelPayoutMinigame3 table;
        p->setupWith(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), table, false, 1000, 0);
        p->setSeatData(gSeat);
        return p;
    }
    cQelDataSatellite* getSeat() const override { return gSeat; }
};

// A dice board whose piece stands on its start square until its start
// event (a few frames) has run.
class StartSquareBoard : public cQelDiceGameBase {
public:
    using cQelDiceGameBase::cQelDiceGameBase;
    bool isOnStartSquare() const override { return mOnStart; }
    void update() override {
        if (getState() == 0) return;
        if (getState() == REQUEST_START && ++mFrames < 10) return;
        if (getState() == REQUEST_START) mOnStart = false;
        resetStep();
    }

private:
    bool mOnStart = true;
    u32 mFrames = 0;
};

// An archive list with nothing in it: loaded at once.
class NoArchive : public cQelArchive {
public:
    void makeList() override {}
    u32 getCount() const override { return 0; }
};

class Station : public cQelGameControlSatellite {
public:
    explicit Station(s32 station) : cQelGameControlSatellite(station) {}
    cQelArchive* createArchive(const char*) override { return new NoArchive(); }
};

class RoundBet : public ::testing::Test {
protected:
    using B = cQelGameBaseSatellite;
    static constexpr u32 kStation = 0;  // the left seat, ST1
    // The nom button of the slot in the large view (slot 0).
    static constexpr s32 kNomX = 504;
    static constexpr s32 kNomY = 625;

    void SetUp() override {
        // The dice game and the special modes need their resources; the
        // slots play the test's game.
        for (u32 k = 0; k < B::MODE_KIND_COUNT; ++k)
            mCreators[k] = B::setCreator(static_cast<B::eModeKind>(k), nullptr);
        for (u32 k = B::MODE_MINIGAME_SELECT; k <= B::MODE_PREMIERE_GAME; ++k)
            B::setCreator(static_cast<B::eModeKind>(k),
                          [](const B::cCreateArgs& a) -> B* { return new BetPanelGame(a.mStation, a.mIndex); });
        if (realMinigame3()) {
            mpGui = std::make_unique<sGUI>(sGUI::Values{64, 4096, 4096, 1});
            mpLayouts = std::make_unique<widget_test::Resources>();
            putCockpitLayouts(*mpLayouts);
            mpUnits = std::make_unique<sUnit>(24, 64);
            B::setCreator(B::MODE_MINIGAME_3,
                          [](const B::cCreateArgs& a) -> B* { return new Minigame3OnSeat(a.mStation, a.mIndex); });
            B::setCreator(B::MODE_DICE_GAME,
                          [](const B::cCreateArgs& a) -> B* { return new StartSquareBoard(a.mStation); });
        }
        gSeat = &mSeat.seat;
        gCommon = &mSeat.commonData;
        mGestures.mDeviceNum = 2;
        mGestures.setupSeats(1);
        mControl.setDataSources(&mSeat.seat, &mSeat.commonData);
        mControl.init();
        mControl.start();
    }
    void TearDown() override {
        mControl.end();
        if (mpUnits) mpUnits->update();
        mpUnits.reset();
        mpLayouts.reset();
        mpGui.reset();
        gSeat = nullptr;
        gCommon = nullptr;
        for (u32 k = 0; k < B::MODE_KIND_COUNT; ++k) B::setCreator(static_cast<B::eModeKind>(k), mCreators[k]);
    }

    // Whether slot 0 plays minigame 3 itself (with its scene units and
    // cockpit) rather than the test's game.
    virtual bool realMinigame3() const { return false; }

    void frame() {
        mGestures.update();
        mControl.update();
        if (mpUnits) {
            mpUnits->update();
            mpUnits->updatePassB();
        }
    }
    bool until(const std::function<bool()>& done, u32 max = 2000) {
        for (u32 i = 0; i < max && !done(); ++i) frame();
        return done();
    }
    void code(u8 c) { mSeat.common[com::kPhases + kStation] = c; }
    u8 phase() const { return mSeat.block[blk::kPhase]; }
    // Gives the center's code and waits for the station's answer.
    bool answer(u8 c, u8 expected) {
        code(c);
        return until([&] { return phase() == expected; });
    }
    std::string where() const {
        const cQelMainGameControlSatellite* main = mControl.getMainGameControl();
        std::string s = "station " + std::to_string(mControl.getState()) + "." +
            std::to_string(mControl.getSubState()) + ", phase " + std::to_string(phase());
        if (main)
            s += ", main " + std::to_string(main->getState()) + "." + std::to_string(main->getSubState()) +
                (main->isSpectator() ? " (spectator)" : "") + (main->isLateBet() ? " (late bet)" : "");
        return s;
    }
    void touch(u32 action, s32 x, s32 y) {
        TouchPoint point;
        point.mId = action == TouchPoint::ACTION_DOWN ? ++mTouchId : mTouchId;
        point.mAction = action;
        point.mX = x;
        point.mY = y;
        TouchEvent event;
        event.mDevice = kStation & 1;
        event.mCount = 1;
        event.mpPoints = &point;
        if (action == TouchPoint::ACTION_DOWN)
            mGestures.onTouchDown(event);
        else
            mGestures.onTouchUp(event);
    }
    // A finger down and up again, a few frames apart.
    void tap(s32 x, s32 y) {
        touch(TouchPoint::ACTION_DOWN, x, y);
        for (u32 i = 0; i < 3; ++i) frame();
        touch(TouchPoint::ACTION_UP, x, y);
        for (u32 i = 0; i < 3; ++i) frame();
    }

    // Start-up, medals in, and the center's first main game.
    void toMainGame(u32 credit) {
        ASSERT_TRUE(until([&] { return mControl.isFirstChangeDone(); })) << where();
        mSeat.seat.addCredit(credit);
        code(1);
        ASSERT_TRUE(until([&] { return mControl.getState() == 2 && mControl.getSubState() == 18; })) << where();
        code(3);
        ASSERT_TRUE(until([&] { return mControl.getState() == 3 && mControl.getSubState() == 15; })) << where();
    }
    // The round's start up to its bet time (the station answers 7).
    void toBetTime() {
        ASSERT_TRUE(answer(7, 7)) << where();
        for (u32 i = 0; i < 5; ++i) frame();
    }
    // From the bet's end to the next round's main game: one ball in pocket
    // 4, the settlement and the center's next main game. `during` runs once
    // the station has given its answer number `at` (0 the bets closed, 1
    // the result, 2 the game start, 3 the ball landed, 4 the ball done, 5
    // the play over, 6 the wins shown).
    void finishRound(const std::function<void()>& during = {}, u32 at = 3) {
        struct Code {
            u8 code, answer;
        };
        static constexpr Code kCodes[] = {{8, 8}, {9, 9}, {10, 10}, {12, 11}, {14, 13}, {24, 23}, {25, 24}};
        for (u32 i = 0; i < 7; ++i) {
            if (kCodes[i].code == 12) {
                code(11);
                for (u32 f = 0; f < 3; ++f) frame();
                mSeat.common[com::kEntryList] = 0xF4;  // pocket 4, then an empty place
                mSeat.common[com::kEntryCount] = 1;
            }
            ASSERT_TRUE(answer(kCodes[i].code, kCodes[i].answer)) << where();
            if (during && i == at) {
                for (u32 f = 0; f < 5; ++f) frame();
                ASSERT_NO_FATAL_FAILURE(during());
            }
        }
        ASSERT_TRUE(answer(1, 1)) << where();
        for (u32 i = 0; i < 5; ++i) frame();
        mSeat.common[com::kEntryList] = 0xFF;
        mSeat.common[com::kEntryCount] = 0;
        code(3);
        ASSERT_TRUE(until([&] { return mControl.getState() == 3 && mControl.getSubState() == 15; })) << where();
    }
    // A round whose bet time passes without a touch.
    void roundWithoutBet(const std::function<void()>& during = {}, u32 at = 3) {
        ASSERT_NO_FATAL_FAILURE(toBetTime());
        ASSERT_NO_FATAL_FAILURE(finishRound(during, at));
    }
    // A round in whose bet time the player touches the nom button of the
    // large view's slot (0), again every half second until the slot takes a
    // bet (the panel opens in its own frames): the credit pays the seat's
    // bet step into the slot's stock, once, and the operator's log says so.
    void roundWithBet(u32 credit) {
        ASSERT_TRUE(answer(7, 7)) << where();
        testing::internal::CaptureStdout();
        const u32 step = mSeat.seat.getBetStep();
        for (u32 i = 0; i < 40 && mSeat.seat.getUnitBet(0) == 0; ++i) {
            tap(kNomX, kNomY);
            for (u32 f = 0; f < 9; ++f) frame();
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(mSeat.seat.getUnitBet(0), step) << where();
        EXPECT_EQ(mSeat.seat.getCredit(), credit - step) << where();
        const std::string line =
            "station ST1: bet " + std::to_string(step) + " on slot 0, credit " + std::to_string(credit - step) + "\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        ASSERT_NO_FATAL_FAILURE(finishRound());
    }

    ManualClockScope mClock;
    std::unique_ptr<sGUI> mpGui;
    std::unique_ptr<widget_test::Resources> mpLayouts;
    std::unique_ptr<sUnit> mpUnits;
    PayoutNoLink mPayoutLink;
    cQelPayoutSatellite mPayoutSystem{&mPayoutLink};
    sQelGesture mGestures;
    StationSeat mSeat{kStation};
    Station mControl{static_cast<s32>(kStation)};
    B::Creator mCreators[B::MODE_KIND_COUNT] = {};
    u32 mTouchId = 0;
};

TEST_F(RoundBet, ABetInTheFirstRoundIsTaken) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

// Its first round's bet time passes without a bet: the seat waits for its
// player through that round, and takes the touch of the next bet time as
// a bet.
TEST_F(RoundBet, ARoundSatOutLeavesTheNextBetTimeOpen) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    ASSERT_NO_FATAL_FAILURE(roundWithoutBet());
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

// The same seat's player touches the wait notice while the round runs: the
// seat follows the round as a spectator with a late bet time, and the next
// round's bet time takes its touch as a bet, wherever in the round the
// touch came (the parameter: after which of the station's answers).
class RoundBetTouched : public RoundBet, public ::testing::WithParamInterface<u32> {};

TEST_P(RoundBetTouched, TheNextBetTimeStaysOpen) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    ASSERT_NO_FATAL_FAILURE(roundWithoutBet(
        [&] {
            ASSERT_TRUE(mControl.getMainGameControl()->isWaitTelopShown()) << where();
            tap(640, 360);
            EXPECT_TRUE(mControl.getMainGameControl()->isSpectator()) << where();
        },
        GetParam()));
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

INSTANTIATE_TEST_SUITE_P(AfterAnswer, RoundBetTouched, ::testing::Range(0u, 6u));

// An empty seat waits for its player through a round; its medals come in
// while the round runs (or its player touches the call to insert medals and
// then inserts them): the seat follows the rest of the round as a spectator
// and bets in the next one.
class RoundBetArrived : public RoundBet, public ::testing::WithParamInterface<std::tuple<u32, bool>> {};

TEST_P(RoundBetArrived, TheNextBetTimeStaysOpen) {
    const auto [at, touchFirst] = GetParam();
    ASSERT_TRUE(until([&] { return mControl.isFirstChangeDone(); })) << where();
    code(1);
    ASSERT_TRUE(until([&] { return mControl.getState() == 2 && mControl.getSubState() == 18; })) << where();
    code(3);
    ASSERT_TRUE(until([&] { return mControl.getState() == 3 && mControl.getSubState() == 15; })) << where();
    ASSERT_TRUE(mControl.isWaitingForPlayer());
    ASSERT_NO_FATAL_FAILURE(roundWithoutBet(
        [&] {
            if (touchFirst) tap(640, 360);
            mSeat.seat.addCredit(11);
            for (u32 i = 0; i < 5; ++i) frame();
            EXPECT_FALSE(mControl.isWaitingForPlayer()) << where();
        },
        at));
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

INSTANTIATE_TEST_SUITE_P(AfterAnswer, RoundBetArrived, ::testing::Combine(::testing::Range(0u, 7u), ::testing::Bool()));

// The same with minigame 3 in the large view's slot, its own bet panel
// taking the touch.
class RoundBetMinigame3 : public RoundBet {
protected:
    bool realMinigame3() const override { return true; }
};

TEST_F(RoundBetMinigame3, ABetInTheFirstRoundIsTaken) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

TEST_F(RoundBetMinigame3, ARoundSatOutLeavesTheNextBetTimeOpen) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    ASSERT_NO_FATAL_FAILURE(roundWithoutBet());
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

// A loaded cabinet: the bets close before the slot's panel has opened.
TEST_F(RoundBetMinigame3, ABetTimeClosedBeforeThePanelOpenedLeavesTheNextOneOpen) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    ASSERT_TRUE(answer(7, 7)) << where();
    ASSERT_NO_FATAL_FAILURE(finishRound());
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

// The first round starts with the piece's start event on the dice board,
// and the center closes the bets while it runs.
TEST_F(RoundBetMinigame3, ABetTimeTakenByTheDiceTurnLeavesTheNextOneOpen) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    code(7);
    for (u32 i = 0; i < 3; ++i) frame();
    ASSERT_NE(mControl.getMainGameControl()->getSubState(), 10) << where();
    ASSERT_NO_FATAL_FAILURE(finishRound());
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

TEST_F(RoundBetMinigame3, ATouchOnTheWaitNoticeLeavesTheNextBetTimeOpen) {
    ASSERT_NO_FATAL_FAILURE(toMainGame(11));
    ASSERT_NO_FATAL_FAILURE(roundWithoutBet([&] {
        ASSERT_TRUE(mControl.getMainGameControl()->isWaitTelopShown()) << where();
        tap(640, 360);
    }));
    ASSERT_NO_FATAL_FAILURE(roundWithBet(11));
}

}  // namespace round_bet_test
