#pragma once
// The engine's random generator: an xorshift generator of four 32-bit words.
// Generators are not locked; each is used by one thread at a time.

#include "engine/base/VxTypes.h"

struct VxVector4;

class VxRandom {
public:
    static constexpr u32 kDefaultSeed = 4357;

    constexpr VxRandom() { seed(kDefaultSeed); }
    constexpr explicit VxRandom(u32 s) { seed(s); }

    constexpr void seed(u32 s) {
        mState[0] = 123456789u;
        mState[1] = 362436069u;
        mState[2] = 521288629u;
        mState[3] = 88675123u;
        u32 x = s ^ 0xAC9365u;
        for (int i = 0; i < 100; ++i) {
            x ^= 0x65AC9365u >> (x & 3u);
            x ^= ((x ^ (x >> 1)) >> 3) ^ ((x ^ (x << 1)) << 3);
            step(x ^ (x << 15));
        }
    }

    constexpr u32 next() {
        u32 s0 = mState[0];
        return step(s0 ^ (s0 << 15));
    }

    // One draw scaled by 2^-32 in single precision: [0, 1], where draws of
    // 4294967168 and above round to exactly 1.
    float getFloat();
    // A point on the unit sphere in x, y, z; w is not written.
    void getUnitVector(VxVector4* out);
    // A bell-shaped value in [0, 1] with mean 0.5 and standard deviation
    // 1/12: the sum of twelve draws of gRandom, centred and scaled.
    static float getGaussian01();

    // The four state words, to save and restore a generator's position.
    constexpr u32 getState(int i) const { return mState[i & 3]; }
    constexpr void setState(u32 s0, u32 s1, u32 s2, u32 s3) {
        mState[0] = s0;
        mState[1] = s1;
        mState[2] = s2;
        mState[3] = s3;
    }

private:
    // Shifts the state by one word and mixes t into the new last word.
    constexpr u32 step(u32 t) {
        u32 s3 = mState[3];
        mState[0] = mState[1];
        mState[1] = mState[2];
        mState[2] = s3;
        mState[3] = s3 ^ t ^ ((t ^ (s3 >> 17)) >> 4);
        return mState[3];
    }

    u32 mState[4] = {};
};

// The engine's shared generator, seeded with 4357 before any code runs.
extern VxRandom gRandom;
