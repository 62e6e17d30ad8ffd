// The point blocks of shape lines over arbitrary bytes: a shape-line
// generator whose particle block ends in the input's point motion block
// (its ranges, speeds, reshape interval and the track offsets it names,
// resolved inside the block), a few particles of the input's point kind and
// point count born, stepped for some frames and their points built for the
// draw.
//
// Input: byte 0 the point kind, byte 1 the point count, then the point
// motion block (the bytes behind the family's particle block fields).

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engine/effect/cParticleGeneratorPolyline.h"

namespace {

struct FuzzLines : cParticleGeneratorPolyline {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0x1000) return 0;
    const u8 kind = data[0], count = data[1];
    std::vector<u8> block(cParticleGeneratorPolyline::kParamBytes, 0);
    block.insert(block.end(), data + 2, data + size);
    block[0x170] = kind;
    block[0x171] = count;
    FuzzLines g;
    g.mpParticleParam = block.data();
    g.mpBodyEnd = block.data() + block.size();
    g.mMode = 1;
    g.mMaxCount = 3;
    g.mRunFlags = cParticleGenerator::RUN_ACTIVE;
    if (!g.setupPool(sizeof(PolylineParticle), cParticleGenerator::trailBufferSize(count, kind, 0)) ||
        !g.allocatePool())
        return 0;
    std::vector<PolylineParticle*> live;
    for (u32 i = 0; i < g.mMaxCount; ++i) {
        auto* p = static_cast<PolylineParticle*>(g.takeParticle(i));
        if (!p) break;
        p->mPointKind = kind;
        p->mPointCount = count;
        p->mPos[0] = p->mPos[1] = {static_cast<f32>(i), 0.0f, 0.0f, 0.0f};
        cParticleGenerator::EmitInfo info{};
        g.initPointBlock(p, info);
        live.push_back(p);
    }
    std::vector<PolylinePoints::WidePoint> points(count ? count : 1);
    std::vector<VxVector4> work(count ? count : 1);
    for (u32 f = 0; f < 8; ++f) {
        for (PolylineParticle*& p : live) {
            if (!p) continue;
            p->mBufferSelect ^= ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS;
            p->mPos[p->current()].y += 0.1f;
            if (count && !g.stepPointBlock(p)) {
                g.releaseParticle(p);
                p = nullptr;
                continue;
            }
            g.buildPoints(*p, points.data(), work.data(), true);
        }
    }
    return 0;
}
