#pragma once
// Small helpers of the convex solver tests.

#include <gtest/gtest.h>

#include "engine/math/VxVector.h"

namespace convex_test {

inline VxVector4 v3(float x, float y, float z, float w = 0.0f) { return VxVector4{x, y, z, w}; }

inline void expectVec(const VxVector4& a, const VxVector4& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace convex_test
