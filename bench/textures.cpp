// Texture loading and device resets on the null device:
//   TexLoad        a 2048 x 2048 RGBA8 TEX file with its 12 levels read
//                  through a file stream and made into a device texture
//   PlainRead      the same file read whole into a new block (the reference)
//   ResetEveryFlag a device reset of a 1280 x 720 render system whose
//                  primary scene has every flag set
// Printed at the end: TexLoad over PlainRead, and the reset as a fraction of
// the 33.3 ms frame (medians when run with --benchmark_repetitions).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/RenderBench.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/texture/rTexture.h"
#include "engine/render/texture/rTextureWriter.h"
#include "platform/gpu/NullDevice.h"

namespace {

constexpr u32 kSide = 2048;

// The TEX file, written once to a temporary path.
const std::string& texPath() {
    static const std::string path = [] {
        rTextureWriter::Description d;
        d.width = d.height = kSide;
        d.levels = 12;
        std::vector<std::vector<u8>> levels;
        for (u32 j = 0; j < d.levels; ++j) {
            std::vector<u8> l(rTextureWriter::levelBytes(d, j));
            for (size_t i = 0; i < l.size(); ++i) l[i] = static_cast<u8>(i * 13 + j);
            levels.push_back(std::move(l));
        }
        std::vector<u8> bytes;
        rTextureWriter::write(d, levels, &bytes);
        const std::string p = "/tmp/qel-bench-textures-" + std::to_string(getpid()) + ".tex";
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

void BM_TexLoad(benchmark::State& state) {
    renderbench::NullRenderer r;
    const std::string& path = texPath();
    for (auto _ : state) {
        VxFile file(path.c_str(), VxFile::MODE_READ);
        VxFileStream stream(&file);
        rTexture tex;
        if (!tex.load(&stream) || !tex.getTexture()) {
            state.SkipWithError("the file did not load");
            break;
        }
        tex.releaseTexture();
        r.render->flushDeferredDeletes();
    }
}

void BM_PlainRead(benchmark::State& state) {
    const std::string& path = texPath();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("no file");
            break;
        }
        std::fseek(f, 0, SEEK_END);
        const size_t size = static_cast<size_t>(std::ftell(f));
        std::fseek(f, 0, SEEK_SET);
        auto bytes = std::make_unique_for_overwrite<u8[]>(size);
        const size_t n = std::fread(bytes.get(), 1, size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}

// The full render system's device comes from here.
platform::gpu::Result createNull(const platform::gpu::FeatureLevel* levels, u32 count,
                                 const platform::gpu::SwapChainDesc* desc, platform::gpu::Device** out,
                                 platform::gpu::Context** context, platform::gpu::SwapChain** chain) {
    platform::gpu::NullConfig config = platform::gpu::defaultNullConfig();
    config.logCapacity = 16;
    config.memoryLimit = 4ull << 30;
    platform::gpu::NullDevice* made = nullptr;
    const platform::gpu::Result r =
        platform::gpu::NullDevice::create(config, levels, count, desc, &made, context, chain);
    *out = made;
    return r;
}

void BM_ResetEveryFlag(benchmark::State& state) {
    sRender::DeviceSource source;
    source.create = &createNull;
    sRender::setDeviceSource(&source);
    sRender* render = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 1 << 20, 1 << 20, 0x30000,
                                  0x60000, 2, 0, 0xFFFFFFFFu);
    render->setDeferredLightingLight(2);
    render->setDeferredLightingHDR(1);
    render->resetDevice();
    for (auto _ : state) {
        render->requestReset(sRender::RESET_SCENE);
        render->resetDevice();
    }
    delete render;
    sRender::setDeviceSource(nullptr);
}

BENCHMARK(BM_TexLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetEveryFlag)->Unit(benchmark::kMillisecond);

void printRatios(const renderbench::MedianReporter& reporter) {
    std::printf("\n");
    if (const double load = reporter.median("BM_TexLoad"), read = reporter.median("BM_PlainRead"); load > 0 && read > 0)
        std::printf("2048 x 2048 RGBA8 TEX with mips, load over plain read:  %6.2f\n", load / read);
    if (const double reset = reporter.median("BM_ResetEveryFlag"); reset > 0)
        std::printf("Reset with a scene of every flag, share of a 33.3 ms frame: %6.3f\n", reset / (1.0 / 30.0));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    renderbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    std::remove(texPath().c_str());
    benchmark::Shutdown();
    return 0;
}
