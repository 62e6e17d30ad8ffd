// The stored trees' segment walks over a seeded cloud of boxes: every walk
// reports exactly the boxes the segment touches, one by one, in both node
// forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cBVHCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"

namespace bvh_segment_walk_test {

// Builds a tree from 2000 random boxes with rCollisionWriter, loads it back through a stream and
// checks its segment queries against a plain loop over the boxes. collect appends each reported
// primitive to the vector passed as the query's context, and returns 0 throughout. The generator
// runs on from one node kind to the next, so both kinds share the boxes but get different
// segments.
int collect(void* context, const void*, u32 prim, void*) {
    static_cast<std::vector<u32>*>(context)->push_back(prim);
    return 0;
}

TEST(BvhSegmentWalkTest, WalksReportTheBoxesASegmentTouches) {
    std::mt19937 rng(34116);
    std::uniform_real_distribution<float> pos(-20, 20), size(0.1f, 3.0f), off(-15, 15);
    std::vector<VxVector4> lo, hi;
    for (u32 i = 0; i < 2000; ++i) {
        const VxVector4 c{pos(rng), pos(rng), pos(rng), 0};
        const VxVector4 h{size(rng), size(rng), size(rng), 0};
        lo.push_back({c.x - h.x, c.y - h.y, c.z - h.z, 0});
        hi.push_back({c.x + h.x, c.y + h.y, c.z + h.z, 0});
    }
    for (u32 kind : {1u, 2u}) {
        const std::vector<u8> block = rCollisionWriter::writeTree(lo, hi, kind);
        VxMemoryStream stream(const_cast<u8*>(block.data()), static_cast<u32>(block.size()), VxMemoryStream::FLAG_READ);
        VxStreamReader reader(&stream, 4096);
        cBVHCollision tree;
        ASSERT_TRUE(tree.load(reader, static_cast<u32>(lo.size())));
        u32 found = 0;
        for (int q = 0; q < 300; ++q) {
            const VxVector4 a{pos(rng), pos(rng), pos(rng), 0};
            // Some segments run along an axis, where the padded cross-axis
            // tests matter.
            VxVector4 b{a.x + off(rng), a.y + off(rng), a.z + off(rng), 0};
            if (q % 3 == 1) b = {a.x, a.y, a.z + off(rng), 0};
            const VxGeomLineSegment seg(a, b);
            std::vector<u32> walked;
            tree.query(&seg, &walked, &bvh_segment_walk_test::collect, nullptr);
            // The walk's report order need not match the loop's ascending indices. Sorting keeps
            // duplicates, so a box reported twice still fails the comparison.
            std::sort(walked.begin(), walked.end());
            std::vector<u32> expected;
            for (u32 i = 0; i < lo.size(); ++i)
                if (collisionSegmentTouchesBox(seg.mLineSegment, lo[i].x, lo[i].y, lo[i].z, hi[i].x, hi[i].y, hi[i].z))
                    expected.push_back(i);
            ASSERT_EQ(walked, expected) << "kind " << kind << " segment " << q;
            found += static_cast<u32>(expected.size());
        }
        // Two empty lists also compare equal, so this demands real hits: over 300 segments, more
        // than one touched box per segment on average.
        EXPECT_GT(found, 300u) << kind;
    }
}

}  // namespace bvh_segment_walk_test
