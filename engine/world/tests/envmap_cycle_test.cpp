// The cube environment map: the update interval and time-shared rules, the
// work planned per draw across a cycle, the cycle ring, the centre latch,
// and the passes it records (faces, blurred levels, cross-fade) without a
// shader failing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uEnvMap.h"
#include "testing/DrawFixture.h"

namespace {

// Drives uEnvMap through whole update cycles and checks its counters, its planned work and the
// sections it records. A test makes a cube with cube, attaches it with envMap, places the view
// with camera and then calls draw, which moves the frame counter and the cycle on. The cubes stay
// in mResources until TearDown, while each test deletes its own map.
class EnvMapTest : public drawtest::DrawFixture {
protected:
    // The cubes are released before the base class tears down the resources they were created
    // from.
    void TearDown() override {
        for (cResource* r : mResources) r->release();
        mResources.clear();
        drawtest::DrawFixture::TearDown();
    }
    // Size and level count are part of the path, so cubes of different shape get different
    // entries. Each call adds one entry to mResources, and so one release. The checks are EXPECT
    // with a null return because a gtest ASSERT cannot be used in a function that returns a value.
    cResource* cube(u32 size, u32 levels) {
        const std::string path = "envmap\\cube" + std::to_string(size) + "_" + std::to_string(levels);
        cResource* r = resources->createEntry(&rRenderTargetTexture::DTI, path.c_str(), 0, 2);
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        EXPECT_TRUE(r->as<rRenderTargetTexture>()->createTarget(6, size, size, levels, 7, false));
        mResources.push_back(r);
        return r;
    }
    // The caller owns the returned map and must delete it. setCubeMap takes the address of a
    // resource pointer, here a local that is gone after the return.
    uEnvMap* envMap(cResource* rt) {
        auto* m = static_cast<uEnvMap*>(VxDTI::findByName("uEnvMap")->newInstance());
        cResource* p = rt;
        m->setCubeMap(&p);
        return m;
    }
    // Looks from the eye at the origin. The last argument, 100, is the view distance that the
    // centre test counts on.
    void camera(const VxVector4& eye) {
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(matrixLookAt(eye, {0, 0, 0, 1}, {0, 1, 0, 0}), matrixPerspective(1.0f, 1000.0f, 1.0f, 1.0f),
                      viewport, 100.0f);
    }
    std::vector<cResource*> mResources;
};

TEST_F(EnvMapTest, IntervalAndTimeSharingRules) {
    uEnvMap* m = envMap(cube(16, 5));
    ASSERT_NE(m->getCubeMapFace(), nullptr);
    for (u32 i = 0; i < m->getCubeMapSourceCount(); ++i) ASSERT_NE(m->getCubeMapSource(i), nullptr);
    EXPECT_EQ(m->getCubeMapSource(0)->getLevelCount(), 5u);

    m->setUpdateInterval(0);
    // An interval of 0 is raised to 1, so a cycle always has at least one frame.
    EXPECT_EQ(m->getUpdateInterval(), 1u);
    m->setUpdateInterval(4);
    EXPECT_EQ(m->getFramesPerCycle(), 4u);
    // The counter starts on the last frame of the cycle, 3 of 0 to 3, so the first draw completes
    // a cycle instead of leaving the cube unfinished for three frames.
    EXPECT_EQ(m->getFrameCounter(), 3u);
    EXPECT_EQ(m->getCycle(), 0u);

    // Switching the time sharing mid-cycle restarts the faces and levels but
    // keeps the frame counter.
    camera({0, 0, 50, 1});
    m->setTimeSharedRendering(true);
    m->draw(draw.get());  // the last frame of the first cycle
    // This is the first frame of a new cycle, which does only part of the faces and so leaves
    // progress for the switch below to reset.
    m->draw(draw.get());
    EXPECT_GT(m->getFacesDone(), 0u);
    const u32 counter = m->getFrameCounter();
    m->setTimeSharedRendering(false);
    EXPECT_EQ(m->getFacesDone(), 0u);
    EXPECT_EQ(m->getLevelsDone(), 0u);
    EXPECT_EQ(m->getFrameCounter(), counter);
    delete m;
}

TEST_F(EnvMapTest, TimeSharedWorkSpreadsOverTheCycle) {
    uEnvMap* m = envMap(cube(256, 9));
    m->setUpdateInterval(4);
    m->setTimeSharedRendering(true);
    camera({0, 0, 50, 1});
    // The first draw is the last of the starting cycle: everything at once.
    const uEnvMap::Plan first = m->planWork(9);
    EXPECT_EQ(first.faces, 6u);
    // Nine levels take 256 down to 1. The faces fill the top level, which leaves eight to blur.
    EXPECT_EQ(first.levels, 8u);
    m->draw(draw.get());
    ASSERT_EQ(m->getFrameCounter(), 0u);
    EXPECT_EQ(m->getCycle(), 1u);
    struct Step {
        u32 faces, levels;
    };
    // The six faces are split 3 + 3 over the first two frames and the eight levels 4 + 4 over the
    // last two, so blurring starts once all faces are done. The plan is read before each draw,
    // since the draw advances the counter.
    for (const Step& s : {Step{3, 0}, Step{3, 0}, Step{0, 4}, Step{0, 4}}) {
        const uEnvMap::Plan p = m->planWork(9);
        EXPECT_EQ(p.faces, s.faces);
        EXPECT_EQ(p.levels, s.levels);
        m->draw(draw.get());
    }
    EXPECT_EQ(m->getCycle(), 2u);
    EXPECT_EQ(m->getFacesDone(), 0u) << "a new cycle";
    delete m;
}

TEST_F(EnvMapTest, OneLevelPlansNoBlurAndCyclesRunThroughTheRing) {
    uEnvMap* m = envMap(cube(16, 1));
    const uEnvMap::Plan p = m->planWork(1);
    EXPECT_EQ(p.faces, 6u);
    EXPECT_EQ(p.levels, 0u);
    camera({0, 0, 50, 1});
    std::vector<u32> cycles;
    for (u32 i = 0; i < 8; ++i) {
        m->draw(draw.get());
        cycles.push_back(m->getCycle());
    }
    // Every draw ends a cycle here. Cycles 1 and 2 occur once at the start; after 5 the number
    // goes back to 3, so the ring proper is 3, 4, 5.
    EXPECT_EQ(cycles, (std::vector<u32>{1, 2, 3, 4, 5, 3, 4, 5}));
    delete m;
}

TEST_F(EnvMapTest, CentreLatchesOnTheCameraTargetOrItsOwnPoint) {
    uEnvMap* m = envMap(cube(16, 1));
    camera({0, 0, 50, 1});
    m->draw(draw.get());
    // The view distance (100) along the view direction from the eye.
    EXPECT_NEAR(m->getRenderCenter().z, 50.0f - 100.0f, 1e-3f);
    // With the camera target off, the next draw latches mCenterPos as it stands, including its w
    // of 0.
    m->mCameraTarget = false;
    m->mCenterPos = {1.0f, 2.0f, 3.0f, 0.0f};
    m->draw(draw.get());
    EXPECT_FLOAT_EQ(m->getRenderCenter().x, 1.0f);
    EXPECT_FLOAT_EQ(m->getRenderCenter().w, 0.0f);
    // The shift must move the latched centre as well as mCenterPos: both go from 1 to 11 with no
    // draw in between.
    m->shiftOrigin({10.0f, 0.0f, 0.0f, 0.0f}, {});
    EXPECT_FLOAT_EQ(m->getRenderCenter().x, 11.0f);
    EXPECT_FLOAT_EQ(m->mCenterPos.x, 11.0f);
    delete m;
}

TEST_F(EnvMapTest, RecordsFacesBlurAndFadeWithoutShaderFailure) {
    struct Case {
        u32 interval;
        bool fade;
    };
    for (const Case& c : {Case{1, false}, Case{3, true}}) {
        uEnvMap* m = envMap(cube(16, 3));
        m->setUpdateInterval(c.interval);
        camera({0, 0, 50, 1});
        const u32 start = draw->getTagNum();
        m->draw(draw.get());
        ASSERT_EQ(draw->getTagNum(), start + 1) << "one section";
        const auto* s = static_cast<const nDraw::SectionRecord*>(draw->getTags()[start].record);
        EXPECT_STREQ(s->name, "EnvCube");
        u32 faceSections = 0, draws = 0;
        // Counts direct children of the section only; draws inside the face sections are not
        // included. The kind is read from the first word of each record, so tags without one are
        // skipped.
        for (u32 k = 0; k < s->count; ++k) {
            const auto* h = static_cast<const u32*>(s->tags[k].record);
            if (!h) continue;
            if (nDraw::commandKind(*h) == nDraw::CMD_SECTION) ++faceSections;
            if (nDraw::commandKind(*h) == nDraw::CMD_DRAW) ++draws;
        }
        EXPECT_EQ(faceSections, 6u);
        // Two levels blurred: four rounds over six faces, each a blur and a
        // copy; the cross-fade: one quad per face and level.
        EXPECT_EQ(draws, 2u * 4u * 6u * 2u + (c.fade ? 6u * 3u : 0u)) << c.interval;
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.interval;
        delete m;
    }
}

TEST_F(EnvMapTest, NothingWithoutACube) {
    auto* m = static_cast<uEnvMap*>(VxDTI::findByName("uEnvMap")->newInstance());
    camera({0, 0, 50, 1});
    const u32 start = draw->getTagNum();
    m->draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);
    VxPropertyList list;
    m->registerProperties(&list);
    std::vector<std::string> names;
    // The names are copied into strings, so they outlive the release of the list.
    for (u32 i = 0; i < list.getCount(); ++i) names.emplace_back(list.getAt(i)->getName());
    list.release();
    // Guards the unsigned subtraction below, which would wrap on a shorter list.
    ASSERT_GE(names.size(), 17u);
    EXPECT_EQ(names[names.size() - 17], "mCenterPos");
    EXPECT_EQ(names.back(), "mpScene");
    delete m;
}

}  // namespace

namespace {

TEST_F(EnvMapTest, FacesThroughItsOwnScene) {
    uEnvMap* m = envMap(cube(16, 1));
    m->setSceneEnable(true);
    ASSERT_NE(m->getScene(), nullptr);
    camera({0, 0, 50, 1});
    const u32 start = draw->getTagNum();
    m->draw(draw.get());
    ASSERT_EQ(draw->getTagNum(), start + 1);
    const auto* s = static_cast<const nDraw::SectionRecord*>(draw->getTags()[start].record);
    u32 sceneSections = 0;
    for (u32 k = 0; k < s->count; ++k) {
        const auto* h = static_cast<const nDraw::SectionRecord*>(s->tags[k].record);
        // The header is checked before the name, because only a section record has a name to read.
        if (h && nDraw::commandKind(h->header) == nDraw::CMD_SECTION && std::string(h->name) == "SceneEnv")
            ++sceneSections;
    }
    // One scene section for each cube face.
    EXPECT_EQ(sceneSections, 6u);
    m->setSceneEnable(false);
    EXPECT_EQ(m->getScene(), nullptr);
    delete m;
}

}  // namespace
