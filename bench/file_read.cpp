// Reading a 256 MB file through VxFile's sector mode (read, readAsync + wait)
// side by side with plain read(2) and with mmap + copy, whole and in 64 KiB
// pieces. The file is made in a temporary folder when the program starts and
// removed at the end. Argument 0: the file sits in the page cache; argument
// 1: its cached pages are dropped before each pass (outside the timing), so
// the pass reads from the disk.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxFile.h"

namespace {

// 256u << 20 is 268,435,456 bytes, a whole multiple of both the 1 MiB block that makeFile writes
// (256 of them) and of kChunk (4,096 of them). The loops that step by either size rely on this to
// end exactly at the end of gBuffer; a size that is no multiple would run past it.
constexpr size_t kFileSize = 256u << 20;
constexpr size_t kChunk = 64u << 10;

std::string gFolder;
std::string gPath;
std::vector<char> gBuffer;

bool makeFile() {
    const char* tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X characters in
    // place, so the pattern has to be a writable string and holds the real folder name afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qel_bench_XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    // Set only once the folder exists: removeFile takes an empty string to mean there is nothing
    // to remove.
    gFolder = pattern;
    gPath = gFolder + "/data.bin";
    FILE* f = std::fopen(gPath.c_str(), "wb");
    if (!f) return false;
    std::vector<char> block(1u << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (size_t done = 0; done < kFileSize; done += block.size()) {
        // The rest of the block is the same for every write; the first byte carries the number of
        // the MiB, 0 to 255, so no two blocks of the file are equal.
        block[0] = static_cast<char>(done >> 20);
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            std::fclose(f);
            return false;
        }
    }
    // fflush hands stdio's buffer to the kernel and fsync writes it to the disk. The second step
    // matters for argument 1: POSIX_FADV_DONTNEED does not drop pages that are still dirty.
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
        std::fclose(f);
        return false;
    }
    if (std::fclose(f) != 0) return false;
    gBuffer.assign(kFileSize, 0);  // touched once, so page faults stay out of the figures
    const int fd = open(gPath.c_str(), O_RDONLY);
    if (fd < 0) return false;
    // One full read before the benchmarks brings the file into the page cache and proves that its
    // whole length can be read.
    const bool ok = read(fd, gBuffer.data(), kFileSize) == static_cast<ssize_t>(kFileSize);
    close(fd);
    return ok;
}

// Also run after a makeFile that failed halfway, so each path is checked by itself. The file goes
// first, because rmdir only removes an empty folder.
void removeFile() {
    if (!gPath.empty()) unlink(gPath.c_str());
    if (!gFolder.empty()) rmdir(gFolder.c_str());
}

// Before a pass: with argument 1, drop the file's pages from the page cache.
void prepare(benchmark::State& state) {
    // Returns before the timer is touched, so cached passes do not carry the cost of pausing and
    // resuming it.
    if (state.range(0) == 0) return;
    state.PauseTiming();
    const int fd = open(gPath.c_str(), O_RDONLY);
    if (fd >= 0) {
        // Offset 0 with length 0 means the whole file. The advice acts on the file's cached pages
        // and not on this descriptor, so one opened just for the call is enough.
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
    state.ResumeTiming();
}

void finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_SectorRead(benchmark::State& state) {
    VxFile f;
    f.open(gPath.c_str(), VxFile::MODE_READ_SECTOR);
    for (auto _ : state) {
        prepare(state);
        // The file stays open across iterations, so each pass has to go back to the start itself.
        f.seek(0, VxFile::ORIGIN_BEGIN);
        if (f.read(gBuffer.data(), kFileSize) != kFileSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(gBuffer.data());
    }
    finish(state);
}

void BM_SectorReadAsync(benchmark::State& state) {
    VxFile f;
    f.open(gPath.c_str(), VxFile::MODE_READ_SECTOR);
    for (auto _ : state) {
        prepare(state);
        f.seek(1, VxFile::ORIGIN_BEGIN);  // a partial first and last sector too
        // The range starts at byte 1 and is one byte shorter than the file, so it stops exactly at
        // its end. The returned count is tested first, and wait() is reached only when it is
        // right; the buffer is not looked at before that.
        if (f.readAsync(gBuffer.data(), kFileSize - 1) != kFileSize - 1 || !f.wait()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(gBuffer.data());
    }
    finish(state);
}

void BM_SectorReadChunks(benchmark::State& state) {
    VxFile f;
    f.open(gPath.c_str(), VxFile::MODE_READ_SECTOR);
    for (auto _ : state) {
        prepare(state);
        f.seek(0, VxFile::ORIGIN_BEGIN);
        // There is one seek a pass, so each of the 4,096 reads depends on the one before having
        // moved the file position by kChunk; the destination moves in step.
        for (size_t done = 0; done < kFileSize; done += kChunk) f.read(gBuffer.data() + done, kChunk);
        benchmark::DoNotOptimize(gBuffer.data());
    }
    finish(state);
}

void BM_PlainRead(benchmark::State& state) {
    const int fd = open(gPath.c_str(), O_RDONLY);
    for (auto _ : state) {
        prepare(state);
        size_t done = 0;
        // A single call may return less than asked for, so the loop goes on from where it stopped.
        // pread takes its own offset, which makes a rewind between passes unnecessary. End of file
        // (0) or an error (-1) leaves the loop with done too small, which the check below reports.
        while (done < kFileSize) {
            const ssize_t got = pread(fd, gBuffer.data() + done, kFileSize - done, static_cast<off_t>(done));
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        if (done != kFileSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(gBuffer.data());
    }
    close(fd);
    finish(state);
}

void BM_PlainReadChunks(benchmark::State& state) {
    const int fd = open(gPath.c_str(), O_RDONLY);
    for (auto _ : state) {
        prepare(state);
        // Unlike pread, read works from the descriptor's position, which the last pass left at the
        // end of the file; without the rewind the next pass would get 0 bytes.
        lseek(fd, 0, SEEK_SET);
        for (size_t done = 0; done < kFileSize; done += kChunk) {
            if (read(fd, gBuffer.data() + done, kChunk) != static_cast<ssize_t>(kChunk))
                state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(gBuffer.data());
    }
    close(fd);
    finish(state);
}

void BM_MmapCopy(benchmark::State& state) {
    const int fd = open(gPath.c_str(), O_RDONLY);
    for (auto _ : state) {
        prepare(state);
        // MAP_POPULATE brings the pages in during this call, so the copy below does not fault on
        // them one by one. Mapping and unmapping are both part of the measured time.
        void* map = mmap(nullptr, kFileSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        std::memcpy(gBuffer.data(), map, kFileSize);
        // Unmapped in every pass, also because pages that are still mapped would not be dropped by
        // the next prepare.
        munmap(map, kFileSize);
        benchmark::DoNotOptimize(gBuffer.data());
    }
    close(fd);
    finish(state);
}

}  // namespace

// Each Arg registers a run of its own, cached then uncached. Wall time is used because a thread
// waiting for the disk uses hardly any CPU time.
BENCHMARK(BM_SectorRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SectorReadAsync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MmapCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SectorReadChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!makeFile()) {
        std::fprintf(stderr, "cannot make the 256 MB test file\n");
        // makeFile can fail after the folder or part of the file has been made, so the clean-up
        // runs here too.
        removeFile();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeFile();
    return 0;
}
