// The dice course (areas, markers, blocks) and the action control that
// turns a die into the piece's actions on it.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/dice/cQelDiceActionControl.h"
#include "game/satellite/dice/cQelDiceCourse.h"
#include "game/satellite/dice/uQelDiceBlock.h"
#include "game/satellite/dice/uQelDicePanel.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// Builds a small course in a test board folder, checks the course object made from it, then drives
// the action control that turns a roll into commands for the piece. The fixture puts the course
// and node data in place first, since a course loads them as it is made. For the control, a forced
// die value goes in, the squares ahead are examined, and the resulting list can be read both from
// the control and from the seat's action words. The seat also holds the used-block flags and the
// dice stock, so what one step leaves there decides what the next one does.
class DiceCourse : public ::testing::Test, public DiceSeatFixture {
protected:
    // Areas of 20, 25, 25 and 30 squares; lucky squares 3, 5, 12, 30 and
    // 99, fortresses 10 and 60, square 7 without a panel.
    void SetUp() override {
        // The two middle areas keep the description's own 25, so the four add up to the 100
        // squares of the course.
        mDesc.mArea[0] = 20;
        mDesc.mArea[3] = 30;
        // Pairs of square and panel kind: 3 is lucky, 4 is a fortress and 0 leaves the square
        // without a panel.
        mDesc.mKinds = {{3, 3}, {5, 3}, {7, 0}, {10, 4}, {12, 3}, {30, 3}, {60, 4}, {99, 3}};
        mDesc.mEvents = {{10, 4}, {60, 5}};
        mBoard.putCourse(mDesc);
        mBoard.putNodes();
    }
    // The caller owns the course and has to delete it, which also kills the markers and blocks it
    // made.
    cQelDiceCourse* make(s32 position, s32 station = 0) {
        return new cQelDiceCourse(QelDiceSeat::viewOf(station), station, position, BoardFolder::kCourse,
                                  BoardFolder::kNode, nullptr, nullptr);
    }
    CourseDesc mDesc;
};

}  // namespace

TEST_F(DiceCourse, TheAreaOfThePositionIsBuilt) {
    struct Case {
        s32 position, first, last, squares;
    };
    // An area starts at the sum of the areas before it, so the fourth starts at 20 + 25 + 25 = 70
    // and ends at 70 + 30 - 1 = 99. Position 120 is past the last square and still gets the fourth
    // area.
    const Case cases[] = {{0, 0, 19, 20},   {19, 0, 19, 20},  {20, 20, 44, 25}, {69, 45, 69, 25},
                          {70, 70, 99, 30}, {99, 70, 99, 30}, {120, 70, 99, 30}};
    for (const Case& c : cases) {
        cQelDiceCourse* course = make(c.position);
        EXPECT_EQ(course->getFirstSquareOfArea(c.position), c.first) << c.position;
        EXPECT_EQ(course->getLastSquareOfArea(c.position), c.last) << c.position;
        EXPECT_EQ(course->getAreaSquares(), c.squares) << c.position;
        delete course;
    }
    cQelDiceCourse* course = make(0);
    EXPECT_EQ(course->getLastSquareOfArea1(), 19);
    EXPECT_EQ(course->getLastSquareOfArea2(), 44);
    EXPECT_EQ(course->getLastSquareOfArea3(), 69);
    EXPECT_EQ(course->getFirstSquareOfArea4(), 70);
    EXPECT_EQ(course->getLastSquare(), 99);
    EXPECT_EQ(course->getPanelId(10), 4);
    EXPECT_EQ(course->getPanelEvent(60), 5);
    EXPECT_FLOAT_EQ(course->getPosition(9).z, 27.0f);
    EXPECT_EQ(course->getPosition(9).w, 0.0f);
    EXPECT_FLOAT_EQ(course->getArriveAngle(9), 18.0f);
    // -1 and 100 lie just outside 0 to 99; both read as 0, the id given to a square without a
    // panel, instead of reaching past the table.
    EXPECT_EQ(course->getPanelId(-1), 0);
    EXPECT_EQ(course->getPanelId(100), 0);
    delete course;
}

TEST_F(DiceCourse, MarkersAndBlocksOfTheArea) {
    // The flag has to be set before the course is made: the blocks are already chosen when the
    // constructor returns.
    mSeat.setDiceFlag(5, true);  // the block of square 5 was used in an earlier game
    cQelDiceCourse* course = make(2, 1);
    // Square 0 and 7 have no marker; the others of area 1 have one each.
    EXPECT_EQ(course->getPanel(0), nullptr);
    EXPECT_EQ(course->getPanel(7), nullptr);
    ASSERT_NE(course->getPanel(3), nullptr);
    EXPECT_STREQ(course->getPanel(3)->getModelPath(), cQelDiceCourse::kLuckyModel);
    EXPECT_STREQ(course->getPanel(10)->getModelPath(), cQelDiceCourse::kFortressModel);
    EXPECT_STREQ(course->getPanel(11)->getModelPath(), cQelDiceCourse::kPlainModel);
    EXPECT_EQ(course->getPanel(11)->getIndex(), 11);
    // Squares of other areas have no marker of this course.
    EXPECT_EQ(course->getPanel(30), nullptr);
    // Square 30 is lucky and 23 is plain, so it is the area and not the kind that leaves them out:
    // area 1 ends at 19.
    EXPECT_EQ(course->getPanel(23), nullptr);

    // Blocks on squares 3 and 12; square 5's was used.
    ASSERT_EQ(course->getBlockCount(), 2);
    // getBlock takes an index among the blocks that were made, not a square; block 0 is the one on
    // square 3.
    uQelDiceBlock* block = course->getBlock(0);
    ASSERT_NE(block, nullptr);
    EXPECT_FLOAT_EQ(block->getModelPosition().y, 6.0f + uQelDiceBlock::kModelHeight);

    // Everything is on line 12 with the odd seat's groups, hidden until shown.
    for (cUnit* u : {static_cast<cUnit*>(course->getPanel(3)), static_cast<cUnit*>(block)}) {
        EXPECT_EQ(u->getMoveLine(), cQelDiceCourse::kUnitLine);
        EXPECT_EQ(u->getUnitGroup(), 0x680000ull);
    }
    EXPECT_FALSE(course->getPanel(3)->getFlags() & cUnit::FLAG_DISPLAY);
    course->setVisible(true);
    EXPECT_TRUE(course->getPanel(3)->getFlags() & cUnit::FLAG_DISPLAY);
    EXPECT_TRUE(block->getFlags() & cUnit::FLAG_DISPLAY);
    course->setVisible(false);
    EXPECT_FALSE(block->getFlags() & cUnit::FLAG_DISPLAY);
    EXPECT_TRUE(course->areAllPanelsAlive());

    // Deleting the course kills what it made.
    cUnit* panel = course->getPanel(3);
    // The marker's pointer has to be fetched before this, because the course can no longer be
    // asked for it afterwards.
    delete course;
    EXPECT_FALSE(panel->isAlive());
    EXPECT_FALSE(block->isAlive());
}

// hitBlock returns 3 when the hit is taken and 2 when it is refused. A hit needs a lucky kind, a
// square with a block and a block not yet used; only then are the medals stored and the square
// marked as used.
TEST_F(DiceCourse, ABlockIsHitOnce) {
    cQelDiceCourse* course = make(0);
    uQelDiceBlock* block = course->getBlock(0);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(course->isBlockUsed(3));
    EXPECT_EQ(course->hitBlock(3, 2, 6, 10), 2) << "not a lucky kind";
    EXPECT_EQ(course->hitBlock(4, 3, 6, 10), 2) << "no block there";
    EXPECT_EQ(course->hitBlock(3, 3, 6, 15), 3);
    EXPECT_TRUE(block->isHit());
    EXPECT_EQ(block->getMedals(), 15u);
    EXPECT_TRUE(course->isBlockUsed(3));
    EXPECT_EQ(course->hitBlock(3, 3, 6, 20), 2) << "used";
    // The refused hit offered 20 medals; the block keeps the 15 of the first.
    EXPECT_EQ(block->getMedals(), 15u);
    // No frame has run since the hit, so even the block that was hit is not finished yet.
    EXPECT_FALSE(course->isBlockFinished(3, 3));
    EXPECT_FALSE(course->isBlockFinished(3, 4));
    EXPECT_FALSE(course->isBlockFinished(5, 3));
    delete course;
}

TEST_F(DiceCourse, AreaCountsBeyondTheCourseStayInIt) {
    CourseDesc d;
    // Close to the top of u32: read as signed it is -16, and adding the next area's 90 wraps to
    // 74. Area ends summed without a limit would therefore come out too small or negative.
    d.mArea[0] = 0xFFFFFFF0u;
    d.mArea[1] = 90;
    d.mArea[2] = 200;
    d.mArea[3] = 500;
    d.mKinds = {{99, 3}};
    mBoard.putCourse(d);
    for (s32 position : {0, 50, 99}) {
        cQelDiceCourse* course = make(position);
        EXPECT_LE(course->getAreaSquares(), cQelDiceCourse::kSquares);
        // Square 99 is the one lucky square here, so more than one block would mean squares were
        // visited twice or read from outside the course.
        EXPECT_LE(course->getBlockCount(), 1);
        delete course;
    }
}

TEST_F(DiceCourse, AMissingCourseFileEndsTheProgram) {
    // EXPECT_EXIT runs the constructor in a child process, so the exit does not end the test run.
    // The exit code has to be 1 and the error output has to contain the missing path's name, for
    // the course file here and the node file below.
    EXPECT_EXIT(new cQelDiceCourse(1, 0, 0, "st\\sugo\\prog\\none", BoardFolder::kNode, nullptr, nullptr),
                testing::ExitedWithCode(1), "none");
    EXPECT_EXIT(new cQelDiceCourse(1, 0, 0, BoardFolder::kCourse, "st\\sugo\\prog\\none", nullptr, nullptr),
                testing::ExitedWithCode(1), "none");
}

// ---- action control ----

namespace {

// Adds a control with a course of area 1 and a stocked seat. Tests call init() themselves, because
// some have to fill the seat's action words before it.
class DiceAction : public DiceCourse {
protected:
    void SetUp() override {
        DiceCourse::SetUp();
        // With both ends of the range at 20 the block lottery can give nothing but 20 medals,
        // which lets the tests name the exact count.
        mPayout.mRange.mLower = 20.0f;
        mPayout.mRange.mUpper = 20.0f;
        mPayout.mResult = 20;
        mControl.setup(0, &mPayout);
        mCourse = make(0);
        mControl.setCourse(mCourse);
        // A turn does not start on an empty stock, so the seat gets more dice than any test here
        // uses.
        for (u32 i = 0; i < 20; ++i) mSeat.addDice();
    }
    void TearDown() override { delete mCourse; }
    // A turn from the square with a forced D1-6 value: the list it builds.
    void turn(s32 from, s32 value) {
        // The control must have had its init() before this, or the update below starts nothing.
        // Instruction and acceptance are both given before the update, since a turn needs the two
        // together.
        mControl.setDebugDie(cQelDiceActionControl::DICE_D6, true, value);
        mControl.setPosition(from);
        mControl.raiseSystemInstruction();
        mControl.setPlayerAccept(true);
        mControl.update();
    }
    // Reads the slots without taking anything from them. Type 0 marks an empty slot and is left
    // out, so an empty result means no command is waiting.
    std::vector<std::array<s32, 3>> list() const {
        std::vector<std::array<s32, 3>> out;
        for (u32 i = 0; i < 4; ++i) {
            const auto& c = mControl.getCommand(i);
            if (c.eActionType) out.push_back({c.eActionType, c.iParam[0], c.iParam[1]});
        }
        return out;
    }
    // Declared before the control, which is given its address, so that it is destroyed after it.
    cQelPayoutDicegame mPayout;
    cQelDiceActionControl mControl;
    cQelDiceCourse* mCourse = nullptr;
};

using Commands = std::vector<std::array<s32, 3>>;

}  // namespace

TEST_F(DiceAction, TheWeightTablesAreUniform) {
    struct Case {
        s32 kind;
        u32 value;
        u32 index;
    };
    // The 32-bit range is cut into equal shares, rounded down, and a share's upper bound still
    // belongs to it. For six faces the share is 0x2aaaaaaa: that value gives index 0 and the next
    // one index 1. Five shares make 0xd5555552, so that is still index 4 and 0xd5555553 is index
    // 5. What rounding leaves at the top, up to 0xFFFFFFFF, goes to the last index.
    const Case cases[] = {
        {0, 0, 0},          {0, 0x2aaaaaaa, 0}, {0, 0x2aaaaaab, 1}, {0, 0xFFFFFFFF, 5}, {0, 0xd5555552, 4},
        {0, 0xd5555553, 5}, {1, 0x55555555, 0}, {1, 0x55555556, 1}, {1, 0xFFFFFFFF, 2}, {2, 0x19999999, 0},
        {2, 0xFFFFFFFF, 9}, {2, 0xe6666667, 9}, {3, 0xaaaaaaaa, 1}, {3, 0xaaaaaaab, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(cQelDiceActionControl::pickIndex(c.kind, c.value), c.index) << c.value;

    // Every face comes up, and nothing else.
    cQelDiceActionControl control;
    // One generator for each kind of die, with fixed seeds, so the rolls below are the same on
    // each run.
    control.setGenerator(0, new VxRandom(7));
    control.setGenerator(1, new VxRandom(8));
    control.setGenerator(2, new VxRandom(9));
    control.setGenerator(3, new VxRandom(10));
    const s32 faces[4][2] = {{1, 6}, {4, 6}, {1, 10}, {1, 3}};
    for (s32 kind = 0; kind < 4; ++kind) {
        // 600 rolls give a face of the ten-sided die about 60 hits on average, enough for the
        // check that no face stays at zero.
        for (u32 i = 0; i < 600; ++i) {
            const s32 v = control.roll(kind);
            ASSERT_GE(v, faces[kind][0]);
            ASSERT_LE(v, faces[kind][1]);
        }
        EXPECT_EQ(control.getDrawCount(kind), 600u);
        for (s32 v = faces[kind][0]; v <= faces[kind][1]; ++v) EXPECT_GT(control.getResultCount(kind, v), 0u);
    }
    // There is no die of kind 7; the roll falls back to 1.
    EXPECT_EQ(control.roll(7), 1);
}

// A forced value goes through the same counting as a drawn one, so draw and result counts hold for
// both.
TEST_F(DiceAction, DebugValuesAreCountedAndKeptOnTheDie) {
    cQelDiceActionControl control;
    control.setDebugDie(cQelDiceActionControl::DICE_D6, true, 3);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(control.roll(0), 3);
    EXPECT_EQ(control.getDrawCount(0), 5u);
    EXPECT_EQ(control.getResultCount(0, 3), 5u);
    control.setDebugDie(cQelDiceActionControl::DICE_D456, true, 5);
    EXPECT_EQ(control.roll(1), 5);
    // Values off the die take its nearest face.
    control.setDebugDie(cQelDiceActionControl::DICE_D456, true, 1);
    EXPECT_EQ(control.roll(1), 4);
    // 40 is above the ten-sided die's faces and becomes 10, just as 1 became 4 on the die that
    // starts at 4.
    control.setDebugDie(cQelDiceActionControl::DICE_D10, true, 40);
    EXPECT_EQ(control.roll(2), 10);
}

TEST_F(DiceAction, TheListOfATurn) {
    struct Case {
        const char* what;
        s32 from, value;
        Commands expected;
    };
    // Lucky 3 and 5 (block of 20 medals), fortress 10, nothing on 7.
    const Case cases[] = {
        {"plain landing", 0, 1, {{1, 1, 0}}},
        {"lucky landing", 0, 3, {{1, 3, 0}, {5, 6, 20}}},
        {"lucky passed", 2, 4, {{1, 4, 0}}},
        {"fortress passed", 6, 6, {{1, 6, 0}, {6, 0xff, 20}}},
        {"fortress landing", 4, 6, {{1, 6, 0}, {6, 0xff, 20}}},
        {"fortress ends the list before the lucky landing", 8, 4, {{1, 4, 0}, {6, 0xff, 20}}},
        {"squares past the last are not examined", 95, 6, {{1, 6, 0}, {5, 6, 20}}},
    };
    for (const Case& c : cases) {
        cQelDiceActionControl control;
        control.setup(0, &mPayout);
        // This course was built for area 1 and has no block unit on 99, yet the last case expects
        // a block command there: the list goes by the panel kinds of the whole course.
        control.setCourse(mCourse);
        // The last case's list is over.
        for (u32 i = 0; i < 4; ++i) mSeat.setActionWord(i, 0);
        // The action words have to be cleared before this call, because init() takes words it
        // finds there as a stored list and would replay them instead of rolling.
        control.init();
        control.setDebugDie(0, true, c.value);
        control.setPosition(c.from);
        control.raiseSystemInstruction();
        control.setPlayerAccept(true);
        // A case stops after its update and never finishes its turn, so the die use it opened is
        // settled here before the next one.
        mSeat.takeDiceUse();
        mSeat.finishDiceUse();
        control.update();
        Commands got;
        for (u32 i = 0; i < 4; ++i) {
            const auto& k = control.getCommand(i);
            if (k.eActionType) got.push_back({k.eActionType, k.iParam[0], k.iParam[1]});
        }
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(control.getRollStart(), c.from) << c.what;
        // The list is in the seat from the start.
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(mSeat.getActionWord(i), control.getCommand(i).toWord()) << c.what;
    }
}

// Square 3 would give a block command, but its block is used before the turn; the landing then
// adds nothing and no medals are drawn for it.
TEST_F(DiceAction, AUsedBlockGivesOnlyTheMove) {
    mControl.init();
    mCourse->hitBlock(3, 3, 6, 20);
    turn(0, 3);
    EXPECT_EQ(list(), (Commands{{1, 3, 0}}));
    EXPECT_EQ(mControl.getBlockLotteryCount(), 0u);
}

TEST_F(DiceAction, ATurnWaitsForEverythingItNeeds) {
    mControl.init();
    mControl.setDebugDie(0, true, 3);
    mControl.setPosition(0);
    struct Case {
        const char* what;
        bool instruction, accept;
    };
    // Without the instruction or the piece's acceptance, nothing starts.
    for (const Case& c : {Case{"no instruction", false, true}, Case{"piece busy", true, false}}) {
        // This control has no course: a turn that is held back must not get as far as needing one.
        cQelDiceActionControl control;
        control.setup(0, &mPayout);
        control.init();
        if (c.instruction) control.raiseSystemInstruction();
        control.setPlayerAccept(c.accept);
        control.update();
        EXPECT_FALSE(control.isListActive()) << c.what;
        EXPECT_EQ(control.getDrawCount(0), 0u) << c.what;
    }
    // Without init neither.
    cQelDiceActionControl uninit;
    uninit.setup(0, &mPayout);
    uninit.raiseSystemInstruction();
    uninit.setPlayerAccept(true);
    uninit.update();
    EXPECT_FALSE(uninit.isListActive());

    // An empty stock: the turn does not start and the request stays open.
    cQelDataSatellite empty;
    // The override points at a local, so it has to be set back before the test returns. The checks
    // in between are EXPECT and not ASSERT, so a failure cannot leave the test early.
    QelDiceSeat::setOverride(&empty, &empty);
    turn(0, 3);
    EXPECT_FALSE(mControl.isListActive());
    EXPECT_TRUE(mControl.isSystemInstruction());
    QelDiceSeat::setOverride(&mSeat, &mSeat);
    // The instruction is not raised again: the request left open by the empty stock is enough to
    // start the turn now.
    mControl.update();
    EXPECT_TRUE(mControl.isListActive());
}

// Follows a turn from its list to its end. It ends only when no command waits or runs and
// finishTurn() is called; the die then leaves the stock.
TEST_F(DiceAction, ThePieceTakesTheCommandsAndEndsTheTurn) {
    mControl.init();
    const u32 stock = mSeat.getDiceStock();
    turn(0, 3);
    ASSERT_EQ(list(), (Commands{{1, 3, 0}, {5, 6, 20}}));
    // A second update in the same turn builds nothing more.
    mControl.update();
    EXPECT_EQ(mControl.getDrawCount(0), 1u);

    EXPECT_TRUE(mControl.hasWaitingCommand());
    auto move = mControl.takeCommand();
    EXPECT_EQ(move.eActionType, 1);
    EXPECT_TRUE(mControl.isCommandRunning());
    // The block command is still queued, but while the move runs it does not count as waiting.
    EXPECT_FALSE(mControl.hasWaitingCommand());
    EXPECT_EQ(mControl.takeCommand().eActionType, 0) << "one command at a time";
    mControl.commandDone();
    mControl.finishTurn();
    EXPECT_TRUE(mControl.isListActive()) << "a command is still waiting";
    auto block = mControl.takeCommand();
    EXPECT_EQ(block.eActionType, 5);
    EXPECT_EQ(block.iParam[1], 20);
    // Taking a command empties its slot, so nothing is left to read although the block is still
    // running.
    EXPECT_EQ(list(), Commands{});
    mControl.commandDone();
    // The die is taken once the cockpit has shown it leave the stock.
    mSeat.takeDiceUse();
    mControl.finishTurn();
    EXPECT_FALSE(mControl.isListActive());
    EXPECT_FALSE(mControl.isSystemInstruction());
    EXPECT_EQ(mSeat.getDiceStock(), stock - 1);
}

TEST_F(DiceAction, AStoredListIsReplayedWithoutARoll) {
    cQelDiceActionControl::sCommand move{1, {2, 0}};
    cQelDiceActionControl::sCommand block{5, {6, 200}};
    // The words go in before init(), which is what picks up a stored list.
    mSeat.setActionWord(0, move.toWord());
    mSeat.setActionWord(1, block.toWord());
    mControl.init();
    EXPECT_TRUE(mControl.hasStartupList());
    EXPECT_EQ(list(), Commands{}) << "nothing is taken before the turn";
    // The forced 5 would give a move of 5. The move of 2 below can only come from the stored list,
    // and the counts of 0 show that neither die nor medals were drawn again.
    turn(0, 5);
    EXPECT_TRUE(mControl.isListActive());
    EXPECT_FALSE(mControl.hasStartupList());
    EXPECT_EQ(list(), (Commands{{1, 2, 0}, {5, 6, 200}}));
    EXPECT_EQ(mControl.getDrawCount(0), 0u);
    EXPECT_EQ(mControl.getBlockLotteryCount(), 0u);
    // The next turn rolls again.
    mControl.takeCommand();
    mControl.commandDone();
    mControl.takeCommand();
    mControl.commandDone();
    mSeat.takeDiceUse();
    mControl.finishTurn();
    // No second init() here: a stored list serves one turn, and the control then goes back to
    // rolling.
    turn(0, 1);
    EXPECT_EQ(list(), (Commands{{1, 1, 0}}));
    EXPECT_EQ(mControl.getDrawCount(0), 1u);
}

TEST_F(DiceAction, MedalCountsKeepToTheirByte) {
    // The seat word holds the count in one byte: read unsigned, and a
    // count beyond it is held at 255 rather than wrapped.
    struct Case {
        u32 word;
        s32 type, p0, p1;
    };
    // The low byte is the type and the next two are the parameters; the top byte is dropped, as
    // 0x12 is in the last case. 200 and 255 have their high bit set, and read as signed they would
    // be -56 and -1.
    const Case cases[] = {{0x00ff0506, 6, 5, 255}, {0x00c80605, 5, 6, 200}, {0x12345678, 0x78, 0x56, 0x34}};
    for (const Case& c : cases) {
        auto k = cQelDiceActionControl::sCommand::fromWord(c.word);
        EXPECT_EQ(k.eActionType, c.type);
        EXPECT_EQ(k.iParam[0], c.p0);
        EXPECT_EQ(k.iParam[1], c.p1);
    }
    mControl.init();
    // 300 does not fit the byte: wrapped it would be 300 - 256 = 44, held it is 255.
    mControl.setDebugBlockMedals(true, 300);
    turn(0, 3);
    EXPECT_EQ(list(), (Commands{{1, 3, 0}, {5, 6, 255}}));
}
