// The depth-of-field filter: the clamps of its planes, its work textures,
// the focus depths and lens terms of a known view, and the passes of the
// blur method on the null device.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uDOFFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uFreeCamera.h"

namespace {

// Tests the depth-of-field filter from its inputs to its recorded passes: clamped plane distances,
// work textures, view depths and lens terms, then the whole blur method. Planes are written
// through the property list where the clamps matter and straight to the fields elsewhere. The
// drawing test needs movePassC first for the textures, then a scene and a camera in viewport 0,
// and it takes away one condition at a time to show that nothing is recorded without it.
class DOFTest : public filtertest::FilterFixture {
protected:
    void view(s32 w, s32 h) {
        const s32 viewport[4] = {0, 0, w, h};
        // The projection has its near plane at 1 and its far plane at 100; the depths expected in
        // these tests follow from that.
        draw->setView(vxIdentity(), testProjection(), viewport, 1.0f);
    }
    // A write through the property list.
    static void write(uDOFFilter& dof, const char* name, f32 value) {
        // Going through the property runs its setter and so the clamp, which a plain store to the
        // field would skip. The list is built anew for each write.
        VxPropertyList list;
        dof.registerProperties(&list);
        VxProperty* p = list.findByName(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(p->setF32(value)) << name;
    }
    // The composite's pass-variant key recorded last.
    u32 variantKey() const { return draw->getBinding(uDOFFilter::OBJ_PASS_VARIANT).mKey; }
};

}  // namespace

TEST_F(DOFTest, PlaneClampsWithAndWithoutACamera) {
    struct Case {
        const char* name;
        f32 value, stored;
    };
    {
        uDOFFilter dof;
        EXPECT_EQ(dof.mPriority, 16u);
        EXPECT_EQ(dof.mPass, 5u);
        // No camera system exists in this block. The near plane is held between 0 and 1000, the
        // far plane gets a floor of 1000, and 5000000 passes unchanged.
        for (const Case c : {Case{"mNear", 1500.0f, 1000.0f}, Case{"mNear", -5.0f, 0.0f}, Case{"mFar", 500.0f, 1000.0f},
                             Case{"mFar", 5000000.0f, 5000000.0f}}) {
            write(dof, c.name, c.value);
            EXPECT_EQ(std::string(c.name) == "mNear" ? dof.mNear : dof.mFar, c.stored) << c.name << " " << c.value;
        }
        // A later focal change does not re-clamp.
        write(dof, "mFocal", 10.0f);
        EXPECT_EQ(dof.mFar, 5000000.0f);
    }
    sCamera cameras;
    uFreeCamera camera;  // near plane 16, far plane 4000000
    cameras.setViewportCamera(0, &camera);
    uDOFFilter dof;
    // The camera now gives the outer bounds: near may not go below 16 and far may not go above
    // 4000000. Values between the planes are stored as they are.
    for (const Case c : {Case{"mNear", 10.0f, 16.0f}, Case{"mNear", 300.0f, 300.0f},
                         Case{"mFar", 5000000.0f, 4000000.0f}, Case{"mFar", 3000.0f, 3000.0f}}) {
        write(dof, c.name, c.value);
        EXPECT_EQ(std::string(c.name) == "mNear" ? dof.mNear : dof.mFar, c.stored) << c.name << " " << c.value;
    }
    // `camera` is destroyed before `cameras`, so the viewport must drop its pointer first.
    cameras.setViewportCamera(0, nullptr);
}

TEST_F(DOFTest, WorkTexturesOfTheMethodInUse) {
    render->mScreenSize = {1280, 720};
    uDOFFilter dof;
    dof.movePassC();
    ASSERT_NE(dof.mpTempTexture[1], nullptr);
    // The blur method works at half the screen size, 640 x 360; the sprite method's accumulation
    // target below has the full width.
    EXPECT_EQ(dof.mpTempTexture[0]->getWidth(), 640u);
    EXPECT_EQ(dof.mpTempTexture[1]->getHeight(), 360u);
    EXPECT_EQ(dof.mpTempAccTexture, nullptr);
    // Kept to show that changing the method adds textures without making the existing ones again.
    nDraw::Texture* kept = dof.mpTempTexture[0];
    dof.mbGSDOF = true;
    dof.movePassC();
    ASSERT_NE(dof.mpTempAccTexture, nullptr);
    EXPECT_EQ(dof.mpTempAccTexture->getWidth(), 1280u);
    EXPECT_EQ(dof.mpTempTexture[0], kept) << "the other method's targets stay";
}

TEST_F(DOFTest, FocusDepthsAndLensTerms) {
    view(64, 32);
    uDOFFilter dof;
    dof.mFocal = 10.0f, dof.mNear = 2.0f, dof.mFar = 50.0f;
    // depth(D) = 100 (D - 1) / (99 D)
    const uDOFFilter::Depths d = dof.focusDepths(draw.get());
    // Traced for 10: 100 * 9 / (99 * 10) = 900 / 990 = 0.9090909. For 2 it is 100 / 198, for 50 it
    // is 4900 / 4950.
    EXPECT_NEAR(d.focal, 0.9090909f, 1e-5f);
    EXPECT_NEAR(d.nearDepth, 0.5050505f, 1e-5f);
    EXPECT_NEAR(d.farDepth, 0.9898990f, 1e-5f);
    // n = 1, f = 100, aperture 1, focal length 0.8.
    dof.updateCoC(draw.get(), d.focal);
    EXPECT_NEAR(dof.mCoCBias, 6.6f, 1e-3f);
    EXPECT_NEAR(dof.mCoCScale, 0.1f, 1e-5f);

    // All three beyond the far clip: depth 1, the far one nudged past.
    dof.mFocal = 200.0f, dof.mNear = 150.0f, dof.mFar = 300.0f;
    const uDOFFilter::Depths out = dof.focusDepths(draw.get());
    EXPECT_EQ(out.nearDepth, 1.0f);
    // With focal and far depth both at 1 their difference would be 0; the nudge keeps the far
    // depth strictly greater, so a reciprocal of the span stays finite.
    EXPECT_EQ(out.farDepth, 1.0f + 0.00001f);
}

TEST_F(DOFTest, BlurPassesConstantsAndComposite) {
    render->mScreenSize = {256, 128};
    sCamera cameras;
    uFreeCamera camera;
    uDOFFilter dof;
    dof.mFocal = 10.0f, dof.mNear = 2.0f, dof.mFar = 50.0f;
    dof.movePassC();
    const u32 start = draw->getTagNum();
    dof.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "no scene";

    draw->setScene(scene(256, 128, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION));
    view(256, 128);
    // Width in the low 16 bits, height in the high 16.
    draw->mTargetSize = 256u | 128u << 16;
    dof.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "no camera in the viewport";
    cameras.setViewportCamera(0, &camera);

    struct Case {
        u32 type, count, blurType, draws, variant, sampler;
    };
    // Draws are 2 plus 2 for each blur count: count 1 gives 4, count 0 gives 2, count 3 gives 8.
    // The type picks the composite's variant and the input sampler, and types 0 and 1 share
    // sampler 360.
    for (const Case c :
         {Case{1, 1, 2, 4, 0x15DD4821u, 360}, Case{2, 0, 1, 2, 0xA867A822u, 361}, Case{0, 3, 0, 8, 0x9D055820u, 360}}) {
        dof.mType = c.type, dof.mBlurCount = c.count, dof.mBlurType = c.blurType;
        const u32 before = draw->getTagNum();
        dof.draw(draw.get());
        const auto d = drawTags(before);
        ASSERT_EQ(d.size(), c.draws) << c.type;
        EXPECT_EQ(d.back()->key, 22u << 27 | 16u) << "the composite in the filter's place";
        EXPECT_EQ(variantKey(), c.variant) << c.type;
        EXPECT_EQ(draw->getBinding(uDOFFilter::OBJ_INPUT_SAMPLER).mValue, draw->getDefaultBinding(c.sampler)->mValue)
            << c.type;
    }
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    // The context's state comes back after a draw, so the bound blocks are
    // those of the draw before: draw type 0 once more.
    dof.draw(draw.get());
    // Type 0: the disc, the sizes and the lens terms.
    const f32* b = block(uDOFFilter::OBJ_DOF);
    ASSERT_NE(b, nullptr);
    // The disc offsets are divided by the work texture's size, 128 x 64, which is half of the 256
    // x 128 scene.
    EXPECT_FLOAT_EQ(b[4], 0.527837f / 128.0f);
    EXPECT_FLOAT_EQ(b[5], -0.085868f / 64.0f);
    // Two texel sizes follow each other: the work texture's in 32 and 33, the full target's in 34
    // and 35.
    EXPECT_FLOAT_EQ(b[32], 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(b[33], 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(b[34], 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(b[35], 1.0f / 128.0f);
    EXPECT_EQ(std::vector<f32>(b + 36, b + 39), (std::vector<f32>{1.0f, 1.0f, 1.0f}));
    EXPECT_NEAR(b[39], 0.9090909f, 1e-5f);
    EXPECT_NEAR(b[44], 0.1f, 1e-5f);
    EXPECT_NEAR(b[45], 6.6f, 1e-3f);
    EXPECT_EQ(b[46], 1.0f);
    // Here the near term is positive, 1 / (0.9090909 - 0.5050505), unlike in the sprite method.
    EXPECT_NEAR(b[47], 2.475f, 1e-3f);
    EXPECT_NEAR(b[48], 12.375f, 1e-2f);
    // The last kernel: vertical taps of the work texture's height.
    const f32* kernel = block(uDOFFilter::OBJ_BLUR);
    ASSERT_NE(kernel, nullptr);
    // Five taps centred on the middle one: i = 0 gives -2 / 64, i = 2 gives 0 and i = 4 gives 2 /
    // 64.
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(kernel[4 + 4 * i], (static_cast<f32>(i) - 2.0f) / 64.0f) << i;
    // The clamp keeps samples half a texel inside the full 256 x 128 target: 0.5 / 256 on the
    // left, 127.5 / 128 at the bottom.
    EXPECT_FLOAT_EQ(kernel[0], 0.5f / 256.0f);
    EXPECT_FLOAT_EQ(kernel[3], 127.5f / 128.0f);

    // The three cases and the repeat of type 0 add up: 4 + 2 + 8 + 8 = 22. The calls that recorded
    // nothing add none.
    EXPECT_EQ(executedDraws(), 22u);
    // Stereo draws nothing.
    render->setStereo(true);
    const u32 before = draw->getTagNum();
    dof.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), before);
    render->setStereo(false);
    cameras.setViewportCamera(0, nullptr);
    draw->setScene(nullptr);
}
