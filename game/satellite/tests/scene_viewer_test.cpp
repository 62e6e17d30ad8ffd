// The minigame's scene viewer with the satellite's view textures: view 0
// draws into the scene texture, view 1 shows it through three sub-screen
// views, and ending the viewer kills them.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uOrthoCamera.h"
#include "game/common/aQelViewer.h"
#include "game/common/uQelViewSubScene.h"

namespace scene_viewer_test {

TEST(SceneViewer, TheMinigameSceneDrawsIntoItsTextureAndShowsItThreeTimes) {
    sUnit units(16, 32);
    sCamera cameras;
    sResource resources;
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    // The area is checked for readiness straight after construction, with no waiting loop, so the
    // archive is requested with an immediate load beforehand.
    cResource* archive = resources.getResource(&rArchive::DTI, "arch\\st\\view_ctrl", sResource::REQ_LOAD_NOW);
    ASSERT_NE(archive, nullptr);
    {
        aQelViewerSatelliteSceneMini area;
        ASSERT_TRUE(area.isReady());
        ASSERT_NE(area.getSceneTexture(), nullptr);
        EXPECT_STREQ(area.getSceneTexture()->getPath(), "view\\miniA_st0_BM");
        area.start();

        const sCamera::Viewport& scene = cameras.getViewport(0);
        EXPECT_EQ(scene.getSceneTexture(), area.getSceneTexture());
        // The scene is drawn at 768 by 512, the size of the first view below; the two small views,
        // 240 by 160, keep the same 3:2 shape.
        EXPECT_EQ(scene.mRegion.right, 768);
        EXPECT_EQ(scene.mRegion.bottom, 512);
        ASSERT_NE(cameras.getViewportCamera(0), nullptr);
        EXPECT_EQ(cameras.getViewportCamera(0)->getDTI(), &uFreeCamera::DTI);
        ASSERT_NE(cameras.getViewportCamera(1), nullptr);
        EXPECT_EQ(cameras.getViewportCamera(1)->getDTI(), &uOrthoCamera::DTI);
        EXPECT_EQ(cameras.getViewport(1).mRegion.right, 1280);
        EXPECT_EQ(cameras.getViewport(1).mRegion.bottom, 720);

        std::vector<uQelViewSubScene*> views;
        // The line may hold other units, so the exact type is compared before the cast.
        for (cUnit* u = units.getLine(1)->getTop(); u; u = u->getNext())
            if (u->getDTI() == &uQelViewSubScene::DTI) views.push_back(static_cast<uQelViewSubScene*>(u));
        ASSERT_EQ(views.size(), 3u);
        // Each row is left, top, width and height, whereas the view's rectangle stores right and
        // bottom edges.
        const s32 place[3][4] = {{256, 208, 768, 512}, {1032, 384, 240, 160}, {1032, 552, 240, 160}};
        for (const s32* p : place) {
            bool found = false;
            // Views are matched by their top left corner, so the order in which they were created
            // does not matter.
            for (uQelViewSubScene* v : views) {
                const VxRect& r = v->getRect();
                if (r.left != p[0] || r.top != p[1]) continue;
                found = true;
                EXPECT_EQ(r.right - r.left, p[2]);
                EXPECT_EQ(r.bottom - r.top, p[3]);
                EXPECT_EQ(v->getGameTexture(), area.getSceneTexture());
                EXPECT_EQ(v->getAlphaTexture(), area.getWhiteTexture());
                EXPECT_EQ(v->getDepth(), 32762);
                EXPECT_EQ(v->getDrawView(), 32u);
                EXPECT_NE(v->getFlags() & cUnit::FLAG_DISPLAY, 0u);
            }
            EXPECT_TRUE(found) << p[0] << ", " << p[1];
        }
        // The view pointers are read once more after this call, so the units may only be deleted
        // further down.
        area.releaseResource();
        for (uQelViewSubScene* v : views) EXPECT_FALSE(v->isActive());
    }
    units.deleteAllUnits();
    resources.releaseResource(archive);
}

}  // namespace scene_viewer_test
