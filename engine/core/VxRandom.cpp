#include "engine/core/VxRandom.h"

#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"

constinit VxSharedRandom gRandom;

namespace {
constexpr float kTwoPow32Inv = 2.3283064365386963e-10f;  // 2^-32
}  // namespace

float VxRandom::getFloat() { return static_cast<float>(next()) * kTwoPow32Inv; }

void VxRandom::getUnitVector(VxVector4* out) {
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
    for (int i = 0; i < 12; ++i) sum += gRandom.next();
    // The sum minus its mean is signed; it is converted as a signed value.
    s64 centred = static_cast<s64>(sum - 6ull * 0xFFFFFFFFull);
    return static_cast<float>(centred) * 0.083333336f * kTwoPow32Inv + 0.5f;
}
