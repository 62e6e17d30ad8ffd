// The particle basis turns: the fixed-axis billboards, the look-at kinds
// and the scale-keeping look-at, with their fallbacks for parallel axes.

#include <gtest/gtest.h>

#include "engine/effect/ParticleView.h"

namespace particle_view_test {

namespace {

using namespace ParticleView;

void expectRow(const VxMatrix& m, int r, VxVector4 v) {
    SCOPED_TRACE(r);
    EXPECT_NEAR(m.m[r][0], v.x, 1e-6f);
    EXPECT_NEAR(m.m[r][1], v.y, 1e-6f);
    EXPECT_NEAR(m.m[r][2], v.z, 1e-6f);
    EXPECT_EQ(m.m[r][3], 0.0f);
}

TEST(ParticleViewTest, BillboardAboutAWorldAxis) {
    // Kind 2 with row 1 along X: the fallback through row 2 keeps X exactly.
    VxMatrix m = vxIdentity();
    m.m[1][0] = 1.0f;
    m.m[1][1] = 0.0f;
    applyBillboardAxis(m, 2);
    expectRow(m, 0, {1, 0, 0, 0});
    expectRow(m, 1, {0, 1, 0, 0});  // normalise(Z x X)
    expectRow(m, 2, {0, 0, 1, 0});
    // Kind 7 keeps Y and turns a tilted basis upright.
    m = vxIdentity();
    m.m[0][0] = 0.0f;
    m.m[0][2] = -1.0f;  // row 0 along -Z
    m.m[3][1] = 5.0f;
    applyBillboardAxis(m, 7);
    expectRow(m, 0, {0, 0, -1, 0});
    expectRow(m, 1, {0, 1, 0, 0});
    expectRow(m, 2, {1, 0, 0, 0});
    EXPECT_EQ(m.m[3][1], 5.0f);  // the position stays
    // Kind 4 keeps Z.
    m = vxIdentity();
    m.m[1][1] = 2.0f;
    applyBillboardAxis(m, 4);
    expectRow(m, 0, {1, 0, 0, 0});
    expectRow(m, 1, {0, 1, 0, 0});
    expectRow(m, 2, {0, 0, 1, 0});
    // Kinds without a turn.
    for (u32 kind : {0u, 1u, 5u, 13u}) {
        VxMatrix a = vxIdentity();
        a.m[0][1] = 0.5f;
        const VxMatrix before = a;
        applyBillboardAxis(a, kind);
        applyLookAtKind(a, {3, 4, 5, 0}, {0, 1, 0, 0}, kind);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], before.m[r][c]) << kind;
    }
}

TEST(ParticleViewTest, LookAtKinds) {
    // Free look-at: the third row points from the target to the particle.
    VxMatrix m = vxIdentity();
    applyLookAtKind(m, {0, 0, -10, 0}, {0, 1, 0, 0}, 9);
    expectRow(m, 2, {0, 0, 1, 0});
    expectRow(m, 0, {1, 0, 0, 0});
    expectRow(m, 1, {0, 1, 0, 0});
    // The target at the particle keeps the current third axis.
    m = vxIdentity();
    applyLookAtKind(m, {0, 0, 0, 0}, {0, 1, 0, 0}, 9);
    expectRow(m, 2, {0, 0, 1, 0});
    // Kind 10 with the target straight along X: d' is zero, y falls back to
    // row 1.
    m = vxIdentity();
    applyLookAtKind(m, {-5, 0, 0, 0}, {0, 1, 0, 0}, 10);
    expectRow(m, 0, {1, 0, 0, 0});
    expectRow(m, 1, {0, 1, 0, 0});
    expectRow(m, 2, {0, 0, 1, 0});
    // Kind 11 turns about Y toward a target on X.
    m = vxIdentity();
    applyLookAtKind(m, {-5, 3, 0, 0}, {0, 1, 0, 0}, 11);
    expectRow(m, 1, {0, 1, 0, 0});
    expectRow(m, 0, {0, 0, -1, 0});  // Y x (1, 0, 0)
    expectRow(m, 2, {1, 0, 0, 0});
}

TEST(ParticleViewTest, LookAtKeepsRowLengths) {
    VxMatrix m = vxIdentity();
    m.m[0][0] = 2.0f;
    m.m[1][1] = 3.0f;
    m.m[2][2] = 4.0f;
    m.m[3][0] = 1.0f;
    lookAtKeepScale(m, {1, 0, 10, 0}, {0, 1, 0, 0});
    expectRow(m, 2, {0, 0, 4, 0});
    expectRow(m, 0, {2, 0, 0, 0});
    expectRow(m, 1, {0, 3, 0, 0});
    EXPECT_EQ(m.m[3][0], 1.0f);
    // Up parallel to the direction: the fallback through row 0.
    m = vxIdentity();
    lookAtKeepScale(m, {0, 10, 0, 0}, {0, 1, 0, 0});
    expectRow(m, 2, {0, 1, 0, 0});
    expectRow(m, 1, {0, 0, -1, 0});  // normalise(d x r0)
    expectRow(m, 0, {1, 0, 0, 0});
}

}  // namespace

}  // namespace particle_view_test
