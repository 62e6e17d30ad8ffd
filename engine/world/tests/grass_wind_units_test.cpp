// Grass wind units: the waves they blow, their phase, parents, bounds and
// origin shifts, and the swing parameters that vary their rhythm.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/rGrassWind.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uGrassWind.h"
#include "engine/scene/uWind.h"

namespace grass_wind_units_test {

namespace {

using Swing = uGrassWind::cSwingParameters;

VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }

// Leaves w out, so tests that care about it check it on their own.
void expectNear(const VxVector4& a, const VxVector4& b, const char* what, f32 eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

class GrassWinds : public ::testing::Test {
protected:
    // Winds and swings take the frame length from here; for a swing it is mDeltaTime / mFps
    // seconds. A new one for each test keeps changed rates from leaking into the next.
    sMain main;
};

TEST_F(GrassWinds, PointWindFadesToItsRadius) {
    // f = 0 and phi = pi/2 put every distance on a crest: 2A(1 - r/R).
    uGrassWindPoint w(v(1.0f, 0.0f, 0.0f), 10.0f);
    w.mAmplification = 3.0f;
    w.mFrequency = 0.0f;
    w.mElapsedPhase = kVxHalfPi;
    w.movePassB();
    // With A = 3 the peak is 6. At distance 5 of 10 that leaves 6 * 0.5 = 3, at 2.5 it leaves 6 *
    // 0.75 = 4.5. In the centre the offset has no direction, so the force is zero although the
    // fade there is at its strongest.
    struct Case {
        const char* name;
        VxVector4 at, force;
    } cases[] = {
        {"centre: raw zero offset", v(1, 0, 0), v(0, 0, 0)},
        {"half way", v(6, 0, 0), v(3, 0, 0)},
        {"other side", v(1, -2.5f, 0), v(0, -4.5f, 0)},
        {"at the radius", v(1, 0, 10), v(0, 0, 0)},
        {"beyond", v(-20, 0, 0), v(0, 0, 0)},
    };
    for (const Case& c : cases) {
        expectNear(w.getForceAt(c.at), c.force, c.name);
        EXPECT_EQ(w.getForceAt(c.at).w, 0.0f);
    }
    // The offset (0, 4, 0) comes back at unit length, while a zero offset stays zero instead of
    // being divided by its length.
    expectNear(w.getDirectionAt(v(1, 4, 0)), v(0, 1, 0), "direction");
    expectNear(w.getDirectionAt(v(1, 0, 0)), v(0, 0, 0), "direction at the centre");
    expectNear(w.getShapeA(), v(1, 0, 0), "shape centre");
    EXPECT_EQ(w.getShapeA().w, 10.0f);
    EXPECT_EQ(w.getShapeB().x, 0.0f);
    VxAABB box;
    ASSERT_TRUE(w.getBounds(&box));
    expectNear(box.minpos, v(-9, -10, -10), "bounds min");
    expectNear(box.maxpos, v(11, 10, 10), "bounds max");
    VxVector4 sphere;
    ASSERT_TRUE(w.getBoundingSphere(&sphere));
    // The sphere encloses the box, not the wind's own radius: half extents of 10 on three axes
    // give sqrt(3 * 100), about 17.3.
    EXPECT_NEAR(sphere.w, std::sqrt(300.0f), 1e-3f);
}

TEST_F(GrassWinds, LineWindRadiusFollowsTheSegment) {
    uGrassWindLine w(v(0, 0, 0), v(10, 0, 0), 2.0f);
    w.mHeadAttenuation = 6.0f;
    w.mAmplification = 1.0f;
    w.mFrequency = 0.0f;
    w.mElapsedPhase = kVxHalfPi;
    w.movePassB();
    // t is the nearest place on the segment, held between 0 and 1. Over the middle, t = 0.5 gives
    // R = 4, and r = 2 leaves 2 * (1 - 2 / 4) = 1. Past the head t stays 1, so r = 3 is measured
    // from the head against R = 6, again 1. At (5, 4, 0) r equals R and the force is gone.
    struct Case {
        const char* name;
        VxVector4 at, force;
    } cases[] = {
        // Radius 2 + 4t; magnitude 2 (1 - r / R(t)).
        {"over the tail", v(0, 1, 0), v(0, 1, 0)},
        {"over the middle", v(5, 0, 2), v(0, 0, 1.0f)},
        {"over the head", v(10, -3, 0), v(0, -1, 0)},
        {"past the head, from the head", v(13, 0, 0), v(1, 0, 0)},
        {"before the tail, from the tail", v(-1, 0, 0), v(-1, 0, 0)},
        {"outside the middle radius", v(5, 4, 0), v(0, 0, 0)},
    };
    for (const Case& c : cases) expectNear(w.getForceAt(c.at), c.force, c.name);
    const VxVector4 a = w.getShapeA(), b = w.getShapeB();
    EXPECT_EQ(a.w, 2.0f);
    expectNear(v(b.x, b.y, b.z), v(10, 0, 0), "tail to head");
    // The difference of the two radii, 6 - 2, not the head radius itself.
    EXPECT_EQ(b.w, 4.0f);
    VxAABB box;
    ASSERT_TRUE(w.getBounds(&box));
    // Each end counts with its own radius: x runs from 0 - 2 to 10 + 6, while y and z take the
    // larger radius, 6.
    expectNear(box.minpos, v(-2, -6, -6), "bounds min");
    expectNear(box.maxpos, v(16, 6, 6), "bounds max");

    // A segment of no length measures from its end.
    uGrassWindLine dot(v(1, 1, 1), v(1, 1, 1), 4.0f);
    dot.mFrequency = 0.0f;
    dot.mElapsedPhase = kVxHalfPi;
    dot.mAmplification = 1.0f;
    dot.movePassB();
    // At distance 2 with radius 4 the force is 2 * (1 - 2 / 4) = 1 along x. Finding t must not
    // divide by the segment's zero length.
    expectNear(dot.getForceAt(v(3, 1, 1)), v(1, 0, 0), "zero-length segment");
}

TEST_F(GrassWinds, DirectionWindIsAPlaneWaveScaledByItsDirection) {
    uGrassWindDirection unit(v(0, 0, 1));
    uGrassWindDirection twice(v(0, 0, 2));
    for (uGrassWindDirection* w : {&unit, &twice}) {
        w->mAmplification = 1.0f;
        w->mFrequency = 0.5f;
        w->mElapsedPhase = 0.25f;
    }
    for (f32 z : {-3.0f, 0.0f, 1.0f, 7.5f}) {
        // Length 2 doubles the force and the spatial frequency.
        const VxVector4 a = unit.getForceAt(v(0, 0, 2 * z)), b = twice.getForceAt(v(0, 0, z));
        EXPECT_NEAR(b.z, 2 * a.z, 1e-5f) << z;
        EXPECT_NEAR(a.z, std::sin(0.5f * 2 * z + 0.25f) + 1.0f, 1e-5f) << z;
    }
    expectNear(twice.getDirectionAt(v(5, 5, 5)), v(0, 0, 2), "direction as stored");
    VxAABB box;
    // A plane wave has no edge of its own, so the box is a fixed one reaching out to 10000.
    ASSERT_TRUE(unit.getBounds(&box));
    EXPECT_EQ(box.maxpos.x, 10000.0f);
    EXPECT_EQ(box.minpos.z, -10000.0f);

    // An origin shift keeps the wave fixed in the world.
    const VxVector4 world = v(3, 1, 4);
    const VxVector4 offset = v(2, 0, -9);
    const f32 before = unit.getForceAt(world).z;
    // Only z counts for this direction. Moving z from 4 to -5 lowers the argument by 0.5 * 9 =
    // 4.5, which the shift has to make up so that the same place in the world feels the same
    // force.
    unit.shiftOrigin(offset, offset);
    EXPECT_NEAR(unit.getForceAt(vxAdd(world, offset)).z, before, 1e-4f);
}

TEST_F(GrassWinds, PhaseAdvance) {
    main.mFps = 30.0f;
    struct Case {
        const char* name;
        f32 delta, phase;
        u32 frames;
        f32 expected;
    } cases[] = {
        {"one second", 1.0f, 1.5f, 30, 1.5f},
        {"paused line", 0.0f, 1.5f, 30, 0.0f},
        {"backwards runs negative", 1.0f, -1.5f, 30, -1.5f},
        {"wraps keeping the sign", 3.0f, -1.0f, 80, std::fmod(-8.0f, kVxTwoPi)},
    };
    // Each move adds mPhase * mDeltaTime / mFps, using the wind's own mDeltaTime. The last case
    // reaches -1 * 3 * 80 / 30 = -8 and is wrapped as fmod does it, to about -1.72, not into the
    // positive range.
    for (const Case& c : cases) {
        uGrassWindLine w;
        w.mDeltaTime = c.delta;
        w.mPhase = c.phase;
        for (u32 i = 0; i < c.frames; ++i) w.move();
        EXPECT_NEAR(w.mElapsedPhase, c.expected, 1e-4f) << c.name;
    }
    // The direction and point winds scale the advance by the swing's
    // current speed: a frame longer than 0.1 s takes the targets at once.
    uGrassWindDirection d;
    // Two separate values: the one in main gives the swing a frame of 6 / 30 = 0.2 s, the one in
    // the wind scales its phase step.
    main.mDeltaTime = 6.0f;
    d.mDeltaTime = 6.0f;
    d.mPhase = 2.0f;
    d.move();
    // The speed is read after the move, so this holds only if move() updates the swing before it
    // advances the phase.
    EXPECT_NEAR(d.mElapsedPhase, 0.2f * 2.0f * d.mParam.mCurrentPhaseSpeed, 1e-5f);
    EXPECT_EQ(d.mParam.mCurrentPhaseSpeed, d.mParam.mPhaseSpeed);
}

TEST_F(GrassWinds, ParentsPlaceThePointsAndTheirDeathKillsTheWind) {
    uCoord parent;
    parent.mPos = v(100, 0, 0);
    parent.updateLocalMatrix();
    parent.updateWorldMatrix();
    uGrassWindPoint point(v(1, 2, 3), 5.0f);
    uGrassWindLine line(v(0, 0, 0), v(0, 10, 0), 1.0f);
    point.setParent(&parent);
    line.setParent(&parent);
    point.movePassB();
    line.movePassB();
    expectNear(point.getShapeA(), v(101, 2, 3), "point through the parent");
    expectNear(line.getShapeA(), v(100, 0, 0), "tail through the parent");
    // Shifts move only unparented points.
    point.shiftOrigin(v(1, 1, 1), v(0, 0, 0));
    expectNear(point.mPoint, v(1, 2, 3), "parented point kept");

    // The next movePassB notices the dead parent, clears the pointer and kills the wind in the
    // same pass.
    parent.kill();
    point.movePassB();
    line.movePassB();
    for (cUnit* u : {static_cast<cUnit*>(&point), static_cast<cUnit*>(&line)})
        EXPECT_EQ(u->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(point.getParent(), nullptr);
    // For that pass the local points are the world points.
    expectNear(point.getShapeA(), v(1, 2, 3), "local point");
    expectNear(line.getShapeA(), v(0, 0, 0), "local tail");
    // With the parent gone the point is in world space and has to follow the shift. The second
    // argument is zero, so the whole move comes from the first.
    point.shiftOrigin(v(1, 1, 1), v(0, 0, 0));
    expectNear(point.mPoint, v(2, 3, 4), "unparented point moves");
}

TEST_F(GrassWinds, GlobalWindRelaysItsFieldOnly) {
    uGrassWindGlobal g;
    expectNear(g.getForceAt(v(1, 2, 3)), v(0, 0, 0), "no field");
    uWind field;
    g.setWind(&field);
    EXPECT_EQ(g.getWind(), &field);
    field.kill();
    // The pointer to a dying field is dropped during move(), so a wind that is not moved would go
    // on holding it.
    g.move();
    EXPECT_EQ(g.getWind(), nullptr);

    // Neither the phase nor an attached animation advances.
    rGrassWind* r = new rGrassWind;
    auto* track = new rGrassWind::cParamSet;
    track->mName = "mAmplification";
    // Frame 0 with value 0 and frame 10 with value 65535, so a running animation would take the
    // amplification away from its default.
    const u32 keys[] = {0u, 10u << 17 | 65535u << 1};
    track->setKeys(keys, 2);
    r->mParamSetArray.push(track);
    g.setResource(r);
    g.mPhase = 3.0f;
    for (int i = 0; i < 5; ++i) g.move();
    EXPECT_EQ(g.mElapsedPhase, 0.0f);
    EXPECT_EQ(g.mAmplification, 100.0f);
    // Shows that the track did bind to the wind; the unchanged amplification is therefore due to
    // move() not playing it.
    EXPECT_EQ(g.mPlayer.getBindingCount(), 1u);
    g.setResource(nullptr);
    r->release();
}

TEST_F(GrassWinds, KindsSortKeysAndDefaults) {
    uGrassWindDirection d;
    uGrassWindGlobal g;
    uGrassWindLine l;
    uGrassWindPoint p;
    struct Case {
        uGrassWind* wind;
        u32 kind, category;
        bool proxy;
    } cases[] = {{&d, 1, 8, false}, {&g, 0, 7, false}, {&l, 4, 7, true}, {&p, 2, 7, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.wind->mWindKind, c.kind);
        // Only the low byte takes part in the order: 0xF0 = 240 gives 255 - 240 = 15, and bit 8 is
        // dropped. A higher low byte sorts earlier.
        c.wind->Priority = 0x1F0;
        u32 category = 0, order = 0;
        c.wind->getSortKey(&category, &order);
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(order, 255u - 0xF0u);
        EXPECT_EQ(c.wind->getSceneProxy() != nullptr, c.proxy);
        EXPECT_EQ(c.wind->mAmplification, 100.0f);
        EXPECT_EQ(c.wind->mWindGroup, 1u);
    }
    EXPECT_EQ(d.mDirection.z, 1.0f);
    EXPECT_EQ(l.mHeadAttenuation, 100.0f);
    EXPECT_EQ(l.mTailAttenuation, 100.0f);
    EXPECT_EQ(p.mAttenuation, 100.0f);
    // Filled beforehand so that a write by the refusing getBounds would be seen.
    VxAABB untouched{v(7, 7, 7), v(8, 8, 8)};
    EXPECT_FALSE(g.getBounds(&untouched));
    EXPECT_EQ(untouched.minpos.x, 7.0f);
    // Created through the class record, with a property list that names
    // the embedded swing parameters.
    VxObject* made = uGrassWindPoint::DTI.newInstance();
    ASSERT_NE(made, nullptr);
    VxPropertyList list;
    // The list has to hold the wind's own fields together with those of its base classes.
    made->registerProperties(&list);
    for (const char* name : {"mPoint", "mAttenuation", "mpParent", "mParentNo", "mParam", "mAmplification",
                             "mWindGroup", "Priority", "mpResource"})
        EXPECT_NE(list.findByName(name), nullptr) << name;
    delete made;
}

TEST_F(GrassWinds, AnimationDrivesTheWindAndItsSwingButNotTheCurrentSpeeds) {
    rGrassWind* r = new rGrassWind;
    for (const char* name : {"mAmplification", "mModelAmp", "mCurrentPhaseSpeed"}) {
        auto* track = new rGrassWind::cParamSet;
        track->mName = name;
        // Equal limits make any key evaluate to 5, so the result does not depend on the frame
        // reached.
        track->mMin = 5.0f;
        track->mMax = 5.0f;
        const u32 keys[] = {0u};
        track->setKeys(keys, 1);
        r->mParamSetArray.push(track);
    }
    uGrassWindPoint p;
    p.setResource(r);
    // Three tracks but two bindings: mModelAmp is found inside the embedded swing, whereas
    // mCurrentPhaseSpeed is refused because the swing computes it itself.
    EXPECT_EQ(p.mPlayer.getBindingCount(), 2u);
    p.move();
    EXPECT_EQ(p.mAmplification, 5.0f);
    EXPECT_EQ(p.mParam.mModelAmp, 5.0f);
    EXPECT_NE(p.mParam.mCurrentPhaseSpeed, 5.0f);
    p.setResource(nullptr);
    r->release();
}

// ---------------------------------------------------------------- swing

TEST_F(GrassWinds, SwingDrawsTargetsOnItsInterval) {
    Swing s;
    main.mFps = 60.0f;
    s.update(1.0f, 1.0f);  // timer 1 + 1/60 passes the interval at once
    // The interval of 1 is subtracted rather than the timer reset, so the remainder carries over
    // to the next draw.
    EXPECT_NEAR(s.mNoiseTimer, 1.0f / 60.0f, 1e-6f);
    const f32 first = s.mPhaseSpeed;
    EXPECT_GE(first, 0.0f);
    EXPECT_LE(first, 1.0f);
    s.update(1.0f, 1.0f);
    EXPECT_EQ(s.mPhaseSpeed, first);  // no draw before the interval

    // Easing: rises by 0.6 h, falls by 0.05 h; may step past the target.
    Swing e;
    // Starting the timer at 0 keeps update() from drawing, so the targets set by hand here stay in
    // force.
    e.mNoiseTimer = 0.0f;
    e.mPhaseSpeed = 1.0f;
    e.mPhaseSpeed2 = 0.0f;
    e.mCurrentPhaseSpeed2 = 0.5f;
    e.update(1.0f, 1.0f);
    // One frame of 1 / 60 s raises the first speed by 0.01 and lowers the second from 0.5 to about
    // 0.49917.
    EXPECT_NEAR(e.mCurrentPhaseSpeed, 0.6f / 60.0f, 1e-7f);
    EXPECT_NEAR(e.mCurrentPhaseSpeed2, 0.5f - 0.05f / 60.0f, 1e-7f);

    // A frame longer than 0.1 s takes the targets at once.
    main.mDeltaTime = 7.0f;
    e.update(1.0f, 1.0f);
    EXPECT_EQ(e.mCurrentPhaseSpeed, e.mPhaseSpeed);
    EXPECT_EQ(e.mCurrentPhaseSpeed2, e.mPhaseSpeed2);

    // An interval shorter than a frame draws every frame; the timer grows.
    main.mDeltaTime = 1.0f;
    Swing fast;
    fast.mUpdateInterval = 0.005f;
    fast.mUseLogistic = true;
    std::set<f32> drawn;
    // Each update makes one draw and takes off one interval, even when several have passed. The
    // timer gains 1 / 60 - 0.005 a frame and ends near 1.0583; five distinct values in the set
    // mean five draws.
    for (int i = 0; i < 5; ++i) {
        fast.update(1.0f, 1.0f);
        drawn.insert(fast.mPhaseSpeed);
    }
    EXPECT_EQ(drawn.size(), 5u);
    EXPECT_NEAR(fast.mNoiseTimer, 1.0f + 5 * (1.0f / 60.0f - 0.005f), 1e-5f);
}

TEST_F(GrassWinds, SwingTargetsStayInTheUnitRange) {
    for (bool logistic : {false, true}) {
        for (f32 noise : {0.5f, 3.0f}) {
            Swing s;
            s.mUseLogistic = logistic;
            s.mNoiseRate = noise;
            s.mNoiseRate2 = noise;
            bool low = false, high = false;
            for (int i = 0; i < 200; ++i) {
                // Put past the interval before each call, so that every updateNoise() draws new
                // targets.
                s.mNoiseTimer = 2.0f;
                s.updateNoise();
                for (f32 t : {s.mPhaseSpeed, s.mPhaseSpeed2}) {
                    EXPECT_GE(t, 0.0f);
                    EXPECT_LE(t, 1.0f);
                    // Exact comparison works because a target cut to the range lands on precisely
                    // 0 or 1.
                    low |= t == 0.0f;
                    high |= t == 1.0f;
                }
                if (logistic) {
                    // The ends are excluded because a logistic map that reaches 0 or 1 yields 0
                    // from then on and would stop varying.
                    EXPECT_GT(s.mLogisticValue1, 0.0f);
                    EXPECT_LT(s.mLogisticValue1, 1.0f);
                }
            }
            // Wide noise is cut at both ends.
            if (noise > 1.0f) {
                EXPECT_TRUE(low && high) << logistic;
            }
        }
    }
    // The two maps start apart and stay apart.
    Swing s;
    s.mUseLogistic = true;
    int same = 0;
    for (int i = 0; i < 50; ++i) {
        s.mNoiseTimer = 2.0f;
        s.updateNoise();
        // The comparison adds 1 for each step on which the two maps agree.
        same += s.mLogisticValue1 == s.mLogisticValue2;
    }
    EXPECT_EQ(same, 0);
}

TEST_F(GrassWinds, SwingAtAPoint) {
    Swing s;
    s.mModelAmp = 2.0f;
    s.mBias = 0.5f;
    s.mUseInterpolateSpeed = false;
    s.mUseLogistic = true;
    main.mDeltaTime = 1.0f;
    s.update(2.0f, 3.0f);
    const VxVector4 p = v(1, 2, 3);
    // The three weights are the same for both axes but rotated, which keeps x and z from swinging
    // in step. For (1, 2, 3) the sums are 9.0506 and 8.4066 before doubling.
    const f32 px = 2.0f * (1.1743f * 1 + 1.4711f * 2 + 1.6447f * 3) + s.mPhaseX;
    const f32 pz = 2.0f * (1.6447f * 1 + 1.1743f * 2 + 1.4711f * 3) + s.mPhaseZ;
    const VxVector4 out = s.swingAt(p, 0.25f);
    // The time offset 0.25 and the bias 0.5 enter x only; the expected z has neither. Wrapping the
    // angle does not change its cosine.
    EXPECT_NEAR(out.x, std::cos(std::fmod(px + 0.25f, kVxTwoPi)) * 2.0f - 0.5f, 1e-4f);
    EXPECT_NEAR(out.z, std::cos(pz) * 2.0f, 1e-4f);
    // No exact value is expected for y, only that it stays within the amplitude of 2.
    EXPECT_LE(std::fabs(out.y), 2.0f);
    EXPECT_EQ(out.w, 0.0f);

    // A point wind weights the swing by its distance.
    uGrassWindPoint w(v(0, 0, 0), 4.0f);
    w.movePassB();
    const f32 t = 0.0f;
    // Distance 1 of radius 4 gives the weight 1 - 1 / 4 = 0.75. Both calls read the same mParam
    // with no update between them, so the weight is the only difference.
    const VxVector4 near = w.getSwingAt(v(1, 0, 0), &t), full = w.mParam.swingAt(v(1, 0, 0), 0.0f);
    EXPECT_NEAR(near.x, full.x * 0.75f, 1e-6f);
    expectNear(w.getSwingAt(v(9, 0, 0), nullptr), v(0, 0, 0), "outside");
}

}  // namespace

}  // namespace grass_wind_units_test
