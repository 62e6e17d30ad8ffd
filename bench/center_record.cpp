// The center record's save: storeRecord packs the whole record into the
// current bank in the layout "170116" and seals it (header and CRC), once
// every frame. Measured against a plain memcpy of the bank's 8 KB, in the
// same run, and set against the center's frame of 1/60 s.
//
// The record is full: every byte of it holds a value, so every field takes
// its conversion (settings outside their lists included).
//
// The writer's frame: one sync of the center's records with the center
// data block in a cabinet at rest (all records held by one node, every
// record equal to the block, nothing to publish), the center's every-frame
// cost in a game that is not being played.
//
// Prints the ratios and the shares of the frame after the table.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTimes.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/cQelCenterRecordWriter.h"
#include "game/center/records/sQelBackup.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "platform/backup/BackupLog.h"
#include "testing/NetTestSupport.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void quietLog(const char*) {}

std::unique_ptr<cQelCenterRecord> fullRecord() {
    auto record = std::make_unique<cQelCenterRecord>();
    auto* bytes = reinterpret_cast<u8*>(record.get());
    u32 x = 0x9E3779B9u;
    for (size_t i = 0; i < sizeof(cQelCenterRecord); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        bytes[i] = static_cast<u8>(x);
    }
    record->copySettings();
    return record;
}

void BM_StoreRecord(benchmark::State& state) {
    sQelBackup backup;
    auto record = fullRecord();
    for (auto _ : state) {
        backup.storeRecord(record.get());
        benchmark::DoNotOptimize(backup.getData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * sBackup::kBankSize);
}
BENCHMARK(BM_StoreRecord);

void BM_Memcpy8K(benchmark::State& state) {
    std::vector<u8> from(sBackup::kBankSize, 0x5A), to(sBackup::kBankSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * sBackup::kBankSize);
}
BENCHMARK(BM_Memcpy8K);

// Every write is taken by the owner (this program) and goes nowhere else.
class Swallow : public nNetwork::nSharedMemory2::CProtocol {
public:
    bool send(const void*, u32, u32, bool) override { return true; }
};

void BM_WriterSyncAtRest(benchmark::State& state) {
    using nNetwork::nSharedMemory2::Object;
    const VxNetStartInfo info = nettest::startInfo(getpid());
    auto net = std::make_unique<sNetwork>(&info);
    nNetwork::SessionDatabase* db = net->createSession()->getDatabase();
    db->mSelfIndex = 0;
    db->mHostIndex = 0;
    db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
    db->mMember[0].mValid = true;
    auto memory = std::make_unique<Object>();
    memory->start(1);
    nNetwork::nSharedMemory2::CProtocol* real = memory->mpProtocol;
    Swallow swallow;
    swallow.mTag = real->mTag;
    swallow.mActive = true;
    swallow.mpObject = memory.get();
    memory->mpProtocol = &swallow;
    {
        cQelNetworkSharedMemory node;
        node.createGroups(memory.get());
        node.addMember(0);
        auto record = fullRecord();
        u8* block = reinterpret_cast<u8*>(record.get());
        auto writer = std::make_unique<cQelCenterRecordWriter>();
        writer->load(&node, block);
        // The load's writes and whatever the first frames publish are
        // carried out before the measurement.
        for (int frame = 0; frame < 4; ++frame) {
            for (int step = 0; step < 1000 && node.hasEvents(); ++step) node.updateEvents();
            writer->sync(&node, block, 1000);
        }
        for (int step = 0; step < 1000 && node.hasEvents(); ++step) node.updateEvents();
        for (auto _ : state) {
            writer->sync(&node, block, 1000);
            benchmark::DoNotOptimize(block);
            benchmark::ClobberMemory();
        }
        state.counters["events_left"] = node.hasEvents() ? 1 : 0;
        writer.reset();
        node.shutdown();
    }
    memory->mpProtocol = real;
}
BENCHMARK(BM_WriterSyncAtRest);

}  // namespace

int main(int argc, char** argv) {
    platform::setBackupLogSink(&quietLog);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double store = reporter.seconds("BM_StoreRecord");
    const double copy = reporter.seconds("BM_Memcpy8K");
    if (store > 0 && copy > 0) {
        printf("\nstoreRecord: %.1f x the time of an 8 KB memcpy\n", store / copy);
        printf("storeRecord: %.4f of the center's 16.7 ms frame (%.2f us)\n", store / kFrameSeconds, store * 1e6);
    }
    const double sync = reporter.seconds("BM_WriterSyncAtRest");
    if (sync > 0 && copy > 0) {
        printf("writer sync at rest: %.1f x the time of an 8 KB memcpy\n", sync / copy);
        printf("writer sync at rest: %.4f of the center's 16.7 ms frame (%.2f us)\n", sync / kFrameSeconds, sync * 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
