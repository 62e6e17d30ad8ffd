// Sound generators: which element of each group sounds and where, stop
// distances, moving a sound instead of restarting it, sequence units, and
// the position callback of the sounds a generator started.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSequenceSe.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundGenerator.h"
#include "engine/sound/uSoundSequenceSe.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/rZone.h"
#include "engine/zone/sZone.h"

namespace sound_generator_test {

namespace {

using namespace nSoundGenerator;

// One call to a generator hook. The request pointer is only compared, not owned, and the owner is
// the address of the group or element that asked.
struct Call {
    std::string op;
    cResource* request;
    s32 number;
    intptr_t owner;
    VxVector4 pos;
};

// Replaces the six hooks through which a generator starts, moves and stops sounds, so most tests
// need no sound system and can check the order of the calls as well as their content.
class RecordingGenerator : public uSoundGenerator {
public:
    std::vector<Call> calls;
    bool record = true;

protected:
    void startSe(cResource* r, s32 n, intptr_t o, const VxVector4& p) override {
        // With recording off the start goes on to the real generator and reaches the ring. Only
        // startSe has this switch; the other hooks always record.
        if (!record) return uSoundGenerator::startSe(r, n, o, p);
        calls.push_back({"se-start", r, n, o, p});
    }
    void moveSe(cResource* r, s32 n, intptr_t o, const VxVector4& p) override {
        calls.push_back({"se-move", r, n, o, p});
    }
    void stopSe(cResource* r, s32 n, intptr_t o) override { calls.push_back({"se-stop", r, n, o, {}}); }
    void startStream(cResource* r, s32 n, intptr_t o, const VxVector4& p) override {
        calls.push_back({"stream-start", r, n, o, p});
    }
    void moveStream(cResource* r, s32 n, intptr_t o, const VxVector4& p) override {
        calls.push_back({"stream-move", r, n, o, p});
    }
    void stopStream(cResource* r, s32 n, intptr_t o) override { calls.push_back({"stream-stop", r, n, o, {}}); }
};

// A sphere of radius 50 around (x, 50, 0), in group `group`, with contents
// list `list`.
struct Sphere {
    s32 group;
    f32 x;
    s32 list;
};

// Builds a zone by hand, gives it to a recording generator and moves a listener along x. Each test
// reads the calls of one step, and the slots (play infos) that remember what each group has
// sounding.
class SoundGenerator : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        mReqA = new rSoundRequest;
        mReqB = new rSoundRequest;
        mSeq = new rSoundSequenceSe;
    }
    void TearDown() override {
        // The generator goes first, since it works on the layout made from the zone, and the
        // resources are released last.
        mGen.reset();
        mUnits.reset();
        mZones.reset();
        if (mZone) mZone->release();
        mReqA->release();
        mReqB->release();
        mSeq->release();
        SoundTest::TearDown();
    }
    // Contents lists: 0 Se A number 1; 1 Se A number 1 with stop distance
    // 5; 2 Se B number 2; 3 a stream A number 3; 4 a sequence.
    void build(std::initializer_list<Sphere> spheres) {
        mZone = new rZone();
        mZone->mFlags |= rZone::FLAG_SHARED_POOL;
        for (int list = 0; list < 5; ++list) {
            auto* l = new nZone::cContentsPool::cContentsList(list);
            auto* base = new cBaseContents();
            // A list begins with base contents that carry the stop distance. Only list 1 has one,
            // and 0 means that distance never stops the sound.
            base->mStopDist = list == 1 ? 5.0f : 0.0f;
            l->mZoneContentsArray.push(base);
            if (list <= 2) {
                auto* se = new cSeContents();
                se->setRequest(list == 2 ? mReqB : mReqA);
                se->mSeRequestNo = list == 2 ? 2 : 1;
                l->mZoneContentsArray.push(se);
            } else if (list == 3) {
                auto* st = new cStreamContents();
                st->setRequest(mReqA);
                st->mStreamRequestNo = 3;
                l->mZoneContentsArray.push(st);
            } else {
                auto* sq = new cSeqSeContents();
                sq->setSequence(mSeq);
                l->mZoneContentsArray.push(sq);
            }
            mZone->mContentsPool.mContentsListArray.push(l);
        }
        std::vector<std::unique_ptr<rZone::cGroupManager>> groups;
        // Finds the group with this id or adds it at the end, so groups stand in the order in
        // which their ids first appear. The order matters, because the last group plays by other
        // rules.
        auto groupOf = [&](s32 id) {
            for (auto& g : groups)
                if (g->mGroupID == id) return g.get();
            groups.push_back(std::make_unique<rZone::cGroupManager>());
            groups.back()->mGroupID = id;
            return groups.back().get();
        };
        for (const Sphere& s : spheres) {
            auto e = std::make_unique<nZone::cLayoutElement>();
            e->setShapeType(nZone::ShapeInfoBase::TYPE_SPHERE);
            // Center and listener share the height 50, so distances run along x alone and a
            // sphere's surface lies at x - 50 and x + 50.
            e->getShapeInfo()->setCenterPos({s.x, 50.0f, 0.0f, 0.0f});
            e->mGroupID = s.group;
            e->mContentsPoolID = s.list;
            // Taken before the push below, so it equals the element's position in mElements, which
            // the group and the global list refer to. The unique id is 100 more: the second sphere
            // is 101.
            e->mIndex = static_cast<u32>(mZone->mElements.size());
            e->mUniqueID = 100 + e->mIndex;
            groupOf(s.group)->mMembers.push_back(e->mIndex);
            mZone->mGlobalList.push_back(e->mIndex);
            mZone->mElements.push_back(std::move(e));
        }
        for (auto& g : groups) mZone->mGroups.push_back(std::move(g));
        mGen = std::make_unique<RecordingGenerator>();
        mGen->mZoneListener.mPriorityRuleType = cZoneListener::RULE_ALL;
        // Comes after the groups and elements are complete, because the layout that group() and
        // element() look into is set up from the zone here.
        mGen->setZoneResource(mZone);
        ASSERT_NE(mGen->getZoneLayout(), nullptr);
    }
    // Drops the calls of earlier steps, moves the listener, steps the generator once and returns a
    // copy, so a later step does not change the result.
    std::vector<Call> at(f32 x) {
        mGen->calls.clear();
        mGen->setListenerPos({x, 50.0f, 0.0f, 0.0f});
        mGen->move();
        return mGen->calls;
    }
    uSoundGenerator::cGeneratorGroupManager* group(u32 g) {
        return static_cast<uSoundGenerator::cGeneratorGroupManager*>(mGen->getZoneLayout()->getGroup(g));
    }
    nZone::cLayoutElement* element(u32 i) { return mGen->getZoneLayout()->getElement(i); }

    std::unique_ptr<sZone> mZones = std::make_unique<sZone>();
    // Stays empty except in the sequence test, which needs a unit system for the generator to put
    // its unit into.
    std::unique_ptr<sUnit> mUnits;
    rZone* mZone = nullptr;
    rSoundRequest* mReqA = nullptr;
    rSoundRequest* mReqB = nullptr;
    rSoundSequenceSe* mSeq = nullptr;
    std::unique_ptr<RecordingGenerator> mGen;
};

}  // namespace

TEST_F(SoundGenerator, AGroupSoundsTheElementTheListenerIsInElseTheNearest) {
    // Group 1: two overlapping spheres and a far one; group 2 (the last): one.
    build({{1, 0.0f, 0}, {1, 20.0f, 2}, {1, 400.0f, 2}, {2, 1000.0f, 2}});
    // A group that is not the last has one slot for its three elements, so only one of them sounds
    // at a time.
    EXPECT_EQ(group(0)->getPlayInfoCount(), 1u);
    const intptr_t owner1 = reinterpret_cast<intptr_t>(group(0));

    // 10 lies inside both the first sphere (-50 to 50) and the second (-30 to 70); the first in
    // the list wins. Inside a sphere the sound is placed at the listener, outside at the nearest
    // surface point, here 1000 - 50 = 950.
    std::vector<Call> c = at(10.0f);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].op, "se-start");
    EXPECT_EQ(c[0].request, mReqA) << "the first of the group's list that holds the listener";
    EXPECT_EQ(c[0].owner, owner1);
    EXPECT_FLOAT_EQ(c[0].pos.x, 10.0f);
    EXPECT_EQ(c[1].request, mReqB) << "the last group sounds its element at its nearest point";
    EXPECT_FLOAT_EQ(c[1].pos.x, 950.0f);
    EXPECT_EQ(group(0)->getPlayInfo(0)->mLayoutUniqueId, 100);

    // Outside all: the nearest (the far one at 400) sounds at its surface;
    // stop distance 0 never stops it.
    c = at(300.0f);
    ASSERT_GE(c.size(), 2u);
    // The request changes from A to B, so the old sound is stopped before the new one starts in
    // the same slot. From 300 the far sphere's surface is 50 away, the second one's 230.
    EXPECT_EQ(c[0].op, "se-stop");
    EXPECT_EQ(c[0].request, mReqA);
    EXPECT_EQ(c[1].op, "se-start");
    EXPECT_EQ(c[1].request, mReqB);
    EXPECT_FLOAT_EQ(c[1].pos.x, 350.0f);
    EXPECT_EQ(group(0)->getPlayInfo(0)->mLayoutUniqueId, 102);

    // From the far one to the second sphere: same request and number, so
    // the sound moves instead of restarting.
    c = at(70.0f);
    // The last group adds calls of its own behind these, so only a minimum count is asked for.
    ASSERT_GE(c.size(), 1u);
    EXPECT_EQ(c[0].op, "se-move");
    EXPECT_FLOAT_EQ(c[0].pos.x, 70.0f);
    EXPECT_EQ(group(0)->getPlayInfo(0)->mLayoutUniqueId, 101);
}

TEST_F(SoundGenerator, BeyondTheStopDistanceTheSoundStopsAndTheSlotFrees) {
    // The second group is there so that group 1 is not the last one, and it lies too far off to
    // matter. List 1 gives group 1 a stop distance of 5.
    build({{1, 0.0f, 1}, {2, 5000.0f, 0}});
    std::vector<Call> c = at(10.0f);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0].op, "se-start");
    c = at(56.0f);  // the nearest point is 6 away
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0].op, "se-stop");
    // -1 marks a free slot, which is what lets the sound start again when the listener comes back.
    EXPECT_EQ(group(0)->getPlayInfo(0)->mLayoutUniqueId, -1);
    c = at(57.0f);
    // The other group may still post calls, so only those with this group's address as owner are
    // ruled out.
    for (const Call& k : c) EXPECT_NE(k.owner, reinterpret_cast<intptr_t>(group(0))) << "nothing plays in the slot";
    c = at(54.0f);  // 4 away: starts again
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0].op, "se-start");
    EXPECT_FLOAT_EQ(c[0].pos.x, 50.0f);
}

TEST_F(SoundGenerator, ASingleGroupIsTheLastAndSoundsEveryElement) {
    // Group -1 holds the elements without a group. As the only group it is also the last, so each
    // element gets a slot and sounds at the same time as the others.
    build({{-1, 0.0f, 0}, {-1, 300.0f, 2}, {-1, 600.0f, 3}});
    ASSERT_EQ(group(0)->getPlayInfoCount(), 3u) << "one slot per element of the ungrouped elements";
    std::vector<Call> c = at(0.0f);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].op, "se-start");
    EXPECT_EQ(c[0].owner, reinterpret_cast<intptr_t>(element(0))) << "ungrouped elements request for themselves";
    EXPECT_EQ(c[1].op, "se-start");
    // The second sphere spans 250 to 350, so from 0 its nearest point is 250.
    EXPECT_FLOAT_EQ(c[1].pos.x, 250.0f);
    EXPECT_EQ(c[2].op, "stream-start");
    EXPECT_EQ(c[2].number, 3);

    // The stream keeps playing where it is: its position follows.
    c = at(100.0f);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[2].op, "stream-move");

    // StopAll stops every slot's sounds.
    mGen->calls.clear();
    mGen->stopAll();
    std::vector<std::string> ops;
    // The stops come in slot order, and each uses the hook of its own kind, sound effect or
    // stream.
    for (const Call& k : mGen->calls) ops.push_back(k.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"se-stop", "se-stop", "stream-stop"}));

    // A disabled group sounds nothing.
    group(0)->mFlgEnable = false;
    // The listener is back inside the first sphere, where an enabled group would start its sound
    // again.
    EXPECT_TRUE(at(0.0f).empty());
}

TEST_F(SoundGenerator, SequencesRunThroughAUnitOfTheSlot) {
    // Must exist before the first step, because the generator creates a sequence unit in it.
    mUnits = std::make_unique<sUnit>();
    build({{-1, 0.0f, 4}});
    at(10.0f);
    uSoundSequenceSe* unit = group(0)->getPlayInfo(0)->mpUSequenceSe;
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getMoveLine(), 0u);
    EXPECT_EQ(unit->getSequence(), mSeq);
    EXPECT_EQ(unit->mSeqState, uSoundSequenceSe::STATE_PLAYING);
    EXPECT_EQ(unit->mRequestMode, uSoundSequenceSe::MODE_AT_CALL_POS);
    // Inside the sphere the call position is that of the listener, and it follows to 20 in the
    // next step without a new unit.
    EXPECT_FLOAT_EQ(unit->mCallPos.x, 10.0f);

    at(20.0f);
    EXPECT_EQ(group(0)->getPlayInfo(0)->mpUSequenceSe, unit) << "the slot keeps its unit";
    EXPECT_FLOAT_EQ(unit->mCallPos.x, 20.0f);

    mGen->stopAll();
    // The unit has not been moved since, so the STOP is still to be seen; its next move would post
    // the releases and go idle.
    EXPECT_EQ(unit->mSeqState, uSoundSequenceSe::STATE_STOP);

    // A unit that dies frees the slot.
    unit->kill();
    mGen->movePassC();
    EXPECT_EQ(group(0)->getPlayInfo(0)->mpUSequenceSe, nullptr);
    EXPECT_EQ(group(0)->getPlayInfo(0)->mLayoutUniqueId, -1);
}

TEST_F(SoundGenerator, ThePositionCallbackNeverReachesAGoneGenerator) {
    // This test needs a real sound system, since the start has to reach the ring with its callback
    // attached.
    make(2);
    build({{-1, 0.0f, 0}});
    mGen->record = false;
    at(0.0f);
    struct Seen {
        sSound::VoiceCallback callback = nullptr;
        void* data = nullptr;
        u32 count = 0;
    } seen;
    // The visitor is a plain function with a user pointer, so the lambda captures nothing and
    // hands its findings back through the struct.
    mSound->forEachQueuedSePlay(
        [](const sSound::SeEntry& e, void* user) {
            auto* out = static_cast<Seen*>(user);
            out->callback = e.mCallback;
            out->data = e.mCallbackData;
            ++out->count;
        },
        &seen);
    ASSERT_EQ(seen.count, 1u);
    ASSERT_NE(seen.callback, nullptr);
    EXPECT_EQ(seen.data, mGen.get());

    sSound::SeVoice* voice = mSound->getSeVoice(0);
    // A marker value: a callback that adjusted the voice would overwrite the 0.25.
    voice->mDryLevel = 0.25f;
    sSound::VoiceHandle handle{voice};
    seen.callback(&handle, seen.data);  // no unit system: nothing to ask
    EXPECT_FLOAT_EQ(voice->mDryLevel, 0.25f);
    // From here on seen.data is the address of a destroyed generator, just as a voice that
    // outlives its generator would hold it. The call must return without using it and leave the
    // level alone.
    mGen.reset();
    seen.callback(&handle, seen.data);
    EXPECT_FLOAT_EQ(voice->mDryLevel, 0.25f);
}

}  // namespace sound_generator_test
