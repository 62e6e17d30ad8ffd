/*
 * Checks collision nodes from the bottom up: shape storage, bounding boxes, the staged test
 * between two nodes, grouping, one-time setup, copying, shape overlaps and the listener of the
 * system's node. Most pair tests build nodes with nodeWith, which copies the shapes and updates
 * the boxes, then set the groups and call testNode. Hits come back through logHit and filter
 * questions through pairFilter, both writing to a HitLog passed as the context. Boxes must be
 * current before testNode runs, because it uses them to reject pairs before looking at shapes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/core/VxPropertyList.h"

namespace collision_node_test {

namespace {

using nCollision::cCollisionNode;
using nCollision::cCollisionNodeGroup;
using nCollision::cCollisionNodeObject;
using nCollision::cGeometry;
using nCollision::cGeometryExpansion;
using nCollision::NodeTestResult;

// The fourth component of pos doubles as the radius, so this one assignment fills the whole
// sphere. The caller owns the returned shape.
VxGeomSphere* sphere(float x, float y, float z, float r) {
    auto* s = new VxGeomSphere();
    s->mSphere.pos = VxVector4{x, y, z, r};
    return s;
}

VxGeomAABB* aabb(float x0, float y0, float z0, float x1, float y1, float z1) {
    auto* s = new VxGeomAABB();
    s->mAABB = VxAABB{{x0, y0, z0, 0.0f}, {x1, y1, z1, 0.0f}};
    return s;
}

void expectBox(const VxAABB& box, float x0, float y0, float z0, float x1, float y1, float z1) {
    EXPECT_FLOAT_EQ(box.minpos.x, x0);
    EXPECT_FLOAT_EQ(box.minpos.y, y0);
    EXPECT_FLOAT_EQ(box.minpos.z, z0);
    EXPECT_FLOAT_EQ(box.maxpos.x, x1);
    EXPECT_FLOAT_EQ(box.maxpos.y, y1);
    EXPECT_FLOAT_EQ(box.maxpos.z, z1);
}

// A node object holding copies of the shapes, updated so its box is current.
std::unique_ptr<cCollisionNodeObject> nodeWith(std::vector<VxGeometry*> shapes) {
    auto node = std::make_unique<cCollisionNodeObject>();
    for (VxGeometry* shape : shapes) {
        // The true flag makes the node keep its own copy, which is why the passed shape can be
        // deleted straight afterwards. The helper therefore takes ownership of everything in the
        // list.
        node->addGeometry(shape, true);
        delete shape;
    }
    node->update();
    return node;
}

// Context for both callbacks below. filterAnswer is what pairFilter returns, so a test can make
// the filter refuse by clearing it before the call.
struct HitLog {
    std::vector<std::pair<s32, s32>> pairs;
    s32 filterCalls = 0;
    bool filterAnswer = true;
};

void logHit(void* context, cCollisionNodeObject*, cCollisionNodeObject*, s32 i, s32 j, const VxHitResult* contact,
            void*) {
    // A contact result is expected with each reported hit, even for query kind 0.
    EXPECT_NE(contact, nullptr);
    static_cast<HitLog*>(context)->pairs.emplace_back(i, j);
}

bool pairFilter(void* context, cCollisionNodeObject*, cCollisionNodeObject*, s32, s32, void*) {
    auto* log = static_cast<HitLog*>(context);
    ++log->filterCalls;
    return log->filterAnswer;
}

TEST(CollisionNodeTest, GeometryArrayFillsHolesAndRefusesWithoutAGeometryClass) {
    // VxGeomSphere is a shape class, not a geometry class that can hold a shape, so a node built
    // with it cannot create slots and each attempt to store one returns -1.
    cCollisionNode wrong(&VxGeomSphere::DTI);
    VxGeomSphere s;
    EXPECT_EQ(wrong.addGeometry(&s, false), -1);
    EXPECT_EQ(wrong.setGeometry(&s, 0, false), -1);
    EXPECT_EQ(wrong.insertGeometry(&s, 0, false), -1);
    VxPropertyList list;
    wrong.registerProperties(&list);
    ASSERT_NE(list.findByName("EditDTI"), nullptr);
    EXPECT_STREQ(list.findByName("EditDTI")->getString(), "NoRegist");

    cCollisionNode node;
    VxPropertyList nodeList;
    node.registerProperties(&nodeList);
    EXPECT_STREQ(nodeList.findByName("EditDTI")->getString(), "nCollision::cGeometry");
    VxGeomSphere a, b, c, d;
    EXPECT_EQ(node.addGeometry(&a, false), 0);
    EXPECT_EQ(node.addGeometry(&b, false), 1);
    EXPECT_EQ(node.addGeometry(&c, false), 2);
    EXPECT_TRUE(node.removeGeometry(1, false));
    EXPECT_FALSE(node.removeGeometry(1, false));  // already empty
    EXPECT_EQ(node.getGeometryShape(1), nullptr);
    // Slot 1 was emptied without compacting, so the array is a, empty, c. The new shape goes into
    // that hole and gets index 1 instead of 3, while the index of c stays valid.
    EXPECT_EQ(node.addGeometry(&d, false), 1);
    EXPECT_EQ(node.getGeometryShape(1), &d);
    // The valid indices are 0 to 2 here, so 3 is refused even when compacting is requested.
    EXPECT_FALSE(node.removeGeometry(3, true));
    EXPECT_EQ(node.getGeometryShape(7), nullptr);
    EXPECT_EQ(node.getGeometryShape(-1), nullptr);

    // Insert before index 1 moves the rest up; compacting removal moves them back.
    VxGeomSphere e;
    // The order goes from a, d, c to a, e, d, c. Indices kept by a caller from before an insertion
    // or a compacting removal no longer name the same shapes.
    EXPECT_EQ(node.insertGeometry(&e, 1, false), 1);
    EXPECT_EQ(node.getGeometryNum(), 4u);
    EXPECT_EQ(node.getGeometryShape(2), &d);
    EXPECT_TRUE(node.removeGeometry(1, true));
    EXPECT_EQ(node.getGeometryShape(1), &d);
    node.clearGeometry();
    EXPECT_EQ(node.getGeometryNum(), 0u);
}

TEST(CollisionNodeTest, UpdateMergesGeometryBoxes) {
    auto node = nodeWith({sphere(0, 0, 0, 1), aabb(2, 2, 2, 3, 4, 5)});
    // The sphere contributes -1 to 1 on each axis and the box 2 to 3, 4 and 5, so the union takes
    // its minimum from one and its maximum from the other.
    expectBox(node->getBoundingAABB(), -1, -1, -1, 3, 4, 5);

    // Geometries without a shape keep their stored (zero) boxes in the union.
    cCollisionNode empty;
    EXPECT_EQ(empty.addGeometry(nullptr, false), 0);
    empty.update();
    expectBox(empty.getBoundingAABB(), 0, 0, 0, 0, 0, 0);

    // An inactive node keeps its box.
    node->setActive(false);
    // Growing the radius to 10 makes the stored box stale, so the next checks can tell whether it
    // was recomputed.
    static_cast<VxGeomSphere*>(node->getGeometryShape(0))->mSphere.r = 10.0f;
    node->update();
    expectBox(node->getBoundingAABB(), -1, -1, -1, 3, 4, 5);
    // Unlike update, this call works on an inactive node too. The sphere's new box of -10 to 10
    // encloses the other geometry completely, so it alone decides the result.
    node->recomputeBoundingAABB();
    expectBox(node->getBoundingAABB(), -10, -10, -10, 10, 10, 10);
}

// Each case stops at a different stage, and the counters show how far the test went: group,
// attribute, node boxes, shape tests, hits. Equal groups are rejected first; then the attribute
// masks must share a bit, so 3 and 1 pass while 1 and 2 do not.
TEST(CollisionNodeTest, PairTestStagesAndKinds) {
    struct Case {
        const char* name;
        u32 groupA, groupB, attrA, attrB;
        float bx;  // x of B's sphere (A's is at the origin, both radius 1)
        u32 kind;
        NodeTestResult expected;
        size_t hits;
    };
    // The expected values follow the order group, attribute, box, tests, hits. An unknown kind
    // still counts as a test but yields no hit. In the last case B sits at (1.9, 1.9, 0): the
    // boxes overlap by 0.1 on x and y, but the centres are about 2.69 apart, more than the radius
    // sum of 2.
    const Case cases[] = {
        {"same group", 5, 5, 1, 1, 0.5f, 0, {0, 0, 0, 0, 0}, 0},
        {"no shared attribute", 1, 2, 0x1, 0x2, 0.5f, 0, {1, 0, 0, 0, 0}, 0},
        {"boxes apart", 1, 2, 3, 1, 5.0f, 0, {1, 1, 0, 0, 0}, 0},
        {"overlap", 1, 2, 3, 1, 1.5f, 0, {1, 1, 1, 1, 1}, 1},
        {"overlap with contact", 1, 2, 3, 1, 1.5f, 1, {1, 1, 1, 1, 1}, 1},
        {"contact query on a sphere", 1, 2, 3, 1, 1.5f, 2, {1, 1, 1, 1, 1}, 1},
        {"unknown kind", 1, 2, 3, 1, 1.5f, 9, {1, 1, 1, 1, 0}, 0},
        // Boxes overlap diagonally but the spheres do not.
        {"boxes touch, shapes apart", 1, 2, 3, 1, 1.9f, 0, {1, 1, 1, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = nodeWith({sphere(0, 0, 0, 1)});
        // The comparison is exact on purpose: bx was set from the same literal, so only the
        // diagonal case gets a y offset.
        auto b = nodeWith({sphere(c.bx, c.bx == 1.9f ? 1.9f : 0.0f, 0, 1)});
        a->Group = c.groupA;
        b->Group = c.groupB;
        a->Attribute = c.attrA;
        b->Attribute = c.attrB;
        HitLog log;
        NodeTestResult r;
        a->testNode(r, b.get(), c.kind, &log, logHit, nullptr, nullptr, nullptr);
        EXPECT_EQ(r.mGroupPass, c.expected.mGroupPass);
        EXPECT_EQ(r.mAttributePass, c.expected.mAttributePass);
        EXPECT_EQ(r.mBoxPass, c.expected.mBoxPass);
        EXPECT_EQ(r.mTestNum, c.expected.mTestNum);
        EXPECT_EQ(r.mHitNum, c.expected.mHitNum);
        EXPECT_EQ(log.pairs.size(), c.hits);
    }
}

TEST(CollisionNodeTest, PairTestVisitsActivePairsAndStopsOnAFilter) {
    auto a = nodeWith({sphere(0, 0, 0, 1), sphere(10, 0, 0, 1)});
    auto b = nodeWith({sphere(0.5f, 0, 0, 1), sphere(30, 0, 0, 1), sphere(10.5f, 0, 0, 1)});
    a->Group = 1;
    b->Group = 2;
    HitLog log;
    NodeTestResult r;
    a->testNode(r, b.get(), 0, &log, logHit, nullptr, pairFilter, nullptr);
    // The filter is asked about all 2 * 3 pairs, before the geometry boxes are compared. That is
    // why it is called six times although only two pairs reach the shape test.
    EXPECT_EQ(log.filterCalls, 6);
    EXPECT_EQ(r.mTestNum, 2);  // only pairs whose geometry boxes touch
    EXPECT_EQ(r.mHitNum, 2);
    // The first index belongs to the node testNode is called on, the second to its argument.
    // Spheres at 0 and 0.5 meet, as do those at 10 and 10.5; the one at 30 meets nothing.
    EXPECT_EQ(log.pairs, (std::vector<std::pair<s32, s32>>{{0, 0}, {1, 2}}));

    // An inactive geometry is left out.
    b->getGeometry(2)->setActive(false);
    log = HitLog{};
    a->testNode(r, b.get(), 0, &log, logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.pairs, (std::vector<std::pair<s32, s32>>{{0, 0}}));

    // A filter that refuses the first pair ends the whole test.
    log = HitLog{};
    log.filterAnswer = false;
    a->testNode(r, b.get(), 0, &log, logHit, nullptr, pairFilter, nullptr);
    EXPECT_EQ(log.filterCalls, 1);
    // The nodes had already passed the box stage when the filter refused, so that flag stays set
    // while no shape test is counted.
    EXPECT_EQ(r.mBoxPass, 1);
    EXPECT_EQ(r.mTestNum, 0);

    // No context, no hit function, itself, inactive: nothing at all.
    a->testNode(r, b.get(), 0, nullptr, logHit, nullptr, nullptr, nullptr);
    // The previous call left passes in r, so reading 0 here also shows that the result is cleared
    // before an early return.
    EXPECT_EQ(r.mGroupPass, 0);
    a->testNode(r, a.get(), 0, &log, logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mGroupPass, 0);
    a->setActive(false);
    a->testNode(r, b.get(), 0, &log, logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mGroupPass, 0);
}

// The spheres have radius 1 and centres 5 apart, leaving a gap of 3, so a move of 5 towards the
// other touches after 3 / 5 of the way. Kind 3 uses the move vector of A alone. Kind 4 uses both,
// so two equal moves cancel out and the gap stays.
TEST(CollisionNodeTest, SweptPairTestsFollowTheMoveVectors) {
    // A sphere at the origin and one 5 to the right: apart at rest.
    struct Case {
        const char* name;
        u32 kind;
        VxVector4 moveA, moveB;
        u16 hits;
    };
    const Case cases[] = {
        {"A moves onto B", 3, {5, 0, 0, 0}, {0, 0, 0, 0}, 1},
        {"A moves away", 3, {-5, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"B's motion ignored by kind 3", 3, {0, 0, 0, 0}, {-5, 0, 0, 0}, 0},
        {"B moves onto A", 4, {0, 0, 0, 0}, {-5, 0, 0, 0}, 1},
        {"both move the same way", 4, {5, 0, 0, 0}, {5, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = nodeWith({sphere(0, 0, 0, 1)});
        auto b = nodeWith({sphere(5, 0, 0, 1)});
        a->Group = 1;
        b->Group = 2;
        // The swept tests need boxes over the whole motion: the callers grow them.
        a->BoundingAABB = VxAABB{{-10, -10, -10, 0}, {10, 10, 10, 0}};
        // The geometry box has to grow along with the node box, since pairs are also rejected on
        // their geometry boxes. Both are set after nodeWith, whose update would otherwise replace
        // them with the resting boxes.
        a->getGeometry(0)->GeometryAABB = a->BoundingAABB;
        a->mMoveVector = c.moveA;
        b->mMoveVector = c.moveB;
        HitLog log;
        NodeTestResult r;
        a->testNode(r, b.get(), c.kind, &log, logHit, nullptr, nullptr, nullptr);
        EXPECT_EQ(r.mTestNum, 1);
        EXPECT_EQ(r.mHitNum, c.hits);
    }
}

TEST(CollisionNodeTest, NodeGroupTakesTouchingNodes) {
    cCollisionNodeGroup group;
    auto a = nodeWith({aabb(0, 0, 0, 1, 1, 1)});
    auto touching = nodeWith({aabb(1, 0, 0, 2, 1, 1)});  // shares a face
    auto apart = nodeWith({aabb(5, 0, 0, 6, 1, 1)});
    // An empty group accepts its first node wherever it lies and takes over its box as the area.
    // Later nodes must touch that area, and a shared face is enough.
    EXPECT_TRUE(group.addNode(a.get()));
    EXPECT_TRUE(group.addNode(touching.get()));
    EXPECT_FALSE(group.addNode(apart.get()));
    EXPECT_EQ(group.getNodeNum(), 2u);
    EXPECT_EQ(group.getNode(1), touching.get());
    expectBox(group.mAreaAABB, 0, 0, 0, 2, 1, 1);
    group.clear();
    EXPECT_EQ(group.getNodeNum(), 0u);
    // The node refused earlier is accepted now, and the area is exactly its box. A clear that kept
    // the old area would refuse it again or leave the area starting at 0.
    EXPECT_TRUE(group.addNode(apart.get()));
    expectBox(group.mAreaAABB, 5, 0, 0, 6, 1, 1);
}

TEST(CollisionNodeTest, SetupRunsOncePerArming) {
    struct Owner : VxObject {
        int calls = 0;
        void onSetup() { ++calls; }
    } owner;
    cCollisionNodeObject node;
    node.Owner = &owner;
    // The cast turns a member of the derived class into a pointer to a member of the base. Calling
    // through it is valid only while the node's Owner really is an object of that derived class.
    node.mpSetupFunc = static_cast<cCollisionNodeObject::SetupFunc>(&Owner::onSetup);
    // With false, markSetup only answers whether setup is still due and changes nothing, so the
    // following setup call still runs the callback. With true it also marks setup as done.
    EXPECT_TRUE(node.markSetup(false));
    node.setup();
    // The second call finds the setup already done, so the count stays at 1 until resetSetup arms
    // it again.
    node.setup();
    EXPECT_EQ(owner.calls, 1);
    EXPECT_FALSE(node.markSetup(false));
    node.resetSetup();
    EXPECT_TRUE(node.markSetup(true));
    node.setup();  // marked already: no call
    EXPECT_EQ(owner.calls, 1);
    node.resetSetup();
    node.setup();
    EXPECT_EQ(owner.calls, 2);
}

TEST(CollisionNodeTest, CopyOfANodeObjectSharesUserObjectsWithoutOwningThem) {
    auto source = std::make_unique<cCollisionNodeObject>();
    VxGeomSphere shape;
    shape.mSphere.pos = VxVector4{1, 2, 3, 4};
    // This object is handed to the source and never deleted here. The geometry's auto-delete flag
    // makes the source responsible for it, as AutoDelete does for the user data set below.
    auto* geometryUser = new VxObject();
    EXPECT_EQ(source->addGeometryExpansion(&shape, 0x10, 77, geometryUser, true, true), 0);
    source->setUserDataPtr(new VxObject());
    source->AutoDelete = true;
    source->Group = 9;
    source->mUserValue = 5;

    cCollisionNodeObject copy;
    copy.copy(*source);
    EXPECT_EQ(copy.Group, 9u);
    EXPECT_EQ(copy.mUserValue, 5u);
    EXPECT_EQ(copy.mpUserDataPtr, source->mpUserDataPtr);
    EXPECT_EQ(copy.getGeometryAttribute(0), 0x10u);
    EXPECT_EQ(copy.getGeometryUserID(0), 77u);
    EXPECT_EQ(copy.getGeometryUserPtr(0), geometryUser);
    // The copy's shape is its own, with the same values.
    ASSERT_NE(copy.getGeometryShape(0), nullptr);
    EXPECT_NE(copy.getGeometryShape(0), source->getGeometryShape(0));
    EXPECT_EQ(static_cast<VxGeomSphere*>(copy.getGeometryShape(0))->mSphere.r, 4.0f);
    // Exactly one of the two deletes each shared object.
    EXPECT_FALSE(copy.AutoDelete);
    EXPECT_FALSE(copy.getGeometryAutoDelete(0));
    // The source is destroyed first and takes the shared objects with it, while the copy still
    // holds their addresses. With either flag set, the copy would delete them a second time at the
    // end of the scope.
    source.reset();
}

TEST(CollisionNodeTest, GeometryShapeKindsAndCopies) {
    cGeometry g;
    // Choosing a kind on an empty geometry allocates a default shape, here a sphere of radius 50
    // at the origin, which the geometry owns.
    g.setShapeKind(VxGeometry::TYPE_SPHERE);
    ASSERT_NE(g.Geometry, nullptr);
    EXPECT_TRUE(g.LocalAllocate);
    const VxSphere& s = static_cast<VxGeomSphere*>(g.Geometry)->mSphere;
    EXPECT_FLOAT_EQ(s.r, 50.0f);
    EXPECT_FLOAT_EQ(s.pos.x, 0.0f);

    std::unique_ptr<VxGeomSphere> small(sphere(1, 2, 3, 2));
    g.setShape(small.get(), true);
    const VxGeometry* kept = g.Geometry;
    g.setShapeKind(VxGeometry::TYPE_SPHERE);  // same kind, owned: unchanged
    EXPECT_EQ(g.Geometry, kept);
    g.setShapeKind(VxGeometry::TYPE_AABB);
    g.updateAABB();
    // Changing the kind keeps the space occupied: the sphere at (1, 2, 3) with radius 2 spans -1
    // to 3, 0 to 4 and 1 to 5, and the new box has those limits.
    expectBox(g.GeometryAABB, -1, 0, 1, 3, 4, 5);

    // An unknown kind drops the shape but leaves LocalAllocate true, so that flag alone does not
    // mean a shape exists. The Type property then reads 0.
    g.setShapeKind(99);
    EXPECT_EQ(g.Geometry, nullptr);
    EXPECT_TRUE(g.LocalAllocate);
    VxPropertyList list;
    g.registerProperties(&list);
    EXPECT_EQ(list.findByName("Type")->getU32(), 0u);

    // Copying onto an owned shape of the same kind assigns in place.
    g.setShape(small.get(), true);
    VxGeometry* owned = g.Geometry;
    std::unique_ptr<VxGeomSphere> other(sphere(7, 0, 0, 1));
    g.setShape(other.get(), true);
    // The address is unchanged because the values were assigned into the existing shape, so
    // pointers to it stay valid across such a copy.
    EXPECT_EQ(g.Geometry, owned);
    EXPECT_FLOAT_EQ(static_cast<VxGeomSphere*>(g.Geometry)->mSphere.pos.x, 7.0f);
    // Referring to a shape does not own it.
    g.setShape(other.get(), false);
    EXPECT_EQ(g.Geometry, other.get());
    EXPECT_FALSE(g.LocalAllocate);
    // Clearing a shape that is only referred to must not delete it, because the unique_ptr named
    // other still does so at the end of the test.
    g.clearShape();
    EXPECT_EQ(g.Geometry, nullptr);
}

TEST(CollisionNodeTest, ShapePairOverlapTable) {
    auto capsule = [](float x0, float x1, float r) {
        auto* c = new VxGeomCapsule();
        c->mCapsule.p0 = VxVector4{x0, 0, 0, 0};
        c->mCapsule.p1 = VxVector4{x1, 0, 0, 0};
        c->mCapsule.r = r;
        return c;
    };
    auto obb = [](float cx, float half) {
        auto* o = new VxGeomOBB();
        o->mOBB.coord = vxIdentity();
        // Turned 45 degrees about y.
        const float k = 0.70710678f;
        // The rows of coord are the box axes, and k is both the sine and the cosine of 45 degrees.
        // The remaining entries keep their identity values, and row 3 takes the centre.
        o->mOBB.coord.m[0][0] = k;
        o->mOBB.coord.m[0][2] = -k;
        o->mOBB.coord.m[2][0] = k;
        o->mOBB.coord.m[2][2] = k;
        o->mOBB.coord.m[3][0] = cx;
        o->mOBB.extent = VxVector4{half, half, half, 0};
        return o;
    };
    auto triangle = [](float y) {
        auto* t = new VxGeomTriangle();
        t->mTriangle.p0 = VxVector4{-1, y, -1, 0};
        t->mTriangle.p1 = VxVector4{1, y, -1, 0};
        t->mTriangle.p2 = VxVector4{0, y, 1, 0};
        return t;
    };
    // Each case owns its two shapes through raw pointers, and the loop below deletes them after
    // both calls.
    struct Case {
        const char* name;
        VxGeometry* a;
        VxGeometry* b;
        bool overlap;
    };
    // Some margins are narrow. The nearest box corner to the sphere at 1.5 on each axis is 0.5 *
    // sqrt(3) = 0.87 away, just over its radius of 0.8. The capsule's axis is 0.5 or 1.5 from the
    // sphere's centre against a radius sum of 0.6. The turned box reaches 1.41, past 2.2 - 0.9 =
    // 1.3 but short of 2.6 - 0.9 = 1.7.
    const Case cases[] = {
        {"sphere in box", sphere(0, 0, 0, 0.5f), aabb(-1, -1, -1, 1, 1, 1), true},
        {"sphere beside box", sphere(2.6f, 0, 0, 0.5f), aabb(-1, -1, -1, 1, 1, 1), false},
        {"sphere near box corner, apart", sphere(1.5f, 1.5f, 1.5f, 0.8f), aabb(-1, -1, -1, 1, 1, 1), false},
        {"capsule through sphere", capsule(-3, 3, 0.1f), sphere(0, 0.5f, 0, 0.5f), true},
        {"capsule past sphere", capsule(-3, 3, 0.1f), sphere(0, 1.5f, 0, 0.5f), false},
        // The turned box reaches 1.41 along x from its centre.
        {"turned box reaching a sphere", obb(0, 1), sphere(2.2f, 0, 0, 0.9f), true},
        {"turned box short of a sphere", obb(0, 1), sphere(2.6f, 0, 0, 0.9f), false},
        {"sphere on a triangle", triangle(0), sphere(0, 0.3f, 0, 0.5f), true},
        {"sphere above a triangle", triangle(0), sphere(0, 1.0f, 0, 0.5f), false},
        {"segment through a box", new VxGeomLineSegment({-5, 0, 0, 0}, {5, 0, 0, 0}), aabb(-1, -1, -1, 1, 1, 1), true},
        {"segment over a box", new VxGeomLineSegment({-5, 2, 0, 0}, {5, 2, 0, 0}), aabb(-1, -1, -1, 1, 1, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxHitResult ra, rb;
        EXPECT_EQ(nCollision::testShapeOverlap(*c.a, *c.b, &ra, &rb), c.overlap);
        // The same pair in swapped order must give the same answer, whichever kind comes first.
        // The result pointers are optional, so null is passed here.
        EXPECT_EQ(nCollision::testShapeOverlap(*c.b, *c.a, nullptr, nullptr), c.overlap);
        if (c.overlap) {
            EXPECT_EQ(ra.hit, 1);
        }
        delete c.a;
        delete c.b;
    }
    // A ray overlaps what lies ahead of its origin only.
    VxGeomRay ray;
    ray.mRay.from = VxVector4{-5, 0, 0, 0};
    ray.mRay.dir = VxVector4{1, 0, 0, 0};
    VxGeomSphere s;
    s.mSphere.pos = VxVector4{0, 0, 0, 1};
    // From x = -5 the ray enters the unit sphere at x = -1. Reversing its direction below leaves
    // the sphere behind the origin, so the same line no longer counts.
    EXPECT_TRUE(nCollision::testShapeOverlap(ray, s, nullptr, nullptr));
    ray.mRay.dir = VxVector4{-1, 0, 0, 0};
    EXPECT_FALSE(nCollision::testShapeOverlap(ray, s, nullptr, nullptr));
}

// --- the system's node ---

struct Listener : VxObject {
    // The fields follow the order in which the callback receives its arguments, which differs from
    // the order notifyHit takes them.
    struct Call {
        u32 event;
        sCollision::Node* node;
        void* other;
        void* contact;
        void* userValue;
        s32 a5, a6;
        void* p7;
        s32 a8;
    };
    std::vector<Call> calls;
    void onHit(u32 event, sCollision::Node* node, void* other, void* contact, void* userValue, s32 a5, s32 a6, void* p7,
               s32 a8) {
        calls.push_back({event, node, other, contact, userValue, a5, a6, p7, a8});
    }
};

// Each system node gets a group of its own, also when made through its DTI, so two fresh nodes can
// test each other without any group being assigned. Plain node objects start in a common group and
// are stopped at the first stage.
TEST(CollisionSystemNodeTest, NodesAreTheirOwnGroups) {
    sCollision::Node a, b;
    EXPECT_NE(a.Group, b.Group);
    EXPECT_NE(a.Group, 0xFFFFFFFFu);
    std::unique_ptr<VxObject> created(sCollision::Node::DTI.newInstance());
    ASSERT_NE(created, nullptr);
    EXPECT_NE(static_cast<sCollision::Node*>(created.get())->Group, a.Group);

    VxGeomSphere s0, s1;
    s0.mSphere.pos = VxVector4{0, 0, 0, 1};
    s1.mSphere.pos = VxVector4{0.5f, 0, 0, 1};
    a.addGeometryExpansion(&s0, ~0u, ~0u, nullptr, false, false);
    b.addGeometryExpansion(&s1, ~0u, ~0u, nullptr, false, false);
    a.update();
    b.update();
    HitLog log;
    NodeTestResult r;
    a.testNode(r, &b, 0, &log, logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mHitNum, 1);

    // Plain node objects share the default group and never test.
    cCollisionNodeObject p, q;
    p.addGeometryExpansion(&s0, ~0u, ~0u, nullptr, false, false);
    q.addGeometryExpansion(&s1, ~0u, ~0u, nullptr, false, false);
    p.update();
    q.update();
    p.testNode(r, &q, 0, &log, logHit, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.mGroupPass, 0);

    // A shape given at construction becomes geometry 0, referred to.
    sCollision::Node withShape(&s0, 3, 4, nullptr);
    // The same address comes back, so the shape was not copied and has to outlive the node's use
    // of it.
    EXPECT_EQ(withShape.getGeometryShape(0), &s0);
    EXPECT_EQ(withShape.getGeometryAttribute(0), 3u);
    EXPECT_EQ(withShape.getGeometryUserID(0), 4u);
}

TEST(CollisionSystemNodeTest, NotifyHitSwapsArgumentsAndNeedsBothListenerParts) {
    Listener listener;
    const auto callback = static_cast<sCollision::Node::NodeCallback>(&Listener::onHit);
    // Four separate variables give four different addresses, so an argument delivered in the wrong
    // place shows up in the checks.
    int other = 0, userValue = 0, contact = 0, p7 = 0;
    struct Setting {
        VxObject* owner;
        sCollision::Node::NodeCallback callback;
        size_t calls;
    };
    // An owner without a callback, or a callback without an owner, results in no call and no
    // failure. Only the complete pair is notified.
    const Setting settings[] = {{&listener, nullptr, 0}, {nullptr, callback, 0}, {&listener, callback, 1}};
    for (const Setting& s : settings) {
        listener.calls.clear();
        sCollision::Node node;
        node.setHitListener(s.owner, s.callback);
        node.notifyHit(1, &other, &userValue, &contact, 2, 3, &p7, 4);
        ASSERT_EQ(listener.calls.size(), s.calls);
    }
    sCollision::Node node;
    node.setHitListener(&listener, callback);
    listener.calls.clear();
    node.notifyHit(1, &other, &userValue, &contact, 2, 3, &p7, 4);
    ASSERT_EQ(listener.calls.size(), 1u);
    const Listener::Call& c = listener.calls[0];
    EXPECT_EQ(c.event, 1u);
    EXPECT_EQ(c.node, &node);
    // notifyHit takes other, user value, contact, while the listener gets other, contact, user
    // value, with the node itself inserted after the event.
    EXPECT_EQ(c.other, &other);
    EXPECT_EQ(c.contact, &contact);
    EXPECT_EQ(c.userValue, &userValue);
    EXPECT_EQ(c.a5, 2);
    EXPECT_EQ(c.a6, 3);
    EXPECT_EQ(c.p7, &p7);
    EXPECT_EQ(c.a8, 4);
}

TEST(CollisionSystemNodeTest, CopyTakesOnlyNodes) {
    Listener listener;
    const auto callback = static_cast<sCollision::Node::NodeCallback>(&Listener::onHit);
    sCollision::Node source;
    source.setHitListener(&listener, callback);
    source.mUserValue = 42;

    sCollision::Node target;
    const u32 group = target.Group;
    cCollisionNodeObject plain;
    plain.mUserValue = 7;
    plain.Group = 3;
    // A plain node object is accepted as an argument but changes nothing, not even the fields both
    // classes have: the user value stays 0 and the group remains the target's own.
    target.copy(plain);
    EXPECT_EQ(target.mUserValue, 0u);
    EXPECT_EQ(target.Group, group);

    target.copy(source);
    EXPECT_EQ(target.mUserValue, 42u);
    // Copying from another system node brings the listener along, both owner and callback, so hits
    // on the target would reach the same object, which must still be alive then.
    EXPECT_EQ(target.Owner, &listener);
    EXPECT_EQ(target.mNodeCallback, callback);
}

}  // namespace

}  // namespace collision_node_test
