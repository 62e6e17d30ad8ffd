// The center's error log: the error system's rows go into the center's
// ring of the error-log records once the link has its groups.

#include <gtest/gtest.h>

#include "game/center/system/sQelErrorSystem.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "testing/LinkTestSupport.h"

namespace {

class LinkedPorts : public sQelErrorSystem::cPorts {
public:
    cQelNetworkSharedMemory* getLinkMemory() override { return mpNode; }
    cQelNetworkSharedMemory* mpNode = nullptr;
};

TEST(CenterErrorLogPorts, RowsGoIntoTheCentersRingOnlyOnceTheLinkHasItsGroups) {
    linktest::HostedMemory host;
    nNetwork::nSharedMemory2::Object* memory = host.memory;
    cQelNetworkSharedMemory node;

    LinkedPorts ports;
    ports.addErrorLog(7);  // no link yet: nothing happens
    EXPECT_EQ(ports.getCenterMechanicsRightHolder(), -1);
    ports.mpNode = &node;
    ports.addErrorLog(7);  // the node without its groups: the same
    node.createGroups(memory);
    cQelSharedMemoryErrorLog* log = node.getErrorLog();

    ports.addErrorLog(7);
    ports.addErrorLog(-1);  // no row: nothing
    const u32 newest = log->getNewestCenterErrorIndex();
    EXPECT_EQ(log->getCenterErrorNumber(newest), 7u);
    EXPECT_NE(log->getCenterErrorDate(newest), 0);
    for (u32 station = 0; station < 6; ++station)
        EXPECT_EQ(log->getErrorDate(station, log->getNewestErrorIndex(station)), 0) << station;
    EXPECT_EQ(ports.getCenterMechanicsRightHolder(), -1);

    node.shutdown();
}

}  // namespace

#include "game/center/flow/sQelSystem.h"
#include "game/common/cQelRecordCenterMechanics.h"

namespace record_access_test {

// The game flow's access to the test-mode rights: the time a station's
// clock page asks the center to take, 0 while it asks nothing.
TEST(CenterRecordAccess, TheClockRightsRecordGivesTheRequestedTime) {
    linktest::HostedMemory host;
    cQelNetworkSharedMemory node;
    sQelSystem::RecordAccess none;
    EXPECT_EQ(none.requestedClock(), 0);
    node.createGroups(host.memory);
    sQelSystem::RecordAccess access{node.getTestModeClockRight(), node.getTestModeProjectorRight(),
                                    node.getTestModeSpeakerRight()};
    ASSERT_NE(access.mpClock, nullptr);
    EXPECT_EQ(access.requestedClock(), 0);
    auto* record = dynamic_cast<cQelRecordTestModeClock*>(access.mpClock->getRight());
    ASSERT_NE(record, nullptr);
    record->mTime = 1773144000;
    EXPECT_EQ(access.requestedClock(), 1773144000);
    node.shutdown();
}

}  // namespace record_access_test
