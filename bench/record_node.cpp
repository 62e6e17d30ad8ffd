// One frame of the shared-memory node during a join burst: all 613 records
// registered, every update flag raised, one member that owns them all and
// answers itself. Measured: the group step and the event step of one frame
// (the answers are delivered outside the measurement), reported as a share
// of the 33.3 ms frame, with the requests that left in that frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <deque>
#include <vector>

#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelRecordGroup.h"
#include "testing/NetTestSupport.h"

namespace {

using nNetwork::nSharedMemory2::CProtocol;
using nNetwork::nSharedMemory2::Object;

constexpr double kFrameNs = 1e9 / 30.0;

class Loop : public CProtocol {
public:
    bool send(const void* data, u32 size, u32, bool) override {
        const u8* p = static_cast<const u8*>(data);
        queue.emplace_back(p, p + size);
        return true;
    }
    std::deque<std::vector<u8>> queue;
};

void raiseAll(cQelNetworkSharedMemory& node) {
    for (u32 g = 0; g < cQelNetworkSharedMemory::kGroups; ++g) {
        cQelRecordGroup* group = node.getGroup(g);
        for (u32 i = 0; i < group->getRecordCount(); ++i) group->getRecord(i)->raiseUpdate();
    }
}

void BM_NodeFrameJoinBurst(benchmark::State& state) {
    const VxNetStartInfo info = nettest::startInfo(getpid());
    auto* net = new sNetwork(&info);
    nNetwork::SessionDatabase* db = net->createSession()->getDatabase();
    db->mSelfIndex = 0;
    db->mHostIndex = 0;
    db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
    db->mMember[0].mValid = true;
    Object* memory = net->createSharedMemory(1);
    CProtocol* real = memory->mpProtocol;
    Loop loop;
    loop.mTag = real->mTag;
    loop.mActive = true;
    loop.mpObject = memory;
    memory->mpProtocol = &loop;
    auto* node = new cQelNetworkSharedMemory();
    node->createGroups(memory);
    node->addMember(0);
    loop.queue.clear();

    u64 frames = 0, sent = 0;
    for (auto _ : state) {
        if (!node->hasEvents()) raiseAll(*node);
        node->updateRecordGroups();
        node->updateEvents();
        sent += node->getLastSent();
        ++frames;
        state.PauseTiming();
        while (!loop.queue.empty()) {
            std::vector<u8> m = std::move(loop.queue.front());
            loop.queue.pop_front();
            memory->receive(0, m.data(), static_cast<u32>(m.size()));
        }
        state.ResumeTiming();
    }
    state.counters["requests_per_frame"] = static_cast<double>(sent) / static_cast<double>(frames);
    state.counters["events_listed"] = static_cast<double>(node->getEventCount());
    node->shutdown();
    delete node;
    memory->mpProtocol = real;
    delete net;
}
BENCHMARK(BM_NodeFrameJoinBurst)->Unit(benchmark::kMicrosecond);

// The share of the 33.3 ms frame, printed after the run.
class FrameShare : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                std::printf("%s: %.5f of a 33.3 ms frame\n", r.benchmark_name().c_str(),
                            r.GetAdjustedRealTime() * 1e3 / kFrameNs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FrameShare reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
