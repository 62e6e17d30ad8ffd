#pragma once
// The reference of the cast and sweep tests: the first time of contact of a
// moving shape found by bisection with the static overlap tests, and small
// record checks shared by the cast test files.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "engine/math/VxShape.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVector.h"

namespace cast_oracle {

inline VxVector4 cvec(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

inline VxSphere sphere(const VxVector4& c, float r) {
    VxSphere s;
    s.pos = VxVector4{c.x, c.y, c.z, r};
    return s;
}

inline VxVector4 centre(const VxSphere& s) { return cvec(s.mCenterX, s.mCenterY, s.mCenterZ); }

// The smallest fraction f in [0, 1] with touches(f), for a predicate that
// stays true once it holds (a path growing from its start); -1 when even
// the whole path does not touch.
inline double firstTouchMonotone(const std::function<bool(float)>& touches) {
    if (touches(0.0f)) return 0.0;
    if (!touches(1.0f)) return -1.0;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (touches(static_cast<float>(mid))) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

// The same for a shape moved to fraction f, which may pass through the
// target again: the first touching sample of a fine scan, then bisection
// back to the last one apart.
inline double firstTouchScanned(const std::function<bool(float)>& touches, int samples = 4000) {
    if (touches(0.0f)) return 0.0;
    for (int i = 1; i <= samples; ++i) {
        const double f = static_cast<double>(i) / samples;
        if (!touches(static_cast<float>(f))) continue;
        double lo = static_cast<double>(i - 1) / samples, hi = f;
        for (int k = 0; k < 50; ++k) {
            const double mid = 0.5 * (lo + hi);
            if (touches(static_cast<float>(mid))) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        return hi;
    }
    return -1.0;
}

inline void expectNear3(const VxVector4& a, const VxVector4& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

inline VxVector4 unit3(const VxVector4& v) { return vxNormalize3(v); }

// Deterministic random numbers of the battery tests.
struct Dice {
    std::mt19937 gen;
    explicit Dice(unsigned seed) : gen(seed) {}
    float in(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    VxVector4 point(float lo, float hi) { return cvec(in(lo, hi), in(lo, hi), in(lo, hi)); }
};

}  // namespace cast_oracle
