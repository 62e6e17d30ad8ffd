// Births on an emit strip: the element each placement kind picks and the
// point its sampler gives on a small strip, and the birth position through
// the emitter frame.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/tests/effect_support.h"

namespace strip_shape_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::StripVertex;

StripVertex vertex(f32 x, f32 y, f32 z) { return {{x, y, z}, {0, 0, 0, 0}, {0, 1, 0}, {255, 0, 0, 0}}; }

// A generator over a manager block with the placement word and divisions.
struct Placer : cParticleGenerator {
    Placer(const rEffectStrip* strip, u32 placement, u16 divisions) : mBlock(0xB8) {
        put32(mBlock, 0x7C, placement);
        put16(mBlock, 0xA0, divisions);
        mpManagerParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mpEmitStrip = strip;
    }
    VxVector4 at(u32 serial) {
        EmitInfo info{};
        VxVector4 p, n;
        bool world = true;
        EXPECT_TRUE(sampleEmitStrip(&info, &p, &n, serial, &world));
        EXPECT_FALSE(world);
        return p;
    }
    Bytes mBlock;
};

class StripShapeTest : public testing::Test {
protected:
    void SetUp() override {
        // Four points along X, and one triangle over the first three.
        const Bytes file =
            fxtest::efsFile({{vertex(0, 0, 0), vertex(1, 0, 0), vertex(2, 0, 0), vertex(3, 0, 0)}}, {{0, 1, 2}}, 0);
        ASSERT_TRUE(mStrip.load(fxtest::Stream(file)));
    }
    rEffectStrip mStrip;
};

constexpr u32 kSequential = 0x1u << 8, kReverse = 0x2u << 8, kClosed = 0x8u << 8, kCentred = 0x10u << 8;

struct Case {
    const char* name;
    u32 placement;
    u16 divisions;
    f32 x[5];  // the birth x of serials 0-4
};

TEST_F(StripShapeTest, PlacementKindsPickAndSample) {
    for (const Case& c : {
             Case{"points in turn", 0 | kSequential, 0, {0, 1, 2, 3, 0}},
             Case{"points backwards", 0 | kReverse, 0, {3, 2, 1, 0, 3}},
             Case{"edge centres", 1 | kSequential | kCentred, 0, {0.5f, 1.5f, 2.5f, 0.5f, 1.5f}},
             Case{"closed edges", 1 | kSequential | kCentred | kClosed, 0, {0.5f, 1.5f, 2.5f, 1.5f, 0.5f}},
             // Four divisions of an open strip: the last lands on the last point.
             Case{"divisions", 1 | kSequential, 4, {0, 1, 2, 3, 0}},
         }) {
        Placer g(&mStrip, c.placement, c.divisions);
        for (u32 i = 0; i < 5; ++i) EXPECT_NEAR(g.at(i).x, c.x[i], 1e-5f) << c.name << " " << i;
    }
}

TEST_F(StripShapeTest, CurvesTrianglesAndUnknownKinds) {
    Placer g(&mStrip, 2, 0);
    cParticleGenerator::EmitInfo info{};
    info.mStripCount = 4;
    info.mStripParam = 0.5f;
    VxVector4 p, n;
    // An open strip's curve from the last point would wrap: the edge.
    info.mStripElement = 3;
    g.sampleShape(info, &p, &n);
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);  // halfway from point 3 back to point 0
    // A triangle at its centre; the sample's normal comes with it.
    Placer t(&mStrip, 4 | kCentred, 0);
    info = {};
    info.mStripCount = 1;
    info.mStripParam = info.mStripParam2 = 1.0f / 3.0f;
    t.sampleShape(info, &p, &n);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f, 1e-5f);
    // The shape scale and the params' offset.
    Placer s(&mStrip, 0, 0);
    s.mShapeScale = {2, 2, 2, 0};
    info = {};
    info.mStripElement = 3;
    info.mStripCount = 4;
    info.mOffset = {0, 5, 0, 0};
    s.sampleShape(info, &p, &n);
    EXPECT_NEAR(p.x, 6.0f, 1e-5f);
    EXPECT_NEAR(p.y, 5.0f, 1e-5f);
    // An unknown kind samples nothing; no strip, nothing placed.
    Placer u(&mStrip, 9, 0);
    EXPECT_FALSE(u.sampleEmitStrip(&info, &p, &n, 0, nullptr));
    Placer none(nullptr, 0, 0);
    bool world = false;
    EXPECT_FALSE(none.sampleEmitStrip(&info, &p, &n, 0, &world));
}

// A placer whose effect unit has a model: its whole world matrix scales
// by 2 and moves by (10, 5, 0); the strip has no joints of its own, so it
// rides the model rigidly.
struct OnModel : Placer {
    using Placer::Placer;
    bool effectStripModel(EffectStripModel* out) const override {
        if (!mHasModel) return false;
        *out = EffectStripModel{};
        out->mUnitWorld = vxIdentity();
        for (int r = 0; r < 3; ++r) out->mUnitWorld.m[r][r] = 2.0f;
        out->mUnitWorld.m[3][0] = 10.0f;
        out->mUnitWorld.m[3][1] = 5.0f;
        return true;
    }
    bool mHasModel = true;
};

// A sample bound to the model (bit 26 of its strip word) is placed by the
// model's matrix after the params' offset and reported in world space;
// without the bit, or without a model, it stays in the strip's space.
TEST_F(StripShapeTest, SamplesBoundToTheModelRideIt) {
    struct Case {
        const char* name;
        u32 placement;
        u16 element;
        f32 param;
        f32 x;  // on the strip, before the model
    };
    const Case cases[] = {
        {"point", 0, 2, 0.0f, 2.0f},
        {"edge", 1, 1, 0.25f, 1.25f},
        {"curve", 2, 0, 0.5f, 0.5f},
        {"spline", 3, 1, 0.5f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnModel g(&mStrip, c.placement, 0);
        cParticleGenerator::EmitInfo info{};
        info.mStripElement = c.element;
        info.mStripCount = 4;
        info.mStripParam = c.param;
        info.mOffset = {0, 1, 0, 0};
        VxVector4 p, n;
        // In the strip's space: the sample plus the offset.
        EXPECT_FALSE(g.sampleShape(info, &p, &n));
        EXPECT_NEAR(p.x, c.x, 1e-5f);
        EXPECT_NEAR(p.y, 1.0f, 1e-5f);
        // On the model: (sample + offset) through its matrix.
        info.mStripWord = cParticleGenerator::STRIP_ON_MODEL;
        EXPECT_TRUE(g.sampleShape(info, &p, &n));
        EXPECT_NEAR(p.x, 2.0f * c.x + 10.0f, 1e-4f);
        EXPECT_NEAR(p.y, 2.0f * 1.0f + 5.0f, 1e-4f);
        EXPECT_NEAR(n.y, 1.0f, 1e-5f);
        // No model to ride: the strip's space again.
        g.mHasModel = false;
        EXPECT_FALSE(g.sampleShape(info, &p, &n));
        EXPECT_NEAR(p.x, c.x, 1e-5f);
    }
    // The offset placed from a world sample is not moved by the emitter
    // frame a second time.
    OnModel g(&mStrip, 0x400, 0);
    cParticleGenerator::EmitInfo info{};
    info.mStripElement = 3;
    info.mStripCount = 4;
    info.mStripWord = cParticleGenerator::STRIP_ON_MODEL;
    g.mScaledMatrix.m[3][0] = 100.0f;
    const VxVector4 at = g.sampleShapeOffset(info, {0, 0, 1, 0});
    EXPECT_NEAR(at.x, 2.0f * 3.0f + 10.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f, 1e-4f);
}

}  // namespace strip_shape_test
