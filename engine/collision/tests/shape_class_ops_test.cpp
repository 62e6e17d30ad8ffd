// The shape classes' own operations: stream form round trips and refusals,
// bounds and support points against dense samples of each shape, and the
// rules of degeneracy, transformation, scaling and translation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeomConvexHull.h"
#include "engine/collision/tests/ShapeOracleSupport.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/math/VxVectorOps.h"

namespace shape_class_ops_test {

using namespace shape_oracle;

// Sets w to 0. The stream-order test reads these w words back as zeros, and the translate test
// checks that they stay 0.
VxVector4 shapePoint(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// Every class with data that tells each of its floats apart.
std::vector<std::unique_ptr<VxGeometry>> everyShapeClass() {
    // The order is part of the contract. The round-trip test pairs each entry by index with a
    // table of float counts, and casts the last entry to the four-segment class. A new class needs
    // its count in the same place and must not go in at the end.
    std::vector<std::unique_ptr<VxGeometry>> out;
    auto sphere = std::make_unique<VxGeomSphere>();
    // The fourth float is the sphere's radius: pos.w and r are the same word, so this one
    // assignment fills the whole shape.
    sphere->mSphere.pos = VxVector4{1.5f, -2.25f, 3.0f, 0.75f};
    out.push_back(std::move(sphere));
    auto box = std::make_unique<VxGeomAABB>();
    box->mAABB = VxAABB{shapePoint(-1, -2, -3), shapePoint(4, 5, 6)};
    out.push_back(std::move(box));
    out.push_back(std::make_unique<VxGeomLineSegment>(shapePoint(1, 2, 3), shapePoint(-4, 5, -6)));
    auto capsule = std::make_unique<VxGeomCapsule>();
    capsule->mCapsule = VxCapsule{shapePoint(1, 2, 3), shapePoint(7, 8, 9), 0.5f};
    out.push_back(std::move(capsule));
    auto swept = std::make_unique<VxGeomLineSweptSphere>();
    swept->mCapsule = VxCapsule{shapePoint(-1, 0, 2), shapePoint(3, 1, -2), 1.25f};
    out.push_back(std::move(swept));
    out.push_back(std::make_unique<VxGeomCylinder>(VxCylinder{shapePoint(0, 1, 2), shapePoint(3, 4, 5), 2.5f}));
    auto obb = std::make_unique<VxGeomOBB>();
    // Gives the 16 matrix cells 0.5, 1.5, up to 15.5. These rows are no rotation, and the round
    // trip expects load to take them all the same, so only the position and value of each cell
    // matter here.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) obb->mOBB.coord.m[r][c] = float(r * 4 + c) + 0.5f;
    obb->mOBB.extent = shapePoint(1, 2, 3);
    out.push_back(std::move(obb));
    auto tri = std::make_unique<VxGeomTriangle>();
    tri->mTriangle = VxTriangle{shapePoint(1, 2, 3), shapePoint(4, 5, 6), shapePoint(7, 8, -9)};
    out.push_back(std::move(tri));
    auto ray = std::make_unique<VxGeomRay>();
    ray->mRay = VxRay{shapePoint(1, 2, 3), shapePoint(0, 0, 1)};
    out.push_back(std::move(ray));
    auto line = std::make_unique<VxGeomLine>();
    line->mLine = VxLine{shapePoint(-1, 2, -3), shapePoint(1, 0, 0)};
    out.push_back(std::move(line));
    auto plane = std::make_unique<VxGeomPlane>();
    // The normal (0, 0.6, 0.8) has length 1, and w carries the plane's offset as a fourth stored
    // float.
    plane->mPlane.normal = VxVector4{0.0f, 0.6f, 0.8f, -2.5f};
    out.push_back(std::move(plane));
    auto planeXZ = std::make_unique<VxGeomPlaneXZ>();
    planeXZ->mPlaneXZ.dist = 4.5f;
    out.push_back(std::move(planeXZ));
    auto rayY = std::make_unique<VxGeomRayY>();
    rayY->mRayY.from = VxVector4{1, 2, 3, -7.5f};
    out.push_back(std::move(rayY));
    auto boxes = std::make_unique<VxGeomAABB4>();
    // Walks 24 floats in a row from minX.x, so it relies on the lane vectors lying back to back in
    // mAABB4. The values run from -9 to 19.75 in steps of 1.25, and no two are equal.
    float* b = &boxes->mAABB4.minX.x;
    for (int i = 0; i < 24; ++i) b[i] = float(i) * 1.25f - 9.0f;
    out.push_back(std::move(boxes));
    auto segments = std::make_unique<VxGeomLineSegment4>();
    VxVector4* s[6] = {&segments->mStartX, &segments->mStartY, &segments->mStartZ,
                       &segments->mEndX,   &segments->mEndY,   &segments->mEndZ};
    // Numbers the lanes 1 to 24: array a holds a * 4 + 1 to a * 4 + 4, so mEndX (a = 3) gets 13,
    // 14, 15, 16. Swapped arrays or swapped lanes would both show.
    for (int a = 0; a < 6; ++a) *s[a] = VxVector4{a * 4.0f + 1, a * 4.0f + 2, a * 4.0f + 3, a * 4.0f + 4};
    out.push_back(std::move(segments));
    return out;
}

// Returns exactly the bytes that save produces, with nothing before or after them. The tests edit
// this buffer by float index to build damaged input.
std::vector<u8> savedBytes(const VxGeometry& g) {
    VxMemoryStream stream(256, VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_GROW);
    {
        // The writer gathers output in its own buffer. It has to be flushed before the position is
        // read below, and the inner block ends its life before the stream is rewound.
        VxStreamWriter writer(&stream, 256, 16);
        g.save(writer);
        writer.flush();
    }
    // After the flush the stream position equals the number of bytes written. It must be taken
    // before the seek, which sets it back to 0.
    const u32 size = stream.tell();
    std::vector<u8> bytes(size);
    stream.seek(0, 0);
    stream.read(bytes.data(), size);
    return bytes;
}

// Takes the bytes by value: the stream works on a private copy that lives until load returns, so
// one saved buffer can serve several loads. The result is load's own verdict, and the caller
// checks what happened to g.
bool loadedFrom(VxGeometry& g, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&stream, 256);
    return g.load(reader);
}

// The shape's data as its floats, each compared bit for bit.
std::vector<u32> streamWords(const VxGeometry& g) {
    // Goes through save, so two shapes count as equal when their stream forms are equal. A member
    // that save left out would not be noticed, which is why the four-segment shape is also
    // compared member by member. Integer words tell 0 from -0, which float comparison would not.
    const std::vector<u8> bytes = savedBytes(g);
    std::vector<u32> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

std::unique_ptr<VxGeometry> blankOf(const VxGeometry& g) {
    // Makes a new object of the same class through its type record. The unique_ptr takes ownership
    // of the raw pointer that newInstance returns.
    return std::unique_ptr<VxGeometry>(static_cast<VxGeometry*>(g.getDTI()->newInstance()));
}

TEST(ShapeClassOps, EveryClassRoundTripsThroughItsStreamForm) {
    // Floats per class, in the order of everyShapeClass. An oriented box has 16 for the matrix and
    // 4 for the extent, 20 in all or 80 bytes; a capsule has two vectors and a radius, 9.
    const u32 floats[] = {4, 8, 8, 9, 9, 9, 20, 12, 8, 8, 4, 1, 5, 24, 24};
    const auto shapes = everyShapeClass();
    for (size_t i = 0; i < shapes.size(); ++i) {
        const VxGeometry& g = *shapes[i];
        SCOPED_TRACE(g.getDTI()->getName());
        const std::vector<u8> bytes = savedBytes(g);
        EXPECT_EQ(bytes.size(), floats[i] * 4u);
        // The target starts as a fresh object, so matching words after the load must have come
        // from the stream and not from the shape that was saved.
        const auto copy = blankOf(g);
        ASSERT_TRUE(copy);
        ASSERT_TRUE(loadedFrom(*copy, bytes));
        EXPECT_EQ(streamWords(*copy), streamWords(g));
    }
    // Every coordinate of both end arrays of the four segments comes back.
    const auto& segments = static_cast<const VxGeomLineSegment4&>(*shapes.back());
    // Compares the members themselves rather than a second save, so an array dropped by both save
    // and load cannot pass.
    VxGeomLineSegment4 back;
    ASSERT_TRUE(loadedFrom(back, savedBytes(segments)));
    const VxVector4* want[6] = {&segments.mStartX, &segments.mStartY, &segments.mStartZ,
                                &segments.mEndX,   &segments.mEndY,   &segments.mEndZ};
    const VxVector4* got[6] = {&back.mStartX, &back.mStartY, &back.mStartZ, &back.mEndX, &back.mEndY, &back.mEndZ};
    // Each array is 16 bytes, four lanes of one coordinate. The index printed on failure tells
    // which of the six arrays differs.
    for (int a = 0; a < 6; ++a) EXPECT_EQ(std::memcmp(want[a], got[a], 16), 0) << a;
}

TEST(ShapeClassOps, StreamOrderInterleavesTheVectors) {
    // The order other readers of these files rely on, checked on two classes.
    VxGeomCapsule c;
    // Digits 1 to 7 make each float's place visible: x of both ends comes first (1, 4), then y (2,
    // 5), z (3, 6), the two w words, and the radius last.
    c.mCapsule = VxCapsule{shapePoint(1, 2, 3), shapePoint(4, 5, 6), 7};
    std::vector<float> got(9);
    // The temporary vector lives until the end of this statement, so its pointer is valid for the
    // copy. 36 bytes are the capsule's 9 floats.
    std::memcpy(got.data(), savedBytes(c).data(), 36);
    EXPECT_EQ(got, (std::vector<float>{1, 4, 2, 5, 3, 6, 0, 0, 7}));
    VxGeomTriangle t;
    t.mTriangle = VxTriangle{shapePoint(1, 2, 3), shapePoint(4, 5, 6), shapePoint(7, 8, 9)};
    got.resize(12);
    std::memcpy(got.data(), savedBytes(t).data(), 48);
    // With three points the stride is three: 1, 4, 7 are the x values of p0, p1 and p2, and the
    // three w words close the stream.
    EXPECT_EQ(got, (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9, 0, 0, 0}));
}

TEST(ShapeClassOps, DamagedStreamsAreRefusedAndChangeNothing) {
    const float nan = std::nanf(""), inf = INFINITY;
    for (const auto& shape : everyShapeClass()) {
        SCOPED_TRACE(shape->getDTI()->getName());
        const std::vector<u8> good = savedBytes(*shape);
        // A second full set gives targets that are separate objects from the shapes whose bytes
        // are damaged, so a refused load can be checked on an object that already holds data.
        const auto target = everyShapeClass();
        // A target of the same class holding other data.
        VxGeometry* other = nullptr;
        // Each class occurs once in the set, so comparing type records finds exactly one partner.
        for (const auto& t : target)
            if (t->getDTI() == shape->getDTI()) other = t.get();
        ASSERT_TRUE(other);
        // Taken before any load. The refusals below must leave the target equal to this, which
        // means that load may not store values before it has checked them all.
        const auto before = streamWords(*other);
        // Short by one byte: nothing is taken over.
        std::vector<u8> shortBytes(good.begin(), good.end() - 1);
        // The short stream goes to a blank object, so a partly stored shape would show up against
        // the defaults noted on the next line.
        auto empty = blankOf(*shape);
        const auto emptyBefore = streamWords(*empty);
        EXPECT_FALSE(loadedFrom(*empty, shortBytes));
        EXPECT_EQ(streamWords(*empty), emptyBefore);
        // A NaN anywhere.
        std::vector<u8> withNan = good;
        // Puts the NaN on the middle float: size / 8 is half the float count, rounded down. A
        // capsule's 36 bytes give float 4 at byte 16; the single float of the horizontal plane
        // gives float 0. The offset stays inside the buffer for each class.
        std::memcpy(withNan.data() + (good.size() / 8) * 4, &nan, 4);
        EXPECT_FALSE(loadedFrom(*other, withNan));
        EXPECT_EQ(streamWords(*other), before);
        // An infinite first value: refused except in the four-box lanes.
        std::vector<u8> withInf = good;
        std::memcpy(withInf.data(), &inf, 4);
        // Infinite bounds are valid data for the four-box class, though a NaN is refused there
        // too, as the step before has shown. This load changes the target, so it has to be the
        // last use of it in the round.
        if (shape->getType() == VxGeometry::TYPE_AABB4) {
            EXPECT_TRUE(loadedFrom(*other, withInf));
        } else {
            EXPECT_FALSE(loadedFrom(*other, withInf));
            EXPECT_EQ(streamWords(*other), before);
        }
    }
    // Negative radii.
    struct RadiusCase {
        // Borrowed, not owned: points at one of the locals below, which outlive the loop.
        VxGeometry* shape;
        // Index of the radius among the floats of the stream, not a byte offset. It is 3 for the
        // sphere, after x, y and z, and 8 for the other two, after two interleaved vectors of
        // four.
        size_t radiusFloat;
    };
    VxGeomSphere sphere;
    VxGeomCapsule capsule;
    VxGeomCylinder cylinder;
    for (const RadiusCase& c : {RadiusCase{&sphere, 3}, RadiusCase{&capsule, 8}, RadiusCase{&cylinder, 8}}) {
        std::vector<u8> bytes = savedBytes(*c.shape);
        const float negative = -0.5f;
        // The bytes come from the shape that will load them, with only the radius replaced, so the
        // sign of the radius is what the refusal rests on. For index 8 the write starts at byte
        // 32.
        std::memcpy(bytes.data() + c.radiusFloat * 4, &negative, 4);
        const auto before = streamWords(*c.shape);
        EXPECT_FALSE(loadedFrom(*c.shape, bytes)) << c.shape->getDTI()->getName();
        EXPECT_EQ(streamWords(*c.shape), before);
    }
}

TEST(ShapeClassOps, VerticalRayKeepsTheSecondLength) {
    VxGeomRayY y;
    std::vector<u8> bytes(20);
    // Five different values show which stream float ends up where. The fourth and fifth both
    // describe the ray's vertical part; if load kept the fourth, dir would read 4.
    const float v[5] = {1, 2, 3, 4, 5};
    std::memcpy(bytes.data(), v, 20);
    ASSERT_TRUE(loadedFrom(y, bytes));
    EXPECT_EQ(y.mRayY.dir, 5.0f);
    EXPECT_EQ(y.mRayY.from.y, 2.0f);
}

// A convex shape and its oracle.
struct SampledConvex {
    // Owned here and reached through the convex base class, so that one loop can test all kinds.
    std::unique_ptr<VxGeomConvex> shape;
    // Built from the same numbers as the shape but independent of its methods: surface is a list
    // of points on it, and sdf gives a point's distance, at or below 0 when the point belongs to
    // the shape.
    Shape oracle;
};

// Each call draws new shapes and moves the generator on, so the rounds of the caller differ. The
// order of the blocks decides which random numbers each shape gets; reordering them changes the
// data for a given seed.
std::vector<SampledConvex> sampledConvexShapes(Rng& rng) {
    std::vector<SampledConvex> out;
    {
        auto g = std::make_unique<VxGeomSphere>();
        g->mSphere = rng.sphere();
        // The oracle has to be made before g is moved into the list, because g is empty
        // afterwards. The blocks below follow the same order.
        Shape o = sphereShape(g->mSphere);
        out.push_back({std::move(g), o});
    }
    {
        auto g = std::make_unique<VxGeomCapsule>();
        g->mCapsule = rng.capsule();
        Shape o = capsuleShape(g->mCapsule);
        out.push_back({std::move(g), o});
    }
    {
        auto g = std::make_unique<VxGeomAABB>();
        g->mAABB = rng.aabb();
        Shape o = aabbShape(g->mAABB);
        out.push_back({std::move(g), o});
    }
    {
        auto g = std::make_unique<VxGeomOBB>();
        g->mOBB = rng.obb();
        Shape o = obbShape(g->mOBB);
        out.push_back({std::move(g), o});
    }
    {
        auto g = std::make_unique<VxGeomTriangle>();
        g->mTriangle = rng.triangle();
        Shape o = triangleShape(g->mTriangle);
        out.push_back({std::move(g), o});
    }
    {
        auto g = std::make_unique<VxGeomCylinder>(rng.cylinder());
        Shape o = cylinderShape(g->mCylinder);
        out.push_back({std::move(g), o});
    }
    {
        const VxVector4 a = rng.point(2.0f), b = rng.point(2.0f);
        auto g = std::make_unique<VxGeomLineSegment>(a, b);
        Shape o;
        // Takes 401 points, both ends included, since i / 400.0 runs from 0 to 1. The ends matter:
        // a segment's support point and its bounds lie there.
        for (int i = 0; i <= 400; ++i) o.surface.push_back(d3(a) + (d3(b) - d3(a)) * (i / 400.0));
        // Captures the end points by value, because the oracle outlives this block. A segment has
        // no inside, so the distance is 0 on it and positive elsewhere.
        o.sdf = [a, b](D3 p) { return segmentDist(p, d3(a), d3(b)); };
        out.push_back({std::move(g), o});
    }
    return out;
}

TEST(ShapeClassOps, BoundsAndSupportAgreeWithSampledSurfaces) {
    // The fixed seed makes a failure repeat with the same shapes and directions.
    Rng rng(80);
    for (int round = 0; round < 6; ++round) {
        // The loop keeps the returned list alive for its whole run, so the reference to the shape
        // below stays valid. Six rounds of seven shapes make 42 cases.
        for (SampledConvex& s : sampledConvexShapes(rng)) {
            const VxGeomConvex& g = *s.shape;
            SCOPED_TRACE(g.getDTI()->getName());
            VxAABB box{};
            VxSphere sphere{};
            ASSERT_TRUE(g.getAABB(&box));
            ASSERT_TRUE(g.getBoundingSphere(&sphere));
            EXPECT_EQ(box.minpos.w, 0.0f);
            EXPECT_EQ(box.maxpos.w, 0.0f);
            // Every sample inside both, and the box touched on each side.
            D3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
            const D3 c = d3(sphere.pos);
            double farthest = 0;
            for (const D3& p : s.oracle.surface) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                farthest = std::max(farthest, len(p - c));
            }
            // Two allowances with different jobs: tol covers float rounding when a sample must lie
            // inside, while slack covers the gap between the outermost sample and the true extreme
            // when the box must not be too large.
            const double tol = 1e-4;
            const bool tight = g.getType() != VxGeometry::TYPE_CYLINDER;  // a cylinder's box is its caps' boxes
            const double slack = tight ? 0.02 : 1.0;
            // These six checks say that the box encloses the samples. The two after them say that
            // it is not too loose, tested on the low x and high z sides.
            EXPECT_LE(box.minpos.x, lo.x + tol);
            EXPECT_LE(box.minpos.y, lo.y + tol);
            EXPECT_LE(box.minpos.z, lo.z + tol);
            EXPECT_GE(box.maxpos.x, hi.x - tol);
            EXPECT_GE(box.maxpos.y, hi.y - tol);
            EXPECT_GE(box.maxpos.z, hi.z - tol);
            EXPECT_GE(box.minpos.x, lo.x - slack);
            EXPECT_LE(box.maxpos.z, hi.z + slack);
            // The sphere is checked for enclosing the samples, not for being the smallest one.
            EXPECT_LE(farthest, sphere.r + tol);
            // Support: as far along d as any sample, on the shape, and out by
            // the margin with it.
            for (int k = 0; k < 40; ++k) {
                const VxVector4 d = rng.point(1.0f);
                // Skips very short directions: u is found by dividing by the length, and the
                // direction of a tiny vector is mostly rounding.
                if (vxLength3(d) < 0.05f) continue;
                // Passes d as drawn, not at unit length, so the support functions must cope with a
                // direction of any usable size.
                const VxVector4 core = g.coreSupport(d);
                const D3 u = d3(d) * (1.0 / len(d3(d)));
                double best = -1e9;
                for (const D3& p : s.oracle.surface) best = std::max(best, dot(p, u));
                // Both conditions are needed. The projection alone would accept a point beside the
                // shape at the right height, and the distance check alone would accept any point
                // of the shape.
                EXPECT_NEAR(dot(d3(core), u), best, 0.01);
                EXPECT_LE(s.oracle.sdf(d3(core)), 1e-3);
                const VxVector4 withMargin = g.support(d);
                // The offset has the margin as its length and also as its projection on u. Both
                // hold only when it points along u, so the margin is added straight along the
                // direction.
                EXPECT_NEAR(len(d3(withMargin) - d3(core)), g.getMargin(), 1e-5);
                EXPECT_NEAR(dot(d3(withMargin) - d3(core), u), g.getMargin(), 1e-5);
                // The out-point forms give the same points.
                VxVector4 out[4];
                g.coreSupport(&out[0], d);
                EXPECT_EQ(g.coreSupportOut(&out[1], d), &out[1]);
                g.support(&out[2], d);
                EXPECT_EQ(g.supportOut(&out[3], d), &out[3]);
                for (int i = 0; i < 4; ++i) {
                    // Slots 0 and 1 hold the core points, 2 and 3 those with the margin. Equality
                    // is exact, as each form must give the very same floats.
                    const VxVector4& want = i < 2 ? core : withMargin;
                    EXPECT_EQ(out[i].x, want.x);
                    EXPECT_EQ(out[i].y, want.y);
                    EXPECT_EQ(out[i].z, want.z);
                }
            }
            VxVector4 centre;
            g.getCenter(&centre);
            EXPECT_EQ(d3(centre).x, d3(g.getCenter()).x);
            EXPECT_EQ(d3(centre).z, d3(g.getCenter()).z);
        }
    }
}

TEST(ShapeClassOps, Degeneracy) {
    struct Case {
        const char* what;
        // Run in the loop below rather than while the table is built, so a failure is reported
        // under the row's text.
        std::function<bool()> degenerate;
        bool expected;
    };
    auto sphere = [](float r) {
        VxGeomSphere s;
        // The radius goes in through the w of the position.
        s.mSphere.pos = VxVector4{1, 2, 3, r};
        return s.isDegenerate();
    };
    auto triangle = [](VxVector4 a, VxVector4 b, VxVector4 c) {
        VxGeomTriangle t;
        t.mTriangle = VxTriangle{a, b, c};
        return t.isDegenerate();
    };
    auto segment = [](VxVector4 a, VxVector4 b) { return VxGeomLineSegment(a, b).isDegenerate(); };
    // The rows mark where each class draws its limit. A triangle of base 1 and height 0.005, area
    // 0.0025, counts as degenerate, while a segment of length 0.01 and a sphere of radius 1e-6 do
    // not. A default box is never reported, even without extent.
    const Case cases[] = {
        {"sphere radius 0", [&] { return sphere(0); }, true},
        {"sphere radius 1e-6", [&] { return sphere(1e-6f); }, false},
        {"triangle with two equal points",
         [&] { return triangle(shapePoint(0, 0, 0), shapePoint(1, 0, 0), shapePoint(1, 0, 0)); }, true},
        {"triangle on one line",
         [&] { return triangle(shapePoint(0, 0, 0), shapePoint(1, 1, 1), shapePoint(3, 3, 3)); }, true},
        {"thin triangle",
         [&] { return triangle(shapePoint(0, 0, 0), shapePoint(1, 0, 0), shapePoint(0.5f, 0.005f, 0)); }, true},
        {"triangle", [&] { return triangle(shapePoint(0, 0, 0), shapePoint(1, 0, 0), shapePoint(0, 1, 0)); }, false},
        {"point segment", [&] { return segment(shapePoint(1, 2, 3), shapePoint(1, 2, 3)); }, true},
        {"segment", [&] { return segment(shapePoint(1, 2, 3), shapePoint(1, 2, 3.01f)); }, false},
        {"box with zero extent", [] { return VxGeomAABB().isDegenerate(); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.degenerate(), c.expected) << c.what;
}

TEST(ShapeClassOps, TransformScaleAndTranslate) {
    // An oriented box through a matrix with scale 2 on its x row and a turn.
    VxGeomOBB source;
    source.mOBB.coord = vxIdentity();
    source.mOBB.coord.m[3][0] = 1.0f;
    source.mOBB.extent = shapePoint(1, 2, 3);
    // Points are row vectors, so row 0 tells where x goes and row 3 is the shift. Together the
    // entries take (x, y, z) to (-y, 2x, z + 5).
    VxMatrix m = vxIdentity();
    m.m[0][0] = 0.0f;
    m.m[0][1] = 2.0f;  // x goes to 2y
    m.m[1][0] = -1.0f;
    m.m[1][1] = 0.0f;  // y goes to -x
    m.m[3][2] = 5.0f;
    VxGeomOBB out;
    ASSERT_TRUE(out.transform(source, m));
    // Each half extent is multiplied by the length of the matrix row for its axis: 1 * 2, 2 * 1
    // and 3 * 1.
    EXPECT_FLOAT_EQ(out.mOBB.extent.x, 2.0f);
    EXPECT_FLOAT_EQ(out.mOBB.extent.y, 2.0f);
    EXPECT_FLOAT_EQ(out.mOBB.extent.z, 3.0f);
    // The scale has moved into the extent, so the axes come out at unit length. The length
    // includes w, which therefore has to be 0 in these rows.
    for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(vxLength4(vxRow(out.mOBB.coord, r)), 1.0f);
    // The centre goes where the matrix takes it: (1, 0, 0) -> (0, 2, 5).
    EXPECT_FLOAT_EQ(out.mOBB.coord.m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(out.mOBB.coord.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(out.mOBB.coord.m[3][2], 5.0f);
    // Its corners lie where the matrix takes the source's corners.
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the signs of x, y and z, which gives all eight corners about
        // the centre; adding (1, 0, 0) places them. Afterwards x spans -2 to 2 and y spans 0 to 4.
        const VxVector4 local = shapePoint(i & 1 ? 1.f : -1.f, i & 2 ? 2.f : -2.f, i & 4 ? 3.f : -3.f);
        const VxVector4 world = vxTransformPoint(vxAdd(local, shapePoint(1, 0, 0)), m);
        VxAABB box;
        out.getAABB(&box);
        EXPECT_GE(world.x, box.minpos.x - 1e-5f);
        EXPECT_LE(world.y, box.maxpos.y + 1e-5f);
    }
    // Another class is refused.
    VxGeomAABB notAnOBB;
    // The refusal must also leave out as it was, since the scale checks below start from its
    // values.
    EXPECT_FALSE(out.transform(notAnOBB, m));

    // Sphere and capsule radii grow by the longest row.
    VxGeomSphere s, st;
    // Radius 2 times the longest row, 2, gives 4, although the other rows have length 1. The
    // centre (1, 0, 0) lands on y = 2 as before.
    s.mSphere.pos = VxVector4{1, 0, 0, 2};
    ASSERT_TRUE(st.transform(s, m));
    EXPECT_FLOAT_EQ(st.mSphere.r, 4.0f);
    EXPECT_FLOAT_EQ(st.mSphere.pos.y, 2.0f);
    EXPECT_EQ(s.mSphere.r, 2.0f);  // the source keeps its values

    // scale: a box stays, an oriented box keeps its centre, a sphere scales
    // about the origin.
    VxGeomAABB box;
    box.mAABB = VxAABB{shapePoint(1, 1, 1), shapePoint(2, 2, 2)};
    box.scale(3.0f);
    EXPECT_EQ(box.mAABB.maxpos.x, 2.0f);
    // Works on a copy. The half extent z goes from 3 to 1.5 while the centre keeps its y of 2.
    VxGeomOBB o = out;
    o.scale(0.5f);
    EXPECT_EQ(o.mOBB.coord.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(o.mOBB.extent.z, 1.5f);
    // Unlike the oriented box, the sphere's centre moves as well: x goes from 1 to 2 and the
    // radius from 2 to 4.
    s.scale(2.0f);
    EXPECT_EQ(s.mSphere.pos.x, 2.0f);
    EXPECT_EQ(s.mSphere.r, 4.0f);

    // translate moves every point; the w words stay 0.
    VxGeomTriangle t;
    t.mTriangle = VxTriangle{shapePoint(0, 0, 0), shapePoint(1, 0, 0), shapePoint(0, 1, 0)};
    // The 7 in w is there to be ignored. Adding whole vectors without clearing w would leave 7 in
    // each corner.
    t.translate(VxVector4{1, 2, 3, 7});
    EXPECT_EQ(t.mTriangle.p2.y, 3.0f);
    EXPECT_EQ(t.mTriangle.p2.w, 0.0f);
    // The centre's z goes from 5 to 6, and the matrix's last cell must stay 1 for it to remain a
    // proper transform.
    o.translate(shapePoint(1, 1, 1));
    EXPECT_EQ(o.mOBB.coord.m[3][2], 6.0f);
    EXPECT_EQ(o.mOBB.coord.m[3][3], 1.0f);
}

TEST(ShapeClassOps, CentresUnitBoundsAndFactory) {
    // A segment starts the solvers at the origin, a capsule at its middle.
    EXPECT_EQ(VxGeomLineSegment(shapePoint(2, 2, 2), shapePoint(4, 4, 4)).getCenter().x, 0.0f);
    VxGeomCapsule capsule;
    capsule.mCapsule = VxCapsule{shapePoint(2, 2, 2), shapePoint(4, 4, 4), 1};
    EXPECT_EQ(capsule.getCenter().x, 3.0f);
    // Rays, lines and planes have the unit box and sphere, wherever they are.
    VxGeomRay ray;
    // Set far from the origin so that bounds following the ray's position would fail the checks
    // below.
    ray.mRay = VxRay{shapePoint(50, 50, 50), shapePoint(1, 0, 0)};
    VxGeomLine line;
    VxGeomPlane plane;
    VxGeomPlaneXZ planeXZ;
    VxGeomRayY rayY;
    // The list type is spelled out because the pointers are of different classes, from which no
    // common element type can be deduced.
    for (const VxGeometry* g : std::initializer_list<const VxGeometry*>{&ray, &line, &plane, &planeXZ, &rayY}) {
        VxAABB box{};
        VxSphere sphere{};
        ASSERT_TRUE(g->getAABB(&box));
        ASSERT_TRUE(g->getBoundingSphere(&sphere));
        EXPECT_EQ(box.minpos.x, -1.0f);
        EXPECT_EQ(box.maxpos.z, 1.0f);
        EXPECT_EQ(sphere.pos.x, 0.0f);
        EXPECT_EQ(sphere.r, 1.0f);
    }
    // The factory knows only the table's kinds.
    for (u32 kind : {0u, 10u, 12u, 13u, 14u, 15u, 16u, 20u, 21u, 22u}) {
        EXPECT_EQ(VxGeometry::create(kind), nullptr) << kind;
    }
    // The caller owns what create returns, so it goes straight into a unique_ptr.
    std::unique_ptr<VxGeometry> made(VxGeometry::create(VxGeometry::TYPE_LINE));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getType(), 1u);
    // A copy goes only between shapes of one class, w words cleared.
    VxGeomTriangle a, b;
    // Only p0 has a w other than 0, so the cleared word after the copy shows that the points are
    // not taken over as raw memory.
    a.mTriangle = VxTriangle{VxVector4{1, 2, 3, 4}, shapePoint(5, 6, 7), shapePoint(8, 9, 1)};
    ASSERT_TRUE(b.copyFrom(a));
    EXPECT_EQ(b.mTriangle.p0.x, 1.0f);
    EXPECT_EQ(b.mTriangle.p0.w, 0.0f);
    EXPECT_FALSE(b.copyFrom(capsule));
    VxGeomAABB box;
    // Both corners carry 9 in w, and the stored box must hold 0 there, the same rule as for a
    // copy.
    box.initFromBox(VxAABB{VxVector4{1, 2, 3, 9}, VxVector4{4, 5, 6, 9}});
    EXPECT_EQ(box.getType(), VxGeometry::TYPE_AABB);
    EXPECT_EQ(box.mAABB.maxpos.w, 0.0f);
    // The margin is read without having been set, so 0.04 is what a box starts with.
    EXPECT_FLOAT_EQ(box.getMargin(), 0.04f);
}

}  // namespace shape_class_ops_test
