#pragma once
// Projection of lights into second-order spherical harmonics: nine
// coefficients per colour channel, in the order of the real basis with
// index l*l + l + m: (0,0), (1,-1), (1,0), (1,1), (2,-2), (2,-1), (2,0),
// (2,1), (2,2). Pure functions; any thread.

#include "engine/base/VxTypes.h"

#include "engine/math/VxVector.h"

constexpr u32 kVxSHCoefficients = 9;

// A coloured directional light along d (x, y, z; not normalised here) into one set
// per channel; colours are (r, g, b) in x, y, z.
void projectDirectionalLightSH(const VxVector4& direction, const VxVector4& colour, f32* red, f32* green, f32* blue);

// A two-colour hemisphere light: colour A around +axis, colour B around
// -axis. Coefficients 4..8 are 0.
void projectHemisphereLightSH(const VxVector4& axis, const VxVector4& colourA, const VxVector4& colourB, f32* red,
                              f32* green, f32* blue);
