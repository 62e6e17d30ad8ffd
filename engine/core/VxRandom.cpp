/*
 * Derives fractions and directions from a generator's own 32-bit draws, while the bell-shaped
 * value draws from gRandom and fresh seeds use only a clock and a call counter.
 */
#include "engine/core/VxRandom.h"

#include <atomic>
#include <chrono>

#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"

constinit VxSharedRandom gRandom;

namespace {
constexpr float kTwoPow32Inv = 2.3283064365386963e-10f;  // 2^-32
}  // namespace

u32 VxRandom::freshSeed() {
    static std::atomic<u64> calls{0};
    const u64 ticks = static_cast<u64>(std::chrono::steady_clock::now().time_since_epoch().count());
    // splitmix64's finaliser: nearby clock values and counts give unrelated seeds.
    u64 z = ticks + (calls.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<u32>(z ^ (z >> 31));
}

float VxRandom::getFloat() { return static_cast<float>(next()) * kTwoPow32Inv; }

void VxRandom::getUnitVector(VxVector4* out) {
    // A uniform height and a uniform angle spread the points evenly over the sphere's area. u1 =
    // 0x80000000 gives y = 0 and r = 1, a point on the equator.
    u32 u1 = next();
    u32 u2 = next();
    float y = static_cast<float>(u1) * kTwoPow32Inv * 2.0f - 1.0f;
    float a = static_cast<float>(u2) * kTwoPow32Inv * 2.0f * kVxPi;
    float r = std::sqrt(1.0f - y * y);
    out->x = std::cos(a) * r;
    out->y = y;
    out->z = std::sin(a) * r;
}

float VxRandom::getGaussian01() {
    u64 sum = 0;
    // gRandom locks for each draw, so other threads may draw in between. Twelve zeros give -0.5 +
    // 0.5 = 0.
    for (int i = 0; i < 12; ++i) sum += gRandom.next();
    // The sum minus its mean is signed; it is converted as a signed value.
    s64 centred = static_cast<s64>(sum - 6ull * 0xFFFFFFFFull);
    return static_cast<float>(centred) * 0.083333336f * kTwoPow32Inv + 0.5f;
}
