/*
 * Turns a light into nine coefficients per colour channel, overwriting the three output arrays,
 * which must each hold nine floats. Both functions use the same basis order and signs, so their
 * results can be added coefficient by coefficient.
 */
#include "engine/math/VxLightSH.h"

namespace {

void scaleInto(const f32* basis, f32 value, f32* out) {
    for (u32 k = 0; k < kVxSHCoefficients; ++k) out[k] = value * basis[k];
}

}  // namespace

void projectDirectionalLightSH(const VxVector4& d, const VxVector4& colour, f32* red, f32* green, f32* blue) {
    constexpr f32 kNorm = 2.956793f;  // 16 pi / 17
    const f32 x = d.x, y = d.y, z = d.z;
    // Entry 6 holds 3z^2 - 1, which fits the basis only when d has unit length; another length
    // scales the linear and quadratic entries differently.
    const f32 basis[kVxSHCoefficients] = {0.282095f * kNorm,
                                          -0.488603f * y * kNorm,
                                          0.488603f * z * kNorm,
                                          -0.488603f * x * kNorm,
                                          1.092548f * x * y * kNorm,
                                          -1.092548f * y * z * kNorm,
                                          0.315392f * (3.0f * z * z - 1.0f) * kNorm,
                                          -1.092548f * x * z * kNorm,
                                          0.546274f * (x * x - y * y) * kNorm};
    scaleInto(basis, colour.x, red);
    scaleInto(basis, colour.y, green);
    scaleInto(basis, colour.z, blue);
}

void projectHemisphereLightSH(const VxVector4& a, const VxVector4& colourA, const VxVector4& colourB, f32* red,
                              f32* green, f32* blue) {
    constexpr f32 kBand1 = 2.0466514f * 1.5000013f;
    const f32 ca[3] = {colourA.x, colourA.y, colourA.z};
    const f32 cb[3] = {colourB.x, colourB.y, colourB.z};
    f32* out[3] = {red, green, blue};
    for (u32 c = 0; c < 3; ++c) {
        // The light is split into an average and a signed half difference along the axis: channel
        // values 1 and 0.5 give s = 0.75 and h = 0.25. Equal colours leave only coefficient 0.
        const f32 s = (ca[c] + cb[c]) * 0.5f;
        const f32 h = (ca[c] - cb[c]) * 0.5f;
        f32* o = out[c];
        o[0] = s * 5.317363f;
        o[1] = h * (-a.y * kBand1);
        o[2] = h * (a.z * kBand1);
        o[3] = h * (-a.x * kBand1);
        for (u32 k = 4; k < kVxSHCoefficients; ++k) o[k] = 0.0f;
    }
}
