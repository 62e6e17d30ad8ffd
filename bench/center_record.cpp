// The center record's save: storeRecord packs the whole record into the
// current bank in the layout "170116" and seals it (header and CRC), once
// every frame. Measured against a plain memcpy of the bank's 8 KB, in the
// same run, and set against the center's frame of 1/60 s.
//
// The record is full: every byte of it holds a value, so every field takes
// its conversion (settings outside their lists included).
//
// Prints the ratio and the share of the frame after the table.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTimes.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/sQelBackup.h"
#include "platform/backup/BackupLog.h"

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
    benchmark::Shutdown();
    return 0;
}
