// The penetration family through the shape dispatch: overlapping pairs get
// a normal and a depth that, applied to the receiver, leave the two just
// touching by the sampled oracle; apart pairs and pairs without a routine
// answer false and write nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/tests/ShapeOracleSupport.h"

namespace depenetrate_test {

using namespace shape_oracle;

// A random convex shape of one of the four kinds and its oracle.
std::unique_ptr<VxGeomConvex> depenetrateShapeOf(int kind, Rng& rng) {
    switch (kind) {
        case 0: {
            auto g = std::make_unique<VxGeomSphere>();
            g->mSphere = rng.sphere();
            return g;
        }
        case 1: {
            auto g = std::make_unique<VxGeomCapsule>();
            g->mCapsule = rng.capsule();
            return g;
        }
        case 2: {
            auto g = std::make_unique<VxGeomAABB>();
            g->mAABB = rng.aabb();
            return g;
        }
        default: {
            auto g = std::make_unique<VxGeomOBB>();
            g->mOBB = rng.obb();
            return g;
        }
    }
}

Shape depenetrateOracle(const VxGeometry& g) {
    switch (g.getType()) {
        case VxGeometry::TYPE_SPHERE: return sphereShape(static_cast<const VxGeomSphere&>(g).mSphere);
        case VxGeometry::TYPE_CAPSULE: return capsuleShape(static_cast<const VxGeomCapsule&>(g).mCapsule);
        case VxGeometry::TYPE_AABB: return aabbShape(static_cast<const VxGeomAABB&>(g).mAABB);
        default: return obbShape(static_cast<const VxGeomOBB&>(g).mOBB);
    }
}

const char* kDepenetrateNames[] = {"sphere", "capsule", "aabb", "obb"};

TEST(Depenetrate, OverlapsMoveApartToTouchingAndApartPairsAnswerFalse) {
    // Receiver kind, argument kind: the pairs that have a routine (boxes
    // against boxes have none).
    for (int rk = 0; rk < 4; ++rk) {
        for (int ak = 0; ak < 4; ++ak) {
            if (rk >= 2 && ak >= 2) continue;
            Rng rng(unsigned(200 + rk * 4 + ak));
            int overlapping = 0, apart = 0;
            for (int i = 0; i < 60; ++i) {
                std::unique_ptr<VxGeomConvex> receiver = depenetrateShapeOf(rk, rng);
                const std::unique_ptr<VxGeomConvex> argument = depenetrateShapeOf(ak, rng);
                const double gap = sampledGap(depenetrateOracle(*receiver), depenetrateOracle(*argument));
                SCOPED_TRACE(testing::Message() << kDepenetrateNames[rk] << " by " << kDepenetrateNames[ak] << " case "
                                                << i << " gap " << gap);
                VxHitResult out;
                out.separation = 12345.0f;
                const bool hit = VxShapeDispatch::depenetrateShape(*receiver, *argument, &out);
                if (gap > 0.03) {
                    EXPECT_FALSE(hit);
                    EXPECT_EQ(out.separation, 12345.0f);
                    ++apart;
                    continue;
                }
                if (gap > -0.03) continue;
                ++overlapping;
                ASSERT_TRUE(hit);
                EXPECT_LE(out.separation, 0.0f);
                // The other order mirrors: the same depth, the opposite normal.
                VxHitResult back;
                ASSERT_TRUE(VxShapeDispatch::depenetrateShape(*argument, *receiver, &back));
                EXPECT_NEAR(back.separation, out.separation, 1e-3f);
                EXPECT_NEAR(vxDot3(back.normal, out.normal), -1.0f, 1e-3f);
                EXPECT_NEAR(vxLength3(out.normal), 1.0f, 1e-4f);
                EXPECT_EQ(out.hit, 1);
                // Moving the receiver by its normal times the separation
                // leaves the two touching.
                receiver->translate(vxScale(out.normal, out.separation));
                EXPECT_NEAR(sampledGap(depenetrateOracle(*receiver), depenetrateOracle(*argument)), 0.0, 0.03);
            }
            EXPECT_GT(overlapping, 5) << kDepenetrateNames[rk] << " by " << kDepenetrateNames[ak];
            EXPECT_GT(apart, 5) << kDepenetrateNames[rk] << " by " << kDepenetrateNames[ak];
        }
    }
}

TEST(Depenetrate, DispatchRefusesPairsWithoutARoutine) {
    VxGeomSphere sphere;
    sphere.mSphere.pos = VxVector4{0, 0, 0, 1};
    VxGeomAABB box;
    box.mAABB = VxAABB{{-1, -1, -1, 0}, {1, 1, 1, 0}};
    VxGeomTriangle tri;
    tri.mTriangle = VxTriangle{{-1, 0, -1, 0}, {1, 0, -1, 0}, {0, 0, 1, 0}};
    VxHitResult out;
    EXPECT_FALSE(VxShapeDispatch::depenetrateShape(tri, sphere, &out));  // a triangle receives none
    EXPECT_FALSE(VxShapeDispatch::depenetrateShape(sphere, tri, &out));  // nor is one an argument
    EXPECT_FALSE(VxShapeDispatch::depenetrateShape(box, box, &out));  // boxes against boxes: no routine
    EXPECT_FALSE(out.hit);
    EXPECT_TRUE(VxShapeDispatch::depenetrateShape(box, sphere, &out));
    EXPECT_EQ(out.hit, 1);
    // A swept sphere as the argument answers as a capsule without a record.
    VxGeomLineSweptSphere swept;
    swept.mCapsule = VxCapsule{{0, 0, 0, 0}, {0, 1, 0, 0}, 0.5f};
    VxHitResult untouched;
    EXPECT_TRUE(VxShapeDispatch::depenetrateShape(sphere, swept, &untouched));
    EXPECT_EQ(untouched.hit, 0);
    // Non-finite data is refused.
    VxGeomSphere bad;
    bad.mSphere.pos = VxVector4{std::nanf(""), 0, 0, 1};
    EXPECT_FALSE(VxShapeDispatch::depenetrateShape(bad, sphere, &out));
    EXPECT_FALSE(VxShapeDispatch::depenetrateShape(sphere, bad, &out));
}

}  // namespace depenetrate_test
