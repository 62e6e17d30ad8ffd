#pragma once
// The spiral point kernels of the spiral motion kinds: a particle's point
// on its spiral from the spiral area of its motion record. The spiral lies
// in the local XZ plane at the record's radius and phase, is turned by the
// record's spin angles (and, in the oriented form, so that a basis axis
// follows the direction of travel) and placed at the record's centre.
//
// Beside them the span splitter of the force generator's strips.
//
// Pure functions over one record; any thread.

#include "engine/base/VxTypes.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/math/VxVector.h"

// The spiral point (w = 0); frameScale is the emitter frame's scale (its
// y has no effect), order the rotation order 0-5.
VxVector4 computeSpiralPoint(const ParticleSpiralMotion& motion, const VxVector4& frameScale, u32 order);
// The same with the spiral plane turned, after the spin rotation, by the
// shortest arc from the basis axis of axisKind to the direction of travel
// (mVelocity; half a turn about a helper axis when opposite).
VxVector4 computeSpiralPointOriented(const ParticleSpiralMotion& motion, const VxVector4& frameScale, u32 order,
                                     u32 axisKind);

// The span of a force particle's strip split in two (all unsigned,
// divisions truncating): f = total / unit + 1 parts, g of them past the
// limit dropped, h = total - unit x g left; F = (f - g) x extra + f - g + 1
// and r = ((F - count) x h) / F (0 when beyond h): out = (r, h - r), or
// (h, r - h) when r is not below h. A unit or limit of 0 counts as 1.
void splitForceSpan(u32 total, u32 unit, u32 limit, u32 count, u32 extra, u16 out[2]);
