// The dual-paraboloid environment map: its maps and their levels, the size
// rule, the centre from a parent or a camera, and what a draw records (two
// hemisphere sections, then every face and level of the cube converted)
// without a shader failing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uOrthoCamera.h"
#include "engine/world/uDPEnvMap.h"
#include "testing/DrawFixture.h"

namespace {

// Checks uDPEnvMap's paraboloid maps, its choice of centre and the sections it records when
// converting them to a cube. ParentCoord stands in as a parent whose joint matrix a test can set
// directly, whatever joint index is asked for. The drawing test attaches a cube from the
// DPEnvMapTest fixture, calls move, then draw, and reads the recorded sections back from the
// shared draw context.
class ParentCoord : public uCoord {
public:
    const VxMatrix* getWorldMatrix(s32) override { return &mJoint; }
    VxMatrix mJoint = vxIdentity();
};

class DPEnvMapTest : public drawtest::DrawFixture {
protected:
    // Releases the cubes still listed, for instance when a failed ASSERT leaves a test before its
    // own release.
    void TearDown() override {
        for (cResource* r : mResources) r->release();
        mResources.clear();
        drawtest::DrawFixture::TearDown();
    }
    // The path is the same on every call, so a test that needs a second cube releases the first
    // one beforehand.
    cResource* cube(u32 size, u32 levels) {
        cResource* r = resources->createEntry(&rRenderTargetTexture::DTI, "dpenv\\cube", 0, 2);
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        EXPECT_TRUE(r->as<rRenderTargetTexture>()->createTarget(6, size, size, levels, 7, false));
        mResources.push_back(r);
        return r;
    }
    std::vector<cResource*> mResources;
};

TEST_F(DPEnvMapTest, MapsAndTheirSize) {
    auto* m = static_cast<uDPEnvMap*>(VxDTI::findByName("uDPEnvMap")->newInstance());
    m->startup();
    ASSERT_NE(m->getParaboloidMap(0), nullptr);
    EXPECT_EQ(m->getParaboloidMap(0)->getLevelCount(), 9u) << "256 has nine levels";
    nDraw::Texture* before = m->getParaboloidMap(1);
    m->setParaboloidMapSize(256);
    // Comparing the pointers shows that the texture is kept, not made again at an equal size.
    EXPECT_EQ(m->getParaboloidMap(1), before) << "the same size changes nothing";
    m->setParaboloidMapSize(32);
    ASSERT_NE(m->getParaboloidMap(1), nullptr);
    EXPECT_EQ(m->getParaboloidMap(1)->getWidth(), 32u);
    // 32, 16, 8, 4, 2, 1: six levels.
    EXPECT_EQ(m->getParaboloidMap(1)->getLevelCount(), 6u);
    delete m;
}

TEST_F(DPEnvMapTest, CentreFromParentThenCamera) {
    uDPEnvMap m;
    m.mCenterPos = {1.0f, 0.0f, 0.0f, 0.0f};
    ParentCoord parent;
    // Row 3 of the matrix holds the translation. Added to mCenterPos it gives (1, 5, 0), and the
    // camera's target is ignored.
    parent.mJoint.m[3][1] = 5.0f;
    uOrthoCamera camera;
    camera.mTargetPos = {7.0f, 8.0f, 9.0f, 0.0f};
    m.setParent(&parent);
    m.setCamera(&camera);
    m.move();
    EXPECT_FLOAT_EQ(m.getRenderCenter().x, 1.0f);
    EXPECT_FLOAT_EQ(m.getRenderCenter().y, 5.0f) << "the parent wins";
    parent.kill();
    // The move that finds the parent killed only drops it and uses mCenterPos alone; the camera
    // takes over one move later.
    m.move();
    EXPECT_EQ(m.getParent(), nullptr);
    EXPECT_FLOAT_EQ(m.getRenderCenter().y, 0.0f) << "this frame: the centre itself";
    m.move();
    // The target is used as it is: adding mCenterPos would give 8.
    EXPECT_FLOAT_EQ(m.getRenderCenter().x, 7.0f) << "then the camera's target";
}

TEST_F(DPEnvMapTest, HemispheresThenEveryFaceAndLevel) {
    struct Case {
        bool scene;
    };
    // Drawing with or without its own scene must give the same three top-level sections.
    for (const Case& c : {Case{false}, Case{true}}) {
        auto* m = static_cast<uDPEnvMap*>(VxDTI::findByName("uDPEnvMap")->newInstance());
        cResource* rt = cube(16, 3);
        m->setCubeMap(&rt);
        m->setParaboloidMapSize(32);
        m->setSceneEnable(c.scene);
        EXPECT_EQ(m->getScene() != nullptr, c.scene);
        m->move();
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 100.0f);
        const u32 start = draw->getTagNum();
        m->draw(draw.get());
        ASSERT_EQ(draw->getTagNum(), start + 3) << c.scene;
        std::vector<std::string> names;
        for (u32 i = start; i < draw->getTagNum(); ++i)
            names.emplace_back(static_cast<const nDraw::SectionRecord*>(draw->getTags()[i].record)->name);
        EXPECT_EQ(names, (std::vector<std::string>{"ParaboloidMap", "ParaboloidMap", "ParaboloidMap to CubeMap"}));
        const auto* convert = static_cast<const nDraw::SectionRecord*>(draw->getTags()[start + 2].record);
        u32 draws = 0;
        // One conversion draw for each face and level, so 18 for a cube of three levels.
        for (u32 k = 0; k < convert->count; ++k) {
            const auto* h = static_cast<const u32*>(convert->tags[k].record);
            if (h && nDraw::commandKind(*h) == nDraw::CMD_DRAW) ++draws;
        }
        EXPECT_EQ(draws, 6u * 3u) << "six faces of three levels";
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.scene;
        delete m;
        // The map goes first, then its cube. Clearing the list keeps TearDown from releasing the
        // same cube again.
        for (cResource* r : mResources) r->release();
        mResources.clear();
    }
}

}  // namespace
