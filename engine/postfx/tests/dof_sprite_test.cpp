// The depth-of-field filter's sprite method: its states, the diaphragm and
// accumulation target it prepares, and the accumulation and composite it
// records on the null device.
#include <gtest/gtest.h>

#include <vector>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uDOFFilter.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTextureWriter.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uFreeCamera.h"

namespace {

// Drives the sprite method of the depth-of-field filter through the fixture's draw context and
// reads back the recorded commands and constants. Each drawing test sets up a scene and a camera,
// lets movePassC prepare the filter's resources, then calls draw and looks only at tags recorded
// after a noted start. The sprite draw records nothing until both the accumulation target and the
// diaphragm exist, so the order of writing the diaphragm file, movePassC and draw decides the
// result.
class DOFSpriteTest : public filtertest::FilterFixture {
protected:
    // A small grey diaphragm where the filter looks for it.
    void writeDiaphragm() {
        // Only width and height are set; levelBytes gives the size of level 0 for them, and each
        // byte is 0x80. The ASSERT macros return from this function alone, so a failed write does
        // not stop the calling test.
        rTextureWriter::Description d;
        d.width = 8;
        d.height = 8;
        std::vector<u8> bytes;
        ASSERT_TRUE(rTextureWriter::write(d, {std::vector<u8>(rTextureWriter::levelBytes(d, 0), 0x80)}, &bytes));
        ASSERT_TRUE(tree.write("nativeDX11/system/texture/diaphragm_MM.tex", std::string(bytes.begin(), bytes.end())));
    }
    // The instanced draws recorded since `from`.
    std::vector<const nDraw::DrawInstancedRecord*> instanced(u32 from) const {
        std::vector<const nDraw::DrawInstancedRecord*> out;
        for (u32 i = from; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawInstancedRecord*>(draw->getTags()[i].record);
            // The null test has to come before the header is read. The other fields of the record
            // may be used only once the kind matches, because the cast above is applied to each
            // tag whatever its command.
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW_INSTANCED) out.push_back(r);
        }
        return out;
    }
};

}  // namespace

TEST_F(DOFSpriteTest, StatesOfTheConstructor) {
    uDOFFilter dof;
    ASSERT_NE(dof.mpCompositeBlendState, nullptr);
    ASSERT_NE(dof.mpSpriteDepthState, nullptr);
    const nDraw::BlendState::Desc& b = dof.mpCompositeBlendState->mDesc;
    EXPECT_EQ(b.mode, 0x000A0802u);
    EXPECT_EQ(b.alpha, 0x00040101u);
    for (u8 m : b.writeMask) EXPECT_EQ(m, 0xF);
    EXPECT_EQ(dof.mpSpriteDepthState->mDesc.depth, 0x007FFF8Cu);
    EXPECT_EQ(dof.mpSpriteDepthState->mDesc.stencil, 0x00700070u);
    // The constructor makes the states but does not load the diaphragm; that is left to movePassC.
    EXPECT_EQ(dof.mpDiaphragm, nullptr);
}

TEST_F(DOFSpriteTest, RegionsOfTheAccumulationTarget) {
    s32 r[4][4];
    uDOFFilter::spriteViewports(1280, 720, r);
    // Each row is left, top, right, bottom. The first two regions are half size, side by side at
    // the top; the last two are quarter size, 320 x 180, and start at three quarters of the
    // height, 540.
    const s32 expected[4][4] = {{0, 0, 640, 360}, {640, 0, 1280, 360}, {0, 540, 320, 720}, {640, 540, 960, 720}};
    for (u32 i = 0; i < 4; ++i)
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(r[i][k], expected[i][k]) << i << " " << k;
    // Odd sizes divide down.
    uDOFFilter::spriteViewports(13, 9, r);
    // 13 / 2 is 6, so the second region ends at 6 + 6 = 12 and not at 13. Likewise 9 / 4 is 2, so
    // the last one spans 6 to 8 and the bottom row stays unused.
    EXPECT_EQ(r[1][2], 12);
    EXPECT_EQ(r[3][1], 6);
    EXPECT_EQ(r[3][3], 8);
}

TEST_F(DOFSpriteTest, AccumulatesSpritesAndCompositesThem) {
    sScene scenes;
    sCamera cameras;
    uFreeCamera camera;
    cameras.setViewportCamera(0, &camera);
    sceneView(1280, 720, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION);

    uDOFFilter dof;
    dof.mFocal = 10.0f, dof.mNear = 2.0f, dof.mFar = 50.0f;
    // Called while mbGSDOF is still off, so this makes the blur method's half-size textures and no
    // accumulation target.
    dof.movePassC();
    nDraw::Texture* half = dof.mpTempTexture[0];
    ASSERT_NE(half, nullptr);
    dof.mbGSDOF = true;
    const u32 start = draw->getTagNum();
    dof.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "no accumulation target yet";

    // No diaphragm on disk: the target comes, the draw still waits.
    dof.movePassC();
    ASSERT_NE(dof.mpTempAccTexture, nullptr);
    EXPECT_EQ(dof.mpTempAccTexture->getFormat(), 2u);
    EXPECT_EQ(dof.mpTempAccTexture->getWidth(), 1280u);
    EXPECT_EQ(dof.mpDiaphragm, nullptr);
    dof.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "no diaphragm";

    writeDiaphragm();
    dof.movePassC();
    ASSERT_NE(dof.mpDiaphragm, nullptr);
    EXPECT_EQ(dof.mpTempTexture[0], half) << "the blur method's targets stay";
    // Noted before the draw, to show that the sprite method does not run the lens update that
    // would change it.
    const f32 cocScale = dof.mCoCScale;
    dof.draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    const auto points = instanced(start);
    ASSERT_EQ(points.size(), 1u);
    // One point for each pixel of the half-size grid: 1280 / 2 = 640 points in a row and 720 / 2 =
    // 360 rows, one row to an instance.
    EXPECT_EQ(points[0]->count, 640u);
    EXPECT_EQ(points[0]->instanceCount, 360u);
    EXPECT_EQ(points[0]->start, 0u);
    EXPECT_EQ(points[0]->startInstance, 0u);
    const auto quads = drawTags(start);
    ASSERT_EQ(quads.size(), 1u) << "the composite";
    // The set sits above bit 27 and the filter's priority, 16, below it.
    EXPECT_EQ(quads[0]->key, 22u << 27 | 16u);
    EXPECT_EQ(draw->getBinding(uDOFFilter::OBJ_PASS_VARIANT).mKey, uDOFFilter::kSpriteCompositeKey);
    EXPECT_EQ(dof.mCoCScale, cocScale) << "the sprite method leaves the lens terms";

    // The sprite column of the depth-of-field block: focal 10, near 2, far
    // 50 through depth(D) = 100 (D - 1) / (99 D).
    const f32* b = block(uDOFFilter::OBJ_DOF);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b[39], 0.9090909f, 1e-5f);
    // The blur method puts its lens scale in this element and 1 in element 46; the sprite method
    // has its own values for both.
    EXPECT_EQ(b[44], 1.0f);
    EXPECT_EQ(b[46], 6.0f);
    // The near span is negative here: -1 / 0.4040404 is about -2.475. The far one is 1 /
    // 0.0808081, about 12.375.
    EXPECT_NEAR(b[47], -1.0f / (0.9090909f - 0.5050505f), 1e-3f);
    EXPECT_NEAR(b[48], 1.0f / (0.9898990f - 0.9090909f), 1e-2f);
    u32 quadsRun = 0, pointsRun = 0;
    for (const platform::gpu::CallRecord& c : execute(draw->getTags(), draw->finish())) {
        // Adding the comparison counts matching calls, as true adds 1. Both counts must agree with
        // the recorded tags.
        quadsRun += c.call == platform::gpu::Call::Draw;
        pointsRun += c.call == platform::gpu::Call::DrawInstanced;
    }
    EXPECT_EQ(quadsRun, 1u);
    EXPECT_EQ(pointsRun, 1u);

    // In stereo the filter records nothing, although all its resources are ready.
    render->setStereo(true);
    const u32 before = draw->getTagNum();
    dof.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), before);
    render->setStereo(false);
    // Locals die in reverse order, so `camera` goes before `cameras`; clearing the viewport first
    // keeps no pointer to a dead camera.
    cameras.setViewportCamera(0, nullptr);
    draw->setScene(nullptr);
}

// A sprite-method filter ready to draw over a scene of w x h, with the
// scene system's ramp and a camera in viewport 0.
struct SpriteRig {
    sScene scenes;
    sCamera cameras;
    uFreeCamera camera;
    // Declared last and so destroyed first, while the camera and both systems still exist.
    uDOFFilter dof;
    SpriteRig() {
        cameras.setViewportCamera(0, &camera);
        dof.mbGSDOF = true;
    }
    // Runs before the members are destroyed, so the viewport lets go of the camera before the
    // camera dies.
    ~SpriteRig() { cameras.setViewportCamera(0, nullptr); }
};

TEST_F(DOFSpriteTest, PlanesThatMeetAreBoundedInTheBlock) {
    SpriteRig rig;
    sceneView(64, 32, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION);
    writeDiaphragm();
    // One call is enough here, since the file is already written and mbGSDOF is already on: target
    // and diaphragm come together.
    rig.dof.movePassC();
    // All three planes beyond the far clip: no span on either side.
    rig.dof.mFocal = 200.0f, rig.dof.mNear = 150.0f, rig.dof.mFar = 300.0f;
    rig.dof.draw(draw.get());
    const f32* b = block(uDOFFilter::OBJ_DOF);
    ASSERT_NE(b, nullptr);
    // All three depths are cut to 1 and the far one is nudged by 0.00001, so the spans are 0 and
    // 0.00001. Both are below the floor of 0.0001, which keeps the reciprocals finite at about
    // 10000.
    EXPECT_EQ(b[47], -1.0f / 0.0001f);
    EXPECT_EQ(b[48], 1.0f / 0.0001f);
    draw->setScene(nullptr);
}

TEST_F(DOFSpriteTest, AGridWiderThanTheRampIsCutAtTheRamp) {
    SpriteRig rig;
    // Half of 8200 is 4100 points in a row, more than the ramp holds, while the height of 4 gives
    // just 2 instances.
    sceneView(8200, 4, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION);
    writeDiaphragm();
    rig.dof.movePassC();
    const u32 start = draw->getTagNum();
    rig.dof.draw(draw.get());
    const auto points = instanced(start);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->count, uDOFFilter::kRampLength);
    EXPECT_EQ(points[0]->instanceCount, 2u);
    draw->setScene(nullptr);
}
