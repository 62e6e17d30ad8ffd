// The effect strip loader over arbitrary bytes. Whatever loads is sampled
// over every part, vertex and triangle, in strip space and rigidly on a
// small model, and with indices one past the ends.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rEffectStrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rEffectStrip strip;
    if (!strip.load(&stream)) return 0;
    VxMatrix world[2] = {vxIdentity(), vxIdentity()};
    u8 table[256];
    for (u32 i = 0; i < 256; ++i) table[i] = static_cast<u8>(i % 3);
    EffectStripModel model;
    model.mJointNum = 2;
    model.mpJointWorld = world;
    model.mpSkinBase = world;
    model.mpJointTable = table;
    model.mpPalette = table;
    const VxVector4 s{1, 1, 1, 0};
    VxVector4 p, n;
    volatile f32 sink = 0;
    for (u32 part = 0; part <= strip.mPartsNum && part < 64; ++part) {
        const u32 v = strip.getVertexCount(part), f = strip.getTriangleCount(part);
        for (u32 i = 0; i <= v && i < 256; ++i) {
            strip.getVertex(part, i, s, &model, 1, s, &p, &n);
            sink = sink + p.x + n.y;
            const u32 idx[4] = {i, i + 1, i + 2, i + 3};
            strip.sampleCubic(part, idx, i % 3, 0.5f, s, nullptr, 0, s, &p, &n);
            strip.sampleHermitePosition(part, i, i + 1, i + 2, 0.25f, s, &model, 0, &p);
            sink = sink + p.z;
        }
        for (u32 t = 0; t <= f && t < 256; ++t) {
            strip.sampleTriangle(part, t, 0.2f, 0.3f, 0.5f, s, &model, 0, s, &p, &n);
            sink = sink + p.x;
        }
    }
    return 0;
}
