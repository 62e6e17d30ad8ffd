// The grass effect base: binding a wind animation's tracks to a unit's float
// properties by name, stepping them, and the end of an animation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/scene/rGrassWind.h"
#include "engine/scene/uGrassEffect.h"

namespace {

// Drives uGrassEffect with wind animations built in memory. A key packs the frame from bit 17 up
// and a 16-bit value in bits 1 to 16, so 65535 is full scale. makeAnimation turns Track records
// into a resource, setResource binds its tracks to the float properties that Effect registers, and
// updateAnimation advances the frame by the mDeltaTime of sMain and writes the sampled values.
// Each test gives back its own reference with release once it is done.
u32 key(u32 frame, u32 value) { return frame << 17 | value << 1; }

struct Track {
    std::string name;
    f32 min, max;
    std::vector<u32> keys;
};

// A resource held by the test (one reference), its tracks built in memory.
rGrassWind* makeAnimation(const std::vector<Track>& tracks, u32 maxFrame = 10, bool loop = false,
                          bool autoDeath = false, u32 priority = 127) {
    auto* r = new rGrassWind;
    r->mMaxFrame = maxFrame;
    r->mLoop = loop;
    r->mAutoDeath = autoDeath;
    r->mPriority = priority;
    for (const Track& t : tracks) {
        auto* set = new rGrassWind::cParamSet;
        set->mName = t.name.c_str();
        set->mMin = t.min;
        set->mMax = t.max;
        set->setKeys(t.keys.data(), static_cast<u32>(t.keys.size()));
        r->mParamSetArray.push(set);
    }
    return r;
}

// Nested object whose properties are reached through the class property of Effect, so a track
// finds mInner by its bare name.
class Inner : public VxObject {
public:
    void registerProperties(VxPropertyList* list) override {
        list->addMember<VX_TYPE_F32>(this, "mInner", &mInner);
        list->addMember<VX_TYPE_F32>(this, "mNoBind", &mNoBind, VxProperty::ATTR_NOBIND);
    }
    f32 mInner = 0.0f;
    f32 mNoBind = 0.0f;
};

class Effect : public uGrassEffect {
public:
    void registerProperties(VxPropertyList* list) override {
        uGrassEffect::registerProperties(list);
        list->addMember<VX_TYPE_F32>(this, "mA", &mA);
        list->addMember<VX_TYPE_F32>(this, "mReadOnly", &mReadOnly, VxProperty::ATTR_READONLY);
        list->addMember<VX_TYPE_U32>(this, "mWord", &mWord);
        list->addMember<VX_TYPE_CLASS>(this, "mInnerObject", &mInnerObject);
    }
    f32 mA = -1.0f;
    // Starts outside the 0 to 1 range of the track aimed at it, so even a write of the lowest
    // value would show.
    f32 mReadOnly = -1.0f;
    u32 mWord = 0;
    Inner mInnerObject;
};

// A ramp from 0 at frame 0 to 1 at frame 10.
const std::vector<u32> kRamp = {key(0, 0), key(10, 65535)};

class GrassEffect : public ::testing::Test {
protected:
    // Declared before unit, so it is constructed first and destroyed last; updateAnimation takes
    // its time step from here without being handed it.
    sMain main;
    Effect unit;
};

TEST_F(GrassEffect, TracksBindByNameAndWriteTheirRange) {
    // Seven tracks, two bindings: the read-only and no-bind attributes, the u32 type, the
    // different case of "ma" and the unknown name each rule a track out.
    rGrassWind* r = makeAnimation({{"mA", 2.0f, 4.0f, kRamp},
                                   {"mInner", 10.0f, 20.0f, kRamp},
                                   {"mReadOnly", 0.0f, 1.0f, kRamp},
                                   {"mNoBind", 0.0f, 1.0f, kRamp},
                                   {"mWord", 0.0f, 1.0f, kRamp},
                                   {"ma", 0.0f, 1.0f, kRamp},
                                   {"nothing", 0.0f, 1.0f, kRamp}},
                                  100, false, false, 9);
    unit.setResource(r);
    EXPECT_EQ(unit.Priority, 9u);
    ASSERT_EQ(unit.mPlayer.getBindingCount(), 2u);
    // Frame 5 is halfway up the ramp: mA becomes 2 + 0.5 * (4 - 2) = 3 and mInner 10 + 0.5 * 10 =
    // 15.
    main.mDeltaTime = 5.0f;
    unit.updateAnimation();
    EXPECT_FLOAT_EQ(unit.mA, 3.0f);
    EXPECT_FLOAT_EQ(unit.mInnerObject.mInner, 15.0f);
    EXPECT_EQ(unit.mReadOnly, -1.0f);
    EXPECT_EQ(unit.mInnerObject.mNoBind, 0.0f);
    EXPECT_EQ(unit.mWord, 0u);
    r->release();
}

TEST_F(GrassEffect, SameNamedTracksBothBindAndTheLaterWins) {
    // With min equal to max the sampled value does not depend on the frame, so the result shows
    // only which track wrote last.
    rGrassWind* r = makeAnimation({{"mA", 1.0f, 1.0f, kRamp}, {"mA", 7.0f, 7.0f, kRamp}});
    unit.setResource(r);
    EXPECT_EQ(unit.mPlayer.getBindingCount(), 2u);
    unit.updateAnimation();
    EXPECT_EQ(unit.mA, 7.0f);
    r->release();
}

TEST_F(GrassEffect, TheEndOfAnAnimation) {
    struct Case {
        const char* name;
        u32 maxFrame;
        bool loop, autoDeath;
        f32 delta;
        u32 steps;
        f32 frame;
        bool killed;
    };
    // A step of 4 visits frames 4, 8 and 12. Without looping the frame stays at 12, past the
    // maximum of 10, and the last two of the five steps add nothing. With looping the overshoot is
    // dropped: 12 becomes 0, not 2.
    const Case cases[] = {
        // The frame never advances from 0; the first step kills.
        {"no frames", 0, false, true, 1.0f, 1, 0.0f, true},
        {"stops at the end", 10, false, false, 4.0f, 5, 12.0f, false},
        {"loops to exactly 0", 10, true, false, 4.0f, 3, 0.0f, false},
        {"loop and death together", 10, true, true, 4.0f, 3, 0.0f, true},
        {"not yet at the end", 10, true, true, 4.0f, 2, 8.0f, false},
    };
    for (const Case& c : cases) {
        // A fresh unit per case, because the frame survives a change of resource and would leak
        // into the next case.
        Effect e;
        rGrassWind* r = makeAnimation({{"mA", 0.0f, 10.0f, kRamp}}, c.maxFrame, c.loop, c.autoDeath);
        e.setResource(r);
        main.mDeltaTime = c.delta;
        for (u32 i = 0; i < c.steps; ++i) e.updateAnimation();
        EXPECT_EQ(e.mPlayer.mFrame, c.frame) << c.name;
        EXPECT_EQ(e.getState() == cUnit::STATE_DYING, c.killed) << c.name;
        r->release();
    }
}

// The second animation goes on from frame 3 to frame 6, where the ramp gives 0.6 and mA is 100 +
// 0.6 * 100 = 160. After null is set, an update changes neither the frame nor the property.
TEST_F(GrassEffect, ANewResourceKeepsTheFrameAndNullStopsTheAnimation) {
    rGrassWind* first = makeAnimation({{"mA", 0.0f, 10.0f, kRamp}}, 100);
    rGrassWind* second = makeAnimation({{"mA", 100.0f, 200.0f, kRamp}}, 100);
    unit.setResource(first);
    main.mDeltaTime = 3.0f;
    unit.updateAnimation();
    unit.setResource(second);
    EXPECT_EQ(unit.mPlayer.mFrame, 3.0f);
    unit.updateAnimation();
    EXPECT_FLOAT_EQ(unit.mA, 160.0f);
    // The unit holds one reference of its resource.
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(second->getRefCount(), 2);
    unit.setResource(nullptr);
    EXPECT_EQ(second->getRefCount(), 1);
    unit.updateAnimation();
    EXPECT_FLOAT_EQ(unit.mA, 160.0f);
    EXPECT_EQ(unit.mPlayer.mFrame, 6.0f);
    first->release();
    second->release();
}

TEST_F(GrassEffect, StartupBindsAgainAndPriorityIsAProperty) {
    rGrassWind* r = makeAnimation({{"mA", 0.0f, 10.0f, kRamp}});
    unit.setResource(r);
    // Added after binding, so the player does not see it until startup. It has no keys, which does
    // not stop it from binding; the test never steps the animation afterwards.
    r->mParamSetArray.push(new rGrassWind::cParamSet);
    static_cast<rGrassWind::cParamSet*>(r->mParamSetArray.get(1))->mName = "mInner";
    EXPECT_EQ(unit.mPlayer.getBindingCount(), 1u);
    unit.startup();
    // Two and not three: startup rebuilds the bindings instead of adding to those already there.
    EXPECT_EQ(unit.mPlayer.getBindingCount(), 2u);
    VxPropertyList list;
    unit.registerProperties(&list);
    // The property refers to the member itself, so setting it through the list changes the unit.
    list.findByName("Priority")->setU32(3);
    EXPECT_EQ(unit.Priority, 3u);
    EXPECT_EQ(list.findByName("mpResource")->getType() >= VX_TYPE_CUSTOM, true);
    unit.setResource(nullptr);
    r->release();
}

TEST_F(GrassEffect, BindingStopsAtThirtyTwoSlots) {
    std::vector<Track> tracks(40, Track{"mA", 0.0f, 1.0f, kRamp});
    // The 41st track comes after the slots are used up by the first 32 "mA" tracks. Its constant 5
    // would show at any frame, so mInner staying 0 proves it was left out.
    tracks.push_back({"mInner", 5.0f, 5.0f, kRamp});
    rGrassWind* r = makeAnimation(tracks);
    unit.setResource(r);
    EXPECT_EQ(unit.mPlayer.getBindingCount(), 32u);
    unit.updateAnimation();
    EXPECT_EQ(unit.mInnerObject.mInner, 0.0f);
    r->release();
}

}  // namespace
