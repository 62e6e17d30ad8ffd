#pragma once
// Effect lists for the effect benchmarks, made by the effect-list writer:
// one entry of a generator kind whose particles are all born in the first
// step, spread over a box, held for a number of steps and rising along +Y;
// and the byte helpers that fill the entry's particle block.

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/uEffect.h"

namespace effect_list_bench {

using Bytes = std::vector<u8>;

inline void put16(Bytes& b, size_t at, u16 v) { writeLE16(b.data() + at, v); }
inline void put32(Bytes& b, size_t at, u32 v) { writeLE32(b.data() + at, v); }
inline void putF(Bytes& b, size_t at, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    writeLE32(b.data() + at, w);
}

struct OneEntry {
    u32 kind = 0;  // the generator kind of the entry
    u32 lite = 0;  // the lean form's bit of the entry's motion word
    u16 particles = 0;  // born in the first step, the pool's size
    f32 box = 1.0f;  // the birth box's half width
    u16 holdSteps = 0;  // how long each particle lives
    f32 rise = 0.0f;  // its speed along +Y
};

// The list of the one entry with `block` as its particle block; empty when
// the writer refuses it.
inline Bytes oneEntryList(const OneEntry& e, const Bytes& block) {
    Bytes joint(112, 0);
    putF(joint, 8, 1.0f);
    putF(joint, 16, 1.0f);
    putF(joint, 24, 1.0f);
    Bytes emitter(192, 0);
    put32(emitter, 0, ~0u);
    put32(emitter, 4, ~0u);
    put16(emitter, 0x0C, e.particles);
    emitter[15] = 1;
    put32(emitter, 16, 7);
    put16(emitter, 0x48, e.particles);
    put16(emitter, 0x4C, 1);
    put16(emitter, 0x50, 1);
    putF(emitter, 0x40, 1.0f);
    for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);
    emitter[0x78] = 1;
    putF(emitter, 0x60, e.box);
    Bytes hold(20, 0);
    put16(hold, 4, e.holdSteps);
    Bytes motion(0x50, 0);
    put32(motion, 4, 2u << 4);
    putF(motion, 0x28, e.rise);
    putF(motion, 0x40, 1.0f);
    // A first writer places the blocks, whose offsets the entry's words
    // then name in the list written.
    rEffectListWriter layout;
    layout.addJoint(joint);
    layout.addEntry({});
    const u32 eb = layout.addBlock(emitter), cb = layout.addBlock(hold), db = layout.addBlock(motion),
              pb = layout.addBlock(block);
    rEffectListWriter final;
    final.addJoint(joint);
    rEffectListWriter::Entry entry;
    entry.mWords[0] = eb << 8;
    entry.mWords[1] = pb << 8 | e.kind;
    entry.mWords[2] = cb << 8;
    entry.mWords[3] = db << 8 | 2u | (e.lite << 4);
    final.addEntry(entry);
    final.addBlock(emitter);
    final.addBlock(hold);
    final.addBlock(motion);
    final.addBlock(block);
    Bytes out;
    if (!final.build(&out)) out.clear();
    return out;
}

// The particles alive in the effect, over all its generators.
inline u32 liveParticles(const uEffect* e) {
    u32 n = 0;
    for (const cParticleGenerator* g = e->getGenerators(); g; g = g->mpNext)
        for (const ParticleRecord* p = g->mpFirst; p; p = p->mpNext) ++n;
    return n;
}

}  // namespace effect_list_bench
