#include "engine/effect/ParticleRandomTable.h"

namespace ParticleRandomTable {

namespace {

struct Tables {
    u32 mIntegers[kSize];
    f32 mFloats[kSize];
    Tables() {
        // xorshift32 from a fixed seed: the tables are data, not a generator.
        u32 x = 0x2545F491u;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        for (u32 i = 0; i < kSize; ++i) mIntegers[i] = next();
        // (k + 0.5) / 2^24 for a 24-bit k: uniform and never 0 or 1.
        for (u32 i = 0; i < kSize; ++i) mFloats[i] = (static_cast<f32>(next() >> 8) + 0.5f) * (1.0f / 16777216.0f);
    }
};

const Tables& tables() {
    static const Tables sTables;
    return sTables;
}

}  // namespace

const u32* integers() { return tables().mIntegers; }
const f32* floats() { return tables().mFloats; }

}  // namespace ParticleRandomTable
