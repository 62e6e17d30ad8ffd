// The viewer area: its camera and light, and its end.

#include <gtest/gtest.h>

#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uLight.h"
#include "game/common/aViewer.h"

namespace {

TEST(aViewerTest, StartsWithAFreeCameraAndAHemisphereLight) {
    sUnit units(8, 32);
    sCamera cameras;
    cameras.mBGColor = 0xFF000000u;
    cameras.getViewport(3).mVisible = true;

    aViewer viewer;
    EXPECT_TRUE(viewer.isReady());
    viewer.start();

    uCamera* camera = cameras.getViewportCamera(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->isKindOf(&uFreeCamera::DTI));
    EXPECT_EQ(camera->getMoveLine(), 1u);
    EXPECT_EQ(cameras.mBGColor, 0xFF404040u);
    EXPECT_TRUE(cameras.getViewport(0).mVisible);
    EXPECT_FALSE(cameras.getViewport(3).mVisible) << "the camera system was reset";

    cUnit* light = units.getLine(2)->getTop();
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->isKindOf(&uHemiSphereLight::DTI));

    viewer.releaseResource();
    EXPECT_FALSE(camera->isActive());
    EXPECT_FALSE(light->isActive());
    units.deleteAllUnits();
    EXPECT_EQ(cameras.getViewportCamera(0), nullptr);
}

TEST(aViewerTest, StartWithoutTheSystemsDoesNothing) {
    aViewer viewer;
    viewer.start();
    viewer.releaseResource();
    SUCCEED();
}

}  // namespace
