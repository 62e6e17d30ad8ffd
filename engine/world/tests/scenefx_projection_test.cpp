// The projection texture and shadow units: the projector's matrix and
// fades, camera and light following, and the volume or full-screen pass
// they record for a viewer outside or inside the projector volume.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uProjectionShadow.h"
#include "engine/world/uProjectionTexture.h"

namespace scenefx_projection_test {

namespace {

// A camera with fixed matrices.
class FixedCamera : public uCamera {
public:
    // Both matrices are plain members, so a test can swap them between two calls of move and see
    // what the projector picks up.
    VxMatrix* getViewMatrix(VxMatrix* out) override {
        *out = view;
        return out;
    }
    VxMatrix* getProjectionMatrix(VxMatrix* out) override {
        *out = projection;
        return out;
    }
    VxMatrix view = vxIdentity();
    VxMatrix projection = vxIdentity();
};

// Multiplies a point as a row vector, with the translation in row 3, then divides by w. The point
// must not give w = 0; the points used here lie in front of the projector.
VxVector4 project(const VxMatrix& m, f32 x, f32 y, f32 z) {
    f32 out[4];
    for (int c = 0; c < 4; ++c) out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
    return vxVector(out[0] / out[3], out[1] / out[3], out[2] / out[3], 1.0f);
}

// A projector at the origin looking along -z.
void lookDownZ(uProjectionTexture& p) {
    p.mCameraPos = vxVector(0, 0, 0);
    p.mCameraDir = vxVector(0, 0, -1);
    p.mUpVector = vxVector(0, 1, 0);
}

// A distance becomes (value - near) / (far - near), clamped to 0..1, and the fade-out start never
// falls below the fade-in end. With 60 and 30 the fractions are 0.5 and 0.2, so the second is
// raised to 0.5; 200 gives 1.9 and is cut to 1.
TEST(ProjectionTexture, FadeRange) {
    struct Case {
        f32 fadeInEnd, fadeOutStart, fadeIn, fadeOut;
    };
    // near 10, far 110: fractions of 100.
    for (const Case c : {Case{60, 85, 0.5f, 0.75f}, Case{10, 60, 0, 0.5f}, Case{5, 60, 0, 0.5f},
                         Case{60, 30, 0.5f, 0.5f}, Case{200, 300, 1, 1}, Case{60, 200, 0.5f, 1}}) {
        uProjectionTexture p;
        p.mNear = 10, p.mFar = 110;
        p.mFadeInEnd = c.fadeInEnd, p.mFadeOutStart = c.fadeOutStart;
        // Starting at -1, outside the valid range, exposes an output that was never written.
        f32 in = -1, out = -1;
        p.fadeRange(&in, &out);
        EXPECT_FLOAT_EQ(in, c.fadeIn) << c.fadeInEnd << " " << c.fadeOutStart;
        EXPECT_FLOAT_EQ(out, c.fadeOut) << c.fadeInEnd << " " << c.fadeOutStart;
    }
}

TEST(ProjectionTexture, OrthographicOrPerspectiveByMode) {
    uProjectionTexture p;
    lookDownZ(p);
    p.mNear = 10, p.mFar = 100, p.mWidth = 200, p.mHeight = 50;
    // Orthographic: the half width and half height reach the edges.
    VxVector4 c = project(p.getViewProjection(), 100, 25, -50);
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 1.0f, 1e-5f);
    // Mode 7 checks that a nonzero mode other than 1 also means perspective.
    for (u32 mode : {1u, 7u}) {
        p.mProjectionMode = mode;
        // At depth 50 a vertical angle of 90 degrees gives a half height of 50 * tan(45) = 50, and
        // the aspect ratio of 2 makes the half width 100. That is the point projected next, so it
        // must land on the corner (1, 1).
        p.mFov = 90, p.mAspectRatio = 2;
        c = project(p.getViewProjection(), 100, 50, -50);
        EXPECT_NEAR(c.x, 1.0f, 1e-5f) << mode;
        EXPECT_NEAR(c.y, 1.0f, 1e-5f) << mode;
    }
}

TEST(ProjectionTexture, FollowsItsCameraUntilItDies) {
    uProjectionTexture p;
    EXPECT_EQ(p.mDrawMode, 1u);
    FixedCamera camera;
    camera.mNearPlane = 5, camera.mFarPlane = 500;
    // The angle and aspect are set as camera members, separate from the matrices, so the checks
    // can tell which source the projector reads.
    camera.mFov = 60, camera.mAspect = 1.5f;
    const VxVector4 eye = vxVector(10, 20, 30, 1);
    camera.view = matrixLookAt(eye, vxVector(10, 20, 0, 1), vxVector(0, 1, 0));
    // The extents 400 and 300 appear in this matrix and in no camera member set here, so the width
    // and height must be recovered from it.
    camera.projection = matrixOrthographic(400, 300, 5, 500);
    p.setCamera(&camera);
    p.move();
    EXPECT_NEAR(p.mCameraPos.x, 10, 1e-4f);
    EXPECT_NEAR(p.mCameraPos.y, 20, 1e-4f);
    EXPECT_NEAR(p.mCameraPos.z, 30, 1e-4f);
    EXPECT_NEAR(p.mCameraDir.z, -1, 1e-6f);
    EXPECT_NEAR(p.mUpVector.y, 1, 1e-6f);
    EXPECT_EQ(p.mNear, 5);
    EXPECT_EQ(p.mFar, 500);
    EXPECT_EQ(p.mProjectionMode, 0u);
    EXPECT_NEAR(p.mWidth, 400, 1e-3f);
    EXPECT_NEAR(p.mHeight, 300, 1e-3f);

    // The matrix is built with an angle of 1 radian while the member says 60. The projector must
    // switch mode because of the matrix, yet take its angle from the member.
    camera.projection = matrixPerspective(5, 500, 1.0f, 1.5f);
    p.move();
    EXPECT_EQ(p.mProjectionMode, 1u);
    EXPECT_EQ(p.mFov, 60);
    EXPECT_EQ(p.mAspectRatio, 1.5f);

    camera.kill();
    // The view moves to the origin after the kill, so a projector that still followed the camera
    // would show x = 0 instead of 10.
    camera.view = matrixLookAt(vxVector(0, 0, 0, 1), vxVector(1, 0, 0, 1), vxVector(0, 1, 0));
    p.move();
    EXPECT_EQ(p.getCamera(), nullptr);
    EXPECT_NEAR(p.mCameraPos.x, 10, 1e-4f);  // the last placement stays
}

// Provides a viewer and a projector with known volumes, so that whether the viewer is inside can
// be worked out by hand. The shadow draw tests reuse it.
class ProjectionDrawTest : public scenefxtest::SceneFxFixture {
protected:
    // A 90 degree perspective with near 1 and far 100, mapping depth to 0..1. At z = -1 the
    // numerator is 100/99 - 100/99 = 0; at z = -100 it is 9900/99 = 100, which divided by w = 100
    // gives 1.
    static VxMatrix viewerProjection() {
        VxMatrix p{};
        p.m[0][0] = 1.0f;
        p.m[1][1] = 1.0f;
        p.m[2][2] = -100.0f / 99.0f;
        p.m[2][3] = -1.0f;
        p.m[3][2] = -100.0f / 99.0f;
        return p;
    }
    // A viewer at (0, 0, z) looking along -z, near 1, over a 64 x 64 scene.
    void viewerAt(f32 z, u32 sceneFlags = nDraw::Scene::FLAG_READABLE_DEPTH) {
        draw->setScene(scene(64, 64, sceneFlags));
        VxMatrix view = vxIdentity();
        // The view matrix moves the world opposite to the viewer, hence the minus sign.
        view.m[3][2] = -z;
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(view, viewerProjection(), viewport, 1.0f);
    }
    // An orthographic projector over x, y in [-50, 50], z in [-10, -100].
    void setUp(uProjectionTexture& p) {
        lookDownZ(p);
        p.mNear = 10, p.mFar = 100, p.mWidth = 100, p.mHeight = 100;
        rTexture* t = targetResource(16, 16, 1);
        p.setTexture(t);
    }
};

TEST_F(ProjectionDrawTest, NothingButPushAndPopWithoutTextureOrDepth) {
    uProjectionTexture p;
    viewerAt(0);
    p.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u);
    // Whatever draw pushes before it gives up must be popped again, or the following draws would
    // inherit it.
    EXPECT_EQ(draw->getSectionDepth(), 0u);
    setUp(p);
    viewerAt(0, 0);  // no read-only depth
    // No new frame is started between the two attempts; the count can stay 0 because the first one
    // recorded nothing.
    p.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u);
}

TEST_F(ProjectionDrawTest, BoxFromOutsideFullScreenFromInside) {
    struct Case {
        f32 viewerZ;
        u32 count;  // indices of the box, or the quad's vertices
        u32 kind;
    };
    // The viewer at -9.5 is still in front of the volume, which starts at -10, but its near plane
    // lies 1 further on at -10.5, inside it. A box face would be clipped there, so the full-screen
    // quad is used. From 0 the near plane reaches just -1 and the box works; its 18 indices are
    // six triangles, half of a box's twelve.
    for (const Case c : {Case{0, 18, nDraw::CMD_DRAW_INDEXED}, Case{200, 18, nDraw::CMD_DRAW_INDEXED},
                         Case{-50, 4, nDraw::CMD_DRAW}, Case{-9.5f, 4, nDraw::CMD_DRAW}}) {
        newFrame();
        uProjectionTexture p;
        setUp(p);
        viewerAt(c.viewerZ);
        p.draw(draw.get());
        EXPECT_FALSE(shaderFailed()) << c.viewerZ;
        const auto d = draws();
        ASSERT_EQ(d.size(), 1u) << c.viewerZ;
        EXPECT_EQ(nDraw::commandKind(d[0]->header), c.kind) << c.viewerZ;
        EXPECT_EQ(d[0]->count, c.count) << c.viewerZ;
        // The bits of the sort key from 27 up hold the pass. The projector was given none, so 22
        // is its default.
        EXPECT_EQ(draw->getTags()[0].key >> 27, 22u) << "drawn into mDrawPass";
        EXPECT_EQ(executedDraws(), 1u) << c.viewerZ;
    }
}

TEST_F(ProjectionDrawTest, BlendStateByBlendMode) {
    // Mode 2 shows that a value other than 1 falls back to the first blend object.
    for (const u32 mode : {0u, 1u, 2u}) {
        uProjectionTexture p;
        p.mBlendMode = mode;
        p.setBlendState(draw.get());
        const u32 object = mode == 1 ? uProjectionTexture::OBJ_BLEND_SECOND : uProjectionTexture::OBJ_BLEND;
        EXPECT_EQ(draw->getState().outputMerger.blend,
                  reinterpret_cast<nDraw::BlendState*>(draw->getBinding(object).mValue))
            << mode;
    }
}

TEST(ProjectionShadow, FollowsDirectionalAndSpotLights) {
    uProjectionShadow s;
    s.mCameraPos = vxVector(1, 2, 3);
    s.mWidth = 123;
    uInfiniteLight sun;
    sun.mDir = vxVector(0, 1, 0);
    s.setLight(&sun);
    // Set to perspective beforehand, so that the 0 expected after the move proves the directional
    // light resets it.
    s.mProjectionMode = 1;
    s.move();
    EXPECT_EQ(s.mProjectionMode, 0u);
    // The infinite light's direction is negated for the projector: (0, 1, 0) becomes a projector
    // looking down. The spot light's world direction further down is taken as it is.
    EXPECT_EQ(s.mCameraDir.y, -1.0f);
    EXPECT_EQ(s.mCameraPos.x, 1.0f);  // its own position, width and range stay
    EXPECT_EQ(s.mWidth, 123.0f);

    uSpotLight spot;
    // The end distance becomes the far plane and the cone the field of view; the aspect ratio is
    // fixed at 1.
    spot.mEnd = 700, spot.mCone = 25;
    s.setLight(&spot);
    s.move();
    EXPECT_EQ(s.mProjectionMode, 1u);
    EXPECT_EQ(s.mFar, 700.0f);
    EXPECT_EQ(s.mFov, 25.0f);
    EXPECT_EQ(s.mAspectRatio, 1.0f);
    EXPECT_EQ(s.mCameraPos.x, spot.getWorldPos().x);
    EXPECT_EQ(s.mCameraDir.z, spot.getWorldDir().z);

    spot.kill();
    // Differs from the 700 copied before, so a move that still read the dead light would be
    // noticed.
    s.mFar = 5;
    s.move();
    EXPECT_EQ(s.getLight(), nullptr);
    EXPECT_EQ(s.mFar, 5.0f);
}

TEST(ProjectionShadow, GroupWriteMasks) {
    uProjectionShadow s;
    // The mask is the group times 5: bit 0 of the group opens channels 0 and 2, bit 1 opens
    // channels 1 and 3. Group 2 gives binary 1010, so groups 1 and 2 write disjoint channels of
    // target 0.
    const u8 expected[4] = {0, 5, 10, 15};
    for (u32 g = 0; g < 4; ++g) {
        const nDraw::BlendState* b = s.getGroupBlendState(g);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->mDesc.mode, 0x08020202u);
        EXPECT_EQ(b->mDesc.alpha, 0x00040101u);
        EXPECT_EQ(b->mDesc.writeMask[0], expected[g]) << g;
        for (u32 t = 1; t < 8; ++t) EXPECT_EQ(b->mDesc.writeMask[t], 15u);
    }
    // A group that is too large is clamped to the last one. Masking it to two bits would give 9 &
    // 3 = 1, a state with a different write mask.
    EXPECT_EQ(s.getGroupBlendState(9), s.getGroupBlendState(3));
}

class ProjectionShadowDrawTest : public ProjectionDrawTest {};

TEST_F(ProjectionShadowDrawTest, DrawsIntoSetSixWithItsGroupAndChannel) {
    uProjectionShadow s;
    setUp(s);
    viewerAt(0);
    s.mShadowGroup = 2;
    s.setBlendState(draw.get());
    // The shadow unit picks its blend state by group, where the plain projector picks it by blend
    // mode.
    EXPECT_EQ(draw->getState().outputMerger.blend, s.getGroupBlendState(2));
    // 0 and 3 are the two ends of the range of channels that have a binding of their own.
    for (const u32 channel : {0u, 3u}) {
        s.mChannel = channel;
        // Both channels record into the same frame, so each pass counts from where the last one
        // ended.
        const u32 start = draw->getTagNum();
        s.draw(draw.get());
        EXPECT_FALSE(shaderFailed()) << channel;
        ASSERT_EQ(draw->getTagNum(), start + 1);
        EXPECT_EQ(draw->getTags()[start].key >> 27, 6u);
    }
    // A channel of 4 or more keeps parameter 2348 as it was.
    draw->bindDefault(uProjectionTexture::OBJ_CHANNEL, 2350);
    const cDraw::Binding before = draw->getBinding(uProjectionTexture::OBJ_CHANNEL);
    s.mChannel = 4;
    s.setShaderOption(draw.get());
    EXPECT_EQ(draw->getBinding(uProjectionTexture::OBJ_CHANNEL).mValue, before.mValue);
    EXPECT_EQ(draw->getBinding(uProjectionTexture::OBJ_CHANNEL).mKey, before.mKey);
    s.mChannel = 1;
    s.setShaderOption(draw.get());
    EXPECT_EQ(draw->getBinding(uProjectionTexture::OBJ_CHANNEL).mKey, 0xB99F692Eu);
    // The two draws are those of channels 0 and 3; the setShaderOption calls add none.
    EXPECT_EQ(executedDraws(), 2u);
}

}  // namespace

}  // namespace scenefx_projection_test
