// One running frame (state 200) of the satellite's game flow: both seats'
// game controls and cockpits, the link's frame step and the record groups'
// step over a node with every group, measured against the 33.3 ms frame.
//
// Counter: frame_fraction (the frame's time over 33.3 ms).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/satellite/flow/sQelSystem.h"
#include "testing/NetTestSupport.h"

namespace {

// The flow with the board ready and the join done at once; the record
// groups are the bench's node.
class RunningFlow : public sQelSystem {
public:
    cQelNetworkSharedMemory* mpNode = nullptr;

protected:
    bool isDebuggerAttached() const override { return true; }
    bool isBoardReady() const override { return true; }
    const char* getMechaVersion() const override { return "B1.00"; }
    bool startLink() override { return true; }
    bool hasLinkFailed() const override { return false; }
    bool areVersionsRead() const override { return true; }
    void updateRecordGroups() override {
        if (mpNode) mpNode->updateRecordGroups();
    }
    cQelNetworkSharedMemory* getLinkMemory() const override { return mpNode; }
};

void BM_SatelliteFlowRunningFrame(benchmark::State& state) {
    const VxNetStartInfo info = nettest::startInfo(getpid());
    sNetwork net(&info);
    nNetwork::SessionDatabase* db = net.createSession()->getDatabase();
    db->mSelfIndex = 0;
    db->mHostIndex = 0;
    db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
    auto* memory = new nNetwork::nSharedMemory2::Object();
    memory->start(1);
    cQelNetworkSharedMemory node;
    node.createGroups(memory);
    {
        RunningFlow flow;
        flow.mpNode = &node;
        flow.createViewAndLink();
        qelLink::wr16(flow.getCommonBlock(), sQelSystem::kFlagsOffset, sQelSystem::kFlagTitleEnd);
        flow.start();
        for (int i = 0; i < 2000 && flow.getState() != 200; ++i) flow.update();
        if (flow.getState() != 200) {
            state.SkipWithError("the flow did not reach 200");
        } else {
            for (auto _ : state) flow.update();
        }
        state.counters["frame_fraction"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * 33.3e-3,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        flow.releaseStationObjects();
    }
    node.shutdown();
    delete memory;
}
BENCHMARK(BM_SatelliteFlowRunningFrame);

}  // namespace

BENCHMARK_MAIN();
