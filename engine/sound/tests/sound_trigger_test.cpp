// Sound triggers: an element's A settings apply once as the listener
// enters it and its B settings once as it leaves, per element or once per
// group whose elements share one contents set; one-shot elements react
// only once.

#include <gtest/gtest.h>

#include <memory>

#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundTrigger.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

namespace {

using namespace nSoundTrigger;

// A sphere of radius 50 around (x, 50, 0), or a panel in the plane z = x
// from (-50, 0) to (50, 100) whose normals point along +z.
struct Sphere {
    f32 x;
    s32 contentsList;
    s32 contentsGroup = -1;
    bool panel = false;
};

class SoundTrigger : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mRequest = new rSoundCurveSet;  // any resource serves as a request here
        mCurves = new rSoundCurveSet;
    }
    void TearDown() override {
        mZones.reset();
        if (mZone) mZone->release();
        mRequest->release();
        mCurves->release();
        SoundTest::TearDown();
    }
    // One group of the shapes. Contents list 0: Se A number 1, B number 2;
    // list 1: the same with the one-shot option; list 2: a curve set on A;
    // list 3: Se on B only.
    void build(std::initializer_list<Sphere> spheres) {
        mZone = new rZone();
        mZone->mFlags |= rZone::FLAG_SHARED_POOL;
        for (int list = 0; list < 4; ++list) {
            auto* l = new nZone::cContentsPool::cContentsList(list);
            auto* base = new cBaseContents();
            base->mOption = list == 1 ? cBaseContents::kOneShot : 0u;
            l->mZoneContentsArray.push(base);
            if (list != 2) {
                auto* se = new cSeContents();
                se->setResource(SIDE_A, mRequest);
                se->mNumber[SIDE_A] = 1;
                se->copyAtoB();
                se->mNumber[SIDE_B] = 2;
                if (list == 3) se->setResource(SIDE_A, nullptr);
                l->mZoneContentsArray.push(se);
            } else {
                auto* curves = new cCurveSetContents();
                curves->setResource(SIDE_A, mCurves);
                l->mZoneContentsArray.push(curves);
            }
            mZone->mContentsPool.mContentsListArray.push(l);
        }
        auto group = std::make_unique<rZone::cGroupManager>();
        group->mGroupID = 1;
        for (const Sphere& s : spheres) {
            auto e = std::make_unique<nZone::cLayoutElement>();
            if (s.panel) {
                e->setShapeType(nZone::ShapeInfoBase::TYPE_PANEL);
                auto* p = static_cast<nZone::ShapeInfoPanel*>(e->getShapeInfo());
                p->mVertex[0] = {-50.0f, 0.0f, s.x, 0.0f};
                p->mVertex[1] = {-50.0f, 100.0f, s.x, 0.0f};
                p->mVertex[2] = {50.0f, 100.0f, s.x, 0.0f};
                p->mVertex[3] = {50.0f, 0.0f, s.x, 0.0f};
            } else {
                e->setShapeType(nZone::ShapeInfoBase::TYPE_SPHERE);
                e->getShapeInfo()->setCenterPos({s.x, 50.0f, 0.0f, 0.0f});
            }
            e->mGroupID = 1;
            e->mContentsPoolID = s.contentsList;
            e->mContentsGroup = s.contentsGroup;
            e->mIndex = static_cast<u32>(mZone->mElements.size());
            group->mMembers.push_back(e->mIndex);
            mZone->mGlobalList.push_back(e->mIndex);
            mZone->mElements.push_back(std::move(e));
        }
        mZone->mGroups.push_back(std::move(group));
        mTrigger.mZoneListener.mPriorityRuleType = cZoneListener::RULE_ALL;
        mTrigger.setZoneResource(mZone);
    }
    // Moves the listener and runs a frame; the SE plays of A and B queued
    // so far.
    std::pair<int, int> at(f32 x, f32 z = 0.0f) {
        mTrigger.setListenerPos({x, 50.0f, z, 0.0f});
        mTrigger.move();
        std::pair<int, int> seen{0, 0};
        mSound->forEachQueuedSePlay(
            [](const sSound::SeEntry& e, void* user) {
                auto* p = static_cast<std::pair<int, int>*>(user);
                if (e.mNumber == 1) ++p->first;
                if (e.mNumber == 2) ++p->second;
            },
            &seen);
        return seen;
    }
    std::unique_ptr<sZone> mZones = std::make_unique<sZone>();
    rZone* mZone = nullptr;
    rSoundCurveSet* mRequest = nullptr;
    rSoundCurveSet* mCurves = nullptr;
    uSoundTrigger mTrigger;
};

using Seen = std::pair<int, int>;

TEST_F(SoundTrigger, EachElementAppliesAOnEntryAndBOnLeaving) {
    build({{0.0f, 0}, {200.0f, 2}});
    EXPECT_EQ(at(500.0f), Seen(0, 0));
    EXPECT_EQ(at(0.0f), Seen(1, 0));  // enters
    EXPECT_EQ(at(10.0f), Seen(1, 0));  // stays inside
    EXPECT_EQ(at(500.0f), Seen(1, 1));  // leaves
    EXPECT_EQ(at(500.0f), Seen(1, 1));
    EXPECT_EQ(at(-10.0f), Seen(2, 1));  // enters again
    EXPECT_EQ(mSound->getCurveSet(), nullptr);
    EXPECT_EQ(at(200.0f), Seen(2, 2));  // into the second: leaves the first
    EXPECT_EQ(mSound->getCurveSet(), mCurves);
}

TEST_F(SoundTrigger, AOneShotElementReactsOnce) {
    build({{0.0f, 1}});
    EXPECT_EQ(at(0.0f), Seen(1, 0));
    EXPECT_EQ(at(500.0f), Seen(1, 1));
    EXPECT_EQ(at(0.0f), Seen(1, 1));
    EXPECT_EQ(at(500.0f), Seen(1, 1));
}

TEST_F(SoundTrigger, ASharedGroupAppliesOnceForAllItsElements) {
    // Two overlapping spheres and a third apart, all of contents group 0.
    build({{0.0f, 0, 0}, {40.0f, 0, 0}, {300.0f, 0, 0}});
    EXPECT_EQ(at(20.0f), Seen(1, 0));  // into both at once
    EXPECT_EQ(at(-30.0f), Seen(1, 0));  // leaves one of them
    EXPECT_EQ(at(500.0f), Seen(1, 1));  // leaves the last
    EXPECT_EQ(at(300.0f), Seen(2, 1));
}

TEST_F(SoundTrigger, PanelsReactToTheDirectionOfPassing) {
    // A panel with both sides, then one with B only, in one group; the
    // listener starts far to the side.
    build({{0.0f, 0, -1, true}, {100.0f, 3, -1, true}});
    mTrigger.mPrevListenerPos = {500.0f, 50.0f, -10.0f, 0.0f};  // not from the origin, on the first panel's edge
    EXPECT_EQ(at(500.0f, -10.0f), Seen(0, 0));
    EXPECT_EQ(at(0.0f, -10.0f), Seen(0, 0));
    EXPECT_EQ(at(0.0f, -10.0f), Seen(0, 0));  // standing still crosses nothing
    EXPECT_EQ(at(0.0f, 10.0f), Seen(1, 0));  // along the normals: A
    EXPECT_EQ(at(0.0f, 10.0f), Seen(1, 0));
    EXPECT_EQ(at(0.0f, -10.0f), Seen(1, 1));  // against: B
    EXPECT_EQ(at(0.0f, 90.0f), Seen(2, 1));  // one frame through both: only the first counts
    EXPECT_EQ(at(0.0f, 110.0f), Seen(2, 1));  // the B-only panel ignores passing along its normals
    EXPECT_EQ(at(0.0f, 90.0f), Seen(2, 2));  // and answers passing against them
    EXPECT_EQ(at(80.0f, 90.0f), Seen(2, 2));  // moving beside a panel crosses nothing
}

TEST(SoundTriggerContents, SidesCopyAndCountTheirSettings) {
    auto* r = new rSoundCurveSet;
    {
        cSeContents se;
        EXPECT_FALSE(se.hasSetting(SIDE_A));
        se.setResource(SIDE_A, r);
        se.mNumber[SIDE_A] = 5;
        se.copyAtoB();
        EXPECT_EQ(se.getResource(SIDE_B), r);
        EXPECT_EQ(se.mNumber[SIDE_B], 5u);
        EXPECT_EQ(r->getRefCount(), 3);
        cFreeWorkContents work;
        EXPECT_FALSE(work.hasSetting(SIDE_B));
        work.mFreeWork[SIDE_A][2] = 0;
        work.copyFreeWorkAtoB();
        EXPECT_TRUE(work.hasSetting(SIDE_B));
        cSoundTriggerLayoutInfo info;
        EXPECT_EQ(info.getContentsIndex(11), -1);
        EXPECT_EQ(info.getContentsIndex(CATEGORY_SE), -1);
    }
    EXPECT_EQ(r->getRefCount(), 1);
    r->release();
}

}  // namespace
