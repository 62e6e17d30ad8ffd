// The particle core over arbitrary bytes: an emitter record read from the
// first part of the input (its block, tracks and motion block behind it),
// started, stepped and placed for a few frames; then a generator whose
// manager and motion blocks (with the collision sub-block the motion block
// names) are the rest of the input, emitting from its shapes and moving a
// few particles by the motion kind and stage the input's first bytes name,
// with collision against the floor plane.
//
// Input: byte 0 the motion kind (0-15), byte 1 bit 0 the fast stage, byte 2
// the emitter part's length in 16-byte units, then the emitter part, then
// the manager block (0xB8 bytes when there is room), then the motion block.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGenerator.h"

namespace {

struct FuzzGenerator : cParticleGenerator {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 0x10000) return 0;
    const u32 motion = data[0] & 0xF;
    const bool fast = (data[1] & 1u) != 0;
    size_t at = 3;
    const size_t emitterBytes = size_t{data[2]} * 16;
    std::vector<u8> emitter(data + at, data + at + (emitterBytes < size - at ? emitterBytes : size - at));
    at += emitter.size();

    cEffectEmitterRecord record;
    record.initFromList(nullptr, 0, 0, emitter.data(), static_cast<u32>(emitter.size()));
    if (record.allocateExtra()) {
        record.pickSeed();
        record.start();
        for (u32 f = 0; f < 4; ++f) {
            record.step();
            record.integrateMotion();
            VxMatrix m;
            VxVector4 p;
            record.computeMatrix(&m, &p, 0.5f);
            record.computeSecondMatrix(&m, &p);
        }
    }

    // The generator's blocks in one buffer, as the list's body holds them.
    std::vector<u8> body(data + at, data + size);
    const u32 managerBytes = 0xB8;
    if (body.size() < managerBytes) return 0;
    FuzzGenerator g;
    g.mpManagerParam = body.data();
    g.mpMotionParam = body.size() > managerBytes ? body.data() + managerBytes : nullptr;
    g.mpBodyEnd = body.data() + body.size();
    const size_t motionBytes = body.size() - managerBytes;
    // The set-up's rules: a motion block too short for its kind moves
    // nothing; kinds past 8 are refused with the list.
    u32 kind = motion;
    if ((kind == 1 || kind == 2) && motionBytes < 0x4C) kind = 0;
    if (kind == 8 && motionBytes < cParticleGenerator::kSpiralBlockBytes) kind = 0;
    if (kind > 8) return 0;
    u32 stage = kind;
    if (fast && kind == 1) stage = 9;
    if (fast && kind == 2) stage = 10;
    if (fast && kind == 8) stage = 11;
    g.mMode = (kind << 16) | (stage << 20);
    g.mMaxCount = 4;
    g.mRunFlags = cParticleGenerator::RUN_ACTIVE;
    if (!g.setupPool(sizeof(ParticleRecord), 0) || !g.allocatePool() || !g.setupMotionWork()) return 0;
    g.stepMotionWork(false);
    for (u32 i = 0; i < 4; ++i) {
        ParticleRecord* p = g.takeParticle(i);
        if (!p) break;
        cParticleGenerator::EmitInfo info{};
        if (!g.emitParticle(p, &info)) g.releaseParticle(p);
    }
    for (u32 f = 0; f < 8; ++f) {
        g.stepMotionWork(false);
        g.moveParticles();
    }
    return 0;
}
