// The center's main system over the program's table: its own serial owner
// and backup system made through their class records, the boards opened
// during construction and read and written in the frame's serial hooks.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/core/VxRegistry.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/mechanics/sQelSerial.h"
#include "game/center/records/sQelBackup.h"
#include "game/common/QelBuild.h"
#include "game/common/sQelMain.h"
#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TempTree.h"
#include "tools/board_sim/BoardSim.h"

namespace {

// Checks the build's constants, then constructs a whole sQelMain against two simulated boards. The
// port variables must name the simulator's devices before sQelMain exists, because the ports are
// expected open right after construction. From then on the test alternates frame steps with
// simulator steps until both boards are identified or the deadline passes.
TEST(CenterMainTest, TheBuildRecordIsTheCenters) {
    const QelBuild* build = QelBuild::get();
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->mMask, QelBuild::CENTER);
    EXPECT_STREQ(build->mConfigFolder, "config/ct");
    EXPECT_FALSE(build->mReadDisplaySwitches);
    EXPECT_EQ(build->mFps, 60.0f);
    EXPECT_TRUE(build->mCorrectSwitch);
}

TEST(CenterMainTest, TheBoardsOpenAtConstructionAndAnswerThroughTheSerialHooks) {
    testing_fs::TempTree dir;
    VxRegistry::getInstance().setPath(2, dir.path("config.ini").c_str(), 0);
    tools::BoardSim sim;
    ASSERT_TRUE(sim.open());
    ScopedEnv env;
    env.set("QEL_SERIAL_COM1", sim.devicePath(1).c_str());
    env.set("QEL_SERIAL_COM2", sim.devicePath(2).c_str());
    env.set("QEL_SYS_DEBUGGER", "off");
    env.set("QEL_BACKUP_PATH", dir.path("backup.bin").c_str());
    {
        sQelMain main;
        // The cast is unchecked, so this name must belong to an sQelSerial; a null result stays
        // null and is caught below.
        auto* serial = static_cast<sQelSerial*>(main.getSystem("sQelSerial"));
        ASSERT_NE(serial, nullptr);
        ASSERT_NE(main.getSystem("sQelBackup"), nullptr);
        EXPECT_TRUE(main.getSystem("sQelBackup")->getDTI()->isKindOf(&sQelBackup::DTI));
        ASSERT_NE(main.getSystem("sQelSystem"), nullptr);
        EXPECT_TRUE(main.getSystem("sQelSystem")->getDTI()->isKindOf(&sQelSystem::DTI));
        EXPECT_EQ(main.mFps, 60.0f);
        EXPECT_TRUE(serial->isBoardOpen(1));
        EXPECT_TRUE(serial->isBoardOpen(2));
        // Frames without the pacing: read (step 3), write (step 5), then the
        // boards answer.
        const testing_wait::Deadline deadline;
        while (!(serial->isBoardIdentified(1) && serial->isBoardIdentified(2)) && !deadline.passed()) {
            // Step 1 is left out and kFrameSteps is included. The read comes before the write, so
            // what the boards answer to this write is read in the next pass at the earliest.
            for (u32 step = 2; step <= sQelMain::kFrameSteps; ++step) main.runFrameStep(step);
            // The result is ignored: a board that gets nothing new only costs the wait, and the
            // deadline bounds the loop.
            for (int board = 1; board <= 2; ++board) sim.waitReceived(board, sim.receivedCount(board) + 1, 50);
            sim.step();
            sim.waitDelivered(testing_wait::kPatienceMs);
        }
        EXPECT_TRUE(serial->isBoardIdentified(1));
        EXPECT_TRUE(serial->isBoardIdentified(2));
    }
    // main has left its scope here, so its destruction must have taken the serial owner with it.
    EXPECT_EQ(sQelSerial::getInstance(), nullptr);
}

}  // namespace
