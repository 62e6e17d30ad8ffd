#pragma once
// The engine's random generator: an xorshift generator of four 32-bit words.
// Generators are not locked; each is used by one thread at a time. The one
// shared generator, gRandom, is drawn from by units that move on the job
// threads side by side, so its draws take a lock of their own.

#include <atomic>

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

    // A fresh seed on every call, for generators that must not repeat
    // their sequence from one start of the program to the next: the
    // monotonic clock and a count of the calls, mixed.
    static u32 freshSeed();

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

// The shared generator: the same sequence, one draw at a time whatever the
// thread (its seed, draws and float draws lock). Passed on as a plain
// VxRandom it is no longer locked: only for one thread's use.
class VxSharedRandom final : public VxRandom {
public:
    constexpr VxSharedRandom() = default;
    // Takes the position of a generator (one saved from this one, say).
    VxSharedRandom& operator=(const VxRandom& from) {
        Hold hold(mLock);
        setState(from.getState(0), from.getState(1), from.getState(2), from.getState(3));
        return *this;
    }

    void seed(u32 s) {
        Hold hold(mLock);
        VxRandom::seed(s);
    }
    u32 next() {
        Hold hold(mLock);
        return VxRandom::next();
    }
    float getFloat() {
        Hold hold(mLock);
        return VxRandom::getFloat();
    }
    void getUnitVector(VxVector4* out) {
        Hold hold(mLock);
        VxRandom::getUnitVector(out);
    }

private:
    struct Hold {
        explicit Hold(std::atomic_flag& f) : flag(f) {
            while (flag.test_and_set(std::memory_order_acquire)) flag.wait(true, std::memory_order_relaxed);
        }
        ~Hold() {
            flag.clear(std::memory_order_release);
            flag.notify_one();
        }
        std::atomic_flag& flag;
    };
    std::atomic_flag mLock;
};

// The engine's shared generator, seeded with 4357 before any code runs.
extern VxSharedRandom gRandom;
