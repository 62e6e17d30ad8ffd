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

}  // namespace strip_shape_test
