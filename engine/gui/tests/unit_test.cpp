// The GUI unit: binding, the flow, properties, conditions, assignments,
// anchors and scale pairs.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/gui/uGUI.h"
#include "engine/gui/uGUIScheduler.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"

namespace unit_test {

namespace {

// Shorthand for an absent link: no child or sibling, no next step, no return step and, as the
// operand of end kind 4, no single instance.
constexpr u32 N = rGUI::kNone;

// Counts the flow hooks and lifts some members of uGUI into public view, so the tests can call
// applyAssignment and checkConditions with hand-made records instead of running a flow that
// reaches them.
class TestUnit : public uGUI {
public:
    // jumpTo calls this before the current step moves, and only when it is asked to notify, so a
    // jumpTo(step, false) from a test leaves the count alone.
    void onStepChange(const FlowStep*, const FlowStep*) override { ++mChanges; }
    void onFlowEnd() override { ++mEnds; }
    using uGUI::applyAssignment;
    using uGUI::checkConditions;
    using uGUI::mWorldMatrix;
    u32 mChanges = 0;
    u32 mEnds = 0;
};

class UnitTest : public ::testing::Test {
protected:
    // The sGUI has to exist before bind: setResource reads the property tables and the alpha mask
    // from its instance.
    void SetUp() override { mGui = new sGUI(sGUI::Values{64, 4096, 4096, 1}); }
    // The unit lets go first, since its clear still reads the layout and the sGUI. The destructor
    // of mUnit runs after this body and then finds nothing left to release.
    void TearDown() override {
        mUnit.clear();
        delete mLayout;
        delete mGui;
    }
    // Binds the writer's layout (one test instance with id 10 when none).
    void bind(rGUIWriter& w) {
        // The test instance is added before build, so a test that describes no tree of its own can
        // still use inst(10).
        if (w.count(rGUI::T_INSTANCE) == 0) w.instance(10, N, N, 0, "inst", cTestInst::DTI.getId(), 0, N);
        std::vector<u8> bytes = w.build();
        mLayout = new rGUI();
        ASSERT_TRUE(mLayout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << mLayout->getError();
        // The unit takes a second reference in setResource and gives it back in clear. This one
        // keeps the layout alive in between, so a test can still read it after the unit has let
        // go, and unbind or TearDown deletes it.
        mLayout->addRef();  // the test's own reference
        mUnit.setResource(mLayout);
    }
    // Lets go of the layout, so that a loop can bind the next one.
    void unbind() {
        mUnit.clear();
        delete mLayout;
        mLayout = nullptr;
    }
    // Gives the id of the step, not its index in the layout, and N when the flow has no step, as
    // after a stop.
    u32 current() const { return mUnit.getCurrentStep() ? mUnit.getCurrentStep()->mId : N; }
    // The cast is unchecked, so the id must belong to a cTestInst record. An unknown id gives
    // null.
    cTestInst* inst(u32 id) { return static_cast<cTestInst*>(mUnit.findInstanceById(id)); }

    sGUI* mGui = nullptr;
    rGUI* mLayout = nullptr;
    TestUnit mUnit;
};

// One program frame at 30 frames per second is worth two layout frames in mode 0 and one in mode
// 1. The single play step is also the start step, so mFrame runs while the play time stands still.
TEST_F(UnitTest, LayoutFramesPerProgramFrame) {
    for (u32 mode : {0u, 1u}) {
        rGUIWriter w;
        w.setSetting(1, mode, 0);
        w.flowSequence(0, 0, 0, 0, 2, 0, N, 0);
        w.flowStep(0, 2, "play", 0);
        w.setStartStep(0);
        bind(w);
        mUnit.setPlay(1);
        mUnit.stepFlow(mUnit.frameStep(30.0f));
        EXPECT_EQ(mUnit.mFrame, mode == 0 ? 2.0f : 1.0f);
        EXPECT_EQ(mUnit.mPlayTime, 0.0f);  // still on the start step
        unbind();
    }
}

TEST_F(UnitTest, PlayTimeWrapsAfterThirtyDays) {
    rGUIWriter w;
    w.flowSequence(0, 0, 0, 0, 2, 0, N, 0);
    // The start step is a plain jump because the play time does not run while the flow is on the
    // start step. After one stepFlow the flow is on step 1 and the clock can move.
    w.flowStep(0, 0, "start", 1);
    w.flowStep(1, 2, "play", 0);
    w.setStartStep(0);
    bind(w);
    mUnit.setPlay(1);
    mUnit.stepFlow(1.0f);
    ASSERT_EQ(current(), 1u);
    mUnit.mPlayTime = 2591999.0f;
    // 2591999 + 2 = 2592001 reaches the wrap limit. The previous time becomes the excess over the
    // limit and the new time is that excess plus 2, so the difference handed to the instances is
    // still 2.
    mUnit.stepFlow(2.0f);
    EXPECT_LT(mUnit.mPlayTime, 10.0f);
    EXPECT_EQ(mUnit.mPlayTime - mUnit.mPrevPlayTime, 2.0f);  // the instances still advance by dt
}

// Both rounds run j0, j1 and p within one stepFlow. With a play step behind p the frame ends on
// step 3; with a call there the call still runs and the frame ends on its target, step 4.
TEST_F(UnitTest, JumpsRunOnAndPlaysWaitForTheNextFrame) {
    for (bool thenPlay : {false, true}) {
        rGUIWriter w;
        w.flowStep(0, 0, "j0", 1);
        w.flowStep(1, 0, "j1", 2);
        w.flowStep(2, 2, "p", 0);
        if (thenPlay)
            w.flowStep(3, 2, "p2", 1);
        else
            w.flowStep(3, 5, "call", w.call(4, N));
        w.flowStep(4, 2, "p3", 1);
        w.flowSequence(0, 0, 0, 0, 0, 0, 3, 0);  // ends at once, then step 3
        // End kind 2 has no case of its own in isSequenceEnd, so a step on this sequence holds
        // until something else moves the flow.
        w.flowSequence(0, 0, 0, 0, 2, 0, N, 0);
        w.setStartStep(0);
        bind(w);
        mUnit.setPlay(1);
        mUnit.stepFlow(1.0f);
        EXPECT_EQ(current(), thenPlay ? 3u : 4u);
        // jumpTo takes the entered flag away. The step reached last has not run yet, so its
        // assignments and tracks wait for the next stepFlow.
        EXPECT_FALSE(mUnit.mFlags & uGUI::FLAG_ENTERED);
        mUnit.stepFlow(1.0f);
        EXPECT_TRUE(mUnit.mFlags & uGUI::FLAG_ENTERED);
        unbind();
    }
}

TEST_F(UnitTest, SelfBranchOnceAFrameAndJumpCyclesEnd) {
    rGUIWriter w;
    // The branch leads back to its own step, and its set cannot fail, because kind 0 asks for
    // nothing but a target. The marker in stepFlow stops a branch from running twice in a row,
    // hence one change per frame.
    w.flowStep(0, 4, "b", w.branch(1, w.conditionSet(0, 0, 0, N)));
    w.flowStep(1, 0, "x", 2);
    w.flowStep(2, 0, "y", 1);
    w.setStartStep(0);
    bind(w);
    mUnit.setPlay(1);
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(mUnit.mChanges, 1u);
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(mUnit.mChanges, 2u);
    // Moves past the branch without notifying. Steps 1 and 2 jump to each other for good, so what
    // ends the frame is the budget: three steps in the layout plus one gives four runs.
    mUnit.jumpTo(&mLayout->getFlowSteps()[1], false);
    mUnit.stepFlow(1.0f);  // x -> y -> x ... ends within the frame
    EXPECT_TRUE(mUnit.isPlaying());
}

TEST_F(UnitTest, CallsReturnAndStopAtDepthEight) {
    rGUIWriter w;
    // The called step is 0 again and the return step is 1. Three runs a frame (two steps plus one)
    // bring the depth to 3, then 6, then 8, and the ninth call finds the stack full and goes
    // straight to step 1.
    w.flowStep(0, 5, "c", w.call(0, 1));  // calls itself
    w.flowStep(1, 1, "ret", 0);
    w.setStartStep(0);
    bind(w);
    mUnit.setPlay(1);
    for (int i = 0; i < 20 && current() == 0; ++i) mUnit.stepFlow(1.0f);
    EXPECT_EQ(mUnit.mCallDepth, 8u);
    // The returns unwind the eight calls, each to step 1, then end the flow.
    for (int i = 0; i < 20 && mUnit.isPlaying(); ++i) mUnit.stepFlow(1.0f);
    // A return is followed by another return step, which waits for the next frame, so the depth
    // falls by one per stepFlow. The ninth return finds no caller and ends the flow, which is why
    // the end hook fires once.
    EXPECT_EQ(mUnit.mCallDepth, 0u);
    EXPECT_FALSE(mUnit.isPlaying());
    EXPECT_EQ(mUnit.mEnds, 1u);
}

TEST_F(UnitTest, PropertiesClampAndPlayRestartsOnlyWhenStopped) {
    rGUIWriter w;
    // Ends at frame 5 and leads to step 1. Both steps play this same sequence.
    w.flowSequence(5, 0, 0, 0, 0, 0, 1, 0);
    w.flowStep(0, 2, "p", 0);
    w.flowStep(1, 2, "q", 0);
    w.setStartStep(0);
    bind(w);
    VxPropertyList list;
    mUnit.registerProperties(&list);
    list.findByName("Priority")->setU32(2000000);
    EXPECT_EQ(mUnit.getPriority(), 1048575u);
    // The manual flag comes before the second priority write because the limit is applied while
    // writing. Setting the flag afterwards would not bring back a value that was already cut to
    // 1048575.
    list.findByName("Manual3DPriority")->setU8(1);
    list.findByName("Priority")->setU32(2000000);
    EXPECT_EQ(mUnit.getPriority(), 2000000u);
    list.findByName("ScreenLayer")->setU32(300);
    EXPECT_EQ(mUnit.getScreenLayer(), 127u);

    list.findByName("Play")->setU8(1);
    mUnit.stepFlow(3.0f);
    mUnit.setPlay(1);  // playing: no restart
    EXPECT_EQ(mUnit.mFrame, 3.0f);
    // Wait holds the step after its end while the tracks run.
    list.findByName("Wait")->setU8(1);
    // Frame 3 + 3 = 6 is past the end at 5, yet jumpTo refuses while Wait is set, so the step
    // stays current and is asked again on the next frame.
    mUnit.stepFlow(3.0f);
    EXPECT_EQ(current(), 0u);
    list.findByName("Wait")->setU8(0);
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 1u);
    mUnit.setPlay(0);
    // After a stop the start is a full one: the flow is back on the start step and the frame is
    // back at 0, although the flow had reached step 1.
    mUnit.setPlay(1);
    EXPECT_EQ(current(), 0u);
    EXPECT_EQ(mUnit.mFrame, 0.0f);
    list.release();
}

TEST_F(UnitTest, TracksAndExecuteKeysDriveInstances) {
    rGUIWriter w;
    // The two keys are at frames 0 and 10 and are shared by both Value tracks, each of which
    // brings its own pair of values.
    const u32 k0 = w.key(0, 3, 0);
    w.key(10, 0, 0);
    w.track(1, 2, 10, "Value", k0, w.words({10, 20}));
    w.track(1, 2, 99, "Value", k0, w.words({1, 2}));  // no such instance: left out
    const u32 e = w.key(0, 0, 0);
    w.track(3, 1, 10, "Execute", e, w.bytes({1}));
    // Track 2 alone is the execute track. Tracks 0 and 1 belong to the sequence, which names a
    // count of two.
    w.setExecuteTracks(2, 1);
    w.flowSequence(0, 2, 0, 0, 2, 0, N, 0);
    w.flowStep(0, 2, "p", 0);
    w.setStartStep(0);
    bind(w);
    EXPECT_FALSE(inst(10)->mFlags & cGUIInstance::FLAG_EXECUTE);
    mUnit.setPlay(1);
    // Entering step 0 evaluates the execute track at the step's id, 0, and switches the instance
    // on. The Value track is read at frame 5, halfway between the keys: 10 + (20 - 10) / 2 = 15.
    mUnit.stepFlow(5.0f);
    EXPECT_TRUE(inst(10)->mFlags & cGUIInstance::FLAG_EXECUTE);
    EXPECT_EQ(inst(10)->mValue, 15u);
    // Frame 12 lies behind the last key, so the value of that key, 20, holds.
    mUnit.stepFlow(7.0f);
    EXPECT_EQ(inst(10)->mValue, 20u);
}

// A flow track whose name the instance's class lacks is told once, however
// many tracks give it, and drives nothing; the known track beside it runs.
TEST_F(UnitTest, UnknownTrackNamesAreToldOnceAndSkipped) {
    rGUIWriter w;
    const u32 k0 = w.key(0, 0, 0);
    w.track(1, 1, 10, "Nope", k0, w.words({7}));
    w.track(1, 1, 10, "Value", k0, w.words({3}));
    w.track(1, 1, 10, "Nope", k0, w.words({8}));
    w.flowSequence(0, 3, 0, 0, 2, 0, N, 0);
    w.flowStep(0, 2, "p", 0);
    w.setStartStep(0);
    ::testing::internal::CaptureStderr();
    // The message comes from bindSequences while the layout is bound, so stderr is captured around
    // bind and not around the playing.
    bind(w);
    const std::string told = ::testing::internal::GetCapturedStderr();
    size_t n = 0;
    // Counts the message by searching on from one character after the last match. Two tracks carry
    // the unknown name, yet one line is expected, since the names already told are kept per class.
    for (size_t at = told.find("has no property"); at != std::string::npos; at = told.find("has no property", at + 1))
        ++n;
    EXPECT_EQ(n, 1u) << told;
    EXPECT_NE(told.find("cTestInst has no property \"Nope\""), std::string::npos) << told;
    mUnit.setPlay(1);
    mUnit.stepFlow(1.0f);
    // The known track sits between the two unknown ones and must still get its 3. The zeros below
    // show that the 7 and the 8 did not land in a neighbouring property.
    EXPECT_EQ(inst(10)->mValue, 3u);
    EXPECT_EQ(inst(10)->mHidden, 0u);
    EXPECT_EQ(inst(10)->mColor, 0u);
}

TEST_F(UnitTest, ConditionsCompareVariablesLanguageAndSequences) {
    rGUIWriter w;
    w.variable(1, "v", cGUIVarInt::DTI.getId(), 5, 0, 9);
    // No class answers to this id. The variable's slot stays in the array but empty, so the length
    // is 2 while the lookup by name finds nothing.
    w.variable(2, "bad", 0x7FFFFFF3, 0, 0, 0);
    w.setSetting(1, 0, 2);
    bind(w);
    // The layout reads its language from slot 2, as its third setting says, so the language 4 has
    // to be put in that slot.
    mGui->setLanguage(4, 2);
    EXPECT_EQ(mUnit.findVariableByName("bad"), nullptr);
    EXPECT_EQ(mUnit.getVariables().getLength(), 2u);
    struct Case {
        u32 kind;
        s32 value;
        u32 compare;
        u32 id;
        bool holds;
    } cases[] = {
        {1, 5, 0, 1, true},  {1, 5, 1, 1, false},  {1, 5, 2, 1, true},  {1, 5, 3, 1, false},
        {1, 5, 4, 1, true},  {1, 6, 5, 1, false},  {1, 4, 5, 1, true},  {1, 0, 9, 1, true},
        {1, 0, 0, 77, true}, {2, 4, 0, 0, true},   {2, 4, 1, 0, false}, {3, -1, 0, 10, true},
        {3, 0, 1, 10, true}, {3, 0, 0, 10, false}, {3, 0, 0, 77, true}, {9, 0, 0, 0, true},
    };
    // The variable holds 5, the language is 4 and the instance has not started a sequence, which
    // reads as -1. Rows with id 77, compare 9 or kind 9 show that a condition which names
    // something unknown counts as held.
    for (const Case& c : cases) {
        rGUI::ConditionItem item{c.value, c.compare, c.id};
        rGUI::ConditionSet set{c.kind, 1, nullptr, &item};
        EXPECT_EQ(mUnit.checkConditions(set), c.holds) << c.kind << " " << c.value << " " << c.compare;
    }
}

TEST_F(UnitTest, AssignmentsByKind) {
    rGUIWriter w;
    w.variable(1, "v", cGUIVarInt::DTI.getId(), 5, 0, 9);
    w.variable(2, "f", cGUIVarFloat::DTI.getId(), 0, 0, 0x41200000);  // max 10.0
    bind(w);
    auto* v = static_cast<cGUIVarInt*>(mUnit.findVariableById(1));
    auto* f = static_cast<cGUIVarFloat*>(mUnit.findVariableByName("f"));
    ASSERT_TRUE(v && f);
    // An assignment is written here as kind, id, argument and name. Kind 3 sets a variable to the
    // argument, and for the float variable the 4 is read as an integer and then converted to 4.0.
    mUnit.applyAssignment({3, 1, 7, nullptr});
    EXPECT_EQ(v->mValue, 7);
    mUnit.applyAssignment({3, 2, 4, nullptr});
    EXPECT_EQ(f->mValue, 4.0f);
    mUnit.applyAssignment({2, 1, 0, "increment"});
    EXPECT_EQ(v->mValue, 8);
    mUnit.applyAssignment({1, 10, 0, "Poke"});
    EXPECT_EQ(inst(10)->mPokes, 1u);
    // For kind 0 the argument is a position in the variable array, not an id: position 0 is the
    // variable v, which the increment above left at 8.
    mUnit.applyAssignment({0, 10, 0, "Value"});
    EXPECT_EQ(inst(10)->mValue, 8u);
    // Position 5 is beyond the two variables, and the next line names a property the instance does
    // not have. Both must leave the 8 in place.
    mUnit.applyAssignment({0, 10, 5, "Value"});  // argument out of range: nothing
    mUnit.applyAssignment({0, 10, 1, "Missing"});
    EXPECT_EQ(inst(10)->mValue, 8u);
}

TEST_F(UnitTest, AnchorsAndScalePairs) {
    rGUIWriter w;
    w.setScreen(1280, 720);
    bind(w);
    EXPECT_TRUE(mUnit.updateScreenRect({0, 0, 1920, 1080}));
    // An unchanged rectangle answers false, which spares the tree from being marked for new
    // matrices.
    EXPECT_FALSE(mUnit.updateScreenRect({0, 0, 1920, 1080}));
    // Both axes give 1.5 (1920 / 1280 and 1080 / 720), so the smaller and the larger factor agree
    // too. The entries capped at 1 are 4, 7 and 10; entries 0 and 1 are 1 by definition.
    const uGUI::Pair expected[11] = {{1, 1},     {1, 1}, {1.5, 1.5}, {1.5, 1.5}, {1, 1}, {1.5, 1.5},
                                     {1.5, 1.5}, {1, 1}, {1.5, 1.5}, {1.5, 1.5}, {1, 1}};
    for (u32 i = 0; i < 11; ++i) {
        EXPECT_EQ(mUnit.getScale(i).x, expected[i].x) << i;
        EXPECT_EQ(mUnit.getScale(i).y, expected[i].y) << i;
    }
    EXPECT_EQ(mUnit.getAnchor(5).x, 960.0f);
    EXPECT_EQ(mUnit.getAnchor(9).y, 1080.0f);
    EXPECT_EQ(mUnit.getAnchor(0).x, 0.0f);
}

TEST_F(UnitTest, NamedLookupsTakeTheFirstRecord) {
    rGUIWriter w;
    w.instance(10, 1, N, 0, "same", cTestInst::DTI.getId(), 0, N);
    w.instance(11, N, N, 0, "same", cTestInst::DTI.getId(), 0, N);
    bind(w);
    ASSERT_NE(mUnit.findNamedInstance("same"), nullptr);
    EXPECT_EQ(mUnit.findNamedInstance("same")->mId, 10u);
    EXPECT_EQ(mUnit.findNamedInstance("none"), nullptr);
    // The count is taken while the unit still holds the layout. Setting a null resource must give
    // back exactly that one reference.
    const s32 held = mLayout->getRefCount();
    mUnit.setResource(nullptr);
    EXPECT_EQ(mLayout->getRefCount(), held - 1);
}

}  // namespace

namespace {

// Walks one flow through the end kinds. Step i plays sequence i, and each sequence that can end
// leads to the following step, so the current id tells which end has been met.
TEST_F(UnitTest, SequenceEndKinds) {
    rGUIWriter w;
    w.variable(1, "v", cGUIVarInt::DTI.getId(), 0, 0, 9);
    w.instance(10, N, N, 0, "inst", cTestInst::DTI.getId(), 0, N);
    w.flowStep(0, 2, "frames", 0);
    w.flowStep(1, 2, "watch", 1);
    w.flowStep(2, 2, "anim", 2);
    w.flowStep(3, 2, "all", 3);
    w.flowStep(4, 2, "never", 4);
    w.flowSequence(0, 0, 0, 0, 1, 3, 1, 0);  // kind 1: frame 3
    w.flowSequence(0, 0, 0, 0, 3, 1, 2, 0);  // kind 3: variable 1 changes
    w.flowSequence(0, 0, 0, 0, 4, 10, 3, 0);  // kind 4: instance 10 ends
    w.flowSequence(0, 0, 0, 0, 4, N, 4, 0);  // kind 4: all animations end
    w.flowSequence(0, 0, 0, 0, 7, 0, 0, 0);  // unknown kind: never
    w.setExecuteTracks(0, 1);
    const u32 k = w.key(0, 0, 0);
    w.track(3, 1, 10, "Execute", k, w.bytes({1}));
    w.setStartStep(0);
    bind(w);
    mUnit.setPlay(1);
    // Kind 1 counts whole frames: 2.5 is still 2, and one more frame makes 3.5, which is 3 and
    // ends the sequence.
    mUnit.stepFlow(2.5f);
    EXPECT_EQ(current(), 0u);
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 1u);
    // This run enters step 1 and notes the variable's value, 0, as the one to watch. The change
    // has to come after it, or it would be part of the starting value.
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 1u);
    static_cast<cGUIVarInt*>(mUnit.findVariableById(1))->wrapValue(4, false);
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 2u);
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 2u);
    inst(10)->mEnded = true;
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 3u);
    mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 4u);  // every animation has ended
    for (int i = 0; i < 3; ++i) mUnit.stepFlow(1.0f);
    EXPECT_EQ(current(), 4u);
}

TEST_F(UnitTest, AlphaMaskFollowsTheLayoutsThatUseIt) {
    rGUIWriter w;
    w.setAttr(rGUI::ATTR_ALPHA_MASK | rGUI::ATTR_3D);
    bind(w);
    ASSERT_NE(mGui->getAlphaMask(), nullptr);
    EXPECT_TRUE(mUnit.mFlags & uGUI::FLAG_3D);
    TestUnit second;
    second.setResource(mLayout);
    // Each unit that binds the layout takes a reference on the mask, also when both share one
    // layout. The mask goes away with the last of them.
    EXPECT_EQ(mGui->getAlphaMask()->getRefCount(), 2);
    second.clear();
    EXPECT_NE(mGui->getAlphaMask(), nullptr);
    mUnit.clear();
    EXPECT_EQ(mGui->getAlphaMask(), nullptr);
}

// A playing unit over a 320 x 240 layout with one test instance (id 10),
// drawn into a 640 x 480 viewport.
class UnitDrawTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        mRecorder.setViewport(0, 0, 0, 640, 480);
    }
    void bindLayout(u32 baseZ) {
        rGUIWriter w;
        w.setScreen(320, 240);
        w.setSetting(baseZ, 0, 0);
        bind(w);
        // Binding switches the instances off, and this layout has no execute track to switch them
        // on. It survives the first setPlay(1), because a unit that was just bound is already
        // reset and is not reset again.
        inst(10)->setExecute(true);
    }
    cDraw mRecorder;
};

// The virtual screen of 320 x 240 is stretched to 640 x 480, a factor of 2 on both axes. With the
// unit's own scale of 1 and 0.5 the placement becomes 2 and 1.
TEST_F(UnitDrawTest, ScreenBlockBaseDepthAndSortKey) {
    bindLayout(0);
    mUnit.mFlags |= uGUI::FLAG_VIRTUAL_SCREEN;
    mUnit.mPos = vxVector(10, 20, 0);
    mUnit.mScale = vxVector(1, 0.5f, 1);
    mUnit.setScreenLayer(3);
    mUnit.setPriority(7);
    nGUI::Draw ctx;
    ctx.begin(&mRecorder, false);
    // draw2D fills the screen block, placement and depth before it looks at the play flag, so a
    // stopped unit still leaves them in the context but keeps the sort word at 23.
    mUnit.draw2D(&mRecorder, &ctx);
    const f32 expected[4] = {2.0f / 640 * 2, -2.0f / 480 * 1, 2.0f * 10 / 640 - 1, -2.0f * 20 / 480 + 1};
    for (u32 i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ctx.mScreenBlock[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(ctx.mPlacement[2], 2.0f);
    EXPECT_FLOAT_EQ(ctx.mPlacement[3], 1.0f);
    EXPECT_EQ(ctx.mDepthOffset, 0.0f);
    EXPECT_EQ(inst(10)->mDraws, 0u);  // stopped: nothing drawn
    EXPECT_EQ(mRecorder.mSortWord, 23u);

    mUnit.setPlay(1);
    mUnit.draw2D(&mRecorder, &ctx);
    EXPECT_EQ(inst(10)->mDraws, 1u);
    // The low five bits, 23, are kept. Above them come the priority, 7, and from bit 25 on the
    // screen layer, 3.
    EXPECT_EQ(mRecorder.mSortWord, ((((3u << 20) + 7u) << 5) | 23u));
    unbind();

    // BaseZ 2: the near clip, plus 0.25 on sets 12 and up.
    bindLayout(2);
    ctx.begin(&mRecorder, false);
    mUnit.draw2D(&mRecorder, &ctx);
    EXPECT_FLOAT_EQ(ctx.mDepthOffset, mRecorder.getNearClip() + 0.25f);
    // The low five bits of the sort word pick the set: 23 from begin is at least 12 and earns the
    // extra 0.25, while 5 does not.
    mRecorder.mSortWord = 5;
    mUnit.draw2D(&mRecorder, &ctx);
    EXPECT_FLOAT_EQ(ctx.mDepthOffset, mRecorder.getNearClip());
}

TEST_F(UnitDrawTest, StencilReferenceAndScreenChanges) {
    bindLayout(0);
    mUnit.setPlay(1);
    mUnit.mFlags |= uGUI::FLAG_DRAW_STENCIL;
    mUnit.mStencilRef = 9;
    mUnit.draw(&mRecorder);
    EXPECT_EQ(mRecorder.getState().outputMerger.stateWord & 0xFF, 9u);
    EXPECT_EQ(inst(10)->mDraws, 1u);
    // Without the virtual screen flag the anchors follow the viewport, so the lower right one is
    // at 640 and not at the layout's 320.
    EXPECT_EQ(mUnit.getAnchor(9).x, 640.0f);

    // The same screen again: the tree is not marked for a new transform
    // (the draw's matrix walk reports what it recomputed).
    inst(10)->mFlags &= ~cGUIInstance::FLAG_MATRIX_DIRTY;
    mUnit.draw(&mRecorder);
    EXPECT_FALSE(inst(10)->mFlags & cGUIInstance::FLAG_MATRIX_CHANGED);
    mRecorder.setViewport(0, 0, 0, 320, 240);
    mUnit.draw(&mRecorder);
    EXPECT_TRUE(inst(10)->mFlags & cGUIInstance::FLAG_MATRIX_CHANGED);
    EXPECT_EQ(mUnit.getAnchor(9).x, 320.0f);
}

TEST_F(UnitDrawTest, WorldSortKey) {
    bindLayout(0);
    mUnit.setPlay(1);
    nGUI::Draw ctx;
    ctx.begin(&mRecorder, true);
    // Without a camera the view is all zero: depth 0 sorts last.
    mUnit.mWorldMatrix.m[3][2] = -100.0f;
    mUnit.draw3D(&mRecorder, &ctx);
    EXPECT_EQ(mRecorder.mSortWord, (32767u << 17) | 17u);
    EXPECT_EQ(ctx.mMatrixKind, 0u);
    // With the manual flag the priority alone forms the key and the depth is not computed.
    mUnit.mFlags |= uGUI::FLAG_MANUAL_3D_PRIORITY;
    mUnit.setPriority(5);
    mUnit.draw3D(&mRecorder, &ctx);
    EXPECT_EQ(mRecorder.mSortWord, (5u << 5) | 17u);
}

// The flow id is the id of the current step. The ids 5, 7 and 9 differ from the indices 0, 1 and
// 2, so mixing up the two would show.
TEST_F(UnitTest, SchedulerUnitFollowsFlowId) {
    rGUIWriter w;
    w.instance(10, N, N, 0, "inst", cTestInst::DTI.getId(), 0, N);
    w.flowSequence(0, 0, 0, 0, 2, 0, N, 0);
    w.flowStep(5, 0, "start", 1);  // jump to the play step
    w.flowStep(7, 2, "play", 0);
    w.flowStep(9, 2, "other", 0);
    w.setStartStep(0);
    std::vector<u8> bytes = w.build();
    mLayout = new rGUI();
    ASSERT_TRUE(mLayout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size())));
    mLayout->addRef();

    uGUIScheduler unit;
    EXPECT_EQ(unit.getFlowId(), 0xFFFFFFFFu);  // stopped
    unit.setResource(mLayout);
    EXPECT_TRUE(unit.isPlaying());
    EXPECT_EQ(unit.getFlowId(), 7u);  // the start step ran at once
    EXPECT_FALSE(unit.mFlags & uGUI::FLAG_WAIT);

    // An id that no step carries must leave both the current step and the Wait flag as they are. A
    // known id moves the flow and sets Wait, which then holds the unit on that step.
    unit.setFlowId(42);  // unknown: nothing changes
    EXPECT_EQ(unit.getFlowId(), 7u);
    EXPECT_FALSE(unit.mFlags & uGUI::FLAG_WAIT);
    VxPropertyList list;
    unit.registerProperties(&list);
    list.findByName("FlowId")->setU32(9);
    list.release();
    EXPECT_EQ(unit.getFlowId(), 9u);
    EXPECT_TRUE(unit.mFlags & uGUI::FLAG_WAIT);
    unit.setPlay(0);
    EXPECT_EQ(unit.getFlowId(), 0xFFFFFFFFu);
    unit.clear();
}
}  // namespace

namespace unit_draw_test {

// GUI units as game code makes them, counting the draws the unit draw pass
// gives them.
template <class Base>
class Counted : public Base {
public:
    void draw(cDraw*) override { ++mDraws; }
    u32 mDraws = 0;
};

// Every GUI unit the engine offers is drawn by the unit draw pass of a
// viewport's scene draw (a fresh draw context's draw-mode masks) once it
// has started and is in the view.
TEST(GuiUnitDraw, EveryGuiUnitTakesPartInTheViewportsSceneDraw) {
    sUnit units{4, 8};
    auto* plain = new Counted<uGUI>();
    auto* scheduler = new Counted<uGUIScheduler>();
    ASSERT_TRUE(units.addUnit(0, plain, 0));
    ASSERT_TRUE(units.addUnit(0, scheduler, 0));
    // The units have to go through an update before the draw, because the pass takes the ones that
    // have started.
    units.update();
    cDraw context;
    context.resetState();
    // The view mask has one bit per view, so the bit is made from the view number of the context
    // that will draw.
    plain->setDrawView(1u << context.mView);
    scheduler->setDrawView(1u << context.mView);
    units.draw(&context);
    EXPECT_EQ(plain->mDraws, 1u);
    EXPECT_EQ(scheduler->mDraws, 1u);
    units.deleteAllUnits();
}

}  // namespace unit_draw_test

}  // namespace unit_test
