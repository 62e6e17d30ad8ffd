// The center's error log: the error system's rows go into the center's
// ring of the error-log records once the link has its groups.

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "engine/network/tests/NetTestSupport.h"
#include "game/center/sQelErrorSystem.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryGroups.h"

namespace {

class LinkedPorts : public sQelErrorSystem::cPorts {
public:
    cQelNetworkSharedMemory* getLinkMemory() override { return mpNode; }
    cQelNetworkSharedMemory* mpNode = nullptr;
};

TEST(CenterErrorLogPorts, RowsGoIntoTheCentersRingOnlyOnceTheLinkHasItsGroups) {
    const VxNetStartInfo info = nettest::startInfo(getpid());
    sNetwork net(&info);
    nNetwork::Session* session = net.createSession();
    nNetwork::SessionDatabase* db = session->getDatabase();
    db->mSelfIndex = 0;
    db->mHostIndex = 0;
    db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
    auto* memory = new nNetwork::nSharedMemory2::Object();
    memory->start(1);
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
    delete memory;
}

}  // namespace
