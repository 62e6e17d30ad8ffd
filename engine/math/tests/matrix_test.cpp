/*
 * Checks the matrix builders against values worked by hand, against properties such as where the
 * near and far planes land, and against rotation products made here from single-axis matrices. The
 * conventions are row vectors multiplied from the left, translation in row 3 and, in a product,
 * the leftmost rotation applied first. The Euler tests share three tables indexed by rotation
 * order, which have to stay in step with each other and with the switch in extract. Degenerate
 * inputs are mostly held only to finite results, not to particular values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxVectorOps.h"

namespace matrix_test {

namespace {

// With row vectors, row i is the image of axis i. A positive angle turns y toward z here, z toward
// x in rotY and x toward y in rotZ.
VxMatrix rotX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return VxMatrix{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix rotY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return VxMatrix{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix rotZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return VxMatrix{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// The axis sequence of each rotation order.
const char* const kOrderAxes[6] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
// The axis of the middle angle and the element each order tests for gimbal lock.
const char kMiddleAxis[6] = {'y', 'z', 'x', 'z', 'x', 'y'};
// The row is the order's first axis and the column its third. That element holds plus or minus the
// sine of the middle angle: for "xyz" element [0][2] is -sin(y). It reaches 1 in size exactly when
// the middle angle is a quarter turn.
const int kTested[6][2] = {{0, 2}, {0, 1}, {1, 2}, {1, 0}, {2, 1}, {2, 0}};

// Reference rotation for an order: multiplies the single-axis matrices in the order's letter
// sequence, so "xyz" gives Rx * Ry * Rz. The components of e belong to axes, not to positions in
// the sequence.
VxMatrix orderProduct(int order, const VxVector4& e) {
    VxMatrix m = vxIdentity();
    for (const char* p = kOrderAxes[order]; *p; ++p) {
        if (*p == 'x') m = vxMul(m, rotX(e.x));
        if (*p == 'y') m = vxMul(m, rotY(e.y));
        if (*p == 'z') m = vxMul(m, rotZ(e.z));
    }
    return m;
}

// Picks the extraction function for an index into kOrderAxes; the default branch serves order 5.
VxVector4 extract(int order, const VxMatrix& m) {
    switch (order) {
        case 0: return matrixToEulerOrder0(m);
        case 1: return matrixToEulerOrder1(m);
        case 2: return matrixToEulerOrder2(m);
        case 3: return matrixToEulerOrder3(m);
        case 4: return matrixToEulerOrder4(m);
        default: return matrixToEulerOrder5(m);
    }
}

// Compares all sixteen elements, translation row and last column included. A tolerance of 0
// demands equal values.
void expectMatrixNear(const VxMatrix& a, const VxMatrix& b, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "element " << r << c;
}

void expectFinite(const VxMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m.m[r][c])) << "element " << r << c;
}

// Full row vector times matrix product that keeps the resulting w, which the projection tests need
// for their perspective divide.
VxVector4 transform4(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r{};
    float* out = &r.x;
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
    return r;
}

}  // namespace

TEST(MatrixLookAt, WorkedValues) {
    const VxMatrix rh = matrixLookAt({0, 0, 5, 0}, {0, 0, 0, 0}, {0, 1, 0, 0});
    VxMatrix expected = vxIdentity();
    // The right-handed view from z = 5 toward the origin keeps the world axes and only shifts by
    // -5, so the target ends at z = -5.
    expected.m[3][2] = -5.0f;
    expectMatrixNear(rh, expected, 1e-6f);

    const VxMatrix lh = matrixLookAtLH({0, 0, 5, 0}, {0, 0, 0, 0}, {0, 1, 0, 0});
    // The left-handed view looks along +z, so x and z are negated and the target lands at z = +5.
    const VxMatrix expectedLH{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 5, 1}}};
    expectMatrixNear(lh, expectedLH, 1e-6f);
}

TEST(MatrixLookAt, PutsEyeAtOriginAndTargetOnTheViewAxis) {
    struct Case {
        VxVector4 eye, target, up;
    };
    const Case cases[] = {
        {{1, 2, 3, 0}, {-4, 0.5f, 7, 0}, {0, 1, 0, 0}},
        {{10, -3, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}},
        {{0, 5, 0, 1}, {2, 0, -2, 1}, {0, 1, 0, 0}},
    };
    // The cases mix w = 0 and w = 1 in eye and target; both have to be treated as positions.
    for (const Case& c : cases) {
        const float dist = vxLength3(vxSub(c.target, c.eye));
        const VxMatrix rh = matrixLookAt(c.eye, c.target, c.up);
        const VxMatrix lh = matrixLookAtLH(c.eye, c.target, c.up);
        const VxVector4 eyeRH = vxTransformPoint(c.eye, rh), targetRH = vxTransformPoint(c.target, rh);
        const VxVector4 eyeLH = vxTransformPoint(c.eye, lh), targetLH = vxTransformPoint(c.target, lh);
        EXPECT_NEAR(vxLength3(eyeRH), 0.0f, 1e-5f);
        EXPECT_NEAR(vxLength3(eyeLH), 0.0f, 1e-5f);
        EXPECT_NEAR(targetRH.x, 0.0f, 1e-5f);
        EXPECT_NEAR(targetRH.y, 0.0f, 1e-5f);
        EXPECT_NEAR(targetRH.z, -dist, 1e-5f);  // right-handed views look along -z
        EXPECT_NEAR(targetLH.x, 0.0f, 1e-5f);
        EXPECT_NEAR(targetLH.y, 0.0f, 1e-5f);
        EXPECT_NEAR(targetLH.z, dist, 1e-5f);
        // The up direction stays in the upper half of the view.
        const VxVector4 upView = vxTransformVector(c.up, rh);
        // Up need not be perpendicular to the view direction, so only the sign of its y is fixed.
        // Its x must vanish because the view's side axis is perpendicular to up.
        EXPECT_GT(upView.y, 0.0f);
        EXPECT_NEAR(upView.x, 0.0f, 1e-5f);
    }
}

// These inputs leave no direction to normalise or no side axis to build, where a plain division by
// the length would give NaN. Just finiteness is required.
TEST(MatrixLookAt, DegenerateInputStaysFinite) {
    expectFinite(matrixLookAt({1, 1, 1, 0}, {1, 1, 1, 0}, {0, 1, 0, 0}));  // eye on target
    expectFinite(matrixLookAt({0, 0, 0, 0}, {0, 5, 0, 0}, {0, 1, 0, 0}));  // up along the view
    expectFinite(matrixLookAtLH({0, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 0}));  // no up
}

TEST(MatrixProjection, PerspectiveWorkedValue) {
    const VxMatrix m = matrixPerspective(1.0f, 100.0f, kVxPi / 2.0f, 1.0f);
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
    // The depth terms are f / (n - f) and n * f / (n - f). At z = -1 they cancel to depth 0; at z
    // = -100 they give (101.01 - 1.01) / 100 = 1, with w = -z.
    EXPECT_FLOAT_EQ(m.m[2][2], 100.0f / -99.0f);
    EXPECT_EQ(m.m[2][3], -1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -100.0f / 99.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);
    EXPECT_EQ(m.m[0][1], 0.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
}

// Every projection maps the near plane to depth 0, the far plane to depth 1,
// and the edges of the view to +-1, looking along -z (right-handed) or +z.
TEST(MatrixProjection, MapsTheViewVolumeToClipSpace) {
    const float n = 2.0f, f = 50.0f, fov = 1.1f, aspect = 1.6f;
    // Half the view's size at the near distance: 2 * tan(0.55) is about 1.226 high and, times 1.6,
    // about 1.962 wide.
    const float nearHalfH = n * std::tan(fov / 2.0f), nearHalfW = nearHalfH * aspect;
    struct Case {
        const char* name;
        VxMatrix m;
        float dir;  // -1 right-handed, +1 left-handed
        float halfW, halfH;  // half size of the view at the near distance
        bool perspective;
    };
    // The size-based and orthographic builders take full widths and heights, so their expected
    // halves are 1.5 by 1 and 4 by 3.
    const Case cases[] = {
        {"perspective", matrixPerspective(n, f, fov, aspect), -1, nearHalfW, nearHalfH, true},
        {"perspectiveLH", matrixPerspectiveLH(n, f, fov, aspect), 1, nearHalfW, nearHalfH, true},
        {"perspectiveSize", matrixPerspectiveSize(3.0f, 2.0f, n, f), -1, 1.5f, 1.0f, true},
        {"perspectiveSizeLH", matrixPerspectiveSizeLH(3.0f, 2.0f, n, f), 1, 1.5f, 1.0f, true},
        {"orthographic", matrixOrthographic(8.0f, 6.0f, n, f), -1, 4.0f, 3.0f, false},
        {"orthographicLH", matrixOrthographicLH(8.0f, 6.0f, n, f), 1, 4.0f, 3.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VxVector4 corner = transform4({c.halfW, c.halfH, c.dir * n, 1.0f}, c.m);
        // A point in front of the viewer must get a positive w; the assertion stops here before
        // the divisions below use it.
        ASSERT_GT(corner.w, 0.0f);
        EXPECT_NEAR(corner.x / corner.w, 1.0f, 1e-5f);
        EXPECT_NEAR(corner.y / corner.w, 1.0f, 1e-5f);
        EXPECT_NEAR(corner.z / corner.w, 0.0f, 1e-5f);
        // A perspective view widens in proportion to distance, here 50 / 2 = 25 times, so a near
        // half width of 1.5 becomes 37.5. An orthographic view keeps its size.
        const float scale = c.perspective ? f / n : 1.0f;
        // The far corner takes the opposite side in x, so that both the +1 and the -1 edge are
        // covered.
        const VxVector4 farCorner = transform4({-c.halfW * scale, c.halfH * scale, c.dir * f, 1.0f}, c.m);
        EXPECT_NEAR(farCorner.x / farCorner.w, -1.0f, 1e-5f);
        EXPECT_NEAR(farCorner.y / farCorner.w, 1.0f, 1e-5f);
        EXPECT_NEAR(farCorner.z / farCorner.w, 1.0f, 1e-5f);
    }
}

TEST(MatrixProjection, DegenerateSizesStayFinite) {
    expectFinite(matrixPerspective(1.0f, 1.0f, 1.0f, 1.0f));  // near == far
    expectFinite(matrixPerspective(1.0f, 10.0f, 0.0f, 1.0f));  // no field of view
    expectFinite(matrixPerspectiveLH(1.0f, 10.0f, 1.0f, 0.0f));  // no aspect
    expectFinite(matrixPerspectiveSize(0.0f, 0.0f, 1.0f, 10.0f));
    expectFinite(matrixPerspectiveSizeLH(1.0f, 1.0f, 3.0f, 3.0f));
    expectFinite(matrixOrthographic(0.0f, 0.0f, 0.0f, 0.0f));
    // 1e-45f is not zero, yet 2 divided by it overflows a float, so a check against exact zero
    // would not be enough.
    expectFinite(matrixOrthographicLH(1e-45f, 1.0f, 1.0f, 1.0f));
}

TEST(MatrixReflect, ReflectsThroughThePlane) {
    // The plane y = 2, given unnormalised as well.
    for (const VxVector4& plane : {VxVector4{0, 1, 0, -2}, VxVector4{0, 3, 0, -6}}) {
        const VxMatrix m = matrixReflect(plane);
        // The point is 3 above the plane y = 2 and lands 3 below it, at y = -1. The second plane
        // has a normal of length 3 and must give the same result, so the normal's length has to be
        // divided out.
        const VxVector4 p = vxTransformPoint({1, 5, 3, 1}, m);
        EXPECT_NEAR(p.x, 1.0f, 1e-6f);
        EXPECT_NEAR(p.y, -1.0f, 1e-6f);
        EXPECT_NEAR(p.z, 3.0f, 1e-6f);
    }
    // An oblique plane: points on it stay, reflecting twice is the identity.
    const VxMatrix m = matrixReflect({1, 1, 0, -2});
    // 2 + 0 - 2 = 0 puts this point on the plane; its z of 7 is free, as the normal has no z part.
    const VxVector4 on = vxTransformPoint({2, 0, 7, 1}, m);
    EXPECT_NEAR(on.x, 2.0f, 1e-6f);
    EXPECT_NEAR(on.y, 0.0f, 1e-6f);
    expectMatrixNear(vxMul(m, m), vxIdentity(), 1e-6f);
    // A plane without a normal reflects nothing.
    expectMatrixNear(matrixReflect({0, 0, 0, 5}), vxIdentity(), 0.0f);
}

TEST(MatrixEuler, FromEulerIsRxRyRzWithTranslation) {
    const VxVector4 e{0.3f, -0.2f, 0.1f, 0.0f};
    // The w of 9 in the translation must be ignored; element [3][3] is checked to be 1 below.
    const VxMatrix m = matrixFromEuler(e, {4, 5, 6, 9});
    VxMatrix expected = vxMul(vxMul(rotX(e.x), rotY(e.y)), rotZ(e.z));
    expected.m[3][0] = 4;
    expected.m[3][1] = 5;
    expected.m[3][2] = 6;
    expectMatrixNear(m, expected, 1e-6f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    VxMatrix acc = matrixFromEuler({0.0f, 0.5f, 0.0f, 0.0f}, {1, 0, 0, 0});
    const VxMatrix before = acc;
    // Multiplies acc in place with the Euler matrix on the right, so acc's own transform comes
    // first. The copy in before is needed for the expected product.
    multiplyByEulerMatrix(acc, e, {0, 2, 0, 0});
    expectMatrixNear(acc, vxMul(before, matrixFromEuler(e, {0, 2, 0, 0})), 1e-6f);
}

TEST(MatrixEuler, WorkedRoundTripOrder0) {
    const VxVector4 e = matrixToEulerOrder0(matrixFromEuler({0.3f, -0.2f, 0.1f, 0.0f}, {0, 0, 0, 0}));
    EXPECT_NEAR(e.x, 0.3f, 1e-6f);
    EXPECT_NEAR(e.y, -0.2f, 1e-6f);
    EXPECT_NEAR(e.z, 0.1f, 1e-6f);
    EXPECT_EQ(e.w, 0.0f);

    VxMatrix locked = vxIdentity();
    // Element [0][2] is -sin(y) in this order, so 1 means y = -pi/2. The exact comparisons below
    // require the locked branch to return the constant itself and a plain 0 for z.
    locked.m[0][2] = 1.0f;
    const VxVector4 g = matrixToEulerOrder0(locked);
    EXPECT_EQ(g.y, -kVxHalfPi);
    EXPECT_EQ(g.z, 0.0f);
}

// A middle angle beyond a quarter turn would come back as a different triple for the same
// rotation, so comparing angles works just inside that range.
TEST(MatrixEuler, RoundTripInEveryOrder) {
    // (first, middle, third) angle of the order's sequence; the middle one
    // inside (-pi/2, pi/2).
    const float triples[][3] = {
        {0.3f, -0.2f, 0.1f}, {-1.2f, 1.1f, 2.5f}, {2.9f, -1.4f, -3.0f}, {0.0f, 0.0f, 0.0f}, {-0.7f, 1.55f, 1.3f},
    };
    for (int order = 0; order < 6; ++order) {
        for (const auto& t : triples) {
            VxVector4 a{0, 0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                // Gives the k-th angle to the axis named by the k-th letter. In order "yzx" the
                // triple (0.3, -0.2, 0.1) becomes y = 0.3, z = -0.2, x = 0.1.
                const char axis = kOrderAxes[order][k];
                (axis == 'x' ? a.x : axis == 'y' ? a.y : a.z) = t[k];
            }
            SCOPED_TRACE(testing::Message() << "order " << order << " angles " << a.x << " " << a.y << " " << a.z);
            const VxVector4 e = extract(order, orderProduct(order, a));
            // The tolerance is wider than elsewhere because of the middle angle 1.55: its cosine
            // is about 0.021, so recovering it from the sine magnifies rounding errors about 48
            // times.
            EXPECT_NEAR(e.x, a.x, 5e-5f);
            EXPECT_NEAR(e.y, a.y, 5e-5f);
            EXPECT_NEAR(e.z, a.z, 5e-5f);
            EXPECT_EQ(e.w, 0.0f);
        }
    }
    // Order 0 agrees with matrixFromEuler.
    const VxVector4 a{-1.2f, 1.1f, 2.5f, 0};
    expectMatrixNear(matrixFromEuler(a, {0, 0, 0, 0}), orderProduct(0, a), 1e-6f);
}

// In gimbal lock the middle angle is +-pi/2 and the third angle 0; the
// remaining angle must still reproduce the rotation.
TEST(MatrixEuler, GimbalLockBranchesInEveryOrder) {
    const float others[][2] = {{0.4f, -0.9f}, {1.3f, 0.2f}, {-2.0f, 2.5f}};
    for (int order = 0; order < 6; ++order) {
        for (float sign : {1.0f, -1.0f}) {
            for (const auto& o : others) {
                SCOPED_TRACE(testing::Message()
                             << "order " << order << " middle " << sign << " others " << o[0] << " " << o[1]);
                // The middle axis is overwritten just below, so one of these three values is
                // dropped. For order 0 and the first pair the angles become (0.4, +-pi/2, 0.3).
                VxVector4 a{o[0], o[1], 0.3f, 0.0f};
                float* axis = kMiddleAxis[order] == 'x' ? &a.x : kMiddleAxis[order] == 'y' ? &a.y : &a.z;
                *axis = sign * kVxHalfPi;
                VxMatrix m = orderProduct(order, a);
                float& tested = m.m[kTested[order][0]][kTested[order][1]];
                ASSERT_NEAR(std::fabs(tested), 1.0f, 1e-6f);
                // Float products can leave the element a little short of 1. Rounding through the
                // reference changes m itself, so the extraction and the final comparison both see
                // exactly +-1.
                tested = std::round(tested);

                const VxVector4 e = extract(order, m);
                const float middle = kMiddleAxis[order] == 'x' ? e.x : kMiddleAxis[order] == 'y' ? e.y : e.z;
                const char third = kOrderAxes[order][2];
                const float thirdAngle = third == 'x' ? e.x : third == 'y' ? e.y : e.z;
                EXPECT_EQ(std::fabs(middle), kVxHalfPi);
                EXPECT_EQ(thirdAngle, 0.0f);
                // In lock the two outer turns share one axis, so the input angles cannot be
                // recovered separately. The first angle absorbs both, and the rebuilt matrix is
                // compared instead.
                expectMatrixNear(orderProduct(order, e), m, 2e-6f);
            }
        }
    }
}

TEST(MatrixEuler, ElementsBeyondOneGiveNoNaN) {
    for (int order = 0; order < 6; ++order) {
        // 1.0000001f is the next float above 1, the kind of excess rounding produces; an unclamped
        // arcsine returns NaN for it.
        for (float v : {1.0000001f, -1.0000001f, 1.5f}) {
            VxMatrix m = vxIdentity();
            m.m[kTested[order][0]][kTested[order][1]] = v;
            const VxVector4 e = extract(order, m);
            EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)) << "order " << order;
        }
    }
}

TEST(MatrixBlend, EndsReturnTheirMatrixAndMiddleBlends) {
    VxMatrix a = matrixFromEuler({0.0f, 0.0f, 0.0f, 0.0f}, {2, 0, 0, 0});
    VxMatrix b = matrixFromEuler({0.0f, 1.0f, 0.0f, 0.0f}, {0, 4, 0, 0});
    // Scales only the three axis rows, to lengths 2 and 4, and leaves the translation in row 3 as
    // it is.
    for (int r = 0; r < 3; ++r) {
        vxSetRow(a, r, vxScale(vxRow(a, r), 2.0f));
        vxSetRow(b, r, vxScale(vxRow(b, r), 4.0f));
    }
    // The weight belongs to the first matrix: 1 returns a and 0 returns b.
    expectMatrixNear(blendMatrix(a, b, 1.0f), a, 1e-6f);
    expectMatrixNear(blendMatrix(a, b, 0.0f), b, 1e-6f);

    // Halfway, each part is blended on its own: the turn about y is 0.5, the translation (1, 2, 0)
    // and the row length (2 + 4) / 2 = 3.
    VxMatrix expected = matrixFromEuler({0.0f, 0.5f, 0.0f, 0.0f}, {1, 2, 0, 0});
    for (int r = 0; r < 3; ++r) vxSetRow(expected, r, vxScale(vxRow(expected, r), 3.0f));
    expectMatrixNear(blendMatrix(a, b, 0.5f), expected, 1e-5f);
}

TEST(MatrixBlend, ReorthogonalisesAndSurvivesDegenerateRows) {
    // A sheared A comes back with perpendicular rows of its own lengths.
    VxMatrix sheared = vxIdentity();
    // Row 1 becomes (0.5, 1, 0), no longer perpendicular to row 0. Its length, the square root of
    // 1.25, must survive the straightening.
    sheared.m[1][0] = 0.5f;
    const VxMatrix r = blendMatrix(sheared, sheared, 1.0f);
    EXPECT_NEAR(vxDot3(vxRow(r, 0), vxRow(r, 1)), 0.0f, 1e-6f);
    EXPECT_NEAR(vxDot3(vxRow(r, 1), vxRow(r, 2)), 0.0f, 1e-6f);
    EXPECT_NEAR(vxLength3(vxRow(r, 1)), std::sqrt(1.25f), 1e-6f);

    expectFinite(blendMatrix(VxMatrix{}, VxMatrix{}, 0.5f));
    VxMatrix flat = vxIdentity();
    // Parallel rows have a zero cross product, so no third axis can be derived from these two.
    vxSetRow(flat, 2, vxRow(flat, 0));  // rows 0 and 2 parallel
    expectFinite(blendMatrix(flat, flat, 0.3f));
}

TEST(MatrixClampAngle, Cases) {
    // When the angle lies on the arc from lower to upper, result is the angle as given, without
    // wrapping; otherwise it is the nearer end.
    struct Case {
        float angle, lower, upper, result;
        bool clamped;
    };
    // Distances count around the circle. 6.2 less a full turn is -0.083, inside -0.5..0.5, so 6.2
    // comes back unchanged. 5.0 against 0..4 goes to 4, 1.0 away, and not to 0, which is 1.28
    // away.
    const Case cases[] = {
        {3.0f, 0.0f, 1.0f, 1.0f, true},
        {0.5f, 0.0f, 1.0f, 0.5f, false},
        {-0.5f, 0.0f, 1.0f, 0.0f, true},
        {6.2f, -0.5f, 0.5f, 6.2f, false},  // on an arc across zero, one turn on
        {1.5f, 0.0f, kVxPi, 1.5f, false},  // half-turn arc
        {-1.0f, 0.0f, kVxPi, 0.0f, true},
        {2.0f, 0.0f, 4.0f, 2.0f, false},  // arc of more than half a turn
        {5.0f, 0.0f, 4.0f, 4.0f, true},
        {0.0f, 0.0f, 2.0f * kVxPi, 0.0f, false},  // whole turn: nothing is clamped
        {3.0f, 0.0f, 2.0f * kVxPi, 3.0f, false},
        {-2.0f, 0.0f, 2.0f * kVxPi, -2.0f, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a call that fails to write it is caught.
        bool clamped = !c.clamped;
        EXPECT_EQ(clampAngle(c.angle, c.lower, c.upper, &clamped), c.result)
            << c.angle << " in " << c.lower << ".." << c.upper;
        EXPECT_EQ(clamped, c.clamped) << c.angle << " in " << c.lower << ".." << c.upper;
        // The flag pointer is optional; passing null must not change the returned angle.
        EXPECT_EQ(clampAngle(c.angle, c.lower, c.upper, nullptr), c.result);
    }
}

}  // namespace matrix_test
