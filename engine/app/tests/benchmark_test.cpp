/*
 * Tests the benchmark system frame by frame on a manual clock, first alone and then driven by a
 * harness over a socket. The first fixture advances the clock, the main system, the areas and the
 * benchmark in that order, and the tests step through the run's states and check what it leaves
 * behind. The harness fixture adds a set of options and a connection, sends command scripts and
 * compares the lines that come back. Program and harness share one thread, so a script has to be
 * sent before the frame that reads it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/sApp.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/cArea.h"
#include "engine/scene/sArea.h"
#include "engine/scene/sBenchmark.h"
#include "platform/automation/Harness.h"
#include "testing/Eventually.h"
#include "testing/PacedMain.h"
#include "testing/TempTree.h"

namespace benchmark_test {

namespace {
// Names of the areas started, in order. It outlives each test, so SetUp clears it.
std::vector<std::string> gStarted;
}  // namespace

class aBenchScene : public cArea {
    VX_DTI_DECLARE(aBenchScene)

public:
    void start() override { gStarted.push_back(getName()); }
};

// Inherits start(), yet is recorded under its own name, which lets a test tell which of two
// benchmarks ran.
class aBenchOther : public aBenchScene {
    VX_DTI_DECLARE(aBenchOther)
};

VX_DTI_DEFINE(aBenchScene, cArea, 0);
VX_DTI_DEFINE(aBenchOther, aBenchScene, 0);

namespace {

using platform::automation::Harness;
using testing_wait::kPatienceMs;

// A program's frame on the manual clock: the main system's pacing, the
// areas, then the benchmark system.
class BenchmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        gStarted.clear();
        mMain.mFps = 30.0f;
        mMain.setFrameWait(true);
        // The tests look for 3000 and the frame wait after a run, to see that the benchmark put
        // both back.
        mMain.mMaxFps = 3000.0f;
    }
    void frame(sBenchmark& bench) {
        // The clock moves first so that the pacing in mMain.update() measures this step; the
        // benchmark comes last and sees the frame's time and areas already updated.
        mClock.clock().advanceTicks(mStepTicks);
        mMain.update();
        mAreas.update();
        bench.update();
    }
    // Frames until the state is reached; false when it is not within `limit`.
    bool runUntil(sBenchmark& bench, u32 state, int limit = 10000) {
        for (int i = 0; i < limit; ++i) {
            // Checked before the frame, so a state already reached costs no frame.
            if (bench.getState() == state) return true;
            frame(bench);
        }
        // The loop tests the state before each frame, so the outcome of the last one is still to
        // be looked at.
        return bench.getState() == state;
    }

    ManualClockScope mClock;
    // Takes the clock from mClock, which therefore has to be declared before it.
    PacedMain mMain{mClock.clock()};
    sArea mAreas;
    // A sixtieth of a second per frame: half a nominal frame at 30 per second.
    u64 mStepTicks = platform::performanceFrequency() / 60;
};

}  // namespace

TEST_F(BenchmarkTest, RunWaitsForTheAreaWarmsUpPausedMeasuresUnpacedAndRestores) {
    sBenchmark bench(nullptr);
    EXPECT_EQ(bench.getState(), sBenchmark::STATE_IDLE);
    ASSERT_TRUE(bench.addBenchmark(&aBenchScene::DTI, "Scene", 30));
    // A result from an earlier run; starting the benchmark must move it to mPrevAvgFPS.
    bench.getBenchmark(0)->mAvgFPS = 12.0f;
    bench.select(0);
    frame(bench);
    EXPECT_EQ(bench.getState(), sBenchmark::STATE_WAIT_AREA);
    EXPECT_FLOAT_EQ(bench.getBenchmark(0)->mPrevAvgFPS, 12.0f);
    ASSERT_TRUE(runUntil(bench, sBenchmark::STATE_WARM_UP, 10));
    EXPECT_EQ(gStarted, std::vector<std::string>{"aBenchScene"});
    // Pacing is already off during the warm-up, before anything is measured.
    EXPECT_FALSE(mMain.getFrameWait());
    EXPECT_EQ(mMain.mMaxFps, sBenchmark::kUnpacedMaxFps);

    int paused = 0;
    while (bench.getState() == sBenchmark::STATE_WARM_UP) {
        frame(bench);
        if (mMain.mPause) ++paused;
        ASSERT_LT(paused, 100);
    }
    EXPECT_EQ(paused, 20) << "21 warm-up frames, the last one clears the pause";
    EXPECT_FALSE(mMain.mPause);
    ASSERT_EQ(bench.getState(), sBenchmark::STATE_MEASURE);

    ASSERT_TRUE(runUntil(bench, sBenchmark::STATE_FINISH));
    const f32 n = static_cast<f32>(bench.getFrameCount());
    // Frame time is counted in nominal frames of a thirtieth of a second. Each step here is about
    // 0.5, so n frames add up to n / 2 and the result is 30 * n / (n / 2) = 60.
    const f32 expected = mMain.mFps * n / bench.getFrameTime();
    EXPECT_NEAR(bench.getBenchmark(0)->mAvgFPS, expected, expected * 1e-4f);
    EXPECT_NEAR(bench.getBenchmark(0)->mAvgFPS, 60.0f, 1.0f);
    EXPECT_GE(bench.getFrameTime(), 30.0f);

    // One more frame takes the run from FINISH to IDLE, by which time the pacing settings must be
    // back.
    frame(bench);
    EXPECT_EQ(bench.getState(), sBenchmark::STATE_IDLE);
    EXPECT_TRUE(mMain.getFrameWait());
    EXPECT_EQ(mMain.mMaxFps, 3000.0f);
}

TEST_F(BenchmarkTest, AllRunsEveryBenchmarkInTurn) {
    sBenchmark bench(nullptr);
    ASSERT_TRUE(bench.addBenchmark(&aBenchScene::DTI, "First", 2));
    ASSERT_TRUE(bench.addBenchmark(&aBenchOther::DTI, "Second", 2));
    // An index of -1 selects all the benchmarks instead of one.
    bench.select(-1);
    EXPECT_TRUE(bench.isAll());
    frame(bench);
    // The system goes idle only after the second benchmark; the list of started areas below shows
    // that neither was skipped.
    ASSERT_TRUE(runUntil(bench, sBenchmark::STATE_IDLE));
    EXPECT_EQ(gStarted, (std::vector<std::string>{"aBenchScene", "aBenchOther"}));
    EXPECT_GT(bench.getBenchmark(0)->mAvgFPS, 0.0f);
    EXPECT_GT(bench.getBenchmark(1)->mAvgFPS, 0.0f);
}

TEST_F(BenchmarkTest, ClassThatIsNoAreaFailsTheJump) {
    sBenchmark bench(nullptr);
    // The class is accepted when it is added; that it is no area shows only when the jump is
    // tried.
    ASSERT_TRUE(bench.addBenchmark(&VxPropertyList::DTI, "NoArea", 2));
    bench.select(0);
    // The capture covers just the frame that tries the jump, so the log holds the message of that
    // frame.
    testing::internal::CaptureStderr();
    frame(bench);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bench.getState(), sBenchmark::STATE_IDLE);
    EXPECT_NE(log.find("Benchmark jump failed."), std::string::npos) << log;
    // The failed jump must not leave a request behind for the area system to act on later.
    EXPECT_EQ(mAreas.getPendingRequest(), nullptr);
}

TEST_F(BenchmarkTest, NoTimeOrNoRateKeepsTheAverage) {
    struct Case {
        f32 delta;
        f32 fps;
    };
    // With no time the average would be 30 * 3 / 0, and with no rate it would be 0 * 3 / 3 = 0; in
    // both cases the earlier 7 has to stay.
    for (const Case c : {Case{0.0f, 30.0f}, Case{1.0f, 0.0f}}) {
        sBenchmark bench(nullptr);
        ASSERT_TRUE(bench.addBenchmark(&aBenchScene::DTI, "Scene", 1000));
        bench.getBenchmark(0)->mAvgFPS = 7.0f;
        bench.select(0);
        ASSERT_TRUE(runUntil(bench, sBenchmark::STATE_MEASURE));
        mMain.mFps = c.fps;
        for (int i = 0; i < 3; ++i) {
            mMain.mDeltaTime = c.delta;  // the frame's step, as the pacing left it
            // Called directly instead of through frame(), whose main update would replace the
            // delta set above.
            bench.update();
        }
        EXPECT_EQ(bench.getBenchmark(0)->mAvgFPS, 7.0f) << c.delta << " " << c.fps;
        mMain.mFps = 30.0f;
        // The main system and the areas are shared by both cases, so the rate and the area are put
        // back before the next benchmark starts.
        mAreas.reset();
    }
}

TEST_F(BenchmarkTest, RunEndedEarlyGivesBackTheMainSettings) {
    enum How { RESET, DESTROY, EXIT };
    for (How how : {RESET, DESTROY, EXIT}) {
        // Every pass starts from the same settings, so a pass that failed to restore them cannot
        // affect the next.
        mMain.setFrameWait(true);
        mMain.mMaxFps = 3000.0f;
        mMain.mPause = false;
        // Held by pointer so that the DESTROY case can end its life in the middle of a run.
        auto bench = std::make_unique<sBenchmark>(nullptr);
        ASSERT_TRUE(bench->addBenchmark(&aBenchScene::DTI, "Scene", 1000));
        bench->select(0);
        ASSERT_TRUE(runUntil(*bench, sBenchmark::STATE_WARM_UP));
        // runUntil stops as soon as the warm-up is entered; this frame runs a step of it, after
        // which the pause is set.
        frame(*bench);
        ASSERT_TRUE(mMain.mPause);
        switch (how) {
            // This calls the benchmark's own reset(), while the next case calls the pointer's,
            // which deletes the benchmark.
            case RESET: bench->reset(); break;
            case DESTROY: bench.reset(); break;
            case EXIT:
                mMain.requestExit();
                // The exit request takes effect on the run when the benchmark next updates, so one
                // update is made without a whole frame.
                bench->update();
                break;
        }
        EXPECT_TRUE(mMain.getFrameWait()) << how;
        EXPECT_EQ(mMain.mMaxFps, 3000.0f) << how;
        EXPECT_FALSE(mMain.mPause) << how;
        // Null after the DESTROY case, which leaves no state to ask for.
        if (bench) {
            EXPECT_EQ(bench->getState(), sBenchmark::STATE_IDLE) << how;
        }
        mAreas.reset();
    }
}

TEST_F(BenchmarkTest, DebugMenuOffersAllAndEachBenchmark) {
    sBenchmark bench(nullptr);
    VxPropertyList empty;
    bench.buildDebugMenu(&empty);
    // Without benchmarks not even the "All" item is offered.
    EXPECT_EQ(empty.getCount(), 0u);

    ASSERT_TRUE(bench.addBenchmark(&aBenchScene::DTI, "First", 2));
    ASSERT_TRUE(bench.addBenchmark(&aBenchOther::DTI, "Second", 2));
    // A name of 64 characters is refused, and the count of three below shows that it left no item.
    EXPECT_FALSE(bench.addBenchmark(&aBenchOther::DTI, std::string(64, 'n').c_str(), 2));
    VxPropertyList menu;
    bench.buildDebugMenu(&menu);
    ASSERT_EQ(menu.getCount(), 3u);
    EXPECT_STREQ(menu.getAt(0)->getName(), "All");
    EXPECT_STREQ(menu.getAt(1)->getName(), "First");
    EXPECT_STREQ(menu.getAt(2)->getName(), "Second");
    // "All" takes place 0 in the menu, so item 2 stands for benchmark 1.
    menu.getAt(2)->invoke();
    EXPECT_EQ(bench.getState(), sBenchmark::STATE_JUMP);
    EXPECT_EQ(bench.getBenchmarkIndex(), 1u);
    EXPECT_FALSE(bench.isAll());
    // Choosing "All" starts again from benchmark 0, although benchmark 1 was selected just before.
    menu.getAt(0)->invoke();
    EXPECT_EQ(bench.getBenchmarkIndex(), 0u);
    EXPECT_TRUE(bench.isAll());
}

// ---- The initialisation string ----

TEST(BenchmarkInitStringTest, SwitchIsFollowedByTheStringUpToItsClosingQuote) {
    struct Case {
        const char* line;
        bool found;
        const char* text;
    };
    // Spaces and quotes before the string are passed over, and it then runs to the next quote or
    // the end of the line: a space inside quotes stays, and two opening quotes before x still give
    // x. A switch with nothing after it counts as found, with an empty text.
    const Case cases[] = {
        {"prog -openautomate \"/tmp/a b.sock\" -x", true, "/tmp/a b.sock"},
        {"prog -openautomate   /tmp/s", true, "/tmp/s"},
        {"prog -openautomate\"\"x\" tail", true, "x"},
        {"prog -openautomate", true, ""},
        {"prog /singledisplay", false, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(sBenchmark::findInitString(c.line, out, sizeof out), c.found) << (c.line ? c.line : "null");
        // The buffer is compared for lines without the switch too, so it must be set to an empty
        // string even when false is returned.
        EXPECT_STREQ(out, c.text) << (c.line ? c.line : "null");
    }
    // Room for three characters and the terminator: "abcdefgh" is cut to "abc" and still reported
    // as found.
    char small[4];
    EXPECT_TRUE(sBenchmark::findInitString("-openautomate abcdefgh", small, sizeof small));
    EXPECT_STREQ(small, "abc");
}

// The percent signs must reach the error callback unchanged, which shows that the string is passed
// on as text and not used as a format. The callback returns, and the program must still exit with
// code 1.
TEST(BenchmarkInitStringDeathTest, KitThatCannotStartEndsTheProgramWithTheStringAsMessage) {
    EXPECT_EXIT(
        {
            VxErrorHandler::setCallback([](const char* m, uintptr_t) { std::fprintf(stderr, "fatal <%s>\n", m); }, 0);
            sBenchmark bench("prog -openautomate \"/nonexistent/%s%n%x\"");
        },
        testing::ExitedWithCode(1), "fatal </nonexistent/%s%n%x>");
}

// ---- Under a harness ----

namespace {

// Holds the variables behind the options. Each property made by record() points at a field here,
// so a test sees an option change by reading the field.
class OptionOwner : public VxObject {
public:
    // Starts on Middle, a value that allowed() leaves out, so the current value is one that is not
    // offered.
    u32 mMode = 1;
    f32 mScale = 1.0f;
    s32 mLevel = 2;
    bool mVsync = false;
    s32 mThreads = 4;
    bool mSound = true;

    template <u32 Type, class F>
    VxProperty record(const char* name, F* field) {
        VxProperty p{};
        p.initMember(this, Type, name, field, 0, 0);
        return p;
    }
    // One bit per row of kModes: 0x5 is binary 101, so rows 0 and 2 are allowed and row 1 is not.
    static u32 allowed(VxObject*) { return 0x5; }  // Low and High
};

// The row with the null name ends the table.
const sApp::EnumValue kModes[] = {{"Low", 0}, {"Middle", 1}, {"High", 2}, {nullptr, 0}};

class BenchmarkHarnessTest : public BenchmarkTest {
protected:
    void SetUp() override {
        BenchmarkTest::SetUp();
        // The harness has to be listening before start() constructs the benchmark, which connects
        // in its constructor.
        ASSERT_TRUE(mHarness.listen(mTree.path("h.sock")));
        mApp.addEnumOption(sApp::GROUP_GRAPHICS, mOwner.record<VX_TYPE_U32>("Mode", &mOwner.mMode), kModes,
                           &OptionOwner::allowed, nullptr, 0);
        mApp.addFloatOption(sApp::GROUP_DISPLAY, mOwner.record<VX_TYPE_F32>("Scale", &mOwner.mScale), 0.5f, 2.0f,
                            nullptr, 0);
        mApp.addIntOption(sApp::GROUP_GRAPHICS, mOwner.record<VX_TYPE_S32>("Level", &mOwner.mLevel), 0, 9, nullptr, 0);
        mApp.addBoolOption(sApp::GROUP_DISPLAY, mOwner.record<VX_TYPE_BOOL>("VSYNC", &mOwner.mVsync), nullptr, 0);
        mApp.addIntOption(sApp::GROUP_CPU, mOwner.record<VX_TYPE_S32>("Threads", &mOwner.mThreads), 1, 16, nullptr, 0);
        mApp.addBoolOption(sApp::GROUP_SOUNDS, mOwner.record<VX_TYPE_BOOL>("Sound", &mOwner.mSound), nullptr, 0);
    }
    // The options point into mOwner, which is declared after mApp and so destroyed before it; they
    // are deleted while it still exists.
    void TearDown() override { mApp.deleteOptions(); }

    std::unique_ptr<sBenchmark> start() {
        const std::string line = "prog -openautomate \"" + mTree.path("h.sock") + "\"";
        auto bench = std::make_unique<sBenchmark>(line.c_str());
        EXPECT_TRUE(bench->isAutomated());
        EXPECT_EQ(bench->getState(), sBenchmark::STATE_COMMANDS);
        // The constructor above has already connected on this same thread; accept() picks up that
        // connection.
        EXPECT_TRUE(mHarness.accept(kPatienceMs));
        return bench;
    }
    // Sends the script, runs one frame of the benchmark system, and returns
    // the lines the program sent before it next waited (or all it sent).
    std::vector<std::string> exchange(sBenchmark& bench, const std::string& script) {
        // The frame reads the commands on this thread, so the whole script is sent first. Each
        // script passed in ends with RUN or RUN_BENCHMARK, which takes the program out of its
        // commands state.
        EXPECT_TRUE(mHarness.send(script));
        frame(bench);
        std::vector<std::string> lines;
        EXPECT_TRUE(mHarness.readUntilReady(&lines, kPatienceMs)) << "the program waits for the first command";
        // Drops the opening prompt, so the result holds only the replies to the script.
        lines.clear();
        std::string line;
        while (mHarness.readLine(&line, 0)) lines.push_back(line);
        return lines;
    }

    testing_fs::TempTree mTree;
    Harness mHarness;
    sApp mApp;
    OptionOwner mOwner;
};

}  // namespace

// An enum gives one line for each allowed value, while numbers give their range. Threads, in the
// CPU group, is missing from the full list but present among the current values; Sound appears in
// neither. Middle is reported as current although it is not offered.
TEST_F(BenchmarkHarnessTest, ListsOptionsOfTheirGroupsWithTheirTypes) {
    auto bench = start();
    const auto lines = exchange(*bench, "GET_ALL_OPTIONS\nGET_CURRENT_OPTIONS\nRUN\n");
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "OPTION\tMode\t4\tLow",
                  "OPTION\tMode\t4\tHigh",
                  "OPTION\tScale\t3\t0.5\t2\t0",
                  "OPTION\tLevel\t2\t0\t9\t0",
                  "OPTION\tVSYNC\t5",
                  "READY",
                  "VALUE\tMode\t4\tMiddle",
                  "VALUE\tScale\t3\t1",
                  "VALUE\tLevel\t2\t2",
                  "VALUE\tVSYNC\t5\t0",
                  "VALUE\tThreads\t2\t4",
                  "READY",
              }));
    EXPECT_EQ(bench->getState(), sBenchmark::STATE_IDLE);
}

TEST_F(BenchmarkHarnessTest, SetsOptionsByNameAndIgnoresWrongTypesAndNames) {
    auto bench = start();
    exchange(*bench,
             "SET_OPTIONS\n"
             "OPTION\tMode\t4\tHigh\n"
             "OPTION\tLevel\t3\t7\n"  // a real for an integer: ignored
             "OPTION\tScale\t3\t1.5\n"
             "OPTION\tVSYNC\t5\t1\n"
             "OPTION\tThreads\t2\t99\n"  // outside its range: the option refuses it
             "OPTION\tNoSuchOption\t2\t1\n"
             "OPTION\tMode\t4\tMiddle\n"  // not allowed now
             "END\nRUN\n");
    // High was applied, and the later request for Middle was refused because its bit is clear in
    // 0x5.
    EXPECT_EQ(mOwner.mMode, 2u);
    EXPECT_EQ(mOwner.mLevel, 2);
    EXPECT_FLOAT_EQ(mOwner.mScale, 1.5f);
    EXPECT_TRUE(mOwner.mVsync);
    EXPECT_EQ(mOwner.mThreads, 4);
}

TEST_F(BenchmarkHarnessTest, MalformedLinesAreRefusedAndTheHarnessTold) {
    auto bench = start();
    const auto lines = exchange(
        *bench, "HELLO\nRUN_BENCHMARK\nSET_OPTIONS\nOPTION\tLevel\tx\t1\n" + std::string(5000, 'z') + "\nEND\nRUN\n");
    // Four refusals: the unknown command, RUN_BENCHMARK without a name, the option with type x,
    // and the line of 5000 characters. The last two fall inside SET_OPTIONS, which still goes on
    // to its END and answers with one READY.
    ASSERT_EQ(lines.size(), 5u);
    // rfind with position 0 can match only at the start of the line, so this is a test for the
    // prefix.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i].rfind("REFUSED\t", 0), 0u) << lines[i];
    EXPECT_EQ(lines[4], "READY");
    EXPECT_EQ(bench->getState(), sBenchmark::STATE_IDLE);
}

TEST_F(BenchmarkHarnessTest, NoBenchmarksListNothing) {
    auto bench = start();
    EXPECT_EQ(exchange(*bench, "GET_BENCHMARKS\nRUN\n"), std::vector<std::string>{"READY"});
}

TEST_F(BenchmarkHarnessTest, UnknownBenchmarkRunsAllAndReportsEachResult) {
    auto bench = start();
    ASSERT_TRUE(bench->addBenchmark(&aBenchScene::DTI, "First", 2));
    ASSERT_TRUE(bench->addBenchmark(&aBenchOther::DTI, "Second", 2));
    auto lines = exchange(*bench, "GET_BENCHMARKS\nRUN_BENCHMARK\tNoSuch\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"BENCHMARK\tFirst", "BENCHMARK\tSecond", "READY"}));
    // The command only selects the run; the jump itself is left to a later frame.
    EXPECT_EQ(bench->getState(), sBenchmark::STATE_JUMP);
    EXPECT_TRUE(bench->isAll());
    EXPECT_EQ(bench->getBenchmarkIndex(), 0u);

    // With the harness, every benchmark goes back to its commands, which
    // run the next.
    ASSERT_TRUE(mHarness.send("RUN_BENCHMARK\tSecond\n"));
    ASSERT_TRUE(runUntil(*bench, sBenchmark::STATE_COMMANDS));
    // This frame reads the command sent above, which has been waiting while the first benchmark
    // ran.
    frame(*bench);
    EXPECT_EQ(bench->getBenchmarkIndex(), 1u);
    ASSERT_TRUE(runUntil(*bench, sBenchmark::STATE_COMMANDS));
    ASSERT_TRUE(mHarness.send("EXIT\n"));
    frame(*bench);
    std::vector<std::string> sent;
    // Reads on until no line comes within the patience time; after EXIT this collects the output
    // of both runs.
    std::string line;
    while (mHarness.readLine(&line, kPatienceMs)) sent.push_back(line);
    // The sequence without its measurements: FRAME lines are left out, since their number depends
    // on the run, and the others are cut at the first tab.
    std::vector<std::string> shape;
    for (const std::string& s : sent)
        if (s.rfind("FRAME\t", 0) != 0) shape.push_back(s.substr(0, s.find('\t')));
    EXPECT_EQ(shape,
              (std::vector<std::string>{"BENCHMARK_START", "RESULT", "BENCHMARK_END", "READY", "BENCHMARK_START",
                                        "RESULT", "BENCHMARK_END", "READY"}));
    EXPECT_EQ(sent[0], "BENCHMARK_START");
    EXPECT_EQ(sent[1], "FRAME\t0") << "the first frame reports the time before it";
    // READY begins with R as well, but the sequence checked above puts a RESULT before the first
    // READY.
    const auto result = std::find_if(sent.begin(), sent.end(), [](const std::string& s) { return s[0] == 'R'; });
    ASSERT_NE(result, sent.end());
    EXPECT_EQ(result->rfind("RESULT\tAvgFPS\t3\t", 0), 0u) << *result;
    // The value is the last field, so it is parsed from behind the last tab.
    EXPECT_GT(std::stod(result->substr(result->rfind('\t') + 1)), 0.0);
    EXPECT_EQ(gStarted, (std::vector<std::string>{"aBenchScene", "aBenchOther"}));
    EXPECT_TRUE(mMain.isExitRequested());
    EXPECT_FALSE(bench->isAutomated());
}

TEST_F(BenchmarkHarnessTest, JumpFailureIsSignalled) {
    auto bench = start();
    ASSERT_TRUE(bench->addBenchmark(&VxPropertyList::DTI, "NoArea", 2));
    exchange(*bench, "RUN_BENCHMARK\tNoArea\n");
    // The exchange only selected the benchmark; this second frame tries the jump and sends the
    // signal.
    frame(*bench);
    std::string line;
    ASSERT_TRUE(mHarness.readLine(&line, kPatienceMs));
    EXPECT_EQ(line, "SIGNAL\t1\tBenchmark jump failed.");
    EXPECT_EQ(bench->getState(), sBenchmark::STATE_IDLE);
}

TEST_F(BenchmarkHarnessTest, CloseWhileIdleReturnsToCommandsAndExitEndsTheProgram) {
    auto bench = start();
    exchange(*bench, "RUN\n");
    EXPECT_EQ(bench->getState(), sBenchmark::STATE_IDLE);
    // Asking has an effect: with the harness connected and the system idle, the close is refused
    // and the benchmark goes back to waiting for commands.
    EXPECT_FALSE(mMain.canClose());
    EXPECT_EQ(bench->getState(), sBenchmark::STATE_COMMANDS);
    ASSERT_TRUE(mHarness.send("EXIT\n"));
    frame(*bench);
    EXPECT_TRUE(mMain.isExitRequested());
    EXPECT_EQ(bench->getState(), sBenchmark::STATE_IDLE);
    // After EXIT the benchmark no longer holds the program open.
    EXPECT_TRUE(mMain.canClose());
    std::string line;
    ASSERT_TRUE(mHarness.readLine(&line, kPatienceMs));
    // This prompt was sent on the return to the commands, before EXIT was read, and is still there
    // to be read.
    EXPECT_EQ(line, "READY");
    EXPECT_FALSE(mHarness.readLine(&line, kPatienceMs)) << "the kit has closed the connection";
}

TEST_F(BenchmarkHarnessTest, HarnessThatGoesAwayEndsTheProgram) {
    auto bench = start();
    // No command was sent, so the frame finds the connection ended while it waits for one, and
    // must ask for the exit instead of waiting on.
    mHarness.close();
    frame(*bench);
    EXPECT_TRUE(mMain.isExitRequested());
}

}  // namespace benchmark_test
