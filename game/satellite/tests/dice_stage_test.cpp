// The stage loader and the four stages: archive lists, what a stage builds
// and shows, its events, and the idle rules of the decoration models.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/cQelArchive.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/cQelDiceCourse.h"
#include "game/satellite/dice/cQelDiceStage.h"
#include "game/satellite/dice/uQelDiceMobTobin.h"
#include "game/satellite/dice/uQelDiceSchStage.h"
#include "game/satellite/dice/uQelDiceStageObj.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// Puts a decoration model under the test's control, whatever its class T. No resources are loaded,
// mOver decides whether the current motion has ended, mDraws supplies the random numbers, and
// mMotions keeps each motion played, in order.
template <class T>
class Steered : public T {
public:
    std::vector<u32> mMotions;
    bool mOver = false;
    std::vector<u32> mDraws;
    // Runs one move directly, so the model needs no place in a unit list and can live on the
    // stack.
    void step() { T::move(); }

protected:
    void loadResources() override {}
    void playMotion(u32 motion) override {
        mMotions.push_back(motion);
        // The call names the common base, so its own handling still runs after the recording. An
        // override of playMotion in T itself would be passed over.
        uQelDiceStageObj::playMotion(motion);
    }
    bool isMotionOver() override { return mOver; }
    u32 drawRandom() override {
        // Draws are taken from the front in the order given, and an exhausted list goes on giving
        // 0.
        if (mDraws.empty()) return 0;
        const u32 v = mDraws.front();
        mDraws.erase(mDraws.begin());
        return v;
    }
};

class DiceStage : public ::testing::Test, public DiceSeatFixture {
protected:
    void SetUp() override {
        mBoard.putCourse(CourseDesc{});
        mBoard.putNodes();
    }
};

}  // namespace

TEST_F(DiceStage, TheLoaderKeepsAGivenArchiveListOrRequestsItsOwn) {
    cQelArchive* given = createArchiveList("cQelArchiveDiceMap1Area1");
    cQelDiceStageLoader withList(0, given);
    EXPECT_EQ(withList.getArchive(), given);
    // The list was created empty, so a count still at 0 shows that the loader took it over without
    // filling it.
    EXPECT_EQ(given->getEntryCount(), 0u) << "not requested again";
    const char* names[4] = {"cQelArchiveDiceMap1Area1", "cQelArchiveDiceMap1Area2", "cQelArchiveDiceMap1Area3",
                            "cQelArchiveDiceMap1Area4"};
    for (s32 id = 0; id < 4; ++id) {
        cQelDiceStageLoader own(id, nullptr);
        ASSERT_NE(own.getArchive(), nullptr);
        EXPECT_STREQ(own.getArchive()->getDTI()->getName(), names[id]);
        EXPECT_GT(own.getArchive()->getEntryCount(), 0u) << "requested";
        EXPECT_TRUE(own.isArchiveLoaded()) << "no archive manager here";
    }
    // Only ids 0 to 3 have a stage. With 7 the loader can still be constructed, but it holds no
    // archive and creates no stage.
    cQelDiceStageLoader none(7, nullptr);
    EXPECT_EQ(none.getArchive(), nullptr);
    EXPECT_EQ(none.createStage(1, 0, 0, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(DiceStage, EachStageBuildsItsAreaAndItsObjects) {
    struct Case {
        s32 id, position;
        const char* name;
        u32 objects;
        s32 first;
    };
    // Each position lies in the area of its id, 25 squares to an area: 30 / 25 gives id 1 with
    // first square 25, and 99 / 25 gives id 3 with first square 75.
    const Case cases[] = {
        {0, 3, "stage01", 6, 0}, {1, 30, "stage02", 3, 25}, {2, 50, "stage03", 5, 50}, {3, 99, "stage04", 8, 75}};
    for (const Case& c : cases) {
        // Declared before the loader, so it is destroyed after it and outlives the stage that was
        // given its address.
        cQelDiceCamera camera(64, 1);
        auto* piece = new uQelDiceMobTobin();
        mUnits.addUnit(12, piece, 0);
        cQelDiceStageLoader loader(c.id, nullptr);
        cQelDiceStage* stage = loader.createStage(64, 1, c.position, &camera, nullptr, piece);
        ASSERT_NE(stage, nullptr);
        EXPECT_STREQ(stage->getName(), c.name);
        EXPECT_EQ(stage->getObjectCount(), c.objects);
        EXPECT_EQ(stage->getCourse()->getFirstSquareOfArea(c.position), c.first);
        EXPECT_TRUE(stage->isReady());
        uQelDiceSchStage* scheduler = stage->getScheduler();
        ASSERT_NE(scheduler, nullptr);
        EXPECT_STREQ(scheduler->getPath(), cQelDiceStageLoader::kPaths[c.id][0]);
        EXPECT_EQ(scheduler->getMoveLine(), 5u);
        // Station 1 gives this group value, and the objects below must carry the same one. Station
        // 0 gives 0x540000, as the stage three test shows.
        EXPECT_EQ(scheduler->getUnitGroup(), 0x680000ull);
        for (u32 i = 0; i < stage->getObjectCount(); ++i) {
            uQelDiceStageObj* obj = stage->getObject(i);
            EXPECT_EQ(obj->getMoveLine(), 12u);
            EXPECT_EQ(obj->getUnitGroup(), 0x680000ull);
            EXPECT_FALSE(obj->getFlags() & cUnit::FLAG_DISPLAY) << "hidden until shown";
        }
        // Starting places the piece and points the camera at it.
        stage->start(c.position, true);
        // The piece and the camera must agree on the square, and the piece must no longer wait for
        // its stage, or it would not take its turn.
        EXPECT_EQ(piece->getSquare(), c.position);
        EXPECT_FALSE(piece->isWaitingForStage());
        EXPECT_EQ(camera.getSquare(), c.position);
        EXPECT_EQ(camera.getMode(), cQelDiceCamera::MODE_COURSE);
        stage->setVisible(true);
        for (u32 i = 0; i < stage->getObjectCount(); ++i)
            EXPECT_TRUE(stage->getObject(i)->getFlags() & cUnit::FLAG_DISPLAY);
        EXPECT_TRUE(scheduler->getFlags() & cUnit::FLAG_DISPLAY);
        stage->setVisible(false);
        EXPECT_FALSE(scheduler->getFlags() & cUnit::FLAG_DISPLAY);
    }
}

TEST_F(DiceStage, StageThreeTurnsItsFourCreaturesOnAllAxes) {
    cQelDiceStageLoader loader(2, nullptr);
    // Camera, action control and piece may all be null when a stage is created.
    cQelDiceStage* stage = loader.createStage(1, 0, 50, nullptr, nullptr, nullptr);
    for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(stage->getObject(i)->desc().mThreeAngles) << i;
    EXPECT_FALSE(stage->getObject(4)->desc().mThreeAngles);
    EXPECT_EQ(stage->getScheduler()->getUnitGroup(), 0x540000ull) << "an even station's groups";
}

TEST_F(DiceStage, ReleaseKillsTheSchedulerAndTheObjects) {
    cQelDiceStageLoader loader(1, nullptr);
    cQelDiceStage* stage = loader.createStage(1, 0, 30, nullptr, nullptr, nullptr);
    uQelDiceSchStage* scheduler = stage->getScheduler();
    // Index 2 is the last of this stage's three objects. Both pointers are fetched before the
    // release, because getObject gives null afterwards.
    uQelDiceStageObj* obj = stage->getObject(2);
    stage->release();
    EXPECT_FALSE(scheduler->isAlive());
    EXPECT_FALSE(obj->isAlive());
    EXPECT_EQ(stage->getObject(2), nullptr);
    stage->release();  // nothing left: nothing happens
}

TEST_F(DiceStage, AMissingSchedulerEndsTheProgram) {
    cQelDiceStageLoader loader(0, nullptr);
    loader.createStage(1, 0, 0, nullptr, nullptr, nullptr);
    // The fixture supplies a course and nodes but no timeline. Creating the stage still works, and
    // the first frame is what exits, with code 1 and the path in the error output. The frame runs
    // in the death test's child process, so the test program itself goes on.
    EXPECT_EXIT(frame(), testing::ExitedWithCode(1), "area01_s01");
}

TEST_F(DiceStage, IdleRulesOfTheDecorationModels) {
    // Lead and follow-up once, then leads only.
    Steered<uQelDiceStage04Obj03> rumbo;
    rumbo.mDraws = {2, 1, 3};
    rumbo.startup();
    rumbo.mOver = true;
    rumbo.step();
    rumbo.step();
    rumbo.step();
    // Startup plays the first motion and each step one more: 38 is the lead, 39 its follow-up,
    // then 37 and 80 are leads without one. The control word at 1 marks that the follow-up has
    // been used.
    EXPECT_EQ(rumbo.mMotions, (std::vector<u32>{38, 39, 37, 80}));
    EXPECT_EQ(rumbo.getControl(), 1);

    // Motions 1 and 0 in turn, for ever.
    Steered<uQelDiceStage02Obj02> grebo;
    grebo.startup();
    // Stays true from here on, so each step finds the motion over and starts the next: one motion
    // from startup and four from the steps make five.
    grebo.mOver = true;
    for (u32 i = 0; i < 4; ++i) grebo.step();
    EXPECT_EQ(grebo.mMotions, (std::vector<u32>{0, 1, 0, 1, 0}));

    // Back to the stored place at the end of each motion.
    Steered<uQelDiceStage01Obj01> moffo;
    moffo.setPlacement({1, 0, vxVector(41, 4, 53), vxVector(0, -90, 0)});
    moffo.mDraws = {4, 2};
    moffo.startup();
    EXPECT_EQ(moffo.mMotions, std::vector<u32>{1});
    // Moves the model off its stored place, as otherwise the check of z against 53 would pass even
    // if nothing were restored.
    moffo.mPos = vxVector(0, 0, 0);
    moffo.mOver = true;
    moffo.step();
    EXPECT_EQ(moffo.mMotions.back(), 2u);
    EXPECT_FLOAT_EQ(moffo.mPos.z, 53.0f);

    // A control word no rule uses keeps the motion.
    Steered<uQelDiceStage04Obj02> selka;
    selka.startup();
    selka.setControl(5);
    selka.mOver = true;
    selka.step();
    // The one entry is the startup motion: although it is over, the step neither replays it nor
    // picks another.
    EXPECT_EQ(selka.mMotions.size(), 1u);
}

TEST_F(DiceStage, EventZeroMovesOnlyTheAreaOneBackground) {
    Steered<uQelDiceStage01EdObj> bg;
    bg.startup();
    bg.onStageEvent(0);
    bg.onStageEvent(0);
    // The 0 comes from startup and each event adds a 1, so a repeated event plays the motion
    // again.
    EXPECT_EQ(bg.mMotions, (std::vector<u32>{0, 1, 1}));
    Steered<uQelDiceStage02Obj01> other;
    other.startup();
    other.onStageEvent(0);
    EXPECT_EQ(other.mMotions, std::vector<u32>{0});
}

TEST_F(DiceStage, APieceLetsGoOfADeletedStage) {
    auto* piece = new uQelDiceMobTobin();
    mUnits.addUnit(12, piece, 0);
    // Created with new so that the test chooses when it goes. Deleting the loader deletes its
    // stage and the course with it, while the piece lives on in the unit list and must not keep
    // the old course pointer.
    auto* loader = new cQelDiceStageLoader(0, nullptr);
    cQelDiceStage* stage = loader->createStage(1, 0, 3, nullptr, nullptr, piece);
    EXPECT_EQ(piece->getCourse(), stage->getCourse());
    delete loader;
    EXPECT_EQ(piece->getCourse(), nullptr) << "the course went with its stage";
    // A stage whose piece is already gone deletes cleanly.
    auto* other = new cQelDiceStageLoader(1, nullptr);
    auto* gone = new uQelDiceMobTobin();
    mUnits.addUnit(12, gone, 0);
    other->createStage(1, 0, 30, nullptr, nullptr, gone);
    // This takes the piece away while the loader still holds its stage, the reverse of the order
    // above, so the deletion that follows must not reach for the piece.
    mUnits.deleteAllUnits();
    delete other;
}
