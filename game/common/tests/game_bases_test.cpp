// The mode and control bases: the step handshake of a mode and the flag
// bytes of a control.

#include <gtest/gtest.h>

#include "game/common/cQelGameBase.h"
#include "game/common/cQelGameControlBase.h"

namespace {

// Neither class adds anything, so the tests see the bases' own behaviour.
class Mode : public cQelGameBase {};
class Control : public cQelGameControlBase {};

TEST(GameBase, StepIsPostedOnlyWhileIdle) {
    Mode mode;
    EXPECT_EQ(mode.getState(), 0);
    EXPECT_TRUE(mode.isIdle());
    EXPECT_TRUE(mode.requestStep(8));
    EXPECT_FALSE(mode.isIdle());
    // A refused step leaves the posted one in place: the state stays 8, and reading it does not
    // make the mode idle. Only after resetStep is 11 taken.
    EXPECT_FALSE(mode.requestStep(11));
    EXPECT_EQ(mode.getState(), 8);
    EXPECT_FALSE(mode.isIdle());
    mode.resetStep();
    EXPECT_EQ(mode.getState(), 0);
    EXPECT_TRUE(mode.isIdle());
    EXPECT_TRUE(mode.requestStep(11));
    EXPECT_EQ(mode.getState(), 11);
}

TEST(GameBase, ModeDefaultsStartAndDoNothing) {
    Mode mode;
    EXPECT_TRUE(mode.init());
    mode.update();
    mode.suspend();
    mode.resume();
    mode.restart();
    mode.end();
    EXPECT_TRUE(mode.isIdle());
}

TEST(GameControlBase, ClearRequestsLeavesSuspendResumeAndReady) {
    Control c;
    c.setReady();
    c.setEndRequest();
    c.setEnded();
    c.setEnding();
    c.setFurtherRequest();
    c.setChangeRequest(5);
    c.setSuspendRequest(true);
    c.setSuspended(true);
    c.setResumeRequest(true);
    c.setSuspendReported();
    // Clears the ended, ending, further and change flags. The end request stays, and so does the
    // requested game type: the flag is gone but the number is still 5.
    c.clearRequests();
    EXPECT_FALSE(c.isEnded());
    EXPECT_FALSE(c.isEnding());
    EXPECT_FALSE(c.isFurtherRequest());
    EXPECT_FALSE(c.isChangeRequest());
    EXPECT_EQ(c.getRequestedGameType(), 5);
    EXPECT_TRUE(c.isReady());
    EXPECT_TRUE(c.isEndRequest());
    EXPECT_TRUE(c.isSuspendRequest());
    EXPECT_TRUE(c.isSuspended());
    EXPECT_TRUE(c.isResumeRequest());
    EXPECT_TRUE(c.isSuspendReported());

    c.setChangeRequest(7);
    // The reverse of clearRequests: the number goes back to 0 while the change flag stays up, so
    // neither call alone clears a whole change request.
    c.clearRequestedGameType();
    EXPECT_TRUE(c.isChangeRequest());
    EXPECT_EQ(c.getRequestedGameType(), 0);
}

TEST(GameControlBase, EndRequestClearsTheSuspendReport) {
    Control c;
    c.setSuspendReported();
    // One call both raises the end request and drops the report.
    c.requestEnd();
    EXPECT_TRUE(c.isEndRequest());
    EXPECT_FALSE(c.isSuspendReported());
}

}  // namespace
