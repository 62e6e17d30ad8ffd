// The shader system over a package of 4096 slots: object lookup by name
// hash (binary search over the sorted index) against std::unordered_map of
// the same hashes; loading plus initialising the package on the null
// device; the shader key of a pass plus the combination-package lookup
// against std::unordered_map of the same precomputed 64-bit keys; the CRC
// key of 256 words against zlib's CRC-32 of the same bytes.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/VxCrc.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShader2Writer.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/render/shader/rShaderPackageWriter.h"
#include "engine/render/shader/sShader2.h"
#include "platform/gpu/NullDevice.h"

namespace {

constexpr u32 kSlots = 4096;

u32 hashOf(const std::string& name) { return crc32(name.c_str(), 0xFFFFFFFFu) & 0xFFFFF; }

// Objects of every kind in the proportions of a real package, with names
// whose hashes differ. Each group of 16 slots holds a technique (slot 6)
// whose pass 0 draws with the functions of slots 11 (vertex) and 10
// (pixel); functions 8-11 depend on the function before them and on a
// texture.
std::vector<u8> buildPackage(std::vector<u32>* hashes) {
    rShader2Writer w;
    w.mObjects.resize(kSlots);
    std::unordered_set<u32> used;
    u32 serial = 0;
    for (u32 i = 1; i < kSlots; ++i) {
        std::string name;
        do name = "Object" + std::to_string(serial++);
        while (!used.insert(hashOf(name)).second);
        hashes->push_back(hashOf(name));
        w.mObjects[i].mName = name;
    }
    auto id = [&](u32 i) { return i < kSlots ? (*hashes)[i - 1] << 12 | i : 0u; };
    for (u32 i = 1; i < kSlots; ++i) {
        rShader2Writer::Object& o = w.mObjects[i];
        switch (i % 16) {
            case 0:
                o.mKind = rShader2::KIND_CONSTANT_BLOCK;
                o.mBlockWords = 16;
                o.mDefaults.assign(16, 0);
                break;
            case 1:
                o.mKind = rShader2::KIND_SAMPLER;
                o.mDesc = {7, 0, 0, 0x7F7FFFFF, 0, 0, 0, 0};
                break;
            case 2:
                o.mKind = rShader2::KIND_BLEND;
                o.mDesc = {0, 0, 0x0F0F0F0F, 0x0F0F0F0F};
                break;
            case 3:
                o.mKind = rShader2::KIND_DEPTH_STENCIL;
                o.mDesc = {3 | 1u << 2, 0};
                break;
            case 4:
                o.mKind = rShader2::KIND_RASTERIZER;
                o.mDesc = {1 | 2u << 3, 0, 0, 0};
                break;
            case 5:
                o.mKind = rShader2::KIND_VERTEX_FORMAT;
                o.mElements = {{"POSITION", nDraw::InputLayout::makeElementWord(1, 3, 0, 0, false)},
                               {"NORMAL", nDraw::InputLayout::makeElementWord(5, 4, 3, 12, false)},
                               {"TEXCOORD", nDraw::InputLayout::makeElementWord(2, 2, 7, 20, false)}};
                break;
            case 6: {
                o.mKind = rShader2::KIND_TECHNIQUE;
                rShader2Writer::Pass pass;
                pass.mName = "P0";
                pass.mStage[0] = id(i + 5);
                pass.mStage[1] = id(i + 4);
                o.mPasses = {pass, pass};
                break;
            }
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
                o.mKind = rShader2::KIND_FUNCTION;
                o.mDependencies = {static_cast<u16>(i - 1), static_cast<u16>(i + 5 < kSlots ? i + 5 : 1)};
                break;
            default: o.mKind = rShader2::KIND_TEXTURE; break;
        }
    }
    std::vector<u8> bytes;
    w.write(&bytes);
    return bytes;
}

int removeOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// A resource folder holding the package, a render system on the null device.
struct World {
    World() {
        char pattern[] = "/tmp/qel_shader_bench_XXXXXX";
        root = mkdtemp(pattern);
        const std::vector<u8> bytes = buildPackage(&hashes);
        const std::string folder = root + "/nativeDX11/system/shader";
        std::string partial;
        for (const char* part : {"/nativeDX11", "/system", "/shader"}) {
            partial += part;
            mkdir((root + partial).c_str(), 0755);
        }
        FILE* f = fopen((folder + "/ShaderPackage.mfx").c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        resources = new sResource();
        resources->setRootDirectory(root.c_str());
        platform::gpu::NullDevice::create(platform::gpu::defaultNullConfig(), nullptr, 0, nullptr, &device, &context,
                                          nullptr);
        render = new sRender();
        render->setDevice(device, context);
    }
    ~World() {
        delete render;
        delete resources;
        context->release();
        device->release();
        nftw(root.c_str(), &removeOne, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string root;
    std::vector<u32> hashes;
    sResource* resources = nullptr;
    sRender* render = nullptr;
    platform::gpu::NullDevice* device = nullptr;
    platform::gpu::Context* context = nullptr;
};

World& world() {
    static World* w = new World();
    return *w;
}

// Values to look up: every object's hash with noise in the low 12 bits, in
// random order.
std::vector<u32> queries() {
    std::vector<u32> q;
    std::mt19937 rng(77u);
    for (u32 h : world().hashes) q.push_back(h << 12 | (rng() & 0xFFF));
    std::shuffle(q.begin(), q.end(), rng);
    return q;
}

void BM_FindObject(benchmark::State& state) {
    world();
    sShader2 shader(sShader2::kDefaultPath, false);
    const std::vector<u32> q = queries();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shader.findObject(q[i]));
        if (++i == q.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_UnorderedMap(benchmark::State& state) {
    std::unordered_map<u32, u32> map;
    for (size_t k = 0; k < world().hashes.size(); ++k)
        map.emplace(world().hashes[k] << 12, world().hashes[k] << 12 | static_cast<u32>(k + 1));
    const std::vector<u32> q = queries();
    size_t i = 0;
    for (auto _ : state) {
        const auto it = map.find(q[i] & ~0xFFFu);
        benchmark::DoNotOptimize(it == map.end() ? 0u : it->second);
        if (++i == q.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Loading the package from its file and building every table and device
// object of it (the system's construction and destruction).
void BM_LoadAndInit(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        sShader2* shader = new sShader2(sShader2::kDefaultPath, true);
        benchmark::DoNotOptimize(shader->getObjectCount());
        delete shader;
        w.render->flushDeferredDeletes();
    }
}

// ---- Keys and combination lookup ----

// The system with a combination package holding pass 0 of every technique
// under the default bindings, and the techniques' ids.
struct Combinations {
    Combinations() : shader(sShader2::kDefaultPath, false) {
        bindings.assign(shader.getDefaults(), shader.getDefaults() + sShader2::kMaxObjects);
        rShaderPackageWriter writer;
        writer.mStamp = shader.getStamp();
        writer.mPrograms[0] = {{{}, 1}};
        writer.mPrograms[1] = {{{}, 2}};
        writer.mLayouts = {{}};
        for (u32 i = 6; i < kSlots; i += 16) {
            const u32 technique = shader.getObjectId(i);
            u32 fnv = 0, crc = 0;
            shader.computeShaderKey(technique, 0, bindings.data(), nullptr, 0, &fnv, &crc);
            rShaderPackageWriter::Record record;
            record.mFnv = fnv;
            record.mCrc = crc;
            writer.mRecords.push_back(record);
            techniques.push_back(technique);
            keys.push_back(u64{crc} << 32 | fnv);
        }
        std::vector<u8> bytes;
        writer.write(&bytes);
        rShaderPackage* package = new rShaderPackage();
        package->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()));
        shader.setPackageSlot(2, package);
    }
    sShader2 shader;
    std::vector<sShader2::Binding> bindings;
    std::vector<u32> techniques;
    std::vector<u64> keys;
};

// Key of a pass (selector, extra word, vertex and pixel functions with their
// dependencies) and the package lookup by both keys.
void BM_KeyAndPackageLookup(benchmark::State& state) {
    world();
    Combinations c;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        u32 fnv = 0, crc = 0;
        c.shader.computeShaderKey(c.techniques[i], 0, c.bindings.data(), nullptr, 0, &fnv, &crc);
        found += c.shader.findCombination(fnv, crc) != nullptr;
        if (++i == c.techniques.size()) i = 0;
    }
    if (static_cast<s64>(found) != state.iterations()) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_KeyMapLookup(benchmark::State& state) {
    world();
    Combinations c;
    std::unordered_map<u64, const sShader2::Combination*> map;
    for (u64 k : c.keys) map.emplace(k, c.shader.findCombination(static_cast<u32>(k), static_cast<u32>(k >> 32)));
    size_t i = 0;
    for (auto _ : state) {
        const auto it = map.find(c.keys[i]);
        benchmark::DoNotOptimize(it->second);
        if (++i == c.keys.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The CRC key over 256 words against zlib's CRC-32 over the same bytes.
std::vector<u32> keyWords() {
    std::mt19937 rng(5u);
    std::vector<u32> words(256);
    for (u32& w : words) w = static_cast<u32>(rng());
    return words;
}

void BM_CrcKey256(benchmark::State& state) {
    const std::vector<u32> words = keyWords();
    for (auto _ : state) benchmark::DoNotOptimize(sShader2::crcKeyWords(words.data(), 256));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}

void BM_ZlibCrc1024(benchmark::State& state) {
    const std::vector<u32> words = keyWords();
    std::vector<u8> bytes;
    for (u32 w : words)
        for (u32 b = 0; b < 4; ++b) bytes.push_back(static_cast<u8>(w >> (24 - 8 * b)));
    for (auto _ : state) benchmark::DoNotOptimize(::crc32_z(0uL, bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}

BENCHMARK(BM_FindObject);
BENCHMARK(BM_UnorderedMap);
BENCHMARK(BM_LoadAndInit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyAndPackageLookup);
BENCHMARK(BM_KeyMapLookup);
BENCHMARK(BM_CrcKey256);
BENCHMARK(BM_ZlibCrc1024);

}  // namespace

BENCHMARK_MAIN();
