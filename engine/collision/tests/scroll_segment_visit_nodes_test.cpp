// Segment queries visit the collider set's passive nodes: each node geometry
// is a part tested in the world (convex shapes by their entry point,
// triangles by the query's triangle test), nearest hit wins, and the node's
// switch, exclusions, layers, motion and attribute words keep nodes or parts
// out. The scroll-collider visit takes any query shape by its box overlap.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionQueryWork.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/scene/sUnit.h"

namespace scroll_segment_visit_nodes_test {

using sCollision::Node;
using sCollision::Param;
using sCollision::System;
using sCollision::TriangleInfo;

namespace {

// Centred on (x, y) and on z = 0, where the fixture's segments run. The top face is at y + half,
// so box(0, 4, 1) is entered from above at y = 5.
VxGeomAABB box(float x, float y, float half) {
    VxGeomAABB b;
    b.mAABB = VxAABB{{x - half, y - half, -half, 0}, {x + half, y + half, half, 0}};
    return b;
}

// The radius travels in the w component of the position. sphere(0, 2, 0.5f) is therefore entered
// from above at y = 2.5.
VxGeomSphere sphere(float x, float y, float r) {
    VxGeomSphere s;
    s.mSphere.pos = VxVector4{x, y, 0, r};
    return s;
}

// A triangle in the plane y = 0 facing up, around (x, 0, 0).
VxGeomTriangle floorTriangle(float x) {
    // The corner order sets the facing: (p1 - p0) x (p2 - p0) = (2, 0, 4) x (4, 0, 0) = (0, 16,
    // 0), which points up. Swapping two corners would turn the face over and change the front-only
    // cases.
    VxGeomTriangle t;
    t.mTriangle.p0 = VxVector4{x - 2, 0, -2, 0};
    t.mTriangle.p1 = VxVector4{x, 0, 2, 0};
    t.mTriangle.p2 = VxVector4{x + 2, 0, -2, 0};
    return t;
}

// Part indices follow the order of the list: in {&low, &high, &aside} the high box is part 1. The
// default attribute has all bits set, so only a query mask of 0 shares nothing with it.
std::unique_ptr<Node> nodeOf(std::initializer_list<const VxGeometry*> shapes, u32 attribute = 0xFFFFFFFFu) {
    auto n = std::make_unique<Node>();
    for (const VxGeometry* s : shapes)
        n->addGeometryExpansion(const_cast<VxGeometry*>(s), attribute, 0, nullptr, true, false);
    return n;
}

// Stands as listener and callback at once: the query hands the listener back as self, and accept
// counts the call and lets the candidate through. The count thus tells how often candidates were
// offered without changing the result.
struct FilterCount : VxObject {
    int calls = 0;
    static bool accept(VxObject* self, const sCollision::SbcInfo*, u32) {
        ++static_cast<FilterCount*>(self)->calls;
        return true;
    }
};

// A node reaches a query in two steps: passive() files it under its layer bits, and build() makes
// the list that queries walk. A query between the two does not see the node.
class SegmentNodeVisitTest : public ::testing::Test {
protected:
    void SetUp() override { mSys = std::make_unique<System>(); }

    // The segment runs straight along y at z = 0. With the defaults it goes down from 10 to -10
    // and tests both faces of triangles.
    s32 down(float x, TriangleInfo* out = nullptr, const Param& param = Param(), u8 mode = 0, float from = 10.0f,
             float to = -10.0f) {
        const VxVector4 seg[2] = {{x, from, 0, 1}, {x, to, 0, 1}};
        return mSys->checkLineSegment(seg, mode, out, param);
    }
    void passive(Node* n, u32 layers = 1) { mSys->mCollider.addPassiveNode(n, layers); }
    // The collider's step builds the lists the nodes went to.
    void build() { mSys->mCollider.step(); }

    std::unique_ptr<System> mSys;
};

TEST_F(SegmentNodeVisitTest, HitsTheNearestPartOfTheNearestNode) {
    // Along x = 0 the low box covers y from -1 to 1, the ball 1.5 to 2.5 and the high box 3 to 5.
    // A start at 2.9 is just under the high box, so the ball answers at 2.5. The box aside covers
    // x from 5 to 7, which leaves x = 3 free.
    const VxGeomAABB low = box(0, 0, 1), high = box(0, 4, 1), aside = box(6, 8, 1);
    const VxGeomSphere ball = sphere(0, 2, 0.5f);
    auto a = nodeOf({&low, &high, &aside});
    auto b = nodeOf({&ball});
    passive(a.get());
    passive(b.get());
    build();

    struct Case {
        float x;
        float from, to;
        s32 code;
        const Node* node;
        s32 part;
        float y;
    } cases[] = {
        {0, 10, -10, System::CONTACT_GROUND, a.get(), 1, 5.0f},  // high box above the ball and the low box
        {0, 2.9f, -10, System::CONTACT_GROUND, b.get(), 0, 2.5f},  // starts below the high box
        {6, 20, -10, System::CONTACT_GROUND, a.get(), 2, 9.0f},
        {0, -10, -20, 0, nullptr, -1, 0.0f},  // passes below everything
        {3, 10, -10, 0, nullptr, -1, 0.0f},  // between the boxes
    };
    for (const Case& c : cases) {
        TriangleInfo hit;
        EXPECT_EQ(down(c.x, &hit, Param(), 0, c.from, c.to), c.code) << c.x << " from " << c.from;
        if (!c.code) continue;
        EXPECT_EQ(hit.getColliderNode(), c.node) << c.x << " from " << c.from;
        EXPECT_EQ(hit.mPartIndex, c.part) << c.x << " from " << c.from;
        EXPECT_NEAR(hit.mHitPos.y, c.y, 1e-4f) << c.x << " from " << c.from;
        EXPECT_NEAR(hit.mPlane.y, 1.0f, 1e-4f);
        EXPECT_EQ(hit.mDynamicObject, nullptr);
    }
}

TEST_F(SegmentNodeVisitTest, SwitchesExclusionsAndMasksKeepNodesOut) {
    const VxGeomAABB target = box(0, 0, 1);
    auto n = nodeOf({&target});
    // Bit 1 only, so a type mask of 0b01 shares no layer with the node, while the default mask
    // lets it in.
    passive(n.get(), 0b10);  // layer 1
    build();
    VxObject owner;
    n->Owner = &owner;

    struct Case {
        const char* what;
        void (*apply)(Param&, Node*);
        bool hits;
    } cases[] = {
        {"defaults", [](Param&, Node*) {}, true},
        {"layer outside the type mask", [](Param& p, Node*) { p.mScrTypeMask = 0b01; }, false},
        {"group 0 not asked for", [](Param& p, Node*) { p.mScrGroupMask = 2; }, false},
        {"collision objects not asked for", [](Param& p, Node*) { p.mKindMask = Param::KIND_DYNAMIC; }, false},
        {"resting nodes not asked for",
         [](Param& p, Node*) { p.mKindMask = Param::KIND_REGISTERED | Param::KIND_MOVING; }, false},
        {"excluded owner", [](Param& p, Node* node) { p.mExcludeOwner = node->Owner; }, false},
        {"excluded node",
         [](Param& p, Node* node) {
             // Kind 1 is the one that matches nodes: the same object under kind 2 further down is
             // still hit.
             p.mExcludeKind = 1;
             p.mExcludeObject = node;
         },
         false},
        {"excluded part",
         [](Param& p, Node* node) {
             // Only the part is named, not the node. The query comes back empty because this node
             // has no second part.
             p.mExcludeKind = 1;
             p.mExcludePart = node->getGeometry(0);
         },
         false},
        {"node under another exclusion kind",
         [](Param& p, Node* node) {
             p.mExcludeKind = 2;
             p.mExcludeObject = node;
         },
         true},
        {"attribute mask shares nothing", [](Param& p, Node*) { p.mAttributeMask = 0; }, false},
    };
    // A new Param for each case keeps one case's switches out of the next.
    for (const Case& c : cases) {
        Param param;
        c.apply(param, n.get());
        EXPECT_EQ(down(0, nullptr, param) != 0, c.hits) << c.what;
    }

    // A moving node answers to the moving kind only.
    n->mMoveVector = VxVector4{0, 1, 0, 0};
    // There is no build() after the change of mMoveVector: whether the node moves or rests is read
    // when the query runs.
    Param resting;
    resting.mKindMask = Param::KIND_REGISTERED | Param::KIND_RESTING;
    EXPECT_EQ(down(0, nullptr, resting), 0);
    Param moving;
    moving.mKindMask = Param::KIND_REGISTERED | Param::KIND_MOVING;
    EXPECT_NE(down(0, nullptr, moving), 0);
    // Back to rest, so that the checks below depend on the switches alone.
    n->mMoveVector = VxVector4{0, 0, 0, 0};

    // The node's switch, then one geometry's switch with another behind it.
    n->Active = false;
    EXPECT_EQ(down(0), 0);
    n->Active = true;
    // Its top is at y = -4, below the first box but still within the segment's reach to -10.
    const VxGeomAABB below = box(0, -5, 1);
    n->addGeometryExpansion(const_cast<VxGeomAABB*>(&below), 0xFFFFFFFFu, 0, nullptr, true, false);
    // The part that is off keeps its index, so the box behind it is reported as part 1. The new
    // part is found without another build().
    n->getGeometry(0)->Active = false;
    TriangleInfo hit;
    ASSERT_NE(down(0, &hit), 0);
    EXPECT_EQ(hit.mPartIndex, 1);
    EXPECT_NEAR(hit.mHitPos.y, -4.0f, 1e-4f);
}

TEST_F(SegmentNodeVisitTest, PartAttributeWordsFilterAndClassify) {
    const VxGeomAABB target = box(0, 0, 1);
    auto n = nodeOf({&target}, 0x4u);
    passive(n.get());
    build();
    // The node's word 0x4 shares a bit with this mask, which turns the ground code into a forced
    // wall. The query mask 0x8 below shares none (0x4 & 0x8 = 0), so the part is left out
    // altogether.
    mSys->mWallAttrMask = 0x4u;
    TriangleInfo hit;
    EXPECT_EQ(down(0, &hit), System::CONTACT_FORCED_WALL);
    EXPECT_EQ(hit.getHitAttribute(), 0x4u);
    Param other;
    other.mAttributeMask = 0x8u;
    EXPECT_EQ(down(0, nullptr, other), 0);
}

TEST_F(SegmentNodeVisitTest, TrianglePartsUseTheQuerysSidedness) {
    const VxGeomTriangle floor = floorTriangle(0);
    auto n = nodeOf({&floor});
    passive(n.get());
    build();
    // The plane is y = 0 and the face looks up. Coming from below, mode 1 misses where mode 0
    // hits, and a segment from 5 to 1 ends before the plane.
    struct Case {
        u8 mode;  // 0 both faces, else front only
        float from, to;
        bool hits;
    } cases[] = {
        {0, 5, -5, true}, {1, 5, -5, true}, {0, -5, 5, true}, {1, -5, 5, false}, {0, 5, 1, false},
    };
    for (const Case& c : cases) {
        TriangleInfo hit;
        const s32 code = down(0, &hit, Param(), c.mode, c.from, c.to);
        EXPECT_EQ(code != 0, c.hits) << int(c.mode) << " from " << c.from;
        if (code) {
            EXPECT_NEAR(hit.mHitPos.y, 0.0f, 1e-5f);
            VxVector4 a, b, t;
            ASSERT_TRUE(hit.getHitTriangle(a, b, t));
            // The second corner is p1, the only one with z = 2, so this shows that the corners
            // come back in their own order.
            EXPECT_FLOAT_EQ(b.z, 2.0f);
        }
    }
}

TEST_F(SegmentNodeVisitTest, NodesOfEveryListAreVisitedOnceEach) {
    const VxGeomAABB first = box(0, 0, 1), second = box(0, 3, 1);
    auto a = nodeOf({&first});
    auto b = nodeOf({&second});
    passive(a.get(), 0b11);  // two layers, one visit
    build();  // a's list is built; b goes to the next list
    passive(b.get());
    TriangleInfo hit;
    ASSERT_NE(down(0, &hit), 0);
    EXPECT_EQ(hit.getColliderNode(), a.get());  // b's list is not built yet
    build();
    FilterCount count;
    Param param;
    param.mFilterListener = &count;
    param.mFilterCallback = &FilterCount::accept;
    ASSERT_NE(down(0, &hit, param), 0);
    EXPECT_EQ(hit.getColliderNode(), b.get());
    // One call per node: a is in two layers and would bring the count to 3 if each layer visited
    // it.
    EXPECT_EQ(count.calls, 2);

    // Persistent passive entries stand in the query too.
    mSys->mCollider.beginFrame();
    // beginFrame drops the nodes added with addPassiveNode, so these have to be added again each
    // frame. The entry queued below is the persistent kind.
    EXPECT_EQ(down(0), 0);
    auto* entry = new sCollision::ColliderPassiveNodeInfo();
    entry->mpNode = a.get();
    // Queued only; the step() that follows puts the entry into the list.
    mSys->mCollider.getList(0, 0)->queueNewPassive(entry);
    mSys->mCollider.step();
    ASSERT_NE(down(0, &hit), 0);
    EXPECT_EQ(hit.getColliderNode(), a.get());
    // Read at query time, so it takes effect without another step().
    entry->mEnabled = false;
    EXPECT_EQ(down(0), 0);
    // The next frame's step destroys the entry.
    mSys->mCollider.beginFrame();
    // After the following step() the entry pointer must not be used, and the test must not delete
    // it itself.
    mSys->mCollider.getList(0, 0)->queueRemovePassive(entry);
    mSys->mCollider.step();
}

// A traversal handing a triangle as the query shape: nodes take segments,
// rays, spheres, capsules, boxes, oriented boxes and vertical rays only.
s32 traverseWithTriangle(System* system, const VxGeometry*, sCollision::QueryWork& work) {
    // The shape handed in by the query is ignored and replaced. The signature is that of
    // traverseAll, so runSegmentQuery can take this function in its place.
    const VxGeomTriangle shape = floorTriangle(0);
    return sCollision::traverseAll(system, &shape, work);
}
s32 traverseWithRayY(System* system, const VxGeometry*, sCollision::QueryWork& work) {
    VxGeomRayY shape;
    // The w component is the signed length: from y = 10, -20 reaches down to -10 and crosses the
    // target's top at y = 1.
    shape.mRayY.from = VxVector4{0, 10, 0, -20};
    return sCollision::traverseAll(system, &shape, work);
}

TEST_F(SegmentNodeVisitTest, QueryShapesOutsideTheNodeKindsVisitNoNode) {
    const VxGeomAABB target = box(0, 0, 1);
    auto n = nodeOf({&target});
    passive(n.get());
    build();
    // Both runs use this segment, which would hit the box. Only the traversal differs, so the 0 of
    // the first run comes from the kind of shape: the triangle at y = 0 does overlap the box.
    const VxVector4 seg[2] = {{0, 10, 0, 0}, {0, -10, 0, 0}};
    const Param param;
    sCollision::QueryWork work;
    sCollision::initSegmentQuery(work, mSys.get(), param, true);
    EXPECT_EQ(sCollision::runSegmentQuery(seg, true, nullptr, work, &traverseWithTriangle), 0);
    sCollision::QueryWork other;
    sCollision::initSegmentQuery(other, mSys.get(), param, true);
    EXPECT_NE(sCollision::runSegmentQuery(seg, true, nullptr, other, &traverseWithRayY), 0);
}

// ---- the scroll-collider visit with other query shapes ----

struct ElementCount {
    int calls = 0;
};
// Returning 1 reports a hit for the element, which is what makes testSbcForQuery return true. The
// counter arrives through the user pointer.
s32 countElement(sCollision::QueryWork&, sCollision::SbcInfo&, const VxGeometry&, void* user,
                 const uScrollCollisionGeometry&, u32) {
    ++static_cast<ElementCount*>(user)->calls;
    return 1;
}

TEST(ScrollColliderVisitTest, QueryShapesReachTheColliderByItsBox) {
    System sys;
    auto units = sUnit::create<sUnit>();
    auto* unit = new uScrollCollisionGeometry();
    auto* element = new VxGeomAABB();
    element->mAABB = VxAABB{{-1, -1, -1, 0}, {1, 1, 1, 0}};
    unit->getGeometryInfo(0)->setGeometry(element);
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    // The order matters: this update starts the unit, which registers it, and the system's preStep
    // and update then file it.
    units->update();
    sys.preStep();
    sys.update();

    // x and z of 0.5 lie inside the box, so only y and the sign of the length decide. rayY(5, -1)
    // would end at y = 4, above the top at 1, yet it counts as visited: the direction is what
    // matters, not the reach.
    auto rayY = [](float y, float length) {
        auto r = std::make_unique<VxGeomRayY>();
        r->mRayY.from = VxVector4{0.5f, y, 0.5f, length};
        return r;
    };
    // The origin lies on the x axis, so from -5 a positive dx heads for the box and a negative one
    // leaves it behind.
    auto ray = [](float x, float dx) {
        auto r = std::make_unique<VxGeomRay>();
        r->mRay.from = VxVector4{x, 0, 0, 0};
        r->mRay.dir = VxVector4{dx, 0, 0, 0};
        return r;
    };
    struct Case {
        const char* what;
        std::unique_ptr<VxGeometry> shape;
        bool visited;
    };
    // The ray starting at y = 1 and pointing up only touches the top face, and touching is enough
    // for a visit.
    Case cases[] = {
        {"vertical ray above, pointing down", rayY(5, -1), true},
        {"vertical ray above, pointing up", rayY(5, 1), false},
        {"vertical ray at the top, pointing up", rayY(1, 1), true},
        {"vertical ray below, pointing up", rayY(-5, 1), true},
        {"ray towards the box", ray(-5, 1), true},
        {"ray away from the box", ray(-5, -1), false},
    };
    for (Case& c : cases) {
        const Param param;
        // A new work record per case, so that nothing found for one shape carries over to the
        // next.
        sCollision::QueryWork work;
        sCollision::initSegmentQuery(work, &sys, param, true);
        const VxVector4 seg[2] = {{0, 10, 0, 0}, {0, -10, 0, 0}};
        // Sets the work's segment up; the segment itself hits the box.
        ASSERT_NE(sCollision::runSegmentQuery(seg, true, nullptr, work, &sCollision::traverseAll), 0);
        ElementCount count;
        // The visit is called directly with the case's shape, while the work record still holds
        // the segment set up above.
        const bool any =
            sCollision::testSbcForQuery(&sys, c.shape.get(), work, *unit, &count, nullptr, nullptr, &countElement);
        EXPECT_EQ(any, c.visited) << c.what;
        // The unit has a single element, so a visit means exactly one call and a rejected box
        // means none.
        EXPECT_EQ(count.calls, c.visited ? 1 : 0) << c.what;
    }
    // The units go while the system they registered with is still alive.
    units.reset();
}

}  // namespace

}  // namespace scroll_segment_visit_nodes_test
