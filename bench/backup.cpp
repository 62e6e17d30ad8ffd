// The center's backup memory.
//
// Sealing a bank: the bank CRC as the backup system computes it, and a whole
// seal (header and CRC), against zlib's crc32 over the same 8184 bytes.
//
// Writing a bank and flushing it on this machine's disk: through the backup
// store (write, then fdatasync), alternating with pwrite plus fdatasync of
// the same bytes on a plain file beside it (the raw_ counters), and a whole
// save through the backup system's writer thread on the store (from one
// hand-over to the writer being idle again, which is when the next save can
// go). Every iteration is timed on its own; the median and the 99th
// percentile are reported as counters in microseconds. Disk latency depends
// on what else the machine is doing: compare figures of the same run.
// The files go to a fresh folder under $QEL_BENCH_BACKUP_DIR, else $TMPDIR,
// else /var/tmp, and are removed afterwards; the label names its file system.
//
// Prints each pair's ratio after the table.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/center/records/sBackup.h"
#include "platform/backup/BackupLog.h"
#include "platform/backup/BackupStore.h"
#include "platform/sys/Thread.h"

namespace {

constexpr u32 kLayout = 0x17011600;
constexpr int kLatencySamples = 1000;

class BenchBackup : public sBackup {
public:
    bool isKnownVersion(u32 version) const override { return version == kLayout; }
};

void quietLog(const char*) {}

void fillBank(u8* bank, u32 seed) {
    for (u32 i = 0; i < sBackup::kBankSize; ++i) bank[i] = static_cast<u8>((i * 131u) ^ (i >> 7) ^ seed);
}

// ---- Sealing ----

void BM_BankCrc(benchmark::State& state) {
    std::vector<u8> bank(sBackup::kBankSize);
    fillBank(bank.data(), 1);
    for (auto _ : state) {
        u32 crc = sBackup::computeBankCrc(bank.data(), kLayout);
        benchmark::DoNotOptimize(crc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * sBackup::kCrcOffset);
}

void BM_BankSeal(benchmark::State& state) {
    BenchBackup backup;
    backup.setVersion(kLayout);
    for (u32 i = 0; i < sBackup::kDataSize; ++i) backup.getData()[i] = static_cast<u8>(i * 131u);
    for (auto _ : state) {
        backup.seal();
        benchmark::DoNotOptimize(backup.getImage()[sBackup::kCrcOffset]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * sBackup::kCrcOffset);
}

// The reference: zlib's crc32 over the same bytes.
void BM_ZlibCrc32(benchmark::State& state) {
    std::vector<u8> bank(sBackup::kBankSize);
    fillBank(bank.data(), 1);
    for (auto _ : state) {
        uLong crc = ::crc32_z(0uL, bank.data(), sBackup::kCrcOffset);
        benchmark::DoNotOptimize(crc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * sBackup::kCrcOffset);
}

// ---- Write and flush latency ----

// A fresh folder for the files of one benchmark, removed with its files.
class BenchFolder {
public:
    BenchFolder() {
        const char* base = getenv("QEL_BENCH_BACKUP_DIR");
        if (!base || !*base) base = getenv("TMPDIR");
        if (!base || !*base) base = "/var/tmp";
        std::string path = std::string(base) + "/qel-bench-backup-XXXXXX";
        if (mkdtemp(path.data())) mPath = path;
    }
    ~BenchFolder() {
        for (const std::string& f : mFiles) unlink(f.c_str());
        if (!mPath.empty()) rmdir(mPath.c_str());
    }
    bool ok() const { return !mPath.empty(); }
    std::string file(const char* name) {
        mFiles.push_back(mPath + "/" + name);
        return mFiles.back();
    }
    // The file system's name, for the label.
    std::string fileSystem() const {
        struct statfs s;
        if (statfs(mPath.c_str(), &s) != 0) return "?";
        switch (static_cast<unsigned long>(s.f_type)) {
            case 0xEF53: return "ext4";
            case 0x58465342: return "xfs";
            case 0x9123683E: return "btrfs";
            case 0x01021994: return "tmpfs (memory, not a disk)";
            case 0x794C7630: return "overlayfs";
            case 0x2FC12FC1: return "zfs";
            case 0xF2F52010: return "f2fs";
            default: {
                char text[32];
                snprintf(text, sizeof text, "fs 0x%lx", static_cast<unsigned long>(s.f_type));
                return text;
            }
        }
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
    std::vector<std::string> mFiles;
};

using Clock = std::chrono::steady_clock;

// Median and 99th percentile of the samples (seconds), as counters in microseconds.
void reportLatency(benchmark::State& state, std::vector<double>& samples, const std::string& prefix) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        size_t i = static_cast<size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[std::min(i, samples.size() - 1)] * 1e6;
    };
    state.counters[prefix + "median_us"] = at(0.5);
    state.counters[prefix + "p99_us"] = at(0.99);
}

// A plain 32 KB file written with pwrite and flushed with fdatasync: the
// reference for the store.
class RawFile {
public:
    explicit RawFile(const std::string& path) {
        mFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        static const u8 kZeros[sBackup::kImageSize] = {};
        if (mFd >= 0 && (pwrite(mFd, kZeros, sizeof kZeros, 0) != ssize_t(sizeof kZeros) || fsync(mFd) != 0)) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~RawFile() {
        if (mFd >= 0) ::close(mFd);
    }
    bool ok() const { return mFd >= 0; }
    bool writeAndFlush(size_t offset, const u8* data, size_t size) {
        return pwrite(mFd, data, size, off_t(offset)) == ssize_t(size) && fdatasync(mFd) == 0;
    }

private:
    int mFd = -1;
};

// A bank written and flushed through the store, and the same bytes through
// the plain file right after it, so both see the same disk load. The time
// is the store's; the counters give both.
void BM_StoreBankWriteFlush(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    platform::BackupSettings settings;
    settings.path = folder.file("backup.bin");
    platform::BackupStore store(settings, false);
    RawFile raw(folder.file("raw.bin"));
    if (!store.isReady() || !raw.ok()) {
        state.SkipWithError("the files cannot be made");
        return;
    }
    state.SetLabel(folder.fileSystem());
    std::vector<u8> bank(sBackup::kBankSize);
    fillBank(bank.data(), 2);
    std::vector<double> storeSamples;
    std::vector<double> rawSamples;
    storeSamples.reserve(kLatencySamples);
    rawSamples.reserve(kLatencySamples);
    u32 n = 0;
    for (auto _ : state) {
        bank[sBackup::kStampOffset] = static_cast<u8>(n);  // every write changes the bank
        const size_t offset = (n++ % sBackup::kBankCount) * sBackup::kBankSize;
        const auto t0 = Clock::now();
        const bool storeOk = store.write(offset, bank.data(), bank.size()) && store.sync();
        const auto t1 = Clock::now();
        const bool rawOk = raw.writeAndFlush(offset, bank.data(), bank.size());
        const auto t2 = Clock::now();
        if (!storeOk || !rawOk) {
            state.SkipWithError("a write or flush failed");
            break;
        }
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        storeSamples.push_back(s);
        rawSamples.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    reportLatency(state, storeSamples, "");
    reportLatency(state, rawSamples, "raw_");
}

// A save through the backup system on the store: the time from one hand-over
// until the writer is idle again and takes the next one. The frame thread
// never waits for this; it bounds how often saves reach the disk.
void BM_SaveThroughWriter(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    platform::BackupSettings settings;
    settings.path = folder.file("backup.bin");
    auto backup = std::make_unique<BenchBackup>();
    backup->attachDevice(std::make_unique<platform::BackupStore>(settings, false));
    backup->initialize();
    if (!backup->isDeviceReady()) {
        state.SkipWithError("the store cannot be opened");
        return;
    }
    state.SetLabel(folder.fileSystem());
    backup->enableSave();
    backup->setVersion(kLayout);

    // Hands the sealed current bank over as soon as the writer is idle,
    // leaving the processor to the writer between tries.
    auto handOver = [&] {
        const s32 bank = backup->getCurrentBank();
        for (;;) {
            backup->update();
            if (backup->getCurrentBank() != bank) return Clock::now();
            platform::yieldThread();
        }
    };
    u32 n = 0;
    auto sealNext = [&] {
        memset(backup->getData(), static_cast<int>(n++), sBackup::kDataSize);
        backup->seal();
    };
    sealNext();
    Clock::time_point last = handOver();
    std::vector<double> samples;
    samples.reserve(kLatencySamples);
    for (auto _ : state) {
        sealNext();
        const Clock::time_point now = handOver();
        const double s = std::chrono::duration<double>(now - last).count();
        last = now;
        state.SetIterationTime(s);
        samples.push_back(s);
    }
    backup.reset();  // the last bank handed over is written before the store closes
    reportLatency(state, samples, "");
}

BENCHMARK(BM_BankCrc);
BENCHMARK(BM_BankSeal);
BENCHMARK(BM_ZlibCrc32);
BENCHMARK(BM_StoreBankWriteFlush)->UseManualTime()->Iterations(kLatencySamples)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveThroughWriter)->UseManualTime()->Iterations(kLatencySamples)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration and its counters, by function name, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const std::string& name = r.run_name.function_name;
            mTimes[name] = r.GetAdjustedRealTime();
            for (const auto& [counterName, counter] : r.counters) mCounters[name + ":" + counterName] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio(const char* what, const char* ours, const char* reference) const {
        const auto a = mTimes.find(ours);
        const auto b = mTimes.find(reference);
        if (a == mTimes.end() || b == mTimes.end() || b->second <= 0) return;
        printf("%s: %.2f x the time of %s\n", what, a->second / b->second, reference);
    }
    // The latency counters of `ours` against those of `reference` (each "median_us" and "p99_us"
    // after its prefix).
    void printLatencyRatio(const char* what, const char* ours, const char* reference,
                           const char* referencePrefix) const {
        for (const char* counter : {"median_us", "p99_us"}) {
            const auto a = mCounters.find(std::string(ours) + ":" + counter);
            const auto b = mCounters.find(std::string(reference) + ":" + referencePrefix + counter);
            if (a == mCounters.end() || b == mCounters.end() || b->second <= 0) continue;
            printf("%s, %s: %.1f us against %.1f us, %.2f x pwrite+fdatasync\n", what, counter, a->second, b->second,
                   a->second / b->second);
        }
    }

private:
    std::map<std::string, double> mTimes;
    std::map<std::string, double> mCounters;
};

}  // namespace

int main(int argc, char** argv) {
    platform::setBackupLogSink(&quietLog);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n");
    reporter.printRatio("bank CRC", "BM_BankCrc", "BM_ZlibCrc32");
    reporter.printRatio("bank seal", "BM_BankSeal", "BM_ZlibCrc32");
    reporter.printLatencyRatio("bank write and flush through the store", "BM_StoreBankWriteFlush",
                               "BM_StoreBankWriteFlush", "raw_");
    reporter.printLatencyRatio("save through the writer", "BM_SaveThroughWriter", "BM_StoreBankWriteFlush", "raw_");
    benchmark::Shutdown();
    return 0;
}
