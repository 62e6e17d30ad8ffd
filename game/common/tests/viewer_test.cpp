// The viewer area: its camera and light, and its end.

#include <gtest/gtest.h>

#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uLight.h"
#include "game/common/aViewer.h"

namespace {

// The viewer is handed neither system, so both must exist before start. The background and
// viewport 3 are first given values that start has to change; otherwise the later checks would
// pass without it.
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

    // releaseResource only makes the units inactive, so both pointers can still be read here. They
    // are gone after deleteAllUnits, and the viewport must then have dropped its camera too.
    viewer.releaseResource();
    EXPECT_FALSE(camera->isActive());
    EXPECT_FALSE(light->isActive());
    units.deleteAllUnits();
    EXPECT_EQ(cameras.getViewportCamera(0), nullptr);
}

// The systems of the other tests are locals and already destroyed, so none exists here. The test
// passes if both calls simply return.
TEST(aViewerTest, StartWithoutTheSystemsDoesNothing) {
    aViewer viewer;
    viewer.start();
    viewer.releaseResource();
    SUCCEED();
}

}  // namespace

// ---- The viewer areas of the loading tables ----

#include "engine/app/sMain.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/common/aQelViewer.h"

namespace {

TEST(QelViewerAreas, EachSetsUpItsCameraViewportAndFrameRate) {
    struct Case {
        // Areas are made by name through their DTI, as a loading table would name them.
        const char* mArea;
        const VxDTI* mCamera;
        // False for the areas that must leave the viewport's region as they found it.
        bool mRegion;
        VxRect mViewport;
        f32 mFps;
        bool mLight;
    };
    const Case cases[] = {
        {"aQelViewer", &uFreeCamera::DTI, false, {}, 30.0f, false},
        {"aQelViewerMotion", &uFreeCamera::DTI, false, {}, 30.0f, true},
        {"aQelViewerSatelliteFull", &uOrthoCamera::DTI, true, {0, 0, 1280, 720}, 30.0f, false},
        {"aQelViewerSatelliteDice", &uFreeCamera::DTI, true, {0, 0, 1280, 552}, 30.0f, false},
        {"aQelViewerSatelliteMini", &uFreeCamera::DTI, true, {256, 208, 1280, 928}, 30.0f, false},
        {"aQelViewerCenterFull", &uOrthoCamera::DTI, true, {0, 0, 1024, 768}, 60.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mArea);
        sMain main;
        sUnit units(8, 32);
        sCamera cameras;
        // A rectangle no area sets, so an untouched region can be told from one that was written.
        const VxRect before = {1, 2, 3, 4};
        cameras.getViewport(0).mRegion = before;
        const VxDTI* dti = VxDTI::findByName(c.mArea);
        ASSERT_NE(dti, nullptr);
        auto* area = static_cast<cArea*>(dti->newInstance());
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->isReady());
        area->start();
        uCamera* camera = cameras.getViewportCamera(0);
        ASSERT_NE(camera, nullptr);
        // Compares the exact class, where isKindOf would also accept a derived camera.
        EXPECT_EQ(camera->getDTI(), c.mCamera);
        EXPECT_EQ(camera->getMoveLine(), 1u);
        EXPECT_EQ(cameras.mBGColor, 0xFF404040u);
        const VxRect& region = cameras.getViewport(0).mRegion;
        const VxRect& expected = c.mRegion ? c.mViewport : before;
        EXPECT_EQ(region.left, expected.left);
        EXPECT_EQ(region.top, expected.top);
        EXPECT_EQ(region.right, expected.right);
        EXPECT_EQ(region.bottom, expected.bottom);
        EXPECT_EQ(main.mFps, c.mFps);
        cUnit* light = units.getLine(2)->getTop();
        // One comparison covers both ways of having no light: an empty line and a unit of another
        // kind.
        EXPECT_EQ(light != nullptr && light->isKindOf(&uHemiSphereLight::DTI), c.mLight);
        // Picks out aQelViewerCenterFull alone; aQelViewerSatelliteFull also has an ortho camera,
        // but runs at 30 frames.
        if (c.mCamera == &uOrthoCamera::DTI && c.mFps == 60.0f) {
            EXPECT_EQ(static_cast<uOrthoCamera*>(camera)->mViewHeight, 165.0f);
            EXPECT_EQ(camera->mNearPlane, 10.0f);
            EXPECT_EQ(camera->mCameraPos.z, 100.0f);
        }
        // The camera is read after the release, so the units must still exist at this point. The
        // test owns the area that newInstance made and deletes it before the units go.
        area->releaseResource();
        EXPECT_FALSE(camera->isActive());
        delete area;
        units.deleteAllUnits();
    }
}

// EXPECT_DEATH runs the block in a child process, so the systems are built inside it and nothing
// of them is left in the parent. The text is a regular expression matched against the error
// output, hence the escaped brackets.
TEST(QelViewerAreasDeathTest, TheLuckyViewerEndsTheProgramWithoutItsCameraList) {
    EXPECT_DEATH(
        {
            sUnit units(8, 32);
            sCamera cameras;
            aQelViewerSatelliteLucky area;
            area.start();
        },
        "リソースが読み込めませんでした \\[st.rlt.lucky.bg.cam.Lucky\\]");
}

// The area is ready at once with no system in existence, and its direct parent is cArea, not one
// of the viewers.
TEST(QelViewerAreas, ThePlainGameAreaIsABaseArea) {
    aQelGame game;
    EXPECT_TRUE(game.isReady());
    EXPECT_EQ(aQelGame::DTI.getParent(), &cArea::DTI);
}

}  // namespace

namespace viewer_resources_test {

// The cover layout and the scene textures are resources the viewers cannot
// do without.
TEST(QelViewerAreasDeathTest, TheMaskAndSceneViewersEndTheProgramWithoutTheirResources) {
    struct Case {
        const char* mArea;
        // The missing resource shows at different points: the mask viewer ends in start, the scene
        // viewers already in isReady. If the chosen call returned instead, the block would run to
        // its end and EXPECT_DEATH would fail.
        bool mStart;  // start, else the ready check
        // Only the bracketed resource name is matched, not the words in front of it.
        const char* mMessage;
    };
    const Case cases[] = {
        {"aQelViewerCenterMask", true, "\\[ct.cmn.cpt.gui.cover\\]"},
        {"aQelViewerSatelliteSceneLucky", false, "\\[view.white_AM\\]"},
        {"aQelViewerSatelliteSceneMini", false, "\\[view.white_AM\\]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mArea);
        EXPECT_DEATH(
            {
                sUnit units(16, 32);
                sCamera cameras;
                auto* area = static_cast<cArea*>(VxDTI::findByName(c.mArea)->newInstance());
                if (c.mStart)
                    area->start();
                else
                    area->isReady();
            },
            c.mMessage);
    }
}

}  // namespace viewer_resources_test
