// The command-list executor and the frame allocator.
//
//  - Executing 10,000 draws through the null device: all draws sharing one
//    set of blocks (the executor skips their state), and every draw with
//    blocks of its own whose state alternates between two sets (every block
//    applied again). Reported as ns per draw and as the share of the
//    center's 16.7 ms frame that 10,000 such draws take.
//  - sRender::allocFrameMemory from 8 threads at once against glibc malloc
//    of the same sizes from 8 threads, as a ratio of the times per request.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/NullDevice.h"

namespace {

constexpr u32 kDraws = 10000;
constexpr double kFrameNs = 16.7e6;

// The whole render system of the run, over the null device.
sRender* gRender = nullptr;

// One set of blocks a draw names.
struct BlockSet {
    nDraw::RenderStateBlock renderState{};
    nDraw::OutputMergerBlock outputMerger{};
    nDraw::VertexBindingBlock vertices{};
    uintptr_t resources[3] = {};  // a record without items
};

void fill(BlockSet& b, nDraw::DepthStencilState* ds, nDraw::RasterizerState* rs, nDraw::VertexBuffer* vb, u32 variant,
          const nDraw::ShaderCombination* combination) {
    b.renderState.viewport[0][2] = 640 - static_cast<s32>(variant) * 64;
    b.renderState.viewport[0][3] = 480;
    b.renderState.viewportCount = 1;
    b.renderState.targetWidth = 640;
    b.renderState.targetHeight = 480;
    b.outputMerger = nDraw::OutputMergerBlock{0xFFFFFFFFu, variant << 8 | variant, nullptr, ds, rs};
    b.vertices.buffers[0] = vb;
    b.vertices.strides[0] = static_cast<u8>(16 + variant * 16);
    auto* r = reinterpret_cast<nDraw::ResourceBindingRecord*>(b.resources);
    r->shaderKey = (3u + variant) << 21;
    r->combination = combination;
}

void execute(benchmark::State& state, bool distinct) {
    nDraw::DepthStencilState* ds = new nDraw::DepthStencilState(nDraw::DepthStencilState::Desc{0x7, 0});
    nDraw::RasterizerState* rs = new nDraw::RasterizerState(nDraw::RasterizerState::Desc{1 | (2u << 3), 0, 0, 0});
    nDraw::VertexBuffer* vb = new nDraw::VertexBuffer(4096, nDraw::Buffer::USAGE_STATIC, nullptr);
    nDraw::ShaderCombination combination{};
    std::deque<BlockSet> sets(distinct ? kDraws : 1);
    for (u32 i = 0; i < sets.size(); ++i) fill(sets[i], ds, rs, vb, i & 1, &combination);
    std::vector<nDraw::DrawRecord> draws(kDraws);
    std::vector<nDraw::CommandTag> tags(kDraws);
    for (u32 i = 0; i < kDraws; ++i) {
        BlockSet& b = sets[distinct ? i : 0];
        draws[i] = nDraw::DrawRecord{{nDraw::commandHeader(nDraw::CMD_DRAW), &b.renderState, &b.outputMerger,
                                      reinterpret_cast<const nDraw::ResourceBindingRecord*>(b.resources), &b.vertices},
                                     3,
                                     i * 3,
                                     0};
        tags[i] = nDraw::CommandTag{0, &draws[i]};
    }
    auto* device = static_cast<platform::gpu::NullDevice*>(gRender->getDevice());
    device->clearLog();
    for (auto _ : state) gRender->executeList(tags.data(), kDraws);
    if (device->misuseTotal() != 0) state.SkipWithError("the list misused the device");
    vb->release();
    rs->release();
    ds->release();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}

void BM_ExecuteSharedBlocks(benchmark::State& state) { execute(state, false); }
void BM_ExecuteDistinctBlocks(benchmark::State& state) { execute(state, true); }

BENCHMARK(BM_ExecuteSharedBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteDistinctBlocks)->Unit(benchmark::kMicrosecond);

// ---- Allocation from 8 threads ----

constexpr int kThreads = 8;
constexpr int64_t kRequestsPerThread = 400000;
// 16 to 128 bytes, in the mix the recorder's small records take.
u32 requestSize(int64_t i, int thread) { return 16u * (1u + static_cast<u32>((i + thread) % 8)); }

void BM_AllocFrameMemory(benchmark::State& state) {
    if (state.thread_index() == 0) gRender->update();  // rewinds the cursor
    int64_t i = 0;
    for (auto _ : state) {
        void* p = gRender->allocFrameMemory(requestSize(i++, state.thread_index()));
        if (!p) {
            state.SkipWithError("frame memory ran out");
            break;
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GlibcMalloc(benchmark::State& state) {
    std::vector<void*> blocks(static_cast<size_t>(kRequestsPerThread));
    int64_t i = 0;
    for (auto _ : state) {
        void* p = std::malloc(requestSize(i, state.thread_index()));
        blocks[static_cast<size_t>(i++)] = p;
        benchmark::DoNotOptimize(p);
    }
    for (int64_t k = 0; k < i; ++k) std::free(blocks[static_cast<size_t>(k)]);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_AllocFrameMemory)->Threads(kThreads)->Iterations(kRequestsPerThread)->UseRealTime();
BENCHMARK(BM_GlibcMalloc)->Threads(kThreads)->Iterations(kRequestsPerThread)->UseRealTime();

// Keeps each benchmark's time per item for the figures at the end.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            if (r.run_type != Run::RT_Iteration && !(r.run_type == Run::RT_Aggregate && r.aggregate_name == "median"))
                continue;
            const auto items = r.counters.find("items_per_second");
            if (items != r.counters.end() && items->second.value > 0)
                mNsPerItem[r.run_name.function_name].push_back(1e9 / items->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printFigures() const {
        std::printf("\nExecuting %u draws through the null device:\n", kDraws);
        for (const char* name : {"BM_ExecuteSharedBlocks", "BM_ExecuteDistinctBlocks"})
            if (const double ns = median(name); ns > 0)
                std::printf("  %-22s %8.1f ns per draw, %5.1f%% of a 16.7 ms frame\n", name + 3, ns,
                            100.0 * ns * kDraws / kFrameNs);
        const double frame = median("BM_AllocFrameMemory"), glibc = median("BM_GlibcMalloc");
        if (frame > 0 && glibc > 0)
            std::printf(
                "allocFrameMemory from %d threads: %.1f ns per request, glibc malloc %.1f ns: %.2f of malloc's time\n",
                kThreads, frame, glibc, frame / glibc);
    }

private:
    double median(const char* name) const {
        std::vector<double> v;
        for (const auto& [key, values] : mNsPerItem)
            if (key.rfind(name, 0) == 0) v.insert(v.end(), values.begin(), values.end());
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> mNsPerItem;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // A whole render system whose frame memory holds every request of a run:
    // 8 threads x 400,000 requests of 72 bytes on average.
    gRender = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 512u << 20, 0, 0x30000, 0x60000,
                          2, 0, sRender::kDefaultSceneAttribute);
    gRender->clearResetRequest();
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printFigures();
    delete gRender;
    benchmark::Shutdown();
    return 0;
}
