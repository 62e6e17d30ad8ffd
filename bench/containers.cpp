// Container and string costs against the standard library: VxMap lookups
// against std::unordered_map over the same keys, and sharing a VxString
// (copy and release) against sharing a std::shared_ptr<std::string>.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/VxMap.h"
#include "engine/core/VxString.h"

namespace {

// Keys as the engine uses them: resource-like names.
std::vector<std::string> makeNames(u32 n) {
    std::vector<std::string> names;
    names.reserve(n);
    char buffer[64];
    for (u32 i = 0; i < n; ++i) {
        // The index alone makes each name distinct, while the stage number repeats every 37 names:
        // i = 40 gives stage03 and object_00040. Names of one stage differ only in their last
        // digits.
        std::snprintf(buffer, sizeof(buffer), "scene\\stage%02u\\object_%05u", i % 37, i);
        names.emplace_back(buffer);
    }
    return names;
}

VxObject* valueFor(u32 i) { return reinterpret_cast<VxObject*>(static_cast<uintptr_t>(i + 1) * 16); }

void BM_VxMapFindText(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    auto names = makeNames(n);
    std::vector<VxString> keys;
    // The keys are converted before the timed loop, so no VxString is built from text during a
    // lookup.
    for (const auto& name : names) keys.emplace_back(name.c_str());
    auto map = std::make_unique<VxMap>();
    for (u32 i = 0; i < n; ++i) map->add(keys[i], valueFor(i));
    u32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map->find(keys[i]));
        // Wraps by comparison, sparing the loop a division. n must be above zero, since keys[i] is
        // read before this test.
        if (++i == n) i = 0;
    }
}

void BM_UnorderedMapFindText(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    auto keys = makeNames(n);
    std::unordered_map<std::string, VxObject*> map;
    for (u32 i = 0; i < n; ++i) map.emplace(keys[i], valueFor(i));
    u32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        if (++i == n) i = 0;
    }
}

void BM_VxMapFindNumber(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    auto map = std::make_unique<VxMap>();
    // The multiplier spreads the keys apart. At n = 4096 the largest is 4095 * 7919 = 32428305,
    // which fits in 32 bits, so no two keys collide by wrapping.
    for (u32 i = 0; i < n; ++i) map->add(i * 7919u, valueFor(i));
    u32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map->find(i * 7919u));
        if (++i == n) i = 0;
    }
}

void BM_UnorderedMapFindNumber(benchmark::State& state) {
    const u32 n = static_cast<u32>(state.range(0));
    std::unordered_map<u32, VxObject*> map;
    for (u32 i = 0; i < n; ++i) map.emplace(i * 7919u, valueFor(i));
    u32 i = 0;
    for (auto _ : state) {
        // The key is multiplied out inside the loop, as in the VxMap row, so both carry that cost.
        benchmark::DoNotOptimize(map.find(i * 7919u));
        if (++i == n) i = 0;
    }
}

BENCHMARK(BM_VxMapFindText)->Arg(256)->Arg(4096);
BENCHMARK(BM_UnorderedMapFindText)->Arg(256)->Arg(4096);
BENCHMARK(BM_VxMapFindNumber)->Arg(256)->Arg(4096);
BENCHMARK(BM_UnorderedMapFindNumber)->Arg(256)->Arg(4096);

// One shared text that every thread copies and releases.
VxString gSharedString("textures\\common\\shared_name");
std::shared_ptr<std::string> gSharedPtr = std::make_shared<std::string>("textures\\common\\shared_name");

void BM_VxStringCopyRelease(benchmark::State& state) {
    VxString local;
    for (auto _ : state) {
        local.copy(gSharedString);
        benchmark::DoNotOptimize(local.getText());
        local.release();
    }
}

void BM_SharedPtrCopyRelease(benchmark::State& state) {
    // Each benchmark thread runs this function with its own local; only the reference count behind
    // gSharedPtr is contended.
    std::shared_ptr<std::string> local;
    for (auto _ : state) {
        local = gSharedPtr;
        benchmark::DoNotOptimize(local.get());
        // The global still holds a reference, so the count never reaches zero here and no
        // iteration frees the string.
        local.reset();
    }
}

BENCHMARK(BM_VxStringCopyRelease)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SharedPtrCopyRelease)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
