// The sea battle's model units without their models: the battle ships'
// course, sway and shot, the clear ships' and creatures' swim, the Murk's
// actions and feet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelEmergencyCenterBattleShip.h"
#include "game/center/modes/uQelEmergencyCenterMurk.h"
#include "game/center/tests/CenterUnitFrames.h"

namespace {

struct UnitsFixture : center_units_test::UnitFrames {
    template <class T>
    T* add(T* u, u32 line = 12) {
        EXPECT_TRUE(units.addUnit(line, u, 0x400000));
        return u;
    }
};

TEST_F(UnitsFixture, ABattleShipSailsInToSixtyNineThenSwaysTenDegreesEitherSide) {
    auto* ship = add(new uQelEmergencyCenterBattleShipGarvo());
    frame();
    EXPECT_FALSE(ship->getDraw());
    frame();
    EXPECT_TRUE(ship->getDraw());  // shown from its second frame
    int frames = 2;
    f32 last = ship->mRadius;
    while (!ship->hasArrived() && frames < 2000) {
        frame();
        ++frames;
        if (!ship->hasArrived()) {
            EXPECT_LE(last - ship->mRadius, 0.1f + 1e-5f);
            last = ship->mRadius;
        }
    }
    ASSERT_TRUE(ship->hasArrived());
    EXPECT_GT(last - 0.1f, 69.0f);  // the frame before still had room
    EXPECT_FLOAT_EQ(ship->mRadius, 69.0f);
    const f32 base = ship->mBaseAngle;
    f32 lo = base, hi = base;
    for (int f = 0; f < 3000; ++f) {
        frame();
        lo = std::min(lo, ship->mAngle);
        hi = std::max(hi, ship->mAngle);
    }
    EXPECT_LT(lo, base - 9.5f);
    EXPECT_GT(lo, base - 11.5f);
    EXPECT_GT(hi, base + 9.5f);
    EXPECT_LT(hi, base + 11.5f);
}

TEST_F(UnitsFixture, AShotHitsOnceItsShellReachesTheCentreAndHoldsUntilIdle) {
    auto* ship = add(new uQelEmergencyCenterBattleShipTobin());
    while (!ship->hasArrived()) frame();
    ship->attack();
    int frames = 0;
    while (!ship->hasHit() && frames < 500) {
        frame();
        ++frames;
        if (ship->mActionCount == 1) {
            EXPECT_GT(std::hypot(ship->mShellPos[0], ship->mShellPos[1]), 10.0f);
        }
    }
    ASSERT_TRUE(ship->hasHit());
    EXPECT_LE(std::hypot(ship->mShellPos[0], ship->mShellPos[1]), 10.0f);
    EXPECT_GT(frames, 30);
    const s32 count = ship->mActionCount;
    ship->attack();  // again while attacking: no second shell
    EXPECT_EQ(ship->mActionCount, count);
    frame(10);
    EXPECT_TRUE(ship->hasHit());
    ship->setIdle();
    EXPECT_FALSE(ship->hasHit());
    EXPECT_TRUE(ship->isIdle());
}

TEST_F(UnitsFixture, ClearShipsAndCreaturesShowOnTheirSecondFrameAndCircleAfterTheSwimIn) {
    auto* ship = add(new uQelEmergencyCenterSalvageShip());
    auto* pelvo = add(new uQelEmergencyCenterPelvo());
    pelvo->mRadius = 57.0f;
    frame();
    EXPECT_FALSE(ship->getDraw());
    EXPECT_FALSE(pelvo->getDraw());
    EXPECT_FLOAT_EQ(pelvo->mPos.y, -57.0f);
    frame();
    EXPECT_TRUE(ship->getDraw());
    EXPECT_TRUE(pelvo->getDraw());
    frame(374);
    EXPECT_EQ(ship->mAction, 1);
    EXPECT_EQ(pelvo->mAction, 1);
    frame(10);
    EXPECT_NEAR(std::hypot(ship->mPos.x, ship->mPos.y), 65.0f, 1e-3f);
    EXPECT_NEAR(std::hypot(pelvo->mPos.x, pelvo->mPos.y), 57.0f, 1e-3f);
}

TEST_F(UnitsFixture, TheMurksActionsComeToTheirEndsWithoutItsModel) {
    VxRandom rng(3);
    auto* murk = add(new uQelEmergencyCenterMurk(&rng));
    frame();
    murk->appear();
    murk->hitReaction();
    EXPECT_FALSE(murk->isReady());
    murk->hitReaction();  // again while reacting: still reacting
    EXPECT_EQ(murk->mAction, 1);
    frame();
    EXPECT_TRUE(murk->isReady());
    murk->enterPinch();
    frame();
    EXPECT_TRUE(murk->isPinch());
    EXPECT_EQ(murk->mMotion, 3);  // back to the pinch idle
    murk->startInk();
    frame();
    EXPECT_NE(murk->mAction, 2);  // no feet: the ink motion at once
    frame(2);
    EXPECT_TRUE(murk->isReady());
    EXPECT_FALSE(murk->getDraw());  // the ink hides it
    murk->appear();
    murk->startDefeat();
    for (int f = 0; f < 5 && !murk->isDefeatOver(); ++f) frame();
    EXPECT_TRUE(murk->isDefeatOver());
}

TEST_F(UnitsFixture, WanderingFeetComeAfterTheirPauseAndSinkAgain) {
    VxRandom rng(11);
    auto* murk = add(new uQelEmergencyCenterMurk(&rng));
    frame();
    murk->appear();
    frame(121);
    auto count = [&] {
        int n = 0;
        for (const UnitLink& l : murk->mFoot) n += l.get() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(), 0);
    frame();
    EXPECT_GE(count(), 3);
    for (int f = 0; f < 200 && count() > 0; ++f) frame();
    EXPECT_EQ(count(), 0);
}

TEST_F(UnitsFixture, ABattleFootNextToAnotherIsNotPlacedAndItsSlotWaitsAgain) {
    VxRandom rng(7);
    auto* murk = add(new uQelEmergencyCenterMurk(&rng));
    frame();
    murk->appear();
    murk->setBattleStance(true);
    for (s32& c : murk->mBattleCount) c = 1000;
    murk->mBattleCount[0] = 1;
    VxRandom copy = rng;
    const u32 wait = copy.next();
    const f32 radius = uQelEmergencyCenterMurk::kBattleRadius[copy.next() & 7];
    const f32 angle = uQelEmergencyCenterMurk::kBattleAngle[copy.next() & 31];
    auto* other = add(new uQelEmergencyCenterMurkFoot(), 13);
    other->setup(0, radius + 10.0f, angle - 15.0f);  // inside both bounds
    murk->mBattleFoot[1] = other;
    frame();
    EXPECT_EQ(murk->mBattleFoot[0].get(), nullptr);
    EXPECT_EQ(murk->mBattleCount[0], 60 + 10 * static_cast<s32>(wait & 7));
}

}  // namespace

#include <string>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"
#include "engine/effect/uEffect.h"
#include "testing/TempTree.h"

namespace ship_effects_test {

// Empty effect lists in a temporary resource folder, loaded so that the
// ships' lookups find them.
struct EffectLists {
    testing_fs::TempTree tree;
    sResource resources;
    std::vector<cResource*> held;
    EffectLists() { resources.setRootDirectory(tree.root().c_str()); }
    ~EffectLists() {
        for (cResource* r : held) r->release();
    }
    void put(const char* path) {
        rEffectListWriter w;
        std::vector<u8> bytes;
        ASSERT_TRUE(w.build(&bytes));
        std::string file = path;
        for (char& c : file)
            if (c == '\\') c = '/';
        const std::string data(bytes.begin(), bytes.end());
        ASSERT_TRUE(tree.write("nativeDX11/" + file + ".efl", data));
        ASSERT_TRUE(tree.write("resource/" + file + ".efl", data));
        cResource* r = resources.getResource(&rEffectList::DTI, path, sResource::REQ_LOAD_NOW);
        ASSERT_NE(r, nullptr) << path;
        held.push_back(r);
    }
};

TEST_F(UnitsFixture, AShotStartsWithItsLaunchAndEndsWithItsHitAndEveryShipHasItsWake) {
    EffectLists lists;
    for (const char* p : {uQelEmergencyCenterBattleShip::kWakeList, uQelEmergencyCenterBattleShip::kLaunchList,
                          uQelEmergencyCenterBattleShip::kHitList, uQelEmergencyCenterClearShip::kWakeList})
        lists.put(p);
    auto* ship = add(new uQelEmergencyCenterBattleShipTobin());
    auto* clear = add(new uQelEmergencyCenterSalvageShip());
    UnitLink shipLink(ship), clearLink(clear);
    // An empty effect list plays out in its first frame: each effect is
    // seen in the move pass that makes it.
    units.update();
    ASSERT_NE(ship->mWake.get(), nullptr);
    EXPECT_EQ(ship->mWake.get()->getMoveLine(), 14u);
    EXPECT_NE(clear->mWake.get(), nullptr);
    EXPECT_NE(ship->mpLaunchList, nullptr);
    units.updatePassB();
    getUnitLinkList().refreshAll();
    while (!ship->hasArrived()) frame();
    ship->attack();
    units.update();
    EXPECT_NE(ship->mLaunchFx.get(), nullptr);
    EXPECT_EQ(ship->mHitFx.get(), nullptr);
    int n = 0;
    cUnit* hit = nullptr;
    while (!ship->hasHit() && n++ < 2000) {
        units.updatePassB();
        getUnitLinkList().refreshAll();
        units.update();
        if (ship->mHitFx.get()) hit = ship->mHitFx.get();
        if (hit) break;
    }
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getUnitGroup() & ~0xFFull, uQelEmergencyCenterBattleShip::kHitGroups);
    const VxVector4& at = static_cast<uEffect*>(hit)->mPos;
    EXPECT_LE(std::sqrt(at.x * at.x + at.y * at.y), 10.0f);
    units.updatePassB();
    getUnitLinkList().refreshAll();
    ship->kill();
    clear->kill();
    frame(3);
    units.deleteAllUnits();
}

TEST_F(UnitsFixture, TheMurksInkAndDefeatPlayTheirEffectsAndItsFeetSplash) {
    EffectLists lists;
    for (const char* p : uQelEmergencyCenterMurk::kListPath) lists.put(p);
    VxRandom random{3};
    auto* murk = add(new uQelEmergencyCenterMurk(&random));
    UnitLink link(murk);
    frame();
    for (rEffectList* l : murk->mpList) EXPECT_NE(l, nullptr);
    murk->appear();
    // The wandering feet come after 121 quiet frames, each with its splash.
    bool splashed = false;
    for (int f = 0; f < 200 && !splashed; ++f) {
        units.update();
        for (const UnitLink& l : murk->mFoot)
            if (auto* foot = static_cast<uQelEmergencyCenterMurkFoot*>(l.get()))
                splashed = splashed || foot->mSplash.get() != nullptr;
        units.updatePassB();
        getUnitLinkList().refreshAll();
    }
    EXPECT_TRUE(splashed);
    murk->startInk();
    bool inked = false;
    for (int f = 0; f < 400 && !inked; ++f) {
        units.update();
        inked = murk->mInkFx.get() != nullptr;
        units.updatePassB();
        getUnitLinkList().refreshAll();
    }
    EXPECT_TRUE(inked);
    murk->startDefeat();
    units.update();
    EXPECT_NE(murk->mDefeatFx.get(), nullptr);
    units.updatePassB();
    getUnitLinkList().refreshAll();
    int n = 0;
    while (!murk->isDefeatOver() && n++ < 100) frame();
    EXPECT_TRUE(murk->isDefeatOver());
    murk->kill();
    frame(3);
    units.deleteAllUnits();
}

}  // namespace ship_effects_test

#include <tuple>
#include <utility>

#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/rMotionListWriter.h"
#include "testing/AnimFixture.h"

namespace murk_ink_test {

// The Murk's model (one joint) and its motion list in a temporary resource
// folder: the four motions that every character of the built content has
// (0 stand, 1 hop, 2 turn, 3 nod), then the ink motion 8 when it is given a
// length.
struct MurkModel {
    testing_fs::TempTree tree;
    sResource resources;
    std::vector<cResource*> held;
    explicit MurkModel(u32 inkFrames) {
        resources.setRootDirectory(tree.root().c_str());
        std::vector<u8> model;
        EXPECT_TRUE(animtest::skeleton({{0, rModel::kNoJoint, {0.0f, 0.0f, 0.0f, 0.0f}}}).build(&model));
        put("chr/npc/murk/mod/murk_m0.mod", model, &rModel::DTI, "chr\\npc\\murk\\mod\\murk_m0");
        rMotionListWriter w;
        std::vector<rMotionListWriter::MotionDesc> motions(inkFrames ? 9 : 4);
        for (auto& [m, frames, loop] : {std::tuple{0u, 60u, 0}, {1u, 30u, -1}, {2u, 60u, 0}, {3u, 40u, -1}}) {
            motions[m].mFrameNum = frames;
            motions[m].mLoopFrame = loop;
        }
        if (inkFrames) motions[8].mFrameNum = inkFrames;
        for (u32 i = 0; i < motions.size(); ++i) EXPECT_TRUE(w.addMotion(i < 4 || i == 8 ? &motions[i] : nullptr));
        std::vector<u8> list;
        EXPECT_TRUE(w.build(&list));
        put("chr/npc/murk/mot_60fps/murk.lmt", list, &rMotionList::DTI, "chr\\npc\\murk\\mot_60fps\\murk");
    }
    ~MurkModel() {
        for (cResource* r : held) r->release();
    }
    void put(const std::string& file, const std::vector<u8>& bytes, const VxDTI* type, const char* path) {
        const std::string data(bytes.begin(), bytes.end());
        ASSERT_TRUE(tree.write("nativeDX11/" + file, data));
        ASSERT_TRUE(tree.write("resource/" + file, data));
        cResource* r = resources.getResource(type, path, sResource::REQ_LOAD_NOW);
        ASSERT_NE(r, nullptr) << path;
        held.push_back(r);
    }
};

// What a Murk shows of its ink, from the start of its ink motion until it
// is ready again (at most 400 frames): the frames in which the ink moment is
// reported, and the frame by which it is hidden (-1: never).
struct InkSeen {
    bool ready = false;
    int moments = 0;
    int hiddenAt = -1;
};
InkSeen playInk() {
    InkSeen seen;
    sUnit units{16, 32};
    VxRandom rng(3);
    auto* murk = new uQelEmergencyCenterMurk(&rng);
    EXPECT_TRUE(units.addUnit(12, murk, 0x400000));
    UnitLink link(murk);
    auto frame = [&] {
        units.update();
        units.updatePassB();
        getUnitLinkList().refreshAll();
    };
    frame();
    EXPECT_NE(murk->getModel(), nullptr);
    murk->appear();
    murk->startInk();
    frame();  // no feet: the ink motion starts
    EXPECT_EQ(murk->mAction, uQelEmergencyCenterMurk::ACTION_INK);
    for (int f = 1; f <= 400 && !murk->isReady(); ++f) {
        seen.moments += murk->isInkMoment() ? 1 : 0;
        frame();
        if (seen.hiddenAt < 0 && !murk->getDraw()) seen.hiddenAt = f;
    }
    seen.ready = murk->isReady();
    units.deleteAllUnits();
    return seen;
}

// The ink waits for its motion's frames 45 (the moment the center shows the
// ink) and 85 (the Murk sinks away); a motion list that lacks the ink motion
// or ends it sooner must not hold the Murk in its ink for good.
TEST(MurkInk, TheInkEndsWhateverTheMotionListHoldsOfItsMotion) {
    struct Case {
        const char* what;
        u32 inkFrames;  // 0: the list lacks the ink motion
        int moments;  // frames in which the ink moment is reported
        int inkedBy;  // frames after the ink motion starts by which the Murk is hidden
    };
    for (const Case& c : {Case{"without the ink motion", 0, 0, 1}, Case{"a short ink motion", 40, 0, 41},
                          Case{"the whole ink motion", 120, 1, 86}}) {
        SCOPED_TRACE(c.what);
        MurkModel model(c.inkFrames);
        const InkSeen seen = playInk();
        EXPECT_TRUE(seen.ready);
        EXPECT_EQ(seen.moments, c.moments);
        EXPECT_GT(seen.hiddenAt, 0);
        EXPECT_LE(seen.hiddenAt, c.inkedBy);
    }
}

// The built content's Murk has the whole ink: the center shows its ink
// once, and the Murk has sunk away by frame 85.
TEST(MurkInk, TheBuiltMurkShowsItsInkOnce) {
    sResource resources;
    resources.setRootDirectory(QEL_CONTENT_ROOT);
    std::vector<cResource*> held;
    for (auto [type, path] : {std::pair{&rModel::DTI, "chr\\npc\\murk\\mod\\murk_m0"},
                              {&rMotionList::DTI, "chr\\npc\\murk\\mot_60fps\\murk"}}) {
        cResource* r = resources.getResource(type, path, sResource::REQ_LOAD_NOW);
        ASSERT_NE(r, nullptr) << path;
        held.push_back(r);
    }
    const InkSeen seen = playInk();
    EXPECT_TRUE(seen.ready);
    EXPECT_EQ(seen.moments, 1);
    EXPECT_GT(seen.hiddenAt, 45);
    EXPECT_LE(seen.hiddenAt, 86);
    for (cResource* r : held) r->release();
}

}  // namespace murk_ink_test
