// Sound occlusion: walls crossed by the line between listener and sound
// attenuate it by their rate, faded near their edges; openings of higher
// priority in a wall's hollow group let the sound through; nearby panels
// share a box of the broad phase.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/scene/uCoord.h"

#include "engine/sound/uSoundOcclusion.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

namespace sound_occlusion_test {

namespace {

using nSoundOcclusion::cBaseContents;

struct Wall {
    f32 z;  // a panel in the plane z from (x0, y0) to (x1, y1)
    f32 rate;
    s32 group = -1;
    s16 hollow = -1;
    s16 priority = 0;
    f32 line01 = 0.0f;
    f32 x0 = -50.0f, y0 = 0.0f, x1 = 50.0f, y1 = 100.0f;
    u32 option = 0;
};

struct SoundOcclusion : ::testing::Test {
    void TearDown() override {
        unit.reset();
        system.reset();
        if (zone) zone->release();
    }
    uSoundOcclusion& build(std::initializer_list<Wall> walls) {
        zone = new rZone();
        zone->mFlags |= rZone::FLAG_SHARED_POOL;
        std::vector<std::unique_ptr<rZone::cGroupManager>> groups;
        for (const Wall& w : walls) {
            const u32 index = static_cast<u32>(zone->mElements.size());
            auto* list = new nZone::cContentsPool::cContentsList(static_cast<s32>(index));
            auto* base = new cBaseContents();
            base->mVolumeRate = w.rate;
            base->mHollowID = w.hollow;
            base->mHollowPriority = w.priority;
            base->mLine[cBaseContents::LINE_01] = w.line01;
            base->mOption = w.option;
            list->mZoneContentsArray.push(base);
            zone->mContentsPool.mContentsListArray.push(list);
            auto e = std::make_unique<nZone::cLayoutElement>();
            e->setShapeType(nZone::ShapeInfoBase::TYPE_PANEL);
            auto* p = static_cast<nZone::ShapeInfoPanel*>(e->getShapeInfo());
            p->mVertex[0] = {w.x0, w.y0, w.z, 0.0f};
            p->mVertex[1] = {w.x0, w.y1, w.z, 0.0f};
            p->mVertex[2] = {w.x1, w.y1, w.z, 0.0f};
            p->mVertex[3] = {w.x1, w.y0, w.z, 0.0f};
            e->mGroupID = w.group;
            e->mContentsPoolID = static_cast<s32>(index);
            e->mIndex = index;
            zone->mGlobalList.push_back(index);
            zone->mElements.push_back(std::move(e));
            rZone::cGroupManager* g = nullptr;
            for (auto& existing : groups)
                if (existing->mGroupID == w.group) g = existing.get();
            if (!g) {
                groups.push_back(std::make_unique<rZone::cGroupManager>());
                g = groups.back().get();
                g->mGroupID = w.group;
            }
            g->mMembers.push_back(index);
        }
        for (auto& g : groups) zone->mGroups.push_back(std::move(g));
        unit = std::make_unique<uSoundOcclusion>();
        unit->setZoneResource(zone);
        return *unit;
    }
    // Through the walls along z at (x, y).
    f32 through(f32 x, f32 y) { return unit->getOcclusionFactor({x, y, -20.0f, 0.0f}, {x, y, 20.0f, 0.0f}); }

    sZone system;
    rZone* zone = nullptr;
    std::unique_ptr<uSoundOcclusion> unit;
};

TEST_F(SoundOcclusion, WallsMultiplyTheirRates) {
    build({{0.0f, 0.25f}, {5.0f, 0.25f}, {10.0f, 0.5f, 3}, {15.0f, 0.5f, 3}});
    // Two walls without a group, and of group 3 only the first crossed.
    EXPECT_NEAR(through(0.0f, 50.0f), 0.0625f * 0.5f, 1e-6f);
    EXPECT_NEAR(through(200.0f, 50.0f), 1.0f, 1e-6f);  // beside them
    EXPECT_EQ(unit->getOcclusionFactor({0.0f, 50.0f, -20.0f, 0.0f}, {0.0f, 50.0f, -20.0f, 0.0f}), 1.0f);
    EXPECT_NEAR(unit->getOcclusionFactor({0.0f, 50.0f, -20.0f, 0.0f}, {0.0f, 50.0f, 2.0f, 0.0f}), 0.25f, 1e-6f);
}

TEST_F(SoundOcclusion, AttenuationFadesNearAnEdge) {
    Wall w{0.0f, 0.25f};
    w.line01 = 2.0f;
    build({w});
    // 0.5 from the edge c0-c1 (x = -50), nearest corner c0, 10 from c0-c3.
    EXPECT_NEAR(through(-49.5f, 10.0f), 0.75f * 0.75f + 0.25f, 1e-4f);
    EXPECT_NEAR(through(0.0f, 50.0f), 0.25f, 1e-6f);  // deep inside: the full rate
}

TEST_F(SoundOcclusion, AnOpeningOfHigherPriorityLetsTheSoundThrough) {
    Wall wall{0.0f, 0.25f, 1, 0, 0};
    Wall opening{0.0f, 1.0f, 1, 0, 1};
    opening.x0 = -10.0f, opening.x1 = 10.0f, opening.y0 = 40.0f, opening.y1 = 60.0f;
    build({wall, opening});
    ASSERT_EQ(unit->getHollowManagerNum(), 1u);
    EXPECT_EQ(unit->getHollowManager(0)->mIndex, (std::vector<u32>{1, 0}));
    // The manager as properties, as the debug menus and object files see it.
    VxPropertyList list;
    unit->registerProperties(&list);
    const VxProperty* managers = nullptr;
    for (u32 i = 0; i < list.getCount(); ++i)
        if (std::string(list.getAt(i)->getName()) == "mpHollowManager") managers = list.getAt(i);
    ASSERT_NE(managers, nullptr);
    VxPropertyList inner;
    unit->getHollowManager(0)->registerProperties(&inner);
    std::vector<std::string> names;
    for (u32 i = 0; i < inner.getCount(); ++i) names.push_back(inner.getAt(i)->getName());
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"mHollowId", "mIndexArrayNum", "mpIndexArray"}));
    EXPECT_NEAR(through(0.0f, 50.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(through(30.0f, 50.0f), 0.25f, 1e-6f);
}

// A sound behind a wall with an opening, heard from listeners on the other
// side: where the line to the sound passes the opening the sound comes
// through at its full level; where it meets the wall it is attenuated by
// the wall's rate; the same wall without its opening attenuates it
// everywhere the line crosses.
TEST_F(SoundOcclusion, AHollowLetsTheSoundThroughTheWallsOpening) {
    const VxVector4 sound{0.0f, 50.0f, 20.0f, 0.0f};
    struct Case {
        f32 x, y;  // listener at z = -20; the line crosses the wall at (x / 2, (y + 50) / 2)
        f32 withOpening, wallOnly;
    } cases[] = {
        {0.0f, 50.0f, 1.0f, 0.25f},  // through the middle of the opening
        {16.0f, 50.0f, 1.0f, 0.25f},  // near its right edge
        {0.0f, 66.0f, 1.0f, 0.25f},  // near its top
        {30.0f, 50.0f, 0.25f, 0.25f},  // beside the opening, through the wall
        {0.0f, 90.0f, 0.25f, 0.25f},  // above it
        {-60.0f, 10.0f, 0.25f, 0.25f},  // low on the left
        {160.0f, 50.0f, 1.0f, 1.0f},  // past the wall's end
    };
    Wall wall{0.0f, 0.25f, 1, 0, 0};
    Wall opening{0.0f, 1.0f, 1, 0, 1};
    opening.x0 = -10.0f, opening.x1 = 10.0f, opening.y0 = 40.0f, opening.y1 = 60.0f;
    for (bool withOpening : {true, false}) {
        TearDown();
        if (withOpening)
            build({wall, opening});
        else
            build({wall});
        for (const Case& c : cases) {
            const f32 factor = unit->getOcclusionFactor({c.x, c.y, -20.0f, 0.0f}, sound);
            EXPECT_NEAR(factor, withOpening ? c.withOpening : c.wallOnly, 1e-5f)
                << "listener at " << c.x << ", " << c.y << (withOpening ? " with" : " without") << " the opening";
        }
        zone->release();
        zone = nullptr;
        unit.reset();
    }
}

TEST_F(SoundOcclusion, PanelsWithin3000UnitsShareABox) {
    for (f32 apart : {2999.0f, 3001.0f}) {
        TearDown();
        Wall far{apart, 0.5f};
        build({{0.0f, 0.5f}, far});
        EXPECT_EQ(unit->getBoxes(0).size(), apart < 3000.0f ? 1u : 2u) << apart;
        EXPECT_TRUE(unit->getBoxes(1).empty());
        EXPECT_NEAR(unit->getOcclusionFactor({0.0f, 50.0f, -20.0f, 0.0f}, {0.0f, 50.0f, apart + 20.0f, 0.0f}), 0.25f,
                    1e-6f)
            << apart;
        zone->release();
        zone = nullptr;
        unit.reset();
    }
}

// A moving panel (set 1) follows the parent joint; a static one (set 0)
// stays. The moving set's boxes are built again only when the zone
// system's space division is not used.
TEST_F(SoundOcclusion, MovingPanelsFollowTheParent) {
    for (const bool division : {true, false}) {
        TearDown();
        zone = nullptr;
        Wall moving{5.0f, 0.25f};
        moving.option = cBaseContents::OPTION_MOVING;
        build({{0.0f, 0.5f}, moving});
        unit->mIsUseZoneSystemSpaceDivision = division;
        ASSERT_EQ(unit->getBoxes(1).size(), 1u);
        EXPECT_NEAR(through(0.0f, 50.0f), 0.125f, 1e-6f);
        uCoord parent;
        parent.mPos = {1000.0f, 0.0f, 0.0f, 1.0f};
        parent.updateLocalMatrix();
        parent.updateWorldMatrix();
        unit->ParentModel = &parent;
        unit->move();
        EXPECT_NEAR(through(0.0f, 50.0f), 0.5f, 1e-6f) << division;
        EXPECT_EQ(unit->getBoxes(1)[0].mMin.x, division ? -50.0f : 950.0f);
        if (!division) {
            EXPECT_NEAR(through(1000.0f, 50.0f), 0.25f, 1e-6f);
        }
        unit->ParentModel = nullptr;
        unit.reset();
    }
}

}  // namespace

}  // namespace sound_occlusion_test
