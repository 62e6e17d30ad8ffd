// The cube environment map's faces take the tone map of the scene that
// covers the map's section (its face views), once per draw; without one
// the neutral tone-map block.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uEnvMap.h"
#include "testing/SceneDrawFixture.h"

namespace {

class EnvMapTone : public scenetest::SceneDraw {
protected:
    void TearDown() override {
        delete mMap;
        if (mCube) mCube->release();
        SceneDraw::TearDown();
    }
    void makeMap() {
        mCube = resources->createEntry(&rRenderTargetTexture::DTI, "envmap\\tone", 0, 2);
        ASSERT_NE(mCube, nullptr);
        ASSERT_TRUE(mCube->as<rRenderTargetTexture>()->createTarget(6, 16, 16, 1, 7, false));
        mMap = static_cast<uEnvMap*>(VxDTI::findByName("uEnvMap")->newInstance());
        cResource* p = mCube;
        mMap->setCubeMap(&p);
    }
    cResource* mCube = nullptr;
    uEnvMap* mMap = nullptr;
};

TEST_F(EnvMapTone, FacesTakeTheToneMapOfTheirViews) {
    makeMap();
    ASSERT_NE(mMap, nullptr);
    scenetest::TestToneMap mainViews;  // the main views only: not the faces'
    scene->update();
    mMap->draw(draw.get());
    EXPECT_EQ(mainViews.writes, 0u);

    scenetest::TestToneMap faceViews;
    faceViews.setDrawMode(1 | 16);
    scene->update();
    mMap->draw(draw.get());
    EXPECT_EQ(faceViews.writes, 1u);
    EXPECT_EQ(mainViews.writes, 0u);
}

}  // namespace
