// The hit path of the resource manager: getResource on a known key and the
// release that gives the reference back, on 1, 4 and 8 threads, against a
// std::unordered_map of the same keys under a std::mutex that does the same
// work the same way: the key from the path, then find and count up under the
// lock once; the count down is atomic and takes no lock while other
// references remain, as the manager's release does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/cResource.h"
#include "engine/core/sResource.h"

class rBenchItem : public cResource {
    VX_DTI_DECLARE(rBenchItem)

public:
    const char* getExtension() const override { return "bch"; }
};

VX_DTI_DEFINE(rBenchItem, cResource, 0);

namespace {

constexpr u32 kKeys = 1024;

std::vector<std::string> makePaths() {
    std::vector<std::string> paths;
    char buffer[64];
    for (u32 i = 0; i < kKeys; ++i) {
        std::snprintf(buffer, sizeof(buffer), "scene\\stage%02u\\object_%05u", i % 37, i);
        paths.emplace_back(buffer);
    }
    return paths;
}

const std::vector<std::string>& paths() {
    static const std::vector<std::string> sPaths = makePaths();
    return sPaths;
}

// The manager with every key entered once; it lives for the whole run.
sResource* manager() {
    static sResource* sManager = [] {
        sResource* m = new sResource();
        for (const std::string& path : paths()) m->getResource(&rBenchItem::DTI, path.c_str(), sResource::REQ_ENTRY);
        return m;
    }();
    return sManager;
}

struct Entry {
    std::atomic<int> mRefCount{1};
};

struct Reference {
    std::mutex mLock;
    std::unordered_map<u64, Entry> mMap;
};

Reference& reference() {
    static Reference* sReference = [] {
        Reference* r = new Reference();
        for (const std::string& path : paths()) {
            u64 key = 0;
            sResource::makeKey(&rBenchItem::DTI, path.c_str(), &key);
            r->mMap.try_emplace(key);
        }
        return r;
    }();
    return *sReference;
}

void BM_sResourceHit(benchmark::State& state) {
    sResource* m = manager();
    const auto& p = paths();
    u32 i = static_cast<u32>(state.thread_index()) * 131u % kKeys;
    for (auto _ : state) {
        cResource* r = m->getResource(&rBenchItem::DTI, p[i].c_str(), sResource::REQ_LOAD_NOW);
        benchmark::DoNotOptimize(r);
        r->release();
        if (++i == kKeys) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MutexUnorderedMapHit(benchmark::State& state) {
    Reference& ref = reference();
    const auto& p = paths();
    u32 i = static_cast<u32>(state.thread_index()) * 131u % kKeys;
    for (auto _ : state) {
        u64 key = 0;
        sResource::makeKey(&rBenchItem::DTI, p[i].c_str(), &key);
        Entry* e;
        {
            std::lock_guard<std::mutex> guard(ref.mLock);
            e = &ref.mMap.find(key)->second;
            e->mRefCount.fetch_add(1, std::memory_order_acq_rel);
        }
        benchmark::DoNotOptimize(e);
        // Every entry keeps the reference it was made with, so the count never
        // falls to zero here and the release stays outside the lock.
        int n = e->mRefCount.load(std::memory_order_acquire);
        while (n > 1 && !e->mRefCount.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {}
        if (++i == kKeys) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_sResourceHit)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_MutexUnorderedMapHit)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
