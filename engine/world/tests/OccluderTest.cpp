// The occluder system: the five planes of a quad, the infos of views, the
// candidates it leaves out, registration and the corner transform.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/world/rOccluder.h"
#include "engine/world/sOccluder.h"
#include "engine/world/uOccluder.h"
#include "engine/world/uOccluderMover.h"

namespace {

class Occluders : public testing::Test {
protected:
    void SetUp() override { setCamera(vxIdentity()); }

    // A perspective camera at the origin looking along +z (near 1, far 100),
    // moved by `view`.
    void setCamera(const VxMatrix& view) {
        vp = vxMul(view, matrixPerspectiveLH(1.0f, 100.0f, 1.0f, 1.0f));
        vxInverseOrIdentity(vp, &inverse);
    }

    // A square quad of half size h at depth z, centred on (x, y).
    uOccluder* quad(f32 x, f32 y, f32 z, f32 h) {
        units.push_back(std::make_unique<uOccluder>());
        uOccluder* u = units.back().get();
        u->mQuad[0] = {x + h, y + h, z, 0};
        u->mQuad[1] = {x - h, y + h, z, 0};
        u->mQuad[2] = {x - h, y - h, z, 0};
        u->mQuad[3] = {x + h, y - h, z, 0};
        return u;
    }

    static bool inside(const VxVector4* planes, const VxVector4& p) {
        for (u32 i = 0; i < sOccluder::kPlanesPerOccluder; ++i)
            if (planes[i].x * p.x + planes[i].y * p.y + planes[i].z * p.z > planes[i].w) return false;
        return true;
    }
    const VxVector4* planesOf(u32 info) const { return &system.mPlane[sOccluder::infoFirst(system.mInfo[info])]; }
    u32 occludersOf(u32 info) const {
        return (sOccluder::infoEnd(system.mInfo[info]) - sOccluder::infoFirst(system.mInfo[info])) /
            sOccluder::kPlanesPerOccluder;
    }

    sOccluder system;
    std::vector<std::unique_ptr<uOccluder>> units;
    VxMatrix vp, inverse;
};

TEST_F(Occluders, AQuadHidesWhatLiesBehindItWithinItsOutline) {
    quad(0, 0, 10, 5);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(system.mInfo[1], 0u | 5u << 16);
    const VxVector4* p = planesOf(1);
    // Plane 0 faces the eye: z >= 10 is behind it.
    EXPECT_NEAR(p[0].z, -1.0f, 1e-6f);
    EXPECT_NEAR(p[0].w, -10.0f, 1e-5f);
    EXPECT_TRUE(inside(p, {0, 0, 20, 0}));
    EXPECT_TRUE(inside(p, {9, 9, 20, 0}));  // within the shadow widening with depth
    EXPECT_FALSE(inside(p, {11, 0, 20, 0}));
    EXPECT_FALSE(inside(p, {0, -11, 20, 0}));
    EXPECT_FALSE(inside(p, {0, 0, 9, 0}));  // in front of the quad

    // The other winding gives the same volume.
    system.reset();
    units.clear();
    uOccluder* u = quad(0, 0, 10, 5);
    std::swap(u->mQuad[1], u->mQuad[3]);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_TRUE(inside(planesOf(1), {0, 0, 20, 0}));
    EXPECT_FALSE(inside(planesOf(1), {11, 0, 20, 0}));
    EXPECT_FALSE(inside(planesOf(1), {0, 0, 9, 0}));
}

TEST_F(Occluders, QuadsAViewCannotUseAreLeftOut) {
    quad(0, 0, 0.5f, 5);  // nearer than the near plane
    uOccluder* edgeOn = quad(0, 0, 10, 5);  // turned into the plane x = 0, which holds the eye
    edgeOn->mQuad[0] = {0, -1, 5, 0};
    edgeOn->mQuad[1] = {0, 1, 5, 0};
    edgeOn->mQuad[2] = {0, 1, 10, 0};
    edgeOn->mQuad[3] = {0, -1, 10, 0};
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
    EXPECT_EQ(system.mInfoCount, 0u);

    // The usable one still counts; a hidden unit does not.
    quad(30, 0, 40, 5);
    uOccluder* hidden = quad(-30, 0, 40, 5);
    hidden->setDisplaySwitch(false);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(occludersOf(1), 1u);
    EXPECT_TRUE(inside(planesOf(1), {45, 0, 60, 0}));  // its shadow widens with depth
}

TEST_F(Occluders, ASmallQuadBehindALargerOneIsDropped) {
    quad(0, 0, 20, 2);  // behind, within the outline
    quad(0, 0, 10, 5);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    ASSERT_EQ(occludersOf(1), 1u);
    EXPECT_NEAR(planesOf(1)[0].w, -10.0f, 1e-5f);  // the larger one is kept
}

TEST_F(Occluders, InfosAreNumberedFromEachReset) {
    quad(0, 0, 10, 5);
    // The identity view and a system switched off build nothing.
    EXPECT_EQ(system.addInfo(vxIdentity(), vxIdentity()), 0u);
    system.mUseOccluder = false;
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
    EXPECT_EQ(system.mInfoCount, 0u);
    system.mUseOccluder = true;

    EXPECT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(system.addInfo(vp, inverse), 2u);
    EXPECT_EQ(system.mInfo[2], 5u | 10u << 16);
    // A view with the quad nearer than its near plane keeps nothing; the
    // next view takes its index.
    VxMatrix close = vxIdentity();
    close.m[3][2] = -9.5f;
    setCamera(close);
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
    EXPECT_EQ(system.mInfoCount, 2u);
    setCamera(vxIdentity());
    EXPECT_EQ(system.addInfo(vp, inverse), 3u);
    EXPECT_EQ(system.mInfo[3], 10u | 15u << 16);

    system.reset();
    EXPECT_EQ(system.mInfo[0], 0u);
    EXPECT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(system.mInfo[1], 0u | 5u << 16);
}

TEST_F(Occluders, TheTablesBoundInfosAndPlanes) {
    // 319 infos at most; the plane table takes what fits.
    for (u32 i = 0; i < 32; ++i) quad(static_cast<f32>(i) * 20.0f - 310.0f, 0, 200, 5);
    u32 last = 0;
    for (u32 i = 0; i < 400; ++i)
        if (const u32 info = system.addInfo(vp, inverse)) last = info;
    EXPECT_LE(last, 319u);
    for (u32 i = 1; i <= system.mInfoCount; ++i) {
        EXPECT_LE(sOccluder::infoEnd(system.mInfo[i]), sOccluder::kMaxPlanes) << i;
        EXPECT_EQ((sOccluder::infoEnd(system.mInfo[i]) - sOccluder::infoFirst(system.mInfo[i])) % 5, 0u) << i;
    }
    EXPECT_EQ(system.addInfo(vp, inverse), 0u);
}

TEST_F(Occluders, RegistrationHoldsThirtyTwoUnits) {
    for (u32 i = 0; i < sOccluder::kMaxUnits; ++i) quad(0, 0, 10, 1);
    EXPECT_EQ(system.getOccluderNum(), 32u);
    uOccluder* refused = quad(0, 0, 10, 1);
    EXPECT_EQ(refused->getState(), static_cast<u32>(cUnit::STATE_DYING));
    EXPECT_EQ(system.getOccluderNum(), 32u);
    units.pop_back();  // an unknown unit changes nothing
    EXPECT_EQ(system.getOccluderNum(), 32u);

    // Removing one from the middle moves the last into its place.
    uOccluder* lastUnit = system.getOccluder(31);
    units.erase(units.begin() + 5);
    EXPECT_EQ(system.getOccluderNum(), 31u);
    EXPECT_EQ(system.getOccluder(5), lastUnit);
}

TEST_F(Occluders, TheTransformMovesEveryCorner) {
    quad(0, 0, 10, 5);
    VxMatrix shift = vxIdentity();
    shift.m[3][0] = 100.0f;  // moves the quad out of sight to the right
    system.mOriginMatrix = shift;
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_TRUE(inside(planesOf(1), {200, 0, 20, 0}));
    EXPECT_FALSE(inside(planesOf(1), {0, 0, 20, 0}));
    // A mover's transform wins over the origin matrix.
    VxMatrix up = vxIdentity();
    up.m[3][1] = 3.0f;
    system.setTransform(up);
    ASSERT_EQ(system.addInfo(vp, inverse), 2u);
    EXPECT_TRUE(inside(planesOf(2), {0, 7, 20, 0}));
    EXPECT_FALSE(inside(planesOf(2), {200, 0, 20, 0}));
}

// ---- The occluder resource ----

// The bytes of an occluder file: each quad's active byte and its corners.
std::vector<u8> occFile(const std::vector<std::pair<u8, std::vector<VxVector4>>>& quads, u16 version = 0x0D53,
                        u16 padding = 0) {
    std::vector<u8> out(12 + 65 * quads.size());
    std::memcpy(out.data(), "OCC", 4);
    writeLE16(out.data() + 4, version);
    writeLE16(out.data() + 6, padding);
    writeLE32(out.data() + 8, static_cast<u32>(quads.size()));
    u8* p = out.data() + 12;
    for (const auto& [active, corners] : quads) {
        *p++ = active;
        for (const VxVector4& c : corners)
            for (const f32 v : {c.x, c.y, c.z, c.w}) {
                u32 bits;
                std::memcpy(&bits, &v, 4);
                writeLE32(p, bits);
                p += 4;
            }
    }
    return out;
}

bool loadBytes(rOccluder& r, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&stream);
}

const std::vector<VxVector4> kSquare = {{1, 1, 5, 0}, {-1, 1, 5, 0}, {-1, -1, 5, 0}, {1, -1, 5, 0}};
const std::vector<VxVector4> kOdd = {{1.5f, -2, 3, 7}, {4, 5, 6, 0}, {-7, 8, 9, 0}, {0.25f, 1, -1, 0}};

TEST(OccluderResource, SavedQuadsLoadBackAndEachLoadReplacesTheLast) {
    rOccluder r;
    EXPECT_EQ(r.mpOccluder, nullptr);
    ASSERT_TRUE(loadBytes(r, occFile({{1, kSquare}, {0, kOdd}})));
    ASSERT_EQ(r.mOccluderCount, 2u);
    EXPECT_TRUE(r.getQuad(0)->mActive);
    EXPECT_FALSE(r.getQuad(1)->mActive);
    EXPECT_EQ(r.getQuad(1)->mQuad[0].w, 7.0f);

    VxMemoryStream out(0x100, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(r.save(&out));
    ASSERT_EQ(out.tell(), 12u + 65u * 2u);
    const std::vector<u8> saved(out.getBuffer(), out.getBuffer() + out.tell());
    EXPECT_EQ(saved, occFile({{1, kSquare}, {0, kOdd}}));

    // Padding is not looked at; the second load replaces every quad.
    ASSERT_TRUE(loadBytes(r, occFile({{1, kOdd}}, 0x0D53, 0xBEEF)));
    ASSERT_EQ(r.mOccluderCount, 1u);
    EXPECT_EQ(r.getQuad(0)->mQuad[2].x, -7.0f);
    EXPECT_EQ(r.getQuad(1), nullptr);
    // No quads: an empty set, not a missing one.
    ASSERT_TRUE(loadBytes(r, occFile({})));
    EXPECT_EQ(r.mOccluderCount, 0u);
    EXPECT_NE(r.mpOccluder, nullptr);
    EXPECT_STREQ(r.getExtension(), "occ");
}

TEST(OccluderResource, BadFilesAreRefusedAndTheQuadsKept) {
    std::vector<u8> magic = occFile({{1, kOdd}});
    magic[0] = 'X';
    std::vector<u8> shortRecord = occFile({{1, kOdd}, {1, kOdd}});
    shortRecord.resize(shortRecord.size() - 1);
    std::vector<u8> cut = occFile({});
    cut.resize(10);
    std::vector<u8> hugeCount = occFile({{1, kOdd}});
    writeLE32(hugeCount.data() + 8, 0xFFFFFFFFu);
    const struct {
        const char* name;
        std::vector<u8> bytes;
    } cases[] = {
        {"wrong magic", magic},
        {"wrong version", occFile({{1, kOdd}}, 0x0D54)},
        {"header cut short", cut},
        {"last quad cut short", shortRecord},
        {"count beyond the bytes", hugeCount},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rOccluder r;
        ASSERT_TRUE(loadBytes(r, occFile({{1, kSquare}})));
        EXPECT_FALSE(loadBytes(r, c.bytes));
        ASSERT_EQ(r.mOccluderCount, 1u);
        EXPECT_EQ(r.getQuad(0)->mQuad[0].z, 5.0f);
    }
}

TEST(OccluderResource, FittingMovesOnlyTheFourthCornerOntoThePlaneOfTheOthers) {
    rOccluder::cQuad q;
    q.mQuad[3] = {100, -100, 7, 0};  // 7 off the plane z = 0
    q.fitting();
    EXPECT_FLOAT_EQ(q.mQuad[3].x, 100.0f);
    EXPECT_FLOAT_EQ(q.mQuad[3].y, -100.0f);
    EXPECT_NEAR(q.mQuad[3].z, 0.0f, 1e-4f);
    EXPECT_EQ(q.mQuad[0].z, 0.0f);
    // A planar quad stays; three coinciding corners give no normal.
    rOccluder::cQuad planar;
    planar.fitting();
    EXPECT_EQ(planar.mQuad[3].z, 0.0f);
    rOccluder::cQuad point;
    point.mQuad[1] = point.mQuad[2] = point.mQuad[0];
    point.mQuad[3] = {3, 4, 5, 0};
    point.fitting();
    EXPECT_EQ(point.mQuad[3].z, 5.0f);

    // The unit's own fitting: the same, and collinear corners leave it.
    sOccluder system;
    uOccluder unit;
    unit.mQuad[3] = {100, -100, -3, 0};
    unit.fitting();
    EXPECT_NEAR(unit.mQuad[3].z, 0.0f, 1e-4f);
    unit.mQuad[2] = {0, 100, 0, 0};  // on the line through the first two
    unit.mQuad[3] = {1, 2, 3, 0};
    unit.fitting();
    EXPECT_EQ(unit.mQuad[3].z, 3.0f);
}

// The resource's quads follow the units' in every view, and count against
// the 32 candidates when units register.
TEST_F(Occluders, TheResourceQuadsJoinTheUnitsAndLimitRegistration) {
    auto* r = new rOccluder();
    ASSERT_TRUE(loadBytes(*r, occFile({{0, {{35, 5, 40, 0}, {25, 5, 40, 0}, {25, -5, 40, 0}, {35, -5, 40, 0}}}})));
    system.setOccluderResource(r);
    r->release();  // the system's reference keeps it
    quad(-30, 0, 40, 5);
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    ASSERT_EQ(occludersOf(1), 2u);
    // The unit first, then the resource's quad (inactive or not).
    EXPECT_TRUE(inside(planesOf(1), {-45, 0, 60, 0}));
    EXPECT_TRUE(inside(planesOf(1) + 5, {45, 0, 60, 0}));

    // 30 quads: two units (one is there) can register, a third is refused.
    std::vector<std::pair<u8, std::vector<VxVector4>>> many(30, {1, kSquare});
    auto* big = new rOccluder();
    ASSERT_TRUE(loadBytes(*big, occFile(many)));
    system.setOccluderResource(big);
    big->release();
    EXPECT_EQ(system.getOccluderResource(), big);
    quad(0, 0, 10, 1);
    EXPECT_EQ(system.getOccluderNum(), 2u);
    EXPECT_EQ(quad(0, 0, 10, 1)->getState(), static_cast<u32>(cUnit::STATE_DYING));
    EXPECT_EQ(system.getOccluderNum(), 2u);
    system.setOccluderResource(nullptr);
    EXPECT_EQ(system.getOccluderResource(), nullptr);
}

// ---- Fusion ----

TEST_F(Occluders, FusionExtendsAQuadAcrossTheVolumeItReachesInto) {
    // Both builds drop a quad wholly inside another's volume.
    quad(0, 0, 20, 2);
    quad(0, 0, 10, 5);
    system.mFusion = true;
    ASSERT_EQ(system.addInfo(vp, inverse), 1u);
    EXPECT_EQ(occludersOf(1), 1u);
    units.clear();
    system.reset();

    // Behind a wall of x in [-5, 5] at z = 10 a quad at z = 20 reaches with
    // its two left corners (x = 0) into the wall's shadow (x in [-10, 10]
    // there). Its left corners move along its upper and lower edges (not
    // quite level, so no push runs along one of the wall's edge planes) to
    // where they leave the shadow, and its left edge's plane goes through
    // them: x >= -10 in place of x >= 0.
    quad(0, 0, 10, 5);
    uOccluder* behind = quad(12, 0, 20, 4);
    behind->mQuad[0] = {24, 4, 20, 0};
    behind->mQuad[1] = {0, 3, 20, 0};
    behind->mQuad[2] = {0, -3, 20, 0};
    behind->mQuad[3] = {24, -4, 20, 0};
    for (const bool fused : {false, true}) {
        SCOPED_TRACE(fused);
        system.mFusion = fused;
        system.reset();
        ASSERT_EQ(system.addInfo(vp, inverse), 1u);
        ASSERT_EQ(occludersOf(1), 2u);
        const VxVector4* p = planesOf(1) + 5;
        // A point behind both, left of the second quad's own outline but in
        // the wall's shadow: only the extended volume holds it.
        EXPECT_EQ(inside(p, {-5, 0, 40, 0}), fused);
        EXPECT_TRUE(inside(p, {20, 0, 40, 0}));
    }
    // The corner mask and the extension, directly.
    VxVector4 planes[5], wall[5];
    ASSERT_TRUE(sOccluder::buildPlanes(vp, inverse, units[0]->mQuad, wall));
    VxVector4 q[4] = {behind->mQuad[0], behind->mQuad[1], behind->mQuad[2], behind->mQuad[3]};
    ASSERT_TRUE(sOccluder::buildPlanes(vp, inverse, q, planes));
    EXPECT_EQ(sOccluder::cornerMask(q, wall), 6u);
    sOccluder::extendOccluder(wall, 6, q, planes);
    EXPECT_NEAR(q[1].x, -10.0f, 1e-3f);
    EXPECT_NEAR(q[1].y, 3.0f - 10.0f / 24.0f, 1e-3f);
    EXPECT_NEAR(q[2].x, -10.0f, 1e-3f);
    EXPECT_EQ(q[0].x, 24.0f);
    EXPECT_EQ(q[3].x, 24.0f);
    EXPECT_NEAR(planes[2].x, -1.0f, 1e-5f);  // the rebuilt left edge: x >= -10
    EXPECT_NEAR(planes[2].w, 10.0f, 1e-3f);
}

TEST_F(Occluders, AnExtensionThatCannotHoldChangesNothing) {
    VxVector4 other[5] = {{0, 0, -1, -10}, {1, 0, 0, 5}, {0, 1, 0, 5}, {-1, 0, 0, 5}, {0, -1, 0, 5}};
    const VxVector4 base[4] = {{4, 1, 20, 0}, {-4, 1, 20, 0}, {-4, -1, 20, 0}, {4, -1, 20, 0}};
    const VxVector4 basePlanes[5] = {{0, 0, -1, -20}, {0, 1, 0, 1}, {-1, 0, 0, 4}, {0, -1, 0, 1}, {1, 0, 0, 4}};
    const struct {
        const char* name;
        u32 mask;
        VxVector4 push;  // replaces corner 0's position
        bool parallel;
    } cases[] = {
        {"one corner", 1, {4, 1, 20, 0}, false},
        {"opposite corners", 5, {4, 1, 20, 0}, false},
        // Corners 0 and 1 pushed along edges running along the other's edge
        // planes: parallel within 2^-23.
        {"a push parallel to an edge plane", 3, {4, 1, 20, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VxVector4 q[4] = {c.push, base[1], base[2], base[3]};
        VxVector4 planes[5];
        std::memcpy(planes, basePlanes, sizeof planes);
        sOccluder::extendOccluder(other, c.mask, q, planes);
        for (u32 k = 0; k < 4; ++k) {
            EXPECT_EQ(q[k].x, (k == 0 ? c.push : base[k]).x) << k;
            EXPECT_EQ(q[k].y, (k == 0 ? c.push : base[k]).y) << k;
        }
        for (u32 i = 0; i < 5; ++i) EXPECT_EQ(planes[i].w, basePlanes[i].w) << i;
    }
}

// ---- The mover ----

bool isIdentity(const VxMatrix& m) {
    const VxMatrix one = vxIdentity();
    return std::memcmp(&m, &one, sizeof m) == 0;
}

TEST_F(Occluders, AMoverCarriesTheCornersUntilItEnds) {
    quad(0, 0, 10, 5);
    {
        uOccluderMover mover;
        mover.movePassB();  // the identity: corners as stored
        EXPECT_TRUE(isIdentity(system.mTransform));
        mover.mPos = {100, 0, 0, 0};
        mover.movePassB();
        EXPECT_EQ(system.mTransform.m[3][0], 100.0f);
        ASSERT_EQ(system.addInfo(vp, inverse), 1u);
        EXPECT_TRUE(inside(planesOf(1), {200, 0, 20, 0}));
    }
    // Ended: the identity is back, and the corners are used as stored.
    EXPECT_TRUE(isIdentity(system.mTransform));
    ASSERT_EQ(system.addInfo(vp, inverse), 2u);
    EXPECT_TRUE(inside(planesOf(2), {0, 0, 20, 0}));

    // The origin matrix: set from the origin, the identity after the main
    // system's shift (whose origin is zero).
    system.setOrigin({0, 50, 0, 0});
    EXPECT_EQ(system.mOriginMatrix.m[3][1], 50.0f);
    system.shiftOrigin({1, 2, 3, 0}, 0);
    EXPECT_TRUE(isIdentity(system.mOriginMatrix));
}

}  // namespace
