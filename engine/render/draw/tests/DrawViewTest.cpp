// The recorder's view: culling against hand-worked planes, the mirrored
// rasterizer variant, projection to the screen, the screen block and the
// blocks frame memory could not give.

#include <cstring>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/world/sOccluder.h"
#include "engine/world/uOccluder.h"
#include "testing/DrawFixture.h"

using namespace drawtest;

namespace {

class DrawView : public DrawFixture {
protected:
    // An orthographic view of the box -10..10 in x and y, depth 0..100
    // looking down +z from the origin: planes right x <= 10, left x >= -10,
    // top y <= 10, bottom y >= -10, far z <= 100, near z >= 0.
    void orthoView(bool mirrored = false) {
        VxMatrix p = vxIdentity();
        p.m[0][0] = 0.1f;
        p.m[1][1] = 0.1f;
        p.m[2][2] = mirrored ? -0.01f : 0.01f;
        if (mirrored) p.m[3][2] = 1.0f;
        const s32 viewport[4] = {0, 0, 640, 480};
        draw->setTargetSize(640, 480);
        draw->setView(vxIdentity(), p, viewport, 3.5f);
    }
    static VxVector4 sphere(f32 x, f32 y, f32 z, f32 r) { return VxVector4{x, y, z, r}; }
    // An oriented box turned 45 degrees about z, centred on (x, y, z).
    static VxMatrix turnedBox(f32 x, f32 y, f32 z) {
        const f32 h = 0.70710678f;
        VxMatrix m = vxIdentity();
        m.m[0][0] = h;
        m.m[0][1] = h;
        m.m[1][0] = -h;
        m.m[1][1] = h;
        m.m[3][0] = x;
        m.m[3][1] = y;
        m.m[3][2] = z;
        return m;
    }
};

constexpr s32 kAll = 0x3F;

}  // namespace

TEST_F(DrawView, SpheresBoxesAndOrientedBoxesAgainstHandWorkedPlanes) {
    orthoView();
    const f32* planes = draw->getCullBlock();
    ASSERT_NE(planes, nullptr);
    // Right plane: -x + 10 >= 0.
    EXPECT_NEAR(planes[0], -1.0f, 1e-5f);
    EXPECT_NEAR(planes[3], 10.0f, 1e-4f);
    const struct {
        const char* what;
        VxVector4 s;
        s32 result;
    } spheres[] = {
        {"well inside", sphere(0, 0, 50, 1), kAll},
        {"touching the right plane from outside (f = -r)", sphere(12, 0, 50, 2), 0x3E},
        {"just beyond", sphere(12.01f, 0, 50, 2), -1},
        {"exactly r inside the right plane (f = r)", sphere(8, 0, 50, 2), kAll},
        {"across the near plane", sphere(0, 0, 0, 1), kAll & ~0x20},
        {"behind the near plane", sphere(0, 0, -2, 1), -1},
    };
    for (const auto& c : spheres) EXPECT_EQ(draw->cullSphere(c.s), c.result) << c.what;

    const struct {
        const char* what;
        VxVector4 box[2];
        s32 result;
    } boxes[] = {
        {"inside", {{-1, -1, 10, 0}, {1, 1, 20, 0}}, kAll},
        {"across the left and top planes", {{-12, 5, 10, 0}, {-8, 12, 20, 0}}, kAll & ~0x2 & ~0x4},
        {"beyond the far plane", {{-1, -1, 101, 0}, {1, 1, 120, 0}}, -1},
        {"touching the far plane from outside", {{-1, -1, 100, 0}, {1, 1, 120, 0}}, kAll & ~0x10},
    };
    for (const auto& c : boxes) EXPECT_EQ(draw->cullAABB(c.box), c.result) << c.what;

    // A box turned 45 degrees about z, half extents 1: it reaches sqrt(2)
    // from its centre along x.
    VxMatrix turned = turnedBox(0, 0, 50);
    const VxVector4 ones{1, 1, 1, 0};
    EXPECT_EQ(draw->cullOBB(turned, ones), kAll);
    turned.m[3][0] = 9;  // 9 + 1.414 crosses x = 10
    EXPECT_EQ(draw->cullOBB(turned, ones), kAll & ~0x1);
    turned.m[3][0] = 11.5f;  // 11.5 - 1.414 beyond x = 10
    EXPECT_EQ(draw->cullOBB(turned, ones), -1);

    // Masked forms skip the planes of the mask and keep its bits: a volume
    // beyond the right plane passes when the right plane is masked.
    EXPECT_EQ(draw->cullSphereMasked(sphere(20, 0, 50, 1), 0x1), kAll);
    const VxVector4 beyond[2] = {{19, -1, 10, 0}, {21, 1, 20, 0}};
    EXPECT_EQ(draw->cullAABBMasked(beyond, 0x1), kAll);
    EXPECT_EQ(draw->cullAABBMasked(beyond, 0x2), -1);
    turned.m[3][0] = 20;
    EXPECT_EQ(draw->cullOBBMasked(turned, ones, 0x1), kAll);
}

TEST_F(DrawView, ViewBlockMirroringAndProjection) {
    orthoView();
    EXPECT_EQ(draw->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT, 0u);
    EXPECT_FLOAT_EQ(draw->getViewParam(), 3.5f);
    EXPECT_FLOAT_EQ(draw->getProjectionMatrix()->m[0][0], 0.1f);
    EXPECT_FLOAT_EQ(draw->getViewMatrix5()->m[0][0], 10.0f);  // inverse view-projection
    EXPECT_FLOAT_EQ(draw->getViewDirection()[2], -1.0f);
    VxVector4 out;
    draw->projectToScreen(&out, VxVector4{5, 5, 50, 1});
    EXPECT_FLOAT_EQ(out.x, 480.0f);  // (0.5 + 1) * 640 / 2
    EXPECT_FLOAT_EQ(out.y, 120.0f);  // (1 - 0.5) * 480 / 2
    EXPECT_FLOAT_EQ(out.w, 1.0f);

    // A negative m22 selects the mirrored variant, a positive one clears it;
    // the planes still face into the volume.
    orthoView(true);
    EXPECT_EQ(draw->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT, nDraw::OM_RASTER_VARIANT);
    EXPECT_EQ(draw->cullSphere(sphere(0, 0, 50, 1)), kAll);
    EXPECT_EQ(draw->cullSphere(sphere(0, 0, 150, 1)), -1);
    orthoView();
    EXPECT_EQ(draw->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT, 0u);

    // A point behind a perspective camera is divided by the guard.
    const VxMatrix persp = matrixPerspectiveLH(1.0f, 100.0f, 1.0f, 4.0f / 3.0f);
    const s32 viewport[4] = {0, 0, 640, 480};
    draw->setView(vxIdentity(), persp, viewport, 0.0f);
    const VxVector4 behind{0.5f, 0, -10, 1};
    const VxMatrix& vp = *draw->getViewProjectionMatrix();
    const f32 qx = behind.x * vp.m[0][0] + behind.z * vp.m[2][0] + vp.m[3][0];
    draw->projectToScreen(&out, behind);
    EXPECT_FLOAT_EQ(out.w, kVxEpsilon);
    EXPECT_FLOAT_EQ(out.x, (qx / kVxEpsilon + 1.0f) * 320.0f);
}

TEST_F(DrawView, TheScreenBlockFollowsRealViewportChangesOnly) {
    draw->setTargetSize(640, 480);
    const s32 rect[4] = {64, 48, 320, 240};
    draw->setViewport(rect);
    const f32* screen = draw->getScreenBlock();
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen[0], 2.0f * 64 / 256 + 1);
    EXPECT_FLOAT_EQ(screen[1], -(2.0f * 48 / 192 + 1));
    EXPECT_FLOAT_EQ(screen[2], 256.0f / 1280);
    EXPECT_FLOAT_EQ(screen[3], -192.0f / 960);
    EXPECT_FLOAT_EQ(screen[8], 1.0f / 256);
    EXPECT_EQ(draw->getState().renderState.halfViewport[2], 160);
    // The same rectangle again: no new block, nothing marked changed.
    draw->commitState();
    draw->endDraw();
    draw->setViewport(rect);
    EXPECT_EQ(draw->getScreenBlock(), screen);
    EXPECT_EQ(draw->getState().renderState.targetWord & nDraw::TARGET_DIRTY, 0u);
    // An empty viewport writes 0 where it would divide by zero.
    const s32 empty[4] = {10, 10, 10, 40};
    draw->setViewport(empty);
    screen = draw->getScreenBlock();
    EXPECT_EQ(screen[0], 0.0f + 1.0f);
    EXPECT_EQ(screen[8], 0.0f);
    EXPECT_FLOAT_EQ(screen[9], 1.0f / 30);
    // Several viewports: only when one differs.
    const s32 two[2][4] = {{0, 0, 10, 10}, {10, 0, 20, 10}};
    draw->setViewports(2, two);
    EXPECT_EQ(draw->getState().renderState.viewportCount, 2u);
    EXPECT_EQ(draw->getState().renderState.viewport[1][2], 20);
}

TEST_F(DrawView, BlocksFrameMemoryCannotGiveAreBoundNull) {
    orthoView();
    ASSERT_NE(draw->getCullBlock(), nullptr);
    // Frame memory used up: the view's blocks are bound null; culling
    // answers 0 and the getters read zeros.
    while (render->allocFrameMemory(65536)) {}
    while (draw->allocCommand(16)) {}
    const s32 viewport[4] = {0, 0, 100, 100};
    draw->setView(vxIdentity(), vxIdentity(), viewport, 2.0f);
    EXPECT_EQ(draw->getBinding(cDraw::OBJ_VIEW).mValue, 0u);
    EXPECT_EQ(draw->getBinding(cDraw::OBJ_CULL).mValue, 0u);
    EXPECT_EQ(draw->getCullBlock(), nullptr);
    EXPECT_EQ(draw->cullSphere(sphere(1000, 0, 0, 1)), 0);
    EXPECT_EQ(draw->getViewParam(), 0.0f);
    VxVector4 out;
    draw->projectToScreen(&out, VxVector4{1, 2, 3, 1});
    EXPECT_EQ(out.x, 50.0f);
}

TEST_F(DrawView, OcclusionTestsReadTheViewsOccluderInfo) {
    sOccluder occluders;
    uOccluder wall;  // x, y in -5..5 at z = 10
    for (u32 k = 0; k < 4; ++k) {
        wall.mQuad[k].x = (k == 0 || k == 3) ? 5.0f : -5.0f;
        wall.mQuad[k].y = k < 2 ? 5.0f : -5.0f;
        wall.mQuad[k].z = 10.0f;
    }
    const VxMatrix persp = matrixPerspectiveLH(1.0f, 100.0f, 1.0f, 1.0f);
    const s32 viewport[4] = {0, 0, 640, 640};
    draw->setView(vxIdentity(), persp, viewport, 0.0f);
    ASSERT_EQ(draw->getOccluderInfo(), 1u);

    // Hidden: wholly behind the wall within its shadow (which widens with
    // depth); a volume reaching past the outline or in front is not.
    EXPECT_TRUE(draw->isOccludedSphere(sphere(0, 0, 20, 2)));
    EXPECT_FALSE(draw->isOccludedSphere(sphere(0, 0, 20, 12)));
    EXPECT_FALSE(draw->isOccludedSphere(sphere(0, 0, 9, 0.5f)));
    const VxVector4 behind[2] = {{-3, -3, 15, 0}, {3, 3, 25, 0}};
    const VxVector4 beside[2] = {{4, -3, 11, 0}, {9, 3, 12, 0}};
    EXPECT_TRUE(draw->isOccludedAABB(behind));
    EXPECT_FALSE(draw->isOccludedAABB(beside));
    // A box turned 45 degrees about z reaches sqrt(2) * 4 along x and y.
    const VxMatrix turned = turnedBox(0, 0, 20);
    EXPECT_TRUE(draw->isOccludedOBB(turned, VxVector4{4, 4, 1, 0}));
    EXPECT_FALSE(draw->isOccludedOBB(turned, VxVector4{8, 8, 1, 0}));

    // The system switched off hides nothing, with the info kept.
    occluders.mUseOccluder = false;
    EXPECT_FALSE(draw->isOccludedSphere(sphere(0, 0, 20, 2)));
    occluders.mUseOccluder = true;

    // A section kind the system does not serve, a view without occlusion
    // and an info past the seven-bit field leave the view without info.
    struct Case {
        const char* what;
        u16 viewMask;
        bool occlusion;
        u32 infosBefore;
        u32 info;
    } cases[] = {
        {"served section kind", 0x1, true, 0, 1},        {"kind 0x2 not served", 0x2, true, 0, 0},
        {"occlusion off in the view", 0x1, false, 0, 0}, {"info 127 fits", 0x1, true, 126, 127},
        {"info 128 does not", 0x1, true, 127, 0},
    };
    for (const Case& c : cases) {
        draw->setView(vxIdentity(), persp, viewport, 0.0f);  // leaves an info behind
        occluders.reset();
        occluders.mInfoCount = c.infosBefore;
        draw->mDrawModeAny = c.viewMask;
        draw->editState().viewStatus = c.occlusion ? draw->getState().viewStatus | cDraw::VIEW_OCCLUSION
                                                   : draw->getState().viewStatus & ~cDraw::VIEW_OCCLUSION;
        draw->setView(vxIdentity(), persp, viewport, 0.0f);
        EXPECT_EQ(draw->getOccluderInfo(), c.info) << c.what;
        EXPECT_EQ(draw->isOccludedSphere(sphere(0, 0, 20, 2)), c.info != 0) << c.what;
        draw->mDrawModeAny = 1;
        draw->editState().viewStatus |= cDraw::VIEW_OCCLUSION;
    }
}
