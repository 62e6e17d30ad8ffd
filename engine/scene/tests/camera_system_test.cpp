/*
 * Checks what a camera system derives from its viewports and their cameras: regions, matrices,
 * culling planes, blank rectangles and draw state. Most tests change a viewport or the camera,
 * call update() and read the result back, because regions and matrices are worked out there. The
 * fixture gives each test a new system and one camera that computes its matrices straight from its
 * public fields. The drawing tests go on from update() to clearOutsideViewports() or
 * drawViewports() and inspect the cDraw or the scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/VxCrc.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"
#include "engine/world/sOccluder.h"

namespace {

// Nothing is cached: both matrices are built from the current fields on each call, so a changed
// pose shows at the next update().
class LookCamera : public uCamera {
public:
    VxMatrix* getViewMatrix(VxMatrix* out) override {
        *out = matrixLookAt(mCameraPos, mTargetPos, mCameraUp);
        return out;
    }
    // mFov is in degrees and the perspective function takes radians. mAspect is not set by the
    // tests but written by the viewport's update().
    VxMatrix* getProjectionMatrix(VxMatrix* out) override {
        *out = matrixPerspective(mNearPlane, mFarPlane, mFov * kVxDegToRad, mAspect);
        return out;
    }
};

// The limit is absolute and not scaled to the element, so a translation in the hundreds, where
// neighbouring f32 values lie further apart than 1e-5, has to match exactly by default.
bool sameMatrix(const VxMatrix& a, const VxMatrix& b, f32 tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
    return true;
}

class CameraSystemTest : public testing::Test {
protected:
    sCamera mCameras;
    LookCamera mCamera;
};

TEST_F(CameraSystemTest, FreshSystemShowsViewportZeroOnly) {
    for (u32 i = 0; i < sCamera::kViewports; ++i) {
        const auto& v = mCameras.getViewport(i);
        EXPECT_EQ(v.mVisible, i == 0) << i;
        EXPECT_EQ(v.mMode, 0) << i;
        EXPECT_EQ(v.mNo, i);
        // Priority falls as the number rises: viewport 0 has 11 and viewport 11 has 0.
        EXPECT_EQ(v.mPriority, 11 - i);
        EXPECT_EQ(v.getCamera(), nullptr);
    }
    EXPECT_EQ(mCameras.mBGColor, 0xFF404040u);
    EXPECT_EQ(mCameras.mBlankColor, 0xFF000000u);
    EXPECT_EQ(mCameras.mVirtualRect, (VxRect{0, 0, 2560, 1440}));
}

TEST_F(CameraSystemTest, RegionModesOnTheScreen) {
    struct Case {
        u8 mode;
        VxRect region;
    };
    // Mode 0 is the whole 1280 by 720 screen, 2 to 5 are its halves and 6 to 9 its quarters. Modes
    // 1, 10 and 11 keep the region the caller set.
    const Case cases[] = {{0, {0, 0, 1280, 720}},  {2, {0, 0, 1280, 360}},   {3, {0, 360, 1280, 720}},
                          {4, {0, 0, 640, 720}},   {5, {640, 0, 1280, 720}}, {6, {0, 0, 640, 360}},
                          {7, {0, 360, 640, 720}}, {8, {640, 0, 1280, 360}}, {9, {640, 360, 1280, 720}},
                          {1, {10, 20, 30, 40}},   {10, {10, 20, 30, 40}},   {11, {10, 20, 30, 40}}};
    for (const Case& c : cases) {
        // Viewport 3 starts hidden, so this also shows that update() works out the region of a
        // viewport that is not drawn.
        auto& v = mCameras.getViewport(3);
        // Set again for each case because update() overwrites it in the other modes; otherwise
        // modes 1, 10 and 11 would show the rectangle of the case before.
        v.mRegion = {10, 20, 30, 40};
        v.mMode = c.mode;
        mCameras.update();
        EXPECT_EQ(v.mRegion, c.region) << int(c.mode);
    }
}

TEST_F(CameraSystemTest, AspectFollowsTheRegionAndAnEmptyRegionKeepsIt) {
    auto& v = mCameras.getViewport(0);
    v.setCamera(&mCamera);
    v.mMode = 4;
    mCameras.update();
    EXPECT_FLOAT_EQ(mCamera.mAspect, 640.0f / 720.0f);
    v.mMode = 1;
    // Left equals right, so the width is 0. An aspect of 0 would end up as a divisor in the
    // projection, so the camera keeps 640/720 from the last region that had an area.
    v.mRegion = {100, 100, 100, 300};
    mCameras.update();
    EXPECT_FLOAT_EQ(mCamera.mAspect, 640.0f / 720.0f);
    EXPECT_TRUE(std::isfinite(v.getProjectionMatrix().m[0][0]));
}

TEST_F(CameraSystemTest, ModeTenRemapsTheProjectionToItsPartOfTheVirtualScreen) {
    auto& v = mCameras.getViewport(0);
    v.setCamera(&mCamera);
    v.mMode = 10;
    v.mRegion = {0, 0, 1280, 720};
    // The region now covers the whole virtual screen, so the remap has nothing to change and the
    // camera's own projection must come out.
    mCameras.mVirtualRect = {0, 0, 1280, 720};
    mCameras.update();
    VxMatrix plain;
    mCamera.getProjectionMatrix(&plain);
    EXPECT_TRUE(sameMatrix(v.getProjectionMatrix(), plain));

    // The left half of the virtual screen: clip x -1..0 becomes -1..1.
    mCameras.mVirtualRect = {0, 0, 2560, 720};
    mCameras.update();
    // Fetched again because update() has changed the camera's aspect; the matrix from the first
    // half of the test no longer applies.
    mCamera.getProjectionMatrix(&plain);
    const VxMatrix& p = v.getProjectionMatrix();
    for (int r = 0; r < 4; ++r) {
        // Vectors are rows, so column 0 produces clip x and column 3 produces w. The new x is 2x +
        // w, which takes x/w = -1 to -1 and 0 to 1; y stays, as the region has the full height of
        // the virtual screen.
        EXPECT_NEAR(p.m[r][0], 2.0f * plain.m[r][0] + plain.m[r][3], 1e-5f);
        EXPECT_NEAR(p.m[r][1], plain.m[r][1], 1e-5f);
    }
    const VxVector4 clipLeft = {-1.0f, 0.0f, 0.0f, 1.0f}, clipMid = {0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(2.0f * clipLeft.x + clipLeft.w, -1.0f, 1e-6f);
    EXPECT_NEAR(2.0f * clipMid.x + clipMid.w, 1.0f, 1e-6f);
    // In this mode the aspect comes from the virtual screen and not from the region, which would
    // give 1280/720.
    EXPECT_FLOAT_EQ(mCamera.mAspect, 2560.0f / 720.0f);
}

TEST_F(CameraSystemTest, CullingAgainstTheFrustumPlanes) {
    auto& v = mCameras.getViewport(0);
    // Without a camera nothing is visible.
    EXPECT_FALSE(mCameras.isSphereVisible(0, {0, 200, 0, 0}, 10.0f));
    EXPECT_FALSE(mCameras.isAabbVisible(0, {-1, 199, -1, 0}, {1, 201, 1, 0}));
    // Viewports are numbered 0 to 11, so 12 is the first bad number; it answers "not visible" like
    // a viewport without a camera.
    EXPECT_FALSE(mCameras.isSphereVisible(12, {0, 200, 0, 0}, 10.0f));

    v.setCamera(&mCamera);
    mCameras.update();
    // Every plane normal points into the frustum: the target is inside all.
    for (u32 i = 0; i < sCamera::PLANE_NUM; ++i) {
        const VxVector4& pl = v.getPlane(i);
        EXPECT_GT(pl.x * 0.0f + pl.y * 200.0f + pl.z * 0.0f + pl.w, 0.0f) << i;
    }
    struct Box {
        VxVector4 min, max;
        bool visible;
    };
    // A box wholly beyond one plane is culled, while one that merely crosses a plane stays
    // visible.
    const Box boxes[] = {
        {{-10, 190, -10, 0}, {10, 210, 10, 0}, true},  // around the target
        {{-10, 190, -1000, 0}, {10, 210, -900, 0}, false},  // behind the eye
        {{-10, 190, -710, 0}, {10, 210, -600, 0}, true},  // straddles the near plane
        {{-2000, 190, -10, 0}, {0, 210, 10, 0}, true},  // straddles the left plane
        {{-5000, 190, -10, 0}, {-4000, 210, 10, 0}, false},  // far off to the side
        {{-10, 190, 4e6f, 0}, {10, 210, 4.1e6f, 0}, false},  // past the far plane
    };
    for (const Box& b : boxes) EXPECT_EQ(mCameras.isAabbVisible(0, b.min, b.max), b.visible) << b.min.z;

    // The left plane at the target's depth: |x| < tan(20°)·aspect·700.
    const f32 edge = std::tan(20.0f * kVxDegToRad) * 700.0f * (1280.0f / 720.0f);
    // The edge is at about 453. A centre 5 outside it still reaches in with its radius of 10. At
    // 50 outside, the distance to the slanted plane is shorter than 50 but still about 42, well
    // over the radius.
    EXPECT_TRUE(mCameras.isSphereVisible(0, {-edge - 5.0f, 200, 0, 0}, 10.0f));
    EXPECT_FALSE(mCameras.isSphereVisible(0, {-edge - 50.0f, 200, 0, 0}, 10.0f));
    // The sphere reaches forward only to z = -750, still behind the eye at -700.
    EXPECT_FALSE(mCameras.isSphereVisible(0, {0, 200, -800, 0}, 50.0f));
}

TEST_F(CameraSystemTest, PauseKeepsThePreviousMatrices) {
    auto& v = mCameras.getViewport(0);
    v.setCamera(&mCamera);
    mCameras.update();
    const VxMatrix first = v.getViewMatrix();
    mCamera.mCameraPos = {100, 200, -700, 0};
    mCameras.update();
    EXPECT_TRUE(sameMatrix(v.getPrevViewMatrix(), first));
    const VxMatrix second = v.getViewMatrix();
    mCameras.mPause = true;
    mCamera.mCameraPos = {300, 200, -700, 0};
    // While paused the view still follows the camera to x = 300; only the previous view is frozen.
    // The second update shows that it stays frozen for longer than one frame.
    mCameras.update();
    mCameras.update();
    EXPECT_TRUE(sameMatrix(v.getPrevViewMatrix(), first));
    EXPECT_FALSE(sameMatrix(v.getViewMatrix(), second));
    mCameras.mPause = false;
    mCameras.update();
    EXPECT_FALSE(sameMatrix(v.getPrevViewMatrix(), first));
}

TEST_F(CameraSystemTest, ADyingCameraIsLetGo) {
    auto& v = mCameras.getViewport(0);
    v.setCamera(&mCamera);
    mCameras.update();
    mCamera.kill();
    // The update() after kill() is where the viewport is checked to have let go; from then on it
    // has an identity view and culls like an empty one.
    mCameras.update();
    EXPECT_EQ(v.getCamera(), nullptr);
    EXPECT_TRUE(sameMatrix(v.getViewMatrix(), vxIdentity()));
    EXPECT_FALSE(mCameras.isSphereVisible(0, {0, 200, 0, 0}, 10.0f));
}

TEST_F(CameraSystemTest, BlankFillCoversWhatNoScreenViewportShows) {
    cDraw draw;
    const s32 screen[4] = {0, 0, 1280, 720};
    auto& v0 = mCameras.getViewport(0);
    auto& v1 = mCameras.getViewport(1);
    v0.mMode = 4;
    v1.mMode = 5;
    v1.mVisible = true;
    mCameras.update();
    mCameras.clearOutsideViewports(&draw, screen);
    EXPECT_EQ(mCameras.getBlankRectNum(), 0u);

    // No update() follows, so visibility is read when the fill is worked out, while the regions
    // are still those of the last update.
    v1.mVisible = false;
    mCameras.mBlankColor = 0xFF0080FFu;
    mCameras.clearOutsideViewports(&draw, screen);
    ASSERT_EQ(mCameras.getBlankRectNum(), 1u);
    EXPECT_EQ(mCameras.getBlankRect(0), (VxRect{640, 0, 1280, 720}));
    const VxVector4& c = mCameras.getBlankClearColor();
    // The lowest byte is red: 0xFF0080FF splits into red 0xFF, green 0x80, blue 0x00 and alpha
    // 0xFF.
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    EXPECT_FLOAT_EQ(c.w, 1.0f);

    // A viewport drawing into a texture does not cover the screen.
    rRenderTargetTexture* texture = new rRenderTargetTexture;
    ASSERT_TRUE(texture->setPath("scene\\mirror"));
    v1.mVisible = true;
    v1.setSceneTexture(texture, 256, 128);
    EXPECT_EQ(texture->getRefCount(), 2);
    mCameras.update();
    // Mode 5 takes the right half of the texture's 256 by 128, not of the screen.
    EXPECT_EQ(v1.mRegion, (VxRect{128, 0, 256, 128}));
    mCameras.clearOutsideViewports(&draw, screen);
    EXPECT_EQ(mCameras.getBlankRectNum(), 1u);
    // reset() has to give up the viewport's reference, as the texture is deleted directly below
    // and nothing may still hold it then.
    mCameras.reset();
    EXPECT_EQ(texture->getRefCount(), 1);
    EXPECT_EQ(v1.getSceneTexture(), nullptr);
    delete texture;
}

TEST_F(CameraSystemTest, BlankFillNeverOutgrowsItsList) {
    cDraw draw;
    const s32 screen[4] = {0, 0, 1280, 720};
    // Small viewports scattered over the screen split it into many pieces.
    for (u32 i = 0; i < sCamera::kViewports; ++i) {
        auto& v = mCameras.getViewport(i);
        v.mVisible = true;
        v.mMode = 1;
        // Places 20-pixel squares in four columns and three rows; viewport 5, for example, starts
        // at (340, 270).
        const s32 x = static_cast<s32>(40 + (i % 4) * 300), y = static_cast<s32>(40 + (i / 4) * 230);
        v.mRegion = {x, y, x + 20, y + 20};
    }
    // update() is not needed first, since mode 1 uses the region exactly as set.
    mCameras.clearOutsideViewports(&draw, screen);
    EXPECT_GE(mCameras.getBlankRectNum(), 1u);
    // Full coverage is not asked for: the list has a fixed size, so the test wants at least one
    // piece, no more than fit, and none over a viewport.
    EXPECT_LE(mCameras.getBlankRectNum(), sCamera::kBlankRects);
    for (u32 k = 0; k < mCameras.getBlankRectNum(); ++k) {
        const VxRect& r = mCameras.getBlankRect(k);
        for (u32 i = 0; i < sCamera::kViewports; ++i) {
            const VxRect& g = mCameras.getViewport(i).mRegion;
            // Strict comparisons let a piece share an edge with a viewport, since right and bottom
            // lie just outside a rectangle.
            const bool overlap = r.left < g.right && g.left < r.right && r.top < g.bottom && g.top < r.bottom;
            EXPECT_FALSE(overlap) << k << " " << i;
        }
    }
}

TEST_F(CameraSystemTest, DrawSetsUpEachVisibleViewportOfTheDisplay) {
    cDraw draw;
    auto& v0 = mCameras.getViewport(0);
    v0.setCamera(&mCamera);
    v0.mMode = 4;
    mCameras.mPrevFrameBlend = 0.0f;
    mCameras.mCaptureOffsetX = 0.5f;
    mCameras.update();
    // Display 1 goes first, while the sort word is still 0; after display 0 has been drawn it
    // could no longer show that nothing happened.
    mCameras.drawViewports(&draw, nullptr, 1);
    EXPECT_EQ(draw.mSortWord, 0u);  // nothing on display 1
    mCameras.drawViewports(&draw, nullptr, 0);
    EXPECT_EQ(draw.mView, 0);
    // The bits from 5 up hold the viewport's priority, 11 for viewport 0.
    EXPECT_EQ(draw.mSortWord >> 5, 11u);
    const u8 bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 128, 2, 0, 0, 208, 2, 0, 0};
    EXPECT_EQ(draw.mViewKey, crc32(bytes, sizeof(bytes), 0xFFFFFFFFu));
    u32 w = 0, h = 0;
    sCamera::getTargetSize(&draw, &w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 720u);
    EXPECT_FLOAT_EQ(v0.getFocusDistance(), 700.0f);
    const VxMatrix& p = v0.getDrawProjectionMatrix();
    const VxMatrix& q = v0.getProjectionMatrix();
    // The offset of 0.5 is in pixels. Clip space is 2 wide over 640 pixels, so it becomes 0.5 * 2
    // / 640 = 1/640, multiplied by w through column 3.
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(p.m[r][0], q.m[r][0] + q.m[r][3] * (1.0f / 640.0f), 1e-6f);
}

TEST_F(CameraSystemTest, DrawGivesTheSceneItsBackgroundAndEachViewItsPasses) {
    sOccluder occluders;
    // Stands for a leftover count that drawViewports() has to clear, though it is never handed the
    // occluder system.
    occluders.mInfoCount = 5;  // views of the last display
    auto* scene = new nDraw::Scene();
    // An old frame number, so that the match with the last used frame below can only come from the
    // draw.
    scene->setRefFrame(-100);
    cDraw draw;
    mCameras.mBGColor = 0xFF102030u;
    auto& v0 = mCameras.getViewport(0);
    v0.setCamera(&mCamera);
    mCameras.update();
    mCameras.drawViewports(&draw, scene, 0);
    EXPECT_EQ(scene->mClearColor, 0xFF102030u);
    EXPECT_EQ(occluders.mInfoCount, 0u);
    // The scene passes marked the scene used; the section is closed again,
    // and the view was set on the recorder.
    EXPECT_EQ(scene->getRefFrame(), sRender::getLastUseFrame());
    EXPECT_EQ(draw.getSectionDepth(), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(draw.getState().eye[i], (&mCamera.mCameraPos.x)[i], 1e-2f) << i;
    EXPECT_EQ(draw.getState().renderState.viewport[0][2], 1280);
    scene->release();
}

}  // namespace
