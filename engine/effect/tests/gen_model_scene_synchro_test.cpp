// The model unit a particle carries into the scene: it dies with the unit it
// follows, takes that unit's visibility and moves in the second pass, and
// draws with the factor of the viewport drawn and, by its symmetry flag,
// through the symmetry draw or the plain one.

#include <gtest/gtest.h>

#include "engine/effect/uSynchroModel.h"
#include "engine/math/VxConstants.h"
#include "testing/ModelDrawFixture.h"

namespace {

// A material whose one pass is the clear technique of the built package.
class ClearMaterial : public nDraw::Material {
public:
    static u32 sTechnique;
    u32 beginShaderObject(cDraw* draw, u32) override {
        draw->setTechnique(sTechnique, 1);
        return 1;
    }
    bool beginExtraPass(cDraw*, u32) override { return false; }
    void endExtraPass(cDraw*, u32) override {}
};
u32 ClearMaterial::sTechnique = 0;

class SynchroModelTest : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        ClearMaterial::sTechnique = technique;
        units = sUnit::create<sUnit>();
        units->setCacheSwitch(false);
        units->updateDrawCommandCache();
        mSource = new cUnit();
        ASSERT_TRUE(units->addUnit(1, mSource, 0));
        units->update();
        ASSERT_EQ(mSource->getState(), cUnit::STATE_ACTIVE);
        frame(0);
    }

    void TearDown() override {
        units.reset();
        for (rModel* m : models) m->release();
        models.clear();
        DrawFixture::TearDown();
    }

    void frame(u8 view) {
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        const VxMatrix viewMatrix = matrixLookAt(vxVector(0, 0, 10, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
        const VxMatrix proj = matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f);
        const s32 vp[4] = {0, 0, 64, 64};
        draw->setView(viewMatrix, proj, vp, 1.0f);
        draw->mDrawModeAny = 1;
        draw->mView = view;
    }

    uSynchroModel* follower() {
        auto* u = new uSynchroModel(mSource);
        EXPECT_TRUE(units->addUnit(30, u, 0));
        models.push_back(modeltest::makeModel({{}}, 1));
        u->setModel(models.back());
        auto* m = new ClearMaterial();
        u->setMaterial(0, m);
        m->release();
        return u;
    }

    // The indexed draws recorded: their sort keys.
    std::vector<u32> drawnKeys() const {
        std::vector<u32> out;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW_INDEXED) out.push_back(draw->getTags()[i].key);
        }
        return out;
    }

    std::unique_ptr<sUnit> units;
    std::vector<rModel*> models;
    cUnit* mSource = nullptr;
};

TEST_F(SynchroModelTest, DiesInTheSecondPassAfterItsSource) {
    uSynchroModel* u = follower();
    u->movePassB();
    EXPECT_TRUE(u->isActive());
    mSource->kill();
    u->movePassB();
    EXPECT_EQ(u->getState(), cUnit::STATE_DYING);
    // Made through its class record it has no source at all.
    VxObject* o = uSynchroModel::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    auto* orphan = static_cast<uSynchroModel*>(o);
    ASSERT_TRUE(units->addUnit(30, orphan, 0));
    orphan->movePassB();
    EXPECT_EQ(orphan->getState(), cUnit::STATE_DYING);
}

TEST_F(SynchroModelTest, MovesOnlyInTheSecondPassWithItsSourcesVisibility) {
    uSynchroModel* u = follower();
    const f32 factors[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    u->setLink(0x21, 0x5, factors);
    u->mPos = vxVector(3, 0, 0, 0);
    u->move();
    EXPECT_EQ(u->getWorldMatrixRef().m[3][0], 0.0f);
    u->movePassB();
    EXPECT_EQ(u->getWorldMatrixRef().m[3][0], 3.0f);
    EXPECT_TRUE(u->getDraw());
    EXPECT_EQ(u->getDrawMode(), 0x21u);
    EXPECT_EQ(u->getDrawView(), 0x5u);
    mSource->setDraw(false);
    u->movePassB();
    EXPECT_FALSE(u->getDraw());
}

TEST_F(SynchroModelTest, DrawTakesTheFactorOfTheViewportDrawn) {
    uSynchroModel* u = follower();
    f32 factors[12] = {1, 1, 1, 0.5f, 1, 1, 1, 1, 1, 1, 1, 0};
    u->setLink(1, 0xFFF, factors);
    u->movePassB();
    struct Case {
        u8 view;
        f32 transparency;
        size_t drawn;
    };
    const Case cases[] = {{3, 0.5f, 1}, {0, 1.0f, 1}, {11, 0.0f, 0}, {15, 0.0f, 0}};
    for (const Case& c : cases) {
        frame(c.view);
        u->draw(draw.get());
        EXPECT_EQ(u->mTransparency, c.transparency) << int(c.view);
        EXPECT_EQ(drawnKeys().size(), c.drawn) << int(c.view);
    }
}

TEST_F(SynchroModelTest, SymmetryFlagChoosesTheSymmetryDraw) {
    uSynchroModel* u = follower();
    u->mDrawPriority = 5;
    u->movePassB();
    for (const u8 symmetry : {0, 1}) {
        frame(0);
        u->mSymmetry = symmetry;
        u->draw(draw.get());
        const auto d = drawnKeys();
        ASSERT_EQ(d.size(), 1u);
        // The symmetry draw sorts by depth alone and selects its raster
        // variant; the plain draw keeps the layer and the raster default.
        EXPECT_EQ(d[0] & 0x7FFFFFFu, symmetry ? 11u : (5u << 24) | 11u);
        EXPECT_EQ(draw->getBinding(1519).mKey, symmetry ? 0x261FC5F4u : 1519u);
    }
}

}  // namespace
