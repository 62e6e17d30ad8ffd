// Sound triggers: an element's A settings apply once as the listener
// enters it and its B settings once as it leaves, per element or once per
// group whose elements share one contents set; one-shot elements react
// only once.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCoord.h"
#include "engine/sound/rSoundCurveSet.h"
#include "engine/sound/rSoundSequenceSe.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundSequenceSe.h"
#include "engine/sound/uSoundTrigger.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

namespace sound_trigger_test {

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

// A panel on a parent turned half round the vertical and moved: it is
// crossed where the parent put it, and its normals turned with it.
TEST_F(SoundTrigger, APanelOnAParentIsCrossedWhereTheParentPutsIt) {
    build({{0.0f, 0, -1, true}});
    uCoord parent;
    parent.mPos = {1000.0f, 0.0f, 0.0f, 1.0f};
    parent.mQuat = {0.0f, 1.0f, 0.0f, 0.0f};
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    mTrigger.ParentModel = &parent;
    mTrigger.mPrevListenerPos = {0.0f, 50.0f, -10.0f, 0.0f};
    EXPECT_EQ(at(0.0f, -10.0f), Seen(0, 0));
    EXPECT_EQ(at(0.0f, 10.0f), Seen(0, 0));  // where the panel was: nothing
    EXPECT_EQ(at(1000.0f, 10.0f), Seen(0, 0));  // beside it
    EXPECT_EQ(at(1000.0f, -10.0f), Seen(1, 0));  // along the turned normals: A
    EXPECT_EQ(at(1000.0f, 10.0f), Seen(1, 1));  // against them: B
    mTrigger.ParentModel = nullptr;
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

// Sequence contents: an element whose A side runs a sequence starts the
// element's own sequence unit on entry (without position) and restarts the
// same unit on every later entry; a Stop SeqSe side stops the sequences of
// the groups it names, of every element for -2, of none for -1.
class SoundTriggerSequences : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mSeq = new rSoundSequenceSe;
    }
    void TearDown() override {
        mTrigger.reset();
        mUnits.reset();
        mZones.reset();
        if (mZone) mZone->release();
        mSeq->release();
        SoundTest::TearDown();
    }
    // Element 0 (group 1) at x = 0 plays the sequence on A; element 1
    // (group 2) at x = 200 plays it too and stops `stopOnB` on leaving.
    void build(std::array<s16, 4> stopOnB) {
        mZone = new rZone();
        mZone->mFlags |= rZone::FLAG_SHARED_POOL;
        for (int i = 0; i < 2; ++i) {
            auto* l = new nZone::cContentsPool::cContentsList(i);
            l->mZoneContentsArray.push(new cBaseContents());
            auto* play = new cPlaySeqSeContents();
            play->setResource(SIDE_A, mSeq);
            l->mZoneContentsArray.push(play);
            if (i == 1) {
                auto* stop = new cStopSeqSeContents();
                for (u32 k = 0; k < 4; ++k) stop->mStopGroupID[SIDE_B][k] = stopOnB[k];
                l->mZoneContentsArray.push(stop);
            }
            mZone->mContentsPool.mContentsListArray.push(l);
            auto group = std::make_unique<rZone::cGroupManager>();
            group->mGroupID = i + 1;
            auto e = std::make_unique<nZone::cLayoutElement>();
            e->setShapeType(nZone::ShapeInfoBase::TYPE_SPHERE);
            e->getShapeInfo()->setCenterPos({200.0f * static_cast<f32>(i), 50.0f, 0.0f, 0.0f});
            e->mGroupID = i + 1;
            e->mContentsPoolID = i;
            e->mIndex = static_cast<u32>(i);
            group->mMembers.push_back(e->mIndex);
            mZone->mGlobalList.push_back(e->mIndex);
            mZone->mElements.push_back(std::move(e));
            mZone->mGroups.push_back(std::move(group));
        }
        mTrigger = std::make_unique<uSoundTrigger>();
        mTrigger->mZoneListener.mPriorityRuleType = cZoneListener::RULE_ALL;
        mTrigger->setZoneResource(mZone);
    }
    void at(f32 x) {
        mTrigger->setListenerPos({x, 50.0f, 0.0f, 0.0f});
        mTrigger->move();
        mTrigger->movePassC();
    }
    uSoundSequenceSe* unit(u32 element, u32 side = SIDE_A) {
        cZoneLayout* layout = mTrigger->getZoneLayout();
        auto* info = static_cast<cSoundTriggerLayoutInfo*>(uSoundZoneBase::getLayoutInfo(layout->getElement(element)));
        return info ? info->getSequenceUnit(side) : nullptr;
    }

    std::unique_ptr<sZone> mZones = std::make_unique<sZone>();
    std::unique_ptr<sUnit> mUnits = std::make_unique<sUnit>();
    rZone* mZone = nullptr;
    rSoundSequenceSe* mSeq = nullptr;
    std::unique_ptr<uSoundTrigger> mTrigger;
};

TEST_F(SoundTriggerSequences, EnteringStartsTheElementsSequenceUnit) {
    build({-1, -1, -1, -1});
    at(500.0f);
    EXPECT_EQ(unit(0), nullptr);
    at(0.0f);
    uSoundSequenceSe* u = unit(0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getSequence(), mSeq);
    EXPECT_EQ(u->mSeqState, uSoundSequenceSe::STATE_PLAYING);
    EXPECT_EQ(u->mRequestMode, uSoundSequenceSe::MODE_PLAIN) << "plays without position, as the element's effects do";
    EXPECT_EQ(u->mpTgtModel, nullptr);
    EXPECT_EQ(u->mJointNo, 255);
    EXPECT_EQ(unit(0, SIDE_B), nullptr);
    u->mSeqState = uSoundSequenceSe::STATE_IDLE;
    at(500.0f);
    at(0.0f);
    EXPECT_EQ(unit(0), u) << "the same unit again";
    EXPECT_EQ(u->mSeqState, uSoundSequenceSe::STATE_PLAYING);
    // A unit that has gone is forgotten.
    u->kill();
    at(0.0f);
    EXPECT_EQ(unit(0), nullptr);
}

TEST_F(SoundTriggerSequences, LeavingStopsTheNamedGroupsSequences) {
    struct Case {
        std::array<s16, 4> groups;
        bool stopsFirst, stopsSecond;
    } cases[] = {
        {{-1, -1, -1, -1}, false, false},
        {{1, -1, -1, -1}, true, false},
        {{-1, 2, -1, 7}, false, true},
        {{3, -2, -1, -1}, true, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        mUnits = std::make_unique<sUnit>();
        mZones = std::make_unique<sZone>();
        build(c.groups);
        at(0.0f);
        at(200.0f);
        ASSERT_NE(unit(0), nullptr);
        ASSERT_NE(unit(1), nullptr);
        at(500.0f);  // leaves element 1: its B side stops
        EXPECT_EQ(unit(0)->mSeqState == uSoundSequenceSe::STATE_STOP, c.stopsFirst) << c.groups[0] << c.groups[1];
        EXPECT_EQ(unit(1)->mSeqState == uSoundSequenceSe::STATE_STOP, c.stopsSecond) << c.groups[0] << c.groups[1];
    }
}

TEST_F(SoundTriggerSequences, ALayoutInfoKillsItsSequenceUnits) {
    build({-1, -1, -1, -1});
    at(0.0f);
    uSoundSequenceSe* u = unit(0);
    ASSERT_NE(u, nullptr);
    mTrigger.reset();
    EXPECT_EQ(u->getState(), cUnit::STATE_DYING);
}

TEST(SoundTriggerContents, StopAndSubMixerSidesCopyAndCountTheirSettings) {
    cStopSeqSeContents stop;
    EXPECT_FALSE(stop.hasSetting(SIDE_A));
    stop.mStopGroupID[SIDE_A][3] = cStopSeqSeContents::kAll;
    EXPECT_TRUE(stop.hasSetting(SIDE_A));
    stop.copyStopAtoB();
    EXPECT_TRUE(stop.hasSetting(SIDE_B));
    stop.mStopGroupID[SIDE_A][3] = 0;
    EXPECT_TRUE(stop.hasSetting(SIDE_A)) << "group 0 is a group";
    auto* r = new rSoundCurveSet;
    {
        cSubMixerContents mixer;
        EXPECT_FALSE(mixer.hasSetting(SIDE_B));
        mixer.setResource(SIDE_B, r);
        mixer.mSubMixerID[SIDE_B] = 9;
        mixer.copyMixerBtoA();
        EXPECT_EQ(mixer.getResource(SIDE_A), r);
        EXPECT_EQ(mixer.mSubMixerID[SIDE_A], 9u);
        EXPECT_EQ(r->getRefCount(), 3);
    }
    EXPECT_EQ(r->getRefCount(), 1);
    r->release();
}

// Scene and object files set the contents by their property names, so
// each class lists the zone contents' properties, then its A fields, its
// two copy events and its B fields, in that order; firing the A to B event
// through its property copies the A side over.
TEST(SoundTriggerContents, EachClassListsItsSidesAndEventsInOrder) {
    struct Case {
        std::unique_ptr<cCategory> contents;
        const char* name;
        std::vector<std::string> own;
    };
    Case cases[] = {
        {std::make_unique<cBaseContents>(), "Base", {"Option"}},
        {std::make_unique<cSeContents>(),
         "Se",
         {"SeRequest:A", "SeRequestNo:A", "↓Se AtoB↓", "↑Se BtoA↑", "SeRequest:B", "SeRequestNo:B"}},
        {std::make_unique<cStreamContents>(),
         "Stream",
         {"StreamRequest:A", "StreamRequestNo:A", "↓Stream AtoB↓", "↑Stream BtoA↑", "StreamRequest:B",
          "StreamRequestNo:B"}},
        {std::make_unique<cPlaySeqSeContents>(),
         "Play SeqSe",
         {"SequenceSe:A", "↓SequenceSe AtoB↓", "↑SequenceSe BtoA↑", "SequenceSe:B"}},
        {std::make_unique<cStopSeqSeContents>(),
         "Stop SeqSe",
         {"StopGroupID:A", "↓StopGroupID AtoB↓", "↑StopGroupID BtoA↑", "StopGroupID:B"}},
        {std::make_unique<cCurveSetContents>(),
         "CurveSet",
         {"CurveSet:A", "↓CurveSet AtoB↓", "↑CurveSet BtoA↑", "CurveSet:B"}},
        {std::make_unique<cDirectionalSetContents>(),
         "DirectionalSet",
         {"DirectionalSet:A", "↓DirectionalSet AtoB↓", "↑DirectionalSet BtoA↑", "DirectionalSet:B"}},
        {std::make_unique<cReverbContents>(),
         "Reverb",
         {"Reverb:A", "ReverbID:A", "EffectNo:A", "FadeTime:A", "↓Reverb AtoB↓", "↑Reverb BtoA↑", "Reverb:B",
          "ReverbID:B", "EffectNo:B", "FadeTime:B"}},
        {std::make_unique<cEQContents>(),
         "EQ",
         {"EQ:A", "EQID:A", "FadeTime:A", "↓EQ AtoB↓", "↑EQ BtoA↑", "EQ:B", "EQID:B", "FadeTime:B"}},
        {std::make_unique<cSubMixerContents>(),
         "SubMixer",
         {"SubMixer:A", "SubMixerID:A", "↓SubMixer AtoB↓", "↑SubMixer BtoA↑", "SubMixer:B", "SubMixerID:B"}},
        {std::make_unique<cFreeWorkContents>(),
         "FreeWork",
         {"FreeWorkA", "FreeWork ↓AtoB↓", "FreeWork ↑BtoA↑", "FreeWorkB"}},
    };
    auto* r = new rSoundCurveSet;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(c.contents->mName.getText()), c.name);
        EXPECT_EQ(std::string(c.contents->mCategoryName.getText()), "SoundTrigger");
        VxPropertyList list;
        c.contents->registerProperties(&list);
        std::vector<std::string> names;
        for (u32 i = 0; i < list.getCount(); ++i) names.push_back(list.getAt(i)->getName());
        const auto use = std::find(names.begin(), names.end(), "Native");
        ASSERT_NE(use, names.end()) << "the zone contents' properties come first";
        EXPECT_EQ(std::vector<std::string>(use + 1, names.end()), c.own);
        if (c.own.size() < 4) continue;
        // Give side A something, fire "A to B", and side B holds it.
        c.contents->setResource(SIDE_A, r);
        if (auto* stop = dynamic_cast<cStopSeqSeContents*>(c.contents.get())) stop->mStopGroupID[SIDE_A][1] = 4;
        if (auto* work = dynamic_cast<cFreeWorkContents*>(c.contents.get())) work->mFreeWork[SIDE_A][0] = 7;
        const auto event = std::find_if(names.begin(), names.end(),
                                        [](const std::string& n) { return n.find("AtoB") != std::string::npos; });
        ASSERT_NE(event, names.end());
        EXPECT_FALSE(c.contents->hasSetting(SIDE_B));
        EXPECT_TRUE(list.getAt(static_cast<u32>(event - names.begin()))->invoke());
        EXPECT_TRUE(c.contents->hasSetting(SIDE_B));
    }
    r->release();
}

// The layout info shows the A side's sequence unit and its panel data.
TEST(SoundTriggerContents, TheLayoutInfoListsItsFields) {
    cSoundTriggerLayoutInfo info;
    VxPropertyList list;
    info.registerProperties(&list);
    std::vector<std::string> names;
    for (u32 i = 0; i < list.getCount(); ++i) names.push_back(list.getAt(i)->getName());
    const auto hit = std::find(names.begin(), names.end(), "mZoneHit");
    ASSERT_NE(hit, names.end());
    EXPECT_EQ(std::vector<std::string>(hit + 1, names.end()),
              (std::vector<std::string>{"mpUSequenceSe", "mPanelNormal", "mPanelType", "mContentsIndex"}));
    // Only a sequence unit is taken.
    auto* other = new rSoundCurveSet;
    info.setASequenceObject(other);
    EXPECT_EQ(info.getASequenceObject(), nullptr);
    other->release();
}

}  // namespace

}  // namespace sound_trigger_test
