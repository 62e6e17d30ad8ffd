// Units that follow another unit: they die in the first second pass after
// it has gone and take its visibility while it lives.

#include <gtest/gtest.h>

#include <memory>

#include "engine/effect/SynchroLink.h"
#include "engine/effect/uSynchroGrassWind.h"
#include "engine/effect/uSynchroLight.h"
#include "engine/effect/uSynchroLightShaft.h"
#include "engine/scene/sUnit.h"

namespace {

class SynchroTest : public ::testing::Test {
protected:
    void SetUp() override {
        mUnits = sUnit::create<sUnit>();
        mSource = new cUnit();
        ASSERT_TRUE(mUnits->addUnit(1, mSource, 0));
        mUnits->update();  // the source becomes active
        ASSERT_EQ(mSource->getState(), cUnit::STATE_ACTIVE);
    }
    template <class U>
    U* follower() {
        auto* u = new U(mSource);
        EXPECT_TRUE(mUnits->addUnit(30, u, 0));
        return u;
    }
    std::unique_ptr<sUnit> mUnits;
    cUnit* mSource = nullptr;
};

TEST_F(SynchroTest, EveryKindDiesAfterItsSource) {
    cUnit* units[] = {follower<uSynchroPointLight>(),         follower<uSynchroSpotLight>(),
                      follower<uSynchroLightShaft>(),         follower<uSynchroGrassWindPoint>(),
                      follower<uSynchroGrassWindDirection>(), follower<uSynchroGrassWindLine>()};
    for (cUnit* u : units) {
        u->movePassB();
        EXPECT_TRUE(u->isActive()) << u->getDTI()->getName();
    }
    mSource->kill();
    for (cUnit* u : units) {
        u->movePassB();
        EXPECT_EQ(u->getState(), cUnit::STATE_DYING) << u->getDTI()->getName();
    }
}

TEST_F(SynchroTest, LightStopsUpdatingOnceItsSourceIsGone) {
    auto* light = follower<uSynchroPointLight>();
    light->movePassB();
    const u32 half = light->getHalf();
    light->movePassB();
    EXPECT_NE(light->getHalf(), half);  // the light's own move flips its parity
    mSource->kill();
    light->movePassB();
    light->movePassB();
    EXPECT_EQ(light->getState(), cUnit::STATE_DYING);
    EXPECT_NE(light->getHalf(), half);  // no update since
}

TEST_F(SynchroTest, MadeThroughItsClassRecordItHasNoSource) {
    VxObject* o = uSynchroSpotLight::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    auto* light = static_cast<uSynchroSpotLight*>(o);
    ASSERT_TRUE(mUnits->addUnit(30, light, 0));
    light->movePassB();
    EXPECT_EQ(light->getState(), cUnit::STATE_DYING);
}

TEST_F(SynchroTest, FollowerTakesTheSourcesVisibility) {
    auto* shaft = follower<uSynchroLightShaft>();
    shaft->setLink(0x21, 0x5);
    shaft->movePassB();
    EXPECT_TRUE(shaft->getDraw());
    EXPECT_EQ(shaft->getDrawMode(), 0x21u);
    EXPECT_EQ(shaft->getDrawView(), 0x5u);
    // A source that is not drawn, or on a line whose units are not drawn,
    // hides the follower.
    mSource->setDraw(false);
    shaft->movePassB();
    EXPECT_FALSE(shaft->getDraw());
    mSource->setDraw(true);
    mUnits->getLine(1)->setDraw(false);
    shaft->movePassB();
    EXPECT_FALSE(shaft->getDraw());
    mUnits->getLine(1)->setDraw(true);
    shaft->movePassB();
    EXPECT_TRUE(shaft->getDraw());
}

TEST(SynchroLink, DistanceTestDropsViewsWithoutACamera) {
    SynchroLink link;
    EXPECT_EQ(link.cullViews(0xFFF), 0xFFFu);
    // No camera system: every viewport's camera is missing.
    link.mDistanceCulling = 1;
    link.mCullDistanceSq = 1e12f;
    EXPECT_EQ(link.cullViews(0xFFF), 0u);
    EXPECT_FALSE(link.isSourceAlive());
}

}  // namespace
