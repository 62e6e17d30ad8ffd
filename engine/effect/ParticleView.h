#pragma once
// Small geometric helpers of the particle code: the current view of a draw
// context, and the turns of a particle's basis (rows 0-2 of a row-major
// matrix, row 3 its position) toward the camera about a fixed world axis or
// toward a target. Every basis row they write has w = 0; a vector is
// normalised only when its length is at least the float epsilon.
//
// No state; any thread (the draw context is the caller's).

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cDraw;

namespace ParticleView {

// The eye position of the current view, w = 0.
VxVector4 getViewPosition(const cDraw* draw);
// The current view's camera-to-world matrix.
VxMatrix getCameraToWorldMatrix(const cDraw* draw);
// Row 3 of that matrix (the eye with its w).
VxVector4 getViewTranslation(const cDraw* draw);

// Kinds 2/6 keep world X, 3/7 world Y, 4/8 world Z and turn the other two
// rows about it; other kinds leave the matrix alone.
void applyBillboardAxis(VxMatrix& m, u32 kind);
// Kinds 9 (free), 10, 11 (about world X, Y) and 12 (about world Z with the
// up vector) turn the third row away from the target; other kinds leave
// the matrix alone.
void applyLookAtKind(VxMatrix& m, const VxVector4& target, const VxVector4& up, u32 kind);
// Turns the third row toward the target and keeps each row's length.
void lookAtKeepScale(VxMatrix& m, const VxVector4& target, const VxVector4& up);

}  // namespace ParticleView
