// The occluder system: the five planes of a quad, the infos of views, the
// candidates it leaves out, registration and the corner transform.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/world/sOccluder.h"
#include "engine/world/uOccluder.h"

namespace {

class Occluders : public testing::Test {
protected:
    void SetUp() override { setCamera(vxIdentity()); }

    // A perspective camera at the origin looking along +z (near 1, far 100),
    // moved by `view`.
    void setCamera(const VxMatrix& view) {
        vp = vxMul(view, matrixPerspectiveLH(1.0f, 100.0f, 1.0f, 1.0f));
        vxInverseOrIdentity(vp, &inverse);
    }

    // A square quad of half size h at depth z, centred on (x, y).
    uOccluder* quad(f32 x, f32 y, f32 z, f32 h) {
        units.push_back(std::make_unique<uOccluder>());
        uOccluder* u = units.back().get();
        u->mQuad[0] = {x + h, y + h, z, 0};
        u->mQuad[1] = {x - h, y + h, z, 0};
        u->mQuad[2] = {x - h, y - h, z, 0};
        u->mQuad[3] = {x + h, y - h, z, 0};
        return u;
    }

    static bool inside(const VxVector4* planes, const VxVector4& p) {
        for (u32 i = 0; i < sOccluder::kPlanesPerOccluder; ++i)
            if (planes[i].x * p.x + planes[i].y * p.y + planes[i].z * p.z > planes[i].w) return false;
        return true;
    }
    const VxVector4* planesOf(u32 info) const { return &system.mPlane[sOccluder::infoFirst(system.mInfo[info])]; }
    u32 occludersOf(u32 info) const {
        return (sOccluder::infoEnd(system.mInfo[info]) - sOccluder::infoFirst(system.mInfo[info])) /
            sOccluder::kPlanesPerOccluder;
    }

    sOccluder system;
    std::vector<std::unique_ptr<uOccluder>> units;
    VxMatrix vp, inverse;
};

TEST_F(Occluders, AQuadHidesWhatLiesBehindItWithinItsOutline) {
    quad(0, 0, 10, 5);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(system.mInfo[1], 0u | 5u << 16);
    const VxVector4* p = planesOf(1);
    // Plane 0 faces the eye: z >= 10 is behind it.
    EXPECT_NEAR(p[0].z, -1.0f, 1e-6f);
    EXPECT_NEAR(p[0].w, -10.0f, 1e-5f);
    EXPECT_TRUE(inside(p, {0, 0, 20, 0}));
    EXPECT_TRUE(inside(p, {9, 9, 20, 0}));  // within the shadow widening with depth
    EXPECT_FALSE(inside(p, {11, 0, 20, 0}));
    EXPECT_FALSE(inside(p, {0, -11, 20, 0}));
    EXPECT_FALSE(inside(p, {0, 0, 9, 0}));  // in front of the quad

    // The other winding gives the same volume.
    system.reset();
    units.clear();
    uOccluder* u = quad(0, 0, 10, 5);
    std::swap(u->mQuad[1], u->mQuad[3]);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_TRUE(inside(planesOf(1), {0, 0, 20, 0}));
    EXPECT_FALSE(inside(planesOf(1), {11, 0, 20, 0}));
    EXPECT_FALSE(inside(planesOf(1), {0, 0, 9, 0}));
}

TEST_F(Occluders, QuadsAViewCannotUseAreLeftOut) {
    quad(0, 0, 0.5f, 5);  // nearer than the near plane
    uOccluder* edgeOn = quad(0, 0, 10, 5);  // turned into the plane x = 0, which holds the eye
    edgeOn->mQuad[0] = {0, -1, 5, 0};
    edgeOn->mQuad[1] = {0, 1, 5, 0};
    edgeOn->mQuad[2] = {0, 1, 10, 0};
    edgeOn->mQuad[3] = {0, -1, 10, 0};
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
    EXPECT_EQ(system.mInfoCount, 0u);

    // The usable one still counts; a hidden unit does not.
    quad(30, 0, 40, 5);
    uOccluder* hidden = quad(-30, 0, 40, 5);
    hidden->setStatusBit14(false);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(occludersOf(1), 1u);
    EXPECT_TRUE(inside(planesOf(1), {45, 0, 60, 0}));  // its shadow widens with depth
}

TEST_F(Occluders, ASmallQuadBehindALargerOneIsDropped) {
    quad(0, 0, 20, 2);  // behind, within the outline
    quad(0, 0, 10, 5);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    ASSERT_EQ(occludersOf(1), 1u);
    EXPECT_NEAR(planesOf(1)[0].w, -10.0f, 1e-5f);  // the larger one is kept
}

TEST_F(Occluders, InfosAreNumberedFromEachReset) {
    quad(0, 0, 10, 5);
    // The identity view and a system switched off build nothing.
    EXPECT_EQ(system.addInfo(vxIdentity(), vxIdentity()), 0u);
    system.mUseOccluder = false;
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
    EXPECT_EQ(system.mInfoCount, 0u);
    system.mUseOccluder = true;

    EXPECT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(system.addInfo(vp, inverse), 2u);
    EXPECT_EQ(system.mInfo[2], 5u | 10u << 16);
    // A view with the quad nearer than its near plane keeps nothing; the
    // next view takes its index.
    VxMatrix close = vxIdentity();
    close.m[3][2] = -9.5f;
    setCamera(close);
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
    EXPECT_EQ(system.mInfoCount, 2u);
    setCamera(vxIdentity());
    EXPECT_EQ(system.addInfo(vp, inverse), 3u);
    EXPECT_EQ(system.mInfo[3], 10u | 15u << 16);

    system.reset();
    EXPECT_EQ(system.mInfo[0], 0u);
    EXPECT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(system.mInfo[1], 0u | 5u << 16);
}

TEST_F(Occluders, TheTablesBoundInfosAndPlanes) {
    // 319 infos at most; the plane table takes what fits.
    for (u32 i = 0; i < 32; ++i) quad(static_cast<f32>(i) * 20.0f - 310.0f, 0, 200, 5);
    u32 last = 0;
    for (u32 i = 0; i < 400; ++i)
        if (const u32 info = system.addInfo(vp, inverse)) last = info;
    EXPECT_LE(last, 319u);
    for (u32 i = 1; i <= system.mInfoCount; ++i) {
        EXPECT_LE(sOccluder::infoEnd(system.mInfo[i]), sOccluder::kMaxPlanes) << i;
        EXPECT_EQ((sOccluder::infoEnd(system.mInfo[i]) - sOccluder::infoFirst(system.mInfo[i])) % 5, 0u) << i;
    }
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
}

TEST_F(Occluders, RegistrationHoldsThirtyTwoUnits) {
    for (u32 i = 0; i < sOccluder::kMaxUnits; ++i) quad(0, 0, 10, 1);
    EXPECT_EQ(system.getOccluderNum(), 32u);
    uOccluder* refused = quad(0, 0, 10, 1);
    EXPECT_EQ(refused->getState(), static_cast<u32>(cUnit::STATE_DYING));
    EXPECT_EQ(system.getOccluderNum(), 32u);
    units.pop_back();  // an unknown unit changes nothing
    EXPECT_EQ(system.getOccluderNum(), 32u);

    // Removing one from the middle moves the last into its place.
    uOccluder* lastUnit = system.getOccluder(31);
    units.erase(units.begin() + 5);
    EXPECT_EQ(system.getOccluderNum(), 31u);
    EXPECT_EQ(system.getOccluder(5), lastUnit);
}

TEST_F(Occluders, TheTransformMovesEveryCorner) {
    quad(0, 0, 10, 5);
    VxMatrix shift = vxIdentity();
    shift.m[3][0] = 100.0f;  // moves the quad out of sight to the right
    system.mOriginMatrix = shift;
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_TRUE(inside(planesOf(1), {200, 0, 20, 0}));
    EXPECT_FALSE(inside(planesOf(1), {0, 0, 20, 0}));
    // A mover's transform wins over the origin matrix.
    VxMatrix up = vxIdentity();
    up.m[3][1] = 3.0f;
    system.setTransform(up);
    ASSERT_EQ(system.addInfo(vp, inverse), 2u);
    EXPECT_TRUE(inside(planesOf(2), {0, 7, 20, 0}));
    EXPECT_FALSE(inside(planesOf(2), {200, 0, 20, 0}));
}

}  // namespace
