// Archive loading: a 200 MB archive of 2000 members of mixed sizes (1 KB to
// 200 KB, text-like data; the deflate ratio is reported) requested from
// the loader thread with one and with three decompression workers, against
// a single-threaded zlib inflate of the same members from memory, the bound
// a loader on one core approaches. Figures are uncompressed bytes per second
// (real time: the work runs on the loader thread and the workers).

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/core/sResource.h"

// A member that reads its bytes through in 64 KB pieces and keeps a sum, so
// the figures measure reading and inflating, not the allocator.
class rBenchArcMember : public cResource {
    VX_DTI_DECLARE(rBenchArcMember)

public:
    const char* getExtension() const override { return "bam"; }
    bool load(VxStream* stream) override {
        thread_local std::vector<u8> piece(kPiece);
        u32 left = stream->getSize();
        while (left > 0) {
            const u32 want = left < kPiece ? left : kPiece;
            if (stream->read(piece.data(), want) != want) return false;
            mSum += piece[0] + piece[want - 1];
            left -= want;
        }
        return true;
    }
    static constexpr u32 kPiece = 64 * 1024;
    u32 mSum = 0;
};

VX_DTI_DEFINE(rBenchArcMember, cResource, 0);

namespace {

constexpr u32 kMembers = 2000;
constexpr u64 kTotal = 200ull * 1024 * 1024;

struct Fixture {
    std::string mRoot;
    std::vector<std::vector<u8>> mPacked;  // each member's zlib stream
    std::vector<u32> mSizes;
    u64 mTotal = 0;
    u64 mPackedTotal = 0;
};

// Text-like bytes: words of a small vocabulary in pseudo-random order.
void fillText(std::vector<u8>* out, u32 size, u32* seed) {
    static const char* kWords[] = {"model ",  "motion ", "texture ", "layout ", "font ", "message ",
                                   "effect ", "sound ",  "table ",   "0.25 ",   "1024 ", "\n",
                                   "joint ",  "node ",   "stage ",   "lamp "};
    out->clear();
    while (out->size() < size) {
        *seed ^= *seed << 13;
        *seed ^= *seed >> 17;
        *seed ^= *seed << 5;
        const char* word = kWords[*seed % 16];
        for (const char* p = word; *p && out->size() < size; ++p) out->push_back(static_cast<u8>(*p));
        if ((*seed >> 8) % 7 == 0) out->push_back(static_cast<u8>('0' + (*seed >> 12) % 10));
    }
}

int removeOne(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

const Fixture& fixture() {
    static Fixture* sFixture = [] {
        Fixture* f = new Fixture;
        char pattern[] = "/tmp/qel_bench_archives_XXXXXX";
        f->mRoot = mkdtemp(pattern);
        std::atexit([] { nftw(fixture().mRoot.c_str(), &removeOne, 16, FTW_DEPTH | FTW_PHYS); });
        rArchiveWriter writer(rArchive::MAGIC_ARC);
        std::vector<u8> data;
        u32 seed = 12345;
        const u64 average = kTotal / kMembers;
        for (u32 i = 0; i < kMembers; ++i) {
            // Sizes from 1 KB up to twice the average, in a fixed spread.
            const u32 size = static_cast<u32>(1024 + (average * 2 - 1024) * ((i * 7919u) % kMembers) / kMembers);
            fillText(&data, size, &seed);
            char path[64];
            std::snprintf(path, sizeof(path), "bench\\member%04u", i);
            writer.add(&rBenchArcMember::DTI, path, data.data(), size, 2, 6);
            uLongf length = compressBound(size);
            std::vector<u8> packed(length);
            compress2(packed.data(), &length, data.data(), size, 6);
            packed.resize(length);
            f->mPacked.push_back(std::move(packed));
            f->mSizes.push_back(size);
            f->mTotal += size;
            f->mPackedTotal += length;
        }
        std::vector<u8> bytes;
        writer.build(&bytes);
        const std::string folder = f->mRoot + "/nativeDX11";
        mkdir((f->mRoot + "/resource").c_str(), 0755);
        mkdir(folder.c_str(), 0755);
        FILE* file = std::fopen((folder + "/big.arc").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return f;
    }();
    return *sFixture;
}

// The reference: every member inflated on this thread from memory, in the
// same 64 KB pieces.
void BM_InflateFromMemory(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<u8> piece(rBenchArcMember::kPiece);
    for (auto _ : state) {
        for (u32 i = 0; i < kMembers; ++i) {
            z_stream z = {};
            inflateInit(&z);
            z.next_in = const_cast<u8*>(f.mPacked[i].data());
            z.avail_in = static_cast<uInt>(f.mPacked[i].size());
            int ret = Z_OK;
            while (ret == Z_OK) {
                z.next_out = piece.data();
                z.avail_out = rBenchArcMember::kPiece;
                ret = inflate(&z, Z_NO_FLUSH);
                benchmark::DoNotOptimize(piece.data());
            }
            inflateEnd(&z);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.mTotal));
    state.counters["deflate_ratio"] = static_cast<double>(f.mTotal) / static_cast<double>(f.mPackedTotal);
}

// The archive requested from the loader thread, waited for, and let go.
void BM_LoaderThread(benchmark::State& state) {
    const Fixture& f = fixture();
    sResource manager(sResource::kDefaultReadAheadSize, static_cast<u32>(state.range(0)));
    manager.setRootDirectory(f.mRoot.c_str());
    for (auto _ : state) {
        cResource* archive = manager.getResource(&rArchive::DTI, "big", sResource::REQ_QUEUE);
        while (archive && archive->isPending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!archive || !archive->isLoaded()) {
            state.SkipWithError("the archive did not load");
            if (archive) archive->release();
            break;
        }
        state.PauseTiming();
        while (archive->getRefCount() > 1) std::this_thread::yield();  // the queue's reference
        archive->release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.mTotal));
}

BENCHMARK(BM_InflateFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LoaderThread)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
