// Joint geometries, their group and the motion sequence support: shapes by
// kind, world shapes by attach mode and scale, the swept sphere, the world
// setters as inverses of the getters, the group's model and activation, and
// the sequence rules.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cGeometryJointGroup.h"
#include "engine/collision/cMotionSequenceSupport.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"

namespace joint_geometry_test {

using namespace nCollision;

namespace {

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// A model unit with joints 5 and 6 (both at the origin until a test places
// them).
struct Rig {
    // The model is written to memory by rModelWriter and loaded back through a stream, so the rig
    // needs no asset file. A failed EXPECT here is reported but does not stop the test that built
    // the rig.
    Rig() {
        rModelWriter w;
        for (u8 no : {u8{5}, u8{6}}) {
            rModelWriter::JointDesc d;
            // The two descriptors differ only in their number. Joint 5 sits at index 0 and joint 6
            // at index 1, so a lookup that took a number for an index would not find them.
            d.mJoint = {no, 255, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
            w.mJoints.push_back(d);
        }
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        resource = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(resource->load(&s));
        model.setModel(resource);
    }
    ~Rig() {
        // The unit is a member and outlives this body, so it is detached from the resource first.
        // The release then gives up the reference that came with new.
        model.setModel(nullptr);
        resource->release();
    }
    // Two rigs sharing one resource pointer would each release it, so copying is ruled out.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Position and scale are plain fields, so nothing reaches a shape until both matrices are
    // rebuilt, the local one before the world one. Tests that also place joints call this first
    // and joint() afterwards.
    void place(const VxVector4& pos, const VxVector4& scale) {
        model.mPos = pos;
        model.mScale = scale;
        model.updateLocalMatrix();
        model.updateWorldMatrix();
    }
    // The result of findJoint is used unchecked, so the number must be 5 or 6. The missing joint
    // 99 is tried only through mJointNo.
    void joint(u32 no, const VxVector4& pos) { model.findJoint(no)->setWorldPosition(pos); }

    rModel* resource = nullptr;
    uModel model;
};

// The local sphere dies at the return while callers go on using Geometry, so it is passed with
// true, which leaves the joint geometry with a shape of its own. The radius travels in the fourth
// component of pos.
std::unique_ptr<cGeometryJoint> jointSphere(const VxVector4& c, float r) {
    auto g = std::make_unique<cGeometryJoint>();
    VxGeomSphere s;
    s.mSphere.pos = VxVector4{c.x, c.y, c.z, r};
    g->setShape(&s, true);
    return g;
}

// The kind must be one whose shape is a VxGeomCapsule, since the cast is unchecked. The tests pass
// TYPE_CAPSULE and TYPE_LINE_SWEPT_SPHERE.
std::unique_ptr<cGeometryJoint> jointCapsule(const VxVector4& a, const VxVector4& b, float r, u32 kind) {
    auto g = std::make_unique<cGeometryJoint>();
    g->setShapeKind(kind);
    auto* c = static_cast<VxGeomCapsule*>(g->Geometry);
    c->mCapsule.p0 = a;
    c->mCapsule.p1 = b;
    c->mCapsule.r = r;
    // The fields were written straight into the shape, past setShape, so the joint geometry has to
    // be told before its world copy can follow.
    g->onShapeChanged();
    return g;
}

// The names are copied into strings because the properties belong to the local list. They describe
// the object as it is now, so a caller asks again after changing the shape kind.
std::vector<std::string> propertyNames(VxObject& o) {
    VxPropertyList list;
    o.registerProperties(&list);
    std::vector<std::string> names;
    for (VxProperty* p = list.getHead(); p; p = p->getNext()) names.emplace_back(p->getName());
    return names;
}

bool has(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

TEST(JointGeometryTest, ShapesByKindAndWorldCopy) {
    cGeometry plain;
    plain.setShapeKind(VxGeometry::TYPE_SPHERE);
    ASSERT_NE(plain.Geometry, nullptr);
    EXPECT_EQ(static_cast<VxGeomSphere*>(plain.Geometry)->mSphere.r, 50.0f);
    plain.setShapeKind(VxGeometry::TYPE_LINE_SWEPT_SPHERE);
    ASSERT_NE(plain.Geometry, nullptr);
    EXPECT_EQ(plain.Geometry->getType(), VxGeometry::TYPE_LINE_SWEPT_SPHERE);
    plain.setShapeKind(VxGeometry::TYPE_CYLINDER);
    ASSERT_NE(plain.Geometry, nullptr);
    // The bounds are a stored field, so they are computed before being read. A cylinder without
    // height would fail the strict comparison below.
    plain.updateAABB();
    EXPECT_GT(plain.GeometryAABB.maxpos.y, plain.GeometryAABB.minpos.y);

    cGeometryJoint g;
    g.setShapeKind(VxGeometry::TYPE_CAPSULE);
    ASSERT_NE(g.mpAttachGeometry, nullptr);
    EXPECT_EQ(g.mpAttachGeometry->getDTI(), &VxGeomCapsule::DTI);
    EXPECT_TRUE(has(propertyNames(g), "WorldGeometry[Capsule]"));
    g.setShapeKind(VxGeometry::TYPE_SPHERE);
    EXPECT_EQ(g.mpAttachGeometry->getDTI(), &VxGeomSphere::DTI);
    // The property name follows the kind of the present world shape, so the capsule's name must be
    // gone once a sphere has taken its place.
    const std::vector<std::string> names = propertyNames(g);
    EXPECT_TRUE(has(names, "WorldGeometry[Sphere]"));
    EXPECT_FALSE(has(names, "WorldGeometry[Capsule]"));

    // Assigning a shape of the same kind in place keeps the world copy.
    VxGeometry* world = g.mpAttachGeometry;
    VxGeomSphere other;
    other.mSphere.pos = VxVector4{1, 2, 3, 4};
    g.setShape(&other, true);
    EXPECT_EQ(g.mpAttachGeometry, world);

    // Unknown kind: no shape, still owning; "Type" reads 0.
    g.setShapeKind(77);
    EXPECT_EQ(g.Geometry, nullptr);
    EXPECT_TRUE(g.LocalAllocate);
    EXPECT_EQ(g.getShapeKind(), 0u);
    EXPECT_EQ(g.mpAttachGeometry, nullptr);
}

TEST(JointGeometryTest, DefaultsWithoutShapeOrModel) {
    cGeometryJoint empty;
    // There are two fallbacks. With no shape at all the radius is 0.1, and with a shape of another
    // kind it is 1. The sphere below has radius 2, so the 1 read as a capsule is not taken from
    // it.
    EXPECT_FLOAT_EQ(empty.getWorldSphere().r, 0.1f);
    EXPECT_FLOAT_EQ(empty.getWorldCapsule().r, 0.1f);
    auto sphere = jointSphere(v3(1, 2, 3), 2.0f);
    EXPECT_FLOAT_EQ(sphere->getWorldCapsule().r, 1.0f);
    EXPECT_FLOAT_EQ(sphere->getWorldOBB().extent.x, 1.0f);
    // No model: the local shape as it is, both ways.
    EXPECT_FLOAT_EQ(sphere->getWorldSphere().mCenterY, 2.0f);
    VxSphere w;
    w.pos = VxVector4{4, 5, 6, 7};
    sphere->setWorldSphere(w);
    EXPECT_FLOAT_EQ(static_cast<VxGeomSphere*>(sphere->Geometry)->mSphere.r, 7.0f);
    // A setter of another kind changes nothing.
    sphere->setWorldCapsule(VxCapsule{v3(0, 0, 0), v3(1, 0, 0), 9.0f});
    EXPECT_FLOAT_EQ(static_cast<VxGeomSphere*>(sphere->Geometry)->mSphere.r, 7.0f);
}

TEST(JointGeometryTest, SphereByAttachMode) {
    Rig rig;
    // The scale is uneven so that the tests show which axis counts. The radius takes the largest
    // factor, 1 * 3 = 3, while the centre is not scaled: its y stays 1 and does not become 3.
    rig.place(v3(10, 0, 0), v3(2, 3, 1));
    rig.joint(5, v3(0, 0, 5));
    // The local centre is (0, 1, 0), the model stands at (10, 0, 0) and joint 5 at (0, 0, 5). Mode
    // 0 gives (10, 1, 0) and mode 1 gives (0, 1, 5). Mode 3 gives the bare joint position, or the
    // model's position when no joint is set.
    struct Case {
        u8 mode;
        u32 joint;
        bool useScale;
        VxVector4 centre;
        float radius;
    } cases[] = {
        {0, 5, true, v3(10, 1, 0), 3.0f},  // the model's own matrix, joint ignored
        {0, 5, false, v3(10, 1, 0), 1.0f},
        {3, 5, true, v3(0, 0, 5), 3.0f},  // on the joint, local centre ignored
        {3, cGeometryJoint::kNoJoint, true, v3(10, 0, 0), 3.0f},
        {1, 5, true, v3(0, 1, 5), 3.0f},
        {2, 99, true, v3(0, 1, 0), 3.0f},  // a joint the model lacks: identity
    };
    for (const Case& k : cases) {
        auto g = jointSphere(v3(0, 1, 0), 1.0f);
        g->mpModel = &rig.model;
        g->mAttachMode = k.mode;
        g->mJointNo[0] = k.joint;
        g->mUseModelScale = k.useScale;
        const VxSphere s = g->getWorldSphere();
        EXPECT_NEAR(s.mCenterX, k.centre.x, 1e-5f) << int(k.mode);
        EXPECT_NEAR(s.mCenterY, k.centre.y, 1e-5f) << int(k.mode);
        EXPECT_NEAR(s.mCenterZ, k.centre.z, 1e-5f) << int(k.mode);
        EXPECT_FLOAT_EQ(s.r, k.radius) << int(k.mode);
        // GeometryAABB is filled by update(), unlike the sphere above, which was asked for
        // directly. For the first case the lower bound is 10 - 3 = 7.
        g->update();
        EXPECT_NEAR(g->GeometryAABB.minpos.x, k.centre.x - k.radius, 1e-5f) << int(k.mode);
    }
}

TEST(JointGeometryTest, CapsuleSpanBetweenJoints) {
    Rig rig;
    rig.place(v3(0, 0, 0), v3(1, 1, 1));
    auto g = jointCapsule(v3(0, 0, 0), v3(0, 1, 0), 1.0f, VxGeometry::TYPE_CAPSULE);
    g->mpModel = &rig.model;
    // In mode 4 the capsule is stretched between the two joints and its local segment, which runs
    // along y, gives way. Each end is drawn in by the radius so that the caps end at the joints:
    // joints at 0 and 10 with radius 1 give ends at 1 and 9.
    g->mAttachMode = 4;
    g->mJointNo[0] = 5;
    g->mJointNo[1] = 6;
    rig.joint(5, v3(0, 0, 0));
    rig.joint(6, v3(10, 0, 0));
    VxCapsule c = g->getWorldCapsule();
    EXPECT_NEAR(c.p0.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.p1.x, 9.0f, 1e-5f);
    // Drawing both ends in by 1 over a distance of 1 would make them cross. Instead they lie one
    // radius either side of the midpoint 0.5, at -0.5 and 1.5.
    rig.joint(6, v3(1, 0, 0));  // closer than twice the radius
    c = g->getWorldCapsule();
    EXPECT_NEAR(c.p0.x, -0.5f, 1e-5f);
    EXPECT_NEAR(c.p1.x, 1.5f, 1e-5f);
}

TEST(JointGeometryTest, SweptSphereFollowsTheModel) {
    Rig rig;
    rig.place(v3(0, 0, 0), v3(1, 1, 1));
    auto g = jointCapsule(v3(0, 0, 0), v3(0, 0, 0), 0.5f, VxGeometry::TYPE_LINE_SWEPT_SPHERE);
    g->mpModel = &rig.model;
    // The reset puts both ends of the sweep on the present centre, so the first step starts here
    // with no length.
    g->resetSweep();
    const auto* w = static_cast<VxGeomCapsule*>(g->mpAttachGeometry);
    EXPECT_EQ(w->mCapsule.p0.z, w->mCapsule.p1.z);
    rig.place(v3(0, 0, 2), v3(1, 1, 1));
    // Each update moves the sweep on by one step: p0 takes the earlier centre, z = 0, and p1 the
    // new one, z = 2. The bounds cover the whole path widened by the radius 0.5, from -0.5 to 2.5.
    g->update();
    EXPECT_NEAR(w->mCapsule.p0.z, 0.0f, 1e-6f);
    EXPECT_NEAR(w->mCapsule.p1.z, 2.0f, 1e-6f);
    EXPECT_NEAR(g->GeometryAABB.maxpos.z, 2.5f, 1e-6f);
    EXPECT_NEAR(g->GeometryAABB.minpos.z, -0.5f, 1e-6f);
}

// A world box is written through the setter and read back through the getter. Whatever the attach
// mode does to the local shape in between has to cancel out.
TEST(JointGeometryTest, WorldSettersInvertTheGetters) {
    Rig rig;
    rig.place(v3(3, -1, 2), v3(2, 2, 2));
    rig.joint(5, v3(1, 2, 3));
    for (u8 mode : {u8{0}, u8{1}, u8{2}}) {
        auto g = std::make_unique<cGeometryJoint>();
        g->setShapeKind(VxGeometry::TYPE_OBB);
        g->mpModel = &rig.model;
        g->mAttachMode = mode;
        g->mJointNo[0] = 5;
        VxOBB world;
        world.coord = vxIdentity();
        // A turn of 0.5 radians about y keeps the three axes at unit length and at right angles,
        // so any stretch in the result would come from the model's scale of 2 and not from the
        // input.
        const float c = std::cos(0.5f), s = std::sin(0.5f);
        world.coord.m[0][0] = c, world.coord.m[0][2] = -s, world.coord.m[2][0] = s, world.coord.m[2][2] = c;
        world.coord.m[3][0] = 7, world.coord.m[3][1] = 8, world.coord.m[3][2] = 9;
        world.extent = VxVector4{1, 2, 3, 0};
        g->setWorldOBB(world);
        const VxOBB back = g->getWorldOBB();
        // Rows 0 to 2 are the axes and row 3 is the position. The fourth column is left out of the
        // comparison.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.coord.m[r][k], world.coord.m[r][k], 1e-4f) << int(mode);
        // The extent has to come back as 3 although the model is scaled by 2.
        EXPECT_NEAR(back.extent.z, 3.0f, 1e-5f);
    }
    // The world centre moves the sphere there at the same pose.
    auto g = jointSphere(v3(0, 0, 0), 1.0f);
    g->mpModel = &rig.model;
    g->update();
    g->setWorldCenter(v3(5, 5, 5));
    g->update();
    const VxVector4 centre = g->getWorldCenter();
    EXPECT_NEAR(centre.x, 5.0f, 1e-4f);
    EXPECT_NEAR(centre.z, 5.0f, 1e-4f);
}

TEST(JointGeometryTest, CopyTakesTheWorldShapeAndFreeObject) {
    auto a = jointSphere(v3(1, 1, 1), 2.0f);
    a->mAttachMode = 3;
    a->mJointNo[0] = 7;
    a->Free0 = 42;
    a->setFreeObjectClass(&cMotionSequenceSupport::DTI);
    static_cast<cMotionSequenceSupport*>(a->mpFreeObject)->Rule = 4;
    cGeometryJoint b;
    // The second argument decides whether Free0 is copied and the third whether the free object
    // is. With false and true, Free0 stays 0 while the free object arrives as a separate instance
    // with the same rule.
    b.copyWith(*a, false, true);
    EXPECT_EQ(b.mAttachMode, 3);
    EXPECT_EQ(b.mJointNo[0], 7u);
    EXPECT_EQ(b.Free0, 0u);
    ASSERT_NE(b.mpAttachGeometry, nullptr);
    EXPECT_EQ(b.mpAttachGeometry->getDTI(), &VxGeomSphere::DTI);
    ASSERT_NE(b.mpFreeObject, nullptr);
    EXPECT_NE(b.mpFreeObject, a->mpFreeObject);
    EXPECT_EQ(static_cast<cMotionSequenceSupport*>(b.mpFreeObject)->Rule, 4u);
    // With the flags the other way round, Free0 now takes the 42.
    b.copyWith(*a, true, false);
    EXPECT_EQ(b.Free0, 42u);
}

TEST(JointGeometryGroupTest, FollowsAndDropsItsModel) {
    Rig rig;
    rig.place(v3(0, 0, 0), v3(1, 1, 1));
    cGeometryJointGroup group;
    VxGeomSphere s;
    s.mSphere.pos = VxVector4{0, 1, 0, 0.5f};
    ASSERT_EQ(group.addGeometry(&s, true), 0);
    cGeometryJoint* g = group.getJointGeometry(0);
    ASSERT_NE(g, nullptr);
    // The group passes its model on to the geometries it holds, including those added before the
    // model was set.
    group.setModel(&rig.model);
    EXPECT_EQ(g->mpModel, &rig.model);
    rig.place(v3(4, 0, 0), v3(1, 1, 1));
    // The model now stands at x = 4 and the sphere's radius is 0.5, so the group's lower bound is
    // 3.5.
    group.update();
    EXPECT_NEAR(group.getBoundingAABB().minpos.x, 3.5f, 1e-5f);

    // A support whose rule never holds switches the group off.
    group.mpMotionSequenceSupport = new cMotionSequenceSupport();
    group.update();
    EXPECT_FALSE(group.Active);

    // The group notices the killed model at its next update and clears both its own pointer and
    // the geometry's. It does so even though it was switched off just before.
    rig.model.kill();
    group.update();
    EXPECT_EQ(group.getModel(), nullptr);
    EXPECT_EQ(g->mpModel, nullptr);

    cGeometryJointGroup copy;
    // The copy starts with an empty ID list, so the count of 2 checked below can only come from
    // copyFrom.
    ASSERT_TRUE(copy.resizeUniqueID(0));
    group.resizeUniqueID(2);
    // The value comes first and the index second. With two entries the valid indices are 0 and 1,
    // so this fills the last one.
    group.setUniqueID(9, 1);
    group.setUniqueID(5, 7);  // past the count: ignored
    copy.copyFrom(group, true, true, true);
    EXPECT_EQ(copy.getUniqueIDNum(), 2u);
    EXPECT_EQ(copy.getUniqueID(1), 9u);
    ASSERT_NE(copy.mpMotionSequenceSupport, nullptr);
    EXPECT_EQ(copy.mpMotionSequenceSupport->Rule, cMotionSequenceSupport::RULE_ANY);
    ASSERT_NE(copy.getJointGeometry(0), nullptr);
    EXPECT_EQ(copy.getJointGeometry(0)->getShapeKind(), VxGeometry::TYPE_SPHERE);
}

TEST(MotionSequenceSupportTest, Rules) {
    cMotionSequenceSupport s;
    // Rule 1 wants equal bits. Rule 2 wants a shared bit: 2 & 3 leaves 2 and passes, 4 & 3 leaves
    // 0 and fails. Rule 3 wants no shared bit. Rule 4 passes for 4 against 3 and fails for 1
    // against 3, so it compares sizes and not bits. Rule 0 and the unknown 9 pass.
    struct Case {
        u32 rule, now, target;
        bool result;
    } cases[] = {
        {1, 3, 3, true},  {1, 3, 1, false}, {2, 2, 3, true},  {2, 4, 3, false}, {2, 0, 0, false}, {3, 1, 2, true},
        {3, 2, 2, false}, {4, 4, 3, true},  {4, 1, 3, false}, {0, 0, 1, true},  {9, 0, 1, true},
    };
    for (const Case& k : cases) {
        s.Rule = k.rule;
        s.mNowSequenceBit = k.now;
        s.mTargetSequenceBit = k.target;
        EXPECT_EQ(s.evaluateRule(), k.result) << k.rule << " " << k.now << " " << k.target;
    }
    // The last case left the bits at 0 and 1, which rule 1 would refuse. An inactive support
    // passes without looking at them.
    s.mFlgActive = false;
    s.Rule = 1;
    EXPECT_TRUE(s.evaluateRule());
}

TEST(MotionSequenceSupportTest, CheckGathersPassedEntries) {
    Rig rig;
    cMotionSequenceSupport s;
    s.Rule = cMotionSequenceSupport::RULE_NONE;
    EXPECT_FALSE(s.check(&rig.model));  // no first motion list, whatever the rule

    rMotionList* list = new rMotionList();
    // The list goes into index 0 although the sequence is read from slot 2, because check() asks
    // for the first motion list whichever slot it reads.
    rig.model.setMotionList(0, list);
    list->release();
    // Page 1: frames 0-9 bits 0, frames 10-10 bit 4, then bits 0.
    const u32 entries[] = {0, 10, 4, 1, 0, 100};
    uModel::Motion& slot = rig.model.getMotionSlot(2);
    slot.mpSequence[1] = reinterpret_cast<const u8*>(entries);
    // The count is in entries of two words, bits and then length in frames, so the six words make
    // 3.
    slot.mSequenceNum[1] = 3;
    s.MotionListNo = 2;
    s.SequencePageNo = 1;
    s.Rule = cMotionSequenceSupport::RULE_ANY;
    s.mTargetSequenceBit = 4;
    slot.mFrame = 5.0f;
    EXPECT_FALSE(s.check(&rig.model));
    // check() gathers the bits of the entries passed since the call before. Going from frame 5 to
    // frame 20 crosses frame 10, so bit 4 is found although neither call landed on it.
    slot.mFrame = 20.0f;  // stepped over the marked frame
    EXPECT_TRUE(s.check(&rig.model));
    EXPECT_EQ(s.mNowSequenceBit, 4u);
    EXPECT_FALSE(s.check(&rig.model));  // nothing passed since

    // List number 8 and page 4 give no sequence to read. The check then fails with the bits at 0,
    // even under rule 0, which evaluateRule passes.
    for (auto [list2, page] : {std::pair<u32, u32>{8, 0}, std::pair<u32, u32>{0, 4}}) {
        s.MotionListNo = list2;
        s.SequencePageNo = page;
        s.Rule = 0;
        EXPECT_FALSE(s.check(&rig.model));
        EXPECT_EQ(s.mNowSequenceBit, 0u);
    }
    // The page number is still the unusable 4 here, so the pass comes from the inactive flag
    // alone.
    s.mFlgActive = false;
    EXPECT_TRUE(s.check(&rig.model));
}

}  // namespace

}  // namespace joint_geometry_test
