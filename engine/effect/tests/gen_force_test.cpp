// Force particles: each particle's grass-wind source (point, direction or
// line) follows it, and dies with it or with the effect unit.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorForce.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uSynchroGrassWind.h"

namespace gen_force_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorForce;

// The defaults describe a point wind whose group, 7, differs from the 1 a new wind starts with, so
// a test can tell that the generator wrote it.
struct ForceDesc {
    u8 kind = 0;
    u8 points = 3;
    u32 group = 7;
    u32 axisWord = 2u | (6u << 8);  // axis +Y, no facing
};

// The path at 0x40 has no extension or root; it must match the wind files that SetUp writes.
Bytes forceBlock(const ForceDesc& d) {
    Bytes p(G::kParamBytes);
    putF(p, 0x28, 1.0f);  // size
    putText(p, 0x40, "fx\\wind");
    p[0x80] = d.kind;
    p[0x81] = d.points;
    put32(p, 0x84, d.group);
    put32(p, 0x88, d.axisWord);
    return p;
}

// An empty grass-wind animation: header only, no tracks.
Bytes emptyGrassWind() {
    Bytes b(26);
    put32(b, 0, 0x00575247u);
    put16(b, 4, 3396);
    return b;
}

class ForceTest : public FamilyFixture {
protected:
    // The base fixture goes first. The same animation is written under both resource roots, before
    // any test plays an effect that needs it.
    void SetUp() override {
        FamilyFixture::SetUp();
        const Bytes w = emptyGrassWind();
        ASSERT_TRUE(mTree.write("nativeDX11/fx/wind.grw", str(w)));
        ASSERT_TRUE(mTree.write("resource/fx/wind.grw", str(w)));
    }
    uEffect* playForce(const ForceDesc& d, f32 speed = 1.0f) {
        FamilyEntry s;
        s.kind = 24;
        s.run = 1;
        s.repeat = 1;
        s.speed = speed;
        return play(s, forceBlock(d));
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    std::vector<cUnit*> winds(u32 line) {
        std::vector<cUnit*> out;
        for (cUnit* u = mUnits->getLine(line)->getTop(); u; u = u->getNext()) out.push_back(u);
        return out;
    }
};

TEST_F(ForceTest, PointWindTrailsItsParticleByTheBlend) {
    uEffect* e = playForce(ForceDesc{});
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    EXPECT_EQ(gen(e)->mDrawType, 55);
    frame(e);
    auto ws = winds(30);
    ASSERT_EQ(ws.size(), 1u);
    auto* w = static_cast<uSynchroGrassWindPoint*>(ws[0]);
    ASSERT_EQ(w->getDTI(), &uSynchroGrassWindPoint::DTI);
    EXPECT_NE(w->getResource(), nullptr);
    // After the second frame the previous and current places differ, so the blend below has
    // something to show.
    frame(e);
    const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    for (f32 t : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        // postMove only places the wind and does not step the particle, so it can be repeated with
        // other fractions. At 0.5 the wind stands halfway between the two places.
        gen(e)->mFrameFraction = t;
        gen(e)->postMove();
        const f32 a = p->mPos[p->previous()].y, c = p->mPos[p->current()].y;
        EXPECT_FLOAT_EQ(w->getPoint().y, a + (c - a) * t);
        EXPECT_EQ(w->getPoint().w, 0.0f);
        EXPECT_EQ(w->mWindGroup, 7u);
    }
    hide(e);
}

// These winds are built without a resource or a generator, so only the constructors' values show.
// The direction starts along +Z rather than as a zero vector.
TEST_F(ForceTest, WindsHoldTheirStartValuesUntilWritten) {
    uSynchroGrassWindPoint point(nullptr);
    uSynchroGrassWindDirection direction(nullptr);
    uSynchroGrassWindLine line(nullptr);
    EXPECT_EQ(point.getPoint().x, 0.0f);
    EXPECT_EQ(point.mWindGroup, 1u);
    EXPECT_EQ(direction.getDirection().z, 1.0f);
    EXPECT_EQ(direction.mWindGroup, 1u);
    EXPECT_EQ(line.getHead().y, 0.0f);
    EXPECT_EQ(line.getTail().y, 0.0f);
    EXPECT_EQ(line.mWindGroup, 1u);
}

TEST_F(ForceTest, DirectionWindFollowsTheAxisOfTheFrame) {
    // The low byte of the word picks the axis. Value 2 gives +Y, and value 7 gives a zero vector,
    // hence the expected y of 0.
    struct Case {
        u32 axisWord;
        f32 y;
    } cases[] = {{2u | (6u << 8), 1.0f}, {7u | (6u << 8), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axisWord);
        ForceDesc d;
        d.kind = 1;
        d.axisWord = c.axisWord;
        uEffect* e = playForce(d);
        ASSERT_NE(e, nullptr);
        frame(e);
        frame(e);
        auto ws = winds(30);
        ASSERT_EQ(ws.size(), 1u);
        const VxVector4 dir = static_cast<uSynchroGrassWindDirection*>(ws[0])->getDirection();
        EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
        EXPECT_NEAR(dir.y, c.y, 1e-6f);
        EXPECT_NEAR(dir.z, 0.0f, 1e-6f);
        hide(e);
        e->kill();
        for (int f = 0; f < 3; ++f) mUnits->update();
    }
}

TEST_F(ForceTest, LineWindRunsBackAlongThePath) {
    ForceDesc d;
    d.kind = 2;
    d.points = 3;
    uEffect* e = playForce(d);
    ASSERT_NE(e, nullptr);
    frame(e);
    const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    auto* w = static_cast<uSynchroGrassWindLine*>(winds(30).at(0));
    // The history has three points, and after the first frame its last one still holds the birth
    // place.
    const f32 birth = gen(e)->lineStateOf(p).mHistory[2].y;
    // A fraction of 1 puts the head exactly on the current place instead of on a blend. It is set
    // again after each frame in the loop.
    gen(e)->mFrameFraction = 1.0f;
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(p->mAge);
        gen(e)->postMove();
        EXPECT_FLOAT_EQ(w->getHead().y, p->mPos[p->current()].y);
        // The tail is the place N - 1 steps back, the birth place before.
        if (p->mAge < 2)
            EXPECT_FLOAT_EQ(w->getTail().y, birth);
        else
            EXPECT_FLOAT_EQ(w->getTail().y, p->mPos[p->current()].y - 2.0f);
        frame(e);
        gen(e)->mFrameFraction = 1.0f;
    }
    hide(e);
    // A single point: head and tail are the particle.
    ForceDesc one = d;
    one.points = 1;
    uEffect* e1 = playForce(one);
    ASSERT_NE(e1, nullptr);
    frame(e1);
    frame(e1);
    // The first effect is only hidden, so its wind may still be in the line; the newest one is at
    // the back.
    auto* w1 = static_cast<uSynchroGrassWindLine*>(winds(30).back());
    EXPECT_FLOAT_EQ(w1->getHead().y, w1->getTail().y);
    hide(e1);
    // No history points: refused.
    one.points = 0;
    EXPECT_EQ(playForce(one), nullptr);
}

TEST_F(ForceTest, EventModeUsesTheSecondLine) {
    uEffect* e = playForce(ForceDesc{});
    ASSERT_NE(e, nullptr);
    // The flag is set after the start but before the first frame, which is when the particle and
    // its wind are made and the line is chosen.
    e->mModeFlags |= uEffect::MODE_EVENT;
    frame(e);
    EXPECT_TRUE(winds(30).empty());
    EXPECT_EQ(winds(31).size(), 1u);
    hide(e);
}

TEST_F(ForceTest, UnknownKindEmitsNothing) {
    ForceDesc d;
    d.kind = 3;
    uEffect* e = playForce(d);
    ASSERT_NE(e, nullptr);
    frame(e);
    // An unknown kind does not refuse the effect; it starts and simply has neither particle nor
    // wind.
    EXPECT_EQ(gen(e)->mpFirst, nullptr);
    EXPECT_TRUE(winds(30).empty());
    hide(e);
}

TEST_F(ForceTest, WindAndParticleEndTogether) {
    uEffect* e = playForce(ForceDesc{});
    ASSERT_NE(e, nullptr);
    frame(e);
    ASSERT_NE(gen(e)->mpFirst, nullptr);
    // A wind killed by others: its particle goes at the next step.
    winds(30).at(0)->kill();
    frame(e);
    EXPECT_EQ(gen(e)->mpFirst, nullptr);
    hide(e);
    // The effect unit gone: the wind kills itself at its next second pass.
    uEffect* e2 = playForce(ForceDesc{});
    ASSERT_NE(e2, nullptr);
    frame(e2);
    // The wind killed above may still be listed, so the active one has to be picked out.
    cUnit* w = nullptr;
    for (cUnit* u : winds(30))
        if (u->isActive()) w = u;
    ASSERT_NE(w, nullptr);
    e2->kill();
    // The pass is called directly, without an update of the whole list, so the wind can be seen in
    // its dying state before it is removed.
    w->movePassB();
    EXPECT_EQ(w->getState(), cUnit::STATE_DYING);
}

}  // namespace

}  // namespace gen_force_test
