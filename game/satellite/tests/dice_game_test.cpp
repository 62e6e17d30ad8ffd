// The dice game driver: the seat flags of a first start, the event status
// at load, the fortress resumption, the requests of the dice control, the
// pause and what a deleted game leaves in the seat.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "engine/scene/sUnit.h"
#include "game/satellite/dice/cQelDiceActionControl.h"
#include "game/satellite/dice/cQelDiceGame.h"
#include "game/satellite/dice/cQelDiceStage.h"
#include "game/satellite/dice/uQelDiceMobTobin.h"
#include "game/satellite/dice/uQelDiceSchStage05.h"
#include "game/satellite/dice/uQelDiceSchTower.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

class QuietPiece : public uQelDiceMobTobin {
protected:
    void loadResources() override {}
    void changeMotion(u32, f32, f32) override {}
    bool isMotionEnd() override { return true; }
    f32 getMotionLength() override { return 20.0f; }
    void playSound(u32) override {}
    void requestVoice(s32) override {}
    uQelDiceDice* createDie(const uQelDiceDice::Setup&) override { return nullptr; }
    cUnit* createScreen(eScreen) override { return nullptr; }
};

class TestGame : public cQelDiceGame {
public:
    using cQelDiceGame::cQelDiceGame;
    u32 mUncovers = 0;

protected:
    cQelPayoutDicegame* createPayout() override { return new cQelPayoutDicegame(); }
    cQelSoundDicegame* createSound() override { return nullptr; }
    uQelDiceMobTobin* createPiece() override {
        auto* p = new QuietPiece();
        p->setup(1, mStation, getCamera(), getActionControl(), nullptr, nullptr);
        sUnit::getInstance()->addUnit(12, p, 0);
        return p;
    }
    cQelArchive* requestArchiveList(const char*) override { return nullptr; }
    uQelWipeBase* createWipe(s32, bool) override { return nullptr; }
    void uncover() override { ++mUncovers; }
    // No fortress scenes here: each of their steps passes at once.
    void createFortressScheduler() override {}
    void createResultScheduler(s32, s32) override {}
};

// The fortress's own scene, on timelines that carry no camera track.
class SceneGame : public TestGame {
public:
    using TestGame::TestGame;

protected:
    void createFortressScheduler() override { cQelDiceGame::createFortressScheduler(); }
};

// The fortress result's own scene, on timelines without a camera track.
class ResultSceneGame : public TestGame {
public:
    using TestGame::TestGame;

protected:
    void createResultScheduler(s32 outcome, s32 prize) override { cQelDiceGame::createResultScheduler(outcome, prize); }
};

class DiceGame : public ::testing::Test, public DiceSeatFixture {
protected:
    // Fortresses on 40 (event code 4) and 60 (event code 5).
    void SetUp() override {
        CourseDesc d;
        d.mKinds = {{40, 4}, {60, 4}};
        d.mEvents = {{40, 4}, {60, 5}};
        mBoard.putCourse(d);
        mBoard.putNodes();
    }
    void TearDown() override { delete mGame; }
    // A game loaded to its first shown stage.
    TestGame* load(s32 position, s32 station = 0) {
        mSeat.setBoardPosition(static_cast<u8>(position));
        mGame = new TestGame(station);
        u32 n = 0;
        while (!mGame->init() && n++ < 50) {}
        return mGame;
    }
    void setFlags(std::initializer_list<u32> bits, bool on) {
        for (u32 b : bits) mSeat.setDiceFlag(b, on);
    }
    static constexpr std::initializer_list<u32> kGroups = {105, 106, 107, 108, 109, 110};
    TestGame* mGame = nullptr;
};

// The piece enters the board, is asked forward by `squares`, and moves
// until `reached` holds (at most `frames` frames).
template <class F>
bool moveUntil(TestGame* game, s32 squares, F reached, u32 frames = 200) {
    game->getPiece()->move();  // the piece enters the board
    if (!game->getPiece()->request(uQelDiceMobTobin::REQUEST_FORWARD, squares)) return false;
    for (u32 i = 0; i < frames && !reached(); ++i) {
        game->getPiece()->move();
        game->update();
    }
    return reached();
}

// The piece, asked two squares forward, stops at the fortress there (from
// 38 at the one on 40).
bool stopAtTheFortress(TestGame* game) {
    return moveUntil(game, 2, [game] { return game->isFortressPending(); });
}

}  // namespace

TEST_F(DiceGame, AFirstStartSetsTheSeatsDiceFlags) {
    TestGame* game = load(10);
    EXPECT_TRUE(game->isReady());
    EXPECT_EQ(game->getMainState(), cQelDiceGame::MainState::PLAY);
    for (u32 b : {100u, 101u, 102u, 105u, 106u, 107u, 108u, 109u, 110u}) EXPECT_TRUE(mSeat.getDiceFlag(b)) << b;
    EXPECT_NE(mSeat.getDiceFlag(103), mSeat.getDiceFlag(104));
    EXPECT_EQ(game->getStatus(), 0);
    // The piece stands on its square, the stage is shown, the remaining
    // value is written.
    ASSERT_NE(game->getPiece(), nullptr);
    EXPECT_EQ(game->getPiece()->getSquare(), 10);
    EXPECT_EQ(mSeat.getMapValue(), 89u);
    // The next area's loader is asked for at once.
    game->update();
    ASSERT_NE(game->getLoader(1), nullptr);
    EXPECT_EQ(game->getLoader(1)->getStageId(), 1);
}

TEST_F(DiceGame, TheStatusAtLoad) {
    struct Case {
        const char* what;
        s32 position;
        bool f101, f102, groupA, groupB;
        s32 status;
    };
    const Case cases[] = {
        {"start square", 0, false, false, true, true, 7},
        {"last square", 99, false, false, true, true, 5},
        {"fortress pending, both groups", 40, true, false, true, true, 2},
        {"fortress pending, neither group", 40, true, false, false, false, 4},
        {"fortress pending, one group", 40, true, false, true, false, 0},
        {"fortress not pending", 40, false, true, true, true, 0},
        {"second fortress pending", 60, false, true, true, true, 2},
        {"plain square", 12, true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        setFlags({100}, true);
        setFlags({101}, c.f101);
        setFlags({102}, c.f102);
        setFlags({105, 106, 107}, c.groupA);
        setFlags({108, 109, 110}, c.groupB);
        mSeat.setBoardPosition(static_cast<u8>(c.position));
        TestGame game(0);
        game.init();
        game.init();
        game.init();
        EXPECT_EQ(game.getStatus(), c.status) << c.what;
        EXPECT_EQ(game.getFortressPosition(), c.position == 40 ? 0 : 1) << c.what;
    }
}

TEST_F(DiceGame, AnUnfinishedFortressIsResumedWithoutAWipeOut) {
    setFlags({100, 101, 105, 106, 107}, true);
    setFlags({108, 109, 110}, false);
    TestGame* game = load(40);
    EXPECT_TRUE(game->isFortressResume());
    EXPECT_EQ(game->getStatus(), cQelDiceGame::STATUS_FORTRESS_RESULT) << "decided at once without a scheduler";
    EXPECT_EQ(game->mUncovers, 0u) << "no wipe-out on the way in";
    EXPECT_EQ(game->getFortressKind(), 1);
    EXPECT_TRUE(mSeat.getDiceFlag(111)) << "a battle is under way";
    // The result shown, the area is built again.
    EXPECT_TRUE(game->requestStep(cQelDiceGame::REQUEST_FORTRESS_RESULT));
    for (u32 i = 0; i < 20 && game->getMainState() != cQelDiceGame::MainState::PLAY; ++i) game->update();
    EXPECT_EQ(game->getMainState(), cQelDiceGame::MainState::PLAY);
    EXPECT_TRUE(game->isIdle()) << "request 32 completed";
    EXPECT_EQ(game->getStatus(), 0);
    EXPECT_FALSE(game->isFortressResume());
}

TEST_F(DiceGame, AFreshBattleWaitsForTheBossOfTheMainGame) {
    setFlags({100, 101, 103, 105, 106, 107, 108, 109, 110}, true);
    TestGame* game = load(38);
    // The piece stops at the fortress; the dice control starts its event.
    ASSERT_TRUE(stopAtTheFortress(game));
    EXPECT_TRUE(game->requestStep(cQelDiceGame::REQUEST_FORTRESS));
    for (u32 i = 0; i < 50 && game->getMainState() != cQelDiceGame::MainState::FORTRESS_BATTLE; ++i) {
        game->getPiece()->move();
        game->update();
    }
    EXPECT_EQ(game->getMainState(), cQelDiceGame::MainState::FORTRESS_BATTLE);
    EXPECT_TRUE(game->isFortressBattle());
    EXPECT_TRUE(mSeat.getDiceFlag(111));
    for (u32 i = 0; i < 20; ++i) game->update();
    EXPECT_EQ(game->getMainState(), cQelDiceGame::MainState::FORTRESS_BATTLE) << "until the boss has appeared";
    game->setBossAppeared();
    for (u32 i = 0; i < 3; ++i) game->update();
    EXPECT_TRUE(game->isFortressResult());
}

TEST_F(DiceGame, AFortressInTheLastAreaIsMetThereNotAtTheGoal) {
    CourseDesc d;
    d.mKinds = {{40, 4}, {60, 4}, {80, 4}};
    d.mEvents = {{40, 4}, {60, 5}, {80, 4}};
    mBoard.putCourse(d);
    // No battle is offered there: the fortress's event ends the request.
    setFlags({100, 101, 104, 105, 106, 107, 108, 109, 110}, true);
    setFlags({103}, false);
    TestGame* game = load(78);
    ASSERT_TRUE(stopAtTheFortress(game));
    ASSERT_TRUE(game->requestStep(cQelDiceGame::REQUEST_FORTRESS));
    using M = cQelDiceGame::MainState;
    u32 n = 0;
    for (; n < 200 && !game->isIdle(); ++n) {
        game->getPiece()->move();
        game->update();
        const M m = game->getMainState();
        ASSERT_FALSE(m >= M::GOAL_COVER && m <= M::GOAL_OVER) << "the goal on frame " << n;
    }
    EXPECT_TRUE(game->isIdle()) << "main state " << static_cast<s32>(game->getMainState());
    EXPECT_EQ(game->getMainState(), M::PLAY);
    EXPECT_EQ(game->getStatus(), cQelDiceGame::STATUS_NONE);
    EXPECT_EQ(game->getArea(), 3);
    EXPECT_EQ(game->getPiece()->getSquare(), 80);
}

TEST_F(DiceGame, ATurnRequestEndsWhenTheTurnIsOver) {
    setFlags({100, 105, 106, 107, 108, 109, 110}, true);
    for (u32 i = 0; i < 5; ++i) mSeat.addDice();
    TestGame* game = load(3);
    cQelDiceActionControl* action = game->getActionControl();
    action->setDebugDie(0, true, 2);
    EXPECT_TRUE(game->requestStep(cQelDiceGame::REQUEST_TURN));
    game->update();
    EXPECT_EQ(game->getStatus(), cQelDiceGame::STATUS_TURN);
    EXPECT_TRUE(action->isSystemInstruction());
    u32 n = 0;
    while (!game->isIdle() && n++ < 500) {
        game->getPiece()->move();
        game->update();
        mSeat.releaseShownDie();
    }
    EXPECT_LT(n, 500u);
    EXPECT_EQ(game->getPiece()->getSquare(), 5);
    EXPECT_EQ(mSeat.getBoardPosition(), 5);
    EXPECT_EQ(game->getStatus(), cQelDiceGame::STATUS_TURN) << "stays until another value is set";
}

TEST_F(DiceGame, APausedGameDoesNothing) {
    setFlags({100, 105, 106, 107, 108, 109, 110}, true);
    TestGame* game = load(3);
    game->suspend();
    EXPECT_TRUE(game->requestStep(cQelDiceGame::REQUEST_TURN));
    game->update();
    EXPECT_EQ(game->getEventState(), cQelDiceGame::EventState::IDLE);
    EXPECT_FALSE(game->getActionControl()->isSystemInstruction());
    game->resume();
    game->update();
    EXPECT_TRUE(game->getActionControl()->isSystemInstruction());
}

TEST_F(DiceGame, WhatADeletedGameLeavesInTheSeat) {
    setFlags({100, 105, 106, 107, 108, 109, 110}, true);
    // Deleted while paused: flag 111 stays, and the next game restores the
    // groups.
    load(3)->suspend();
    delete mGame;
    mGame = nullptr;
    EXPECT_TRUE(mSeat.getDiceFlag(111));
    setFlags({108, 109}, false);
    TestGame next(0);
    EXPECT_FALSE(mSeat.getDiceFlag(111));
    EXPECT_TRUE(mSeat.getDiceFlag(108));
    EXPECT_TRUE(mSeat.getDiceFlag(109));
    // Deleted while running: flag 111 is cleared.
    mSeat.setDiceFlag(111, true);
    {
        TestGame running(0);
        mSeat.setDiceFlag(111, true);
    }
    EXPECT_FALSE(mSeat.getDiceFlag(111));
}

TEST_F(DiceGame, TheRemainingValueAtTheFirstSquareOfAnArea) {
    EXPECT_EQ(cQelDiceGame::areaOf(24, std::array<u32, 4>{25, 25, 25, 25}.data()), 0);
    EXPECT_EQ(cQelDiceGame::areaOf(75, std::array<u32, 4>{25, 25, 25, 25}.data()), 3);
    EXPECT_EQ(cQelDiceGame::areaOf(60, std::array<u32, 4>{25, 25, 25, 25}.data()), 2);
    setFlags({100, 105, 106, 107, 108, 109, 110}, true);
    load(50);
    EXPECT_EQ(mSeat.getMapValue(), 50u) << "100 minus the first square of area 3";
}

TEST_F(DiceGame, AFortressSceneWithoutACameraKeepsTheSeatsCamera) {
    // The stage scheduler of the piece's area, the fortress's scene and clock.
    for (const char* path :
         {"st\\sugo\\map1\\area02\\sch\\area02_s01", uQelDiceSchTower::kScenePath, uQelDiceSchTower::kBattleClock})
        mBoard.putTimeline(path, 120);
    setFlags({100, 101, 103, 105, 106, 107, 108, 109, 110}, true);
    mSeat.setBoardPosition(38);
    auto* game = new SceneGame(0);
    mGame = game;
    for (u32 n = 0; !game->init() && n < 50; ++n) {}
    ASSERT_TRUE(stopAtTheFortress(game));
    ASSERT_TRUE(game->requestStep(cQelDiceGame::REQUEST_FORTRESS));
    // The scene takes its tracks in its first move and finds no camera; the
    // fortress is uncovered all the same.
    using M = cQelDiceGame::MainState;
    for (u32 i = 0; i < 20 && game->mUncovers == 0; ++i) {
        game->getPiece()->move();
        game->update();
        mUnits.moveLine(5);  // the schedulers' line: the stage's, the scene's and its clock
    }
    EXPECT_EQ(game->mUncovers, 1u) << "main state " << static_cast<s32>(game->getMainState());
    EXPECT_NE(game->getMainState(), M::FORTRESS_WAIT_CAMERA);
}

TEST_F(DiceGame, AFortressResultSceneWithoutACameraIsReady) {
    for (const char* path :
         {uQelDiceSchTower::kScenePath, uQelDiceSchTowerResult::kWinClock, uQelDiceSchTowerResult::kDrawClock})
        mBoard.putTimeline(path, 120);
    // A battle under way when the game was created again: its result is next.
    setFlags({100, 101, 105, 106, 107}, true);
    setFlags({108, 109, 110}, false);
    mSeat.setBoardPosition(40);
    auto* game = new ResultSceneGame(0);
    mGame = game;
    for (u32 n = 0; !game->init() && n < 50; ++n) {}
    for (u32 i = 0; i < 10 && !game->isFortressResult(); ++i) {
        game->update();
        mUnits.moveLine(5);  // the result scene takes its tracks
    }
    EXPECT_TRUE(game->isFortressResult()) << "main state " << static_cast<s32>(game->getMainState());
}

TEST_F(DiceGame, AGoalSceneWithoutACameraKeepsTheSeatsCamera) {
    for (const char* path : {"st\\sugo\\map1\\area04\\sch\\area04_s01", uQelDiceSchStage05::kPath})
        mBoard.putTimeline(path, 120);
    setFlags({100, 101, 103, 105, 106, 107, 108, 109, 110}, true);
    TestGame* game = load(96);
    ASSERT_TRUE(moveUntil(
        game, 10, [game] { return game->isGoalReached(); }, 600));
    ASSERT_TRUE(game->requestStep(cQelDiceGame::REQUEST_GOAL));
    using M = cQelDiceGame::MainState;
    for (u32 i = 0; i < 600 && game->mUncovers == 0; ++i) {
        game->getPiece()->move();
        game->update();
        mUnits.moveLine(uQelDiceSchStage05::kMoveLine);  // the goal scene takes its tracks
    }
    EXPECT_EQ(game->mUncovers, 1u) << "main state " << static_cast<s32>(game->getMainState());
    EXPECT_NE(game->getMainState(), M::GOAL_WAIT_CAMERA);
}
