// The projection effect: its settings forwarded to the owned projector, the
// projector's lifetime, the computed view position, and what its draw
// records with and without transparency and projection.
#include <gtest/gtest.h>

#include "engine/render/device/Texture.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uProjectionEffect.h"
#include "engine/world/uProjectionTexture.h"

namespace {

using ProjectionEffectTest = scenefxtest::SceneFxFixture;

// The effect holds the settings itself, and the switch decides whether a projector exists to
// receive them. Values set while there is none are kept and handed over when the next one is made.
TEST(ProjectionEffect, ProjectorLivesWhileTheSwitchIsOn) {
    uProjectionEffect e;
    EXPECT_FALSE(e.getProjectionTexture());
    // Set before the projector exists: the width, fade and pass read from it below can only have
    // come from the effect's own copies.
    e.setViewWidth(321);
    e.setFadeOutStart(800);
    e.setDrawPass(9);
    e.setProjectionTexture(true);
    uProjectionTexture* first = e.getProjector();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mWidth, 321.0f);
    EXPECT_EQ(first->mFadeOutStart, 800.0f);
    EXPECT_EQ(first->mDrawPass, 9u);
    EXPECT_FALSE(first->isOnLine());
    // Switching on twice must not build a second projector, because the same pointer is expected
    // back.
    e.setProjectionTexture(true);
    EXPECT_EQ(e.getProjector(), first) << "one projector";
    e.setProjectionTexture(false);
    EXPECT_EQ(e.getProjector(), nullptr);
    // Setting a value with no projector must be harmless, and it must outlive the gap between two
    // projectors.
    e.setViewNear(42);
    e.setProjectionTexture(true);
    ASSERT_NE(e.getProjector(), nullptr);
    EXPECT_EQ(e.getProjector()->mNear, 42.0f) << "a fresh projector takes the current settings";
}

TEST(ProjectionEffect, SettersForwardToTheProjector) {
    uProjectionEffect e;
    e.setProjectionTexture(true);
    // The pointer stays good for the whole test because the switch is not touched again.
    uProjectionTexture* p = e.getProjector();
    e.setViewPos(vxVector(1, 2, 3));
    e.setViewUpVec(vxVector(0, 0, 1));
    e.setViewWidth(10), e.setViewHeight(20), e.setViewNear(1), e.setViewFar(2);
    e.setColor(vxVector(0.5f, 0.5f, 0.5f, 0.25f));
    e.setBlendMode(1), e.setProjectionMode(1), e.setFov(30), e.setAspectRatio(2), e.setUVWrap(3);
    e.setFadeInEnd(4), e.setFadeOutStart(5);
    EXPECT_EQ(p->mCameraPos.z, 3.0f);
    EXPECT_EQ(p->mUpVector.z, 1.0f);
    EXPECT_EQ(p->mWidth, 10.0f);
    EXPECT_EQ(p->mHeight, 20.0f);
    EXPECT_EQ(p->mNear, 1.0f);
    EXPECT_EQ(p->mFar, 2.0f);
    EXPECT_EQ(p->mColor.w, 0.25f);
    EXPECT_EQ(p->mBlendMode, 1u);
    EXPECT_EQ(p->mProjectionMode, 1u);
    EXPECT_EQ(p->mFov, 30.0f);
    EXPECT_EQ(p->mAspectRatio, 2.0f);
    EXPECT_EQ(p->mUVWrap, 3.0f);
    EXPECT_EQ(p->mFadeInEnd, 4.0f);
    EXPECT_EQ(p->mFadeOutStart, 5.0f);

    // The direction is normalised, unless too short.
    e.setViewDir(vxVector(0, 3, 4));
    // The vector (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8). One component is read from
    // the projector and one from the effect, to show that both hold the normalised vector.
    EXPECT_FLOAT_EQ(p->mCameraDir.y, 0.6f);
    EXPECT_FLOAT_EQ(e.getViewDir().z, 0.8f);
    // A length of 1e-8 is too small to divide by, so the vector is stored as given.
    e.setViewDir(vxVector(1e-8f, 0, 0));
    EXPECT_EQ(e.getViewDir().x, 1e-8f);
}

TEST(ProjectionEffect, ComputedViewPositionOverridesTheSetter) {
    uProjectionEffect e;
    e.setProjectionTexture(true);
    // From here the setter changes the effect's stored position alone, and the projector waits for
    // movePassC.
    e.setCalcViewPos(true);
    e.setViewPos(vxVector(7, 7, 7));
    EXPECT_EQ(e.getViewPos().x, 7.0f);
    EXPECT_EQ(e.getProjector()->mCameraPos.x, 0.0f) << "the projector does not move";
    e.mPos = vxVector(100, 0, 0);
    e.setViewOfs(vxVector(0, 50, 0));
    e.setViewDir(vxVector(0, -1, 0));
    e.setViewDirDist(10);
    // Position plus offset minus direction times distance: (100, 0, 0) + (0, 50, 0) - 10 * (0, -1,
    // 0) = (100, 60, 0). The result replaces the 7s set above, in the effect and in the projector.
    e.movePassC();
    EXPECT_EQ(e.getViewPos().x, 100.0f);
    EXPECT_EQ(e.getViewPos().y, 60.0f);
    EXPECT_EQ(e.getProjector()->mCameraPos.y, 60.0f);
}

TEST_F(ProjectionEffectTest, NewTargetTextureReachesTheProjectorWithAWorkTexture) {
    uProjectionEffect e;
    e.setProjectionTexture(true);
    rTexture* a = targetResource(64, 32, 3);
    rTexture* b = targetResource(16, 16, 1);
    e.setRTTexture(a);
    EXPECT_EQ(a->mRefCount, 3) << "the unit's and the projector's references";
    ASSERT_NE(e.getWorkTexture(), nullptr);
    // The work texture copies the target's size but has a single level, although the target was
    // made with 3.
    EXPECT_EQ(e.getWorkTexture()->getWidth(), 64u);
    EXPECT_EQ(e.getWorkTexture()->getHeight(), 32u);
    EXPECT_EQ(e.getWorkTexture()->getLevelCount(), 1u);
    // Replacing the target must drop both references to the old one, taking its count from 3 back
    // to 1, and rebuild the work texture at the new size.
    e.setRTTexture(b);
    EXPECT_EQ(e.getProjector()->getTexture(), b);
    EXPECT_EQ(a->mRefCount, 1);
    EXPECT_EQ(e.getWorkTexture()->getWidth(), 16u);
    e.setRTTexture(nullptr);
    EXPECT_EQ(e.getWorkTexture(), nullptr);
    EXPECT_EQ(b->mRefCount, 1);
}

TEST_F(ProjectionEffectTest, DrawRendersTheTextureAndProjectsIt) {
    draw->setScene(scene(64, 64, nDraw::Scene::FLAG_READABLE_DEPTH));
    const s32 viewport[4] = {0, 0, 64, 64};
    draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
    // Transparency 0 skips the section that renders the texture but still projects it. With
    // projection off neither is recorded, even at full transparency.
    struct Case {
        f32 transparency;
        bool projection;
        u32 sections, projectorDraws;
    };
    for (const Case c : {Case{1.0f, true, 1, 1}, Case{0.0f, true, 0, 1}, Case{1.0f, false, 0, 0}}) {
        newFrame();
        draw->setScene(scene(64, 64, nDraw::Scene::FLAG_READABLE_DEPTH));
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        uProjectionEffect e;
        // Filling the whole array keeps the result independent of which entry draw reads.
        for (f32& t : e.mTransparency) t = c.transparency;
        e.setDrawProjection(c.projection);
        e.setRTTexture(targetResource(32, 32, 3));
        e.setProjectionTexture(true);
        e.setViewPos(vxVector(0, 0, 5000));  // the viewer stands outside the projector
        e.draw(draw.get());
        EXPECT_FALSE(shaderFailed());
        u32 sections = 0, projectorDraws = 0;
        // This walks the outer tag list, where a section counts as one entry. Draws recorded
        // inside it do not show up here, which is why the projector's draw can be counted on its
        // own.
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const u32 kind = nDraw::commandKind(*static_cast<const u32*>(draw->getTags()[i].record));
            sections += kind == nDraw::CMD_SECTION;
            // Relies on the draw commands having the lowest kind values, up to the indexed
            // instanced one. A new kind placed among them would change this count.
            projectorDraws += kind <= nDraw::CMD_DRAW_INDEXED_INSTANCED;
        }
        EXPECT_EQ(sections, c.sections) << c.transparency << " " << c.projection;
        EXPECT_EQ(projectorDraws, c.projectorDraws) << c.transparency << " " << c.projection;
        if (c.sections) {
            // The clear and the two mip levels built from the first.
            const auto d = draws();
            EXPECT_GE(d.size(), 3u);
        }
    }
}

}  // namespace
