// Geometry lists following a model: world shapes by attach mode and joint,
// model scale, swept spheres from frame to frame, boxes and list copies.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rGeometry2.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"

namespace geometry2_attach_test {

namespace {

VxVector4 v3(float x, float y, float z) { return VxVector4{x, y, z, 0.0f}; }

// A model unit with joints 5 and 6.
struct Rig {
    Rig() {
        rModelWriter w;
        for (u8 no : {u8{5}, u8{6}}) {
            rModelWriter::JointDesc d;
            d.mJoint = {no, 255, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
            w.mJoints.push_back(d);
        }
        std::vector<u8> bytes;
        // EXPECT is used in this constructor because a failing ASSERT returns from the function,
        // which gtest does not support in constructors.
        EXPECT_TRUE(w.build(&bytes));
        resource = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(resource->load(&s));
        model.setModel(resource);
    }
    ~Rig() {
        // The model is a member and is destroyed only after this body has run, so it is detached
        // by hand before the rig gives up its reference to the resource.
        model.setModel(nullptr);
        resource->release();
    }
    // A copied rig would release the same resource a second time, so copying is ruled out.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void place(const VxVector4& pos, const VxVector4& scale) {
        model.mPos = pos;
        model.mScale = scale;
        model.updateLocalMatrix();
        model.updateWorldMatrix();
    }
    // Takes the joint's number, 5 or 6, not its position in the list; the result of the lookup is
    // used at once, so another number must not be passed. The position is in world space and does
    // not include the model's own placement.
    void joint(u32 no, const VxVector4& pos) { model.findJoint(no)->setWorldPosition(pos); }

    rModel* resource = nullptr;
    uModel model;
};

// A list of one geometry holding a copy of the shape.
std::unique_ptr<rGeometry2::cGeometryArray> listOf(VxGeometry& shape, u8 mode, u8 joint0, u8 joint1 = 255) {
    auto list = std::make_unique<rGeometry2::cGeometryArray>();
    EXPECT_EQ(list->addGeometry(&shape, true), 0);
    rGeometry2::cGeometry* g = list->getEntry(0);
    // The attach settings go straight into the entry. Callers set the model afterwards, so the
    // mode and joints are already in place when the world shape is worked out.
    g->mAttachMode = mode;
    g->mJointNo0 = joint0;
    g->mJointNo1 = joint1;
    return list;
}

void expectNear(const VxVector4& a, const VxVector4& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(Geometry2AttachTest, SphereByModeJointAndScale) {
    struct Case {
        const char* name;
        u8 mode;
        u8 joint;
        bool scale;
        VxVector4 center;
        f32 radius;
    };
    // The local sphere has centre (1, 0, 0) and radius 2. Mode 0 adds the model's position, 1 + 10
    // = 11; mode 1 adds joint 5's (0, 4, 0); mode 2 goes through joint 6 at (0, 0, 7). The radius
    // takes the largest scale component, 2 * 3 = 6, and stays 2 when scaling is off. A missing
    // joint or an unknown mode leaves the centre alone but still scales the radius.
    const Case cases[] = {
        {"model transform", 0, 255, true, v3(11, 0, 0), 6.0f},
        {"joint translation", 1, 5, true, v3(1, 4, 0), 6.0f},
        {"missing joint stays put", 1, 9, true, v3(1, 0, 0), 6.0f},
        {"joint transform unscaled", 2, 6, false, v3(1, 0, 7), 2.0f},
        {"unknown mode", 7, 5, true, v3(1, 0, 0), 6.0f},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.place(v3(10, 0, 0), v3(1, 2, 3));
        rig.joint(5, v3(0, 4, 0));
        rig.joint(6, v3(0, 0, 7));
        VxGeomSphere sphere;
        // The fourth component of the position is the radius; it reads back as mSphere.r below.
        sphere.mSphere.pos = VxVector4{1, 0, 0, 2.0f};
        auto list = listOf(sphere, c.mode, c.joint);
        list->getEntry(0)->Scale = c.scale;
        list->setModel(&rig.model);
        list->update();
        rGeometry2::cGeometry* g = list->getEntry(0);
        ASSERT_NE(g->mpAttachGeometry, nullptr) << c.name;
        const VxSphere& world = static_cast<VxGeomSphere*>(g->mpAttachGeometry)->mSphere;
        expectNear(world.pos, c.center, c.name);
        EXPECT_FLOAT_EQ(world.r, c.radius) << c.name;
        // The box is the world sphere's: for the joint translation case its lower corner is (1 -
        // 6, 4 - 6, 0 - 6) = (-5, -2, -6).
        expectNear(g->GeometryAABB.minpos, vxSub(c.center, v3(c.radius, c.radius, c.radius)), c.name);
        // The local shape is untouched.
        EXPECT_EQ(static_cast<VxGeomSphere*>(g->getShape())->mSphere.r, 2.0f) << c.name;
    }
}

TEST(Geometry2AttachTest, BoxExtentsFollowTheScaleVector) {
    Rig rig;
    rig.place(v3(0, 0, 0), v3(1, 2, 3));
    rig.joint(5, v3(0, 0, 5));
    VxGeomOBB box;
    box.mOBB.coord = vxIdentity();
    box.mOBB.extent = v3(1, 1, 1);
    auto list = listOf(box, 1, 5);
    list->setModel(&rig.model);
    list->update();
    const VxOBB& world = static_cast<VxGeomOBB*>(list->getEntry(0)->mpAttachGeometry)->mOBB;
    // A box takes the scale axis by axis, unlike a sphere, which takes only the largest component.
    // The upper corner's z below is therefore the joint's 5 plus the scaled extent 3.
    expectNear(world.extent, v3(1, 2, 3), "extent");
    expectNear(VxVector4{world.coord.m[3][0], world.coord.m[3][1], world.coord.m[3][2], 0}, v3(0, 0, 5), "centre");
    expectNear(list->getEntry(0)->GeometryAABB.maxpos, v3(1, 2, 8), "box");
}

TEST(Geometry2AttachTest, SweptSphereSpansFromLastFrame) {
    Rig rig;
    rig.place(v3(0, 0, 0), v3(1, 1, 1));
    rig.joint(5, v3(1, 0, 0));
    VxGeomLineSweptSphere swept;
    swept.mCapsule.r = 0.5f;
    auto list = listOf(swept, 1, 5);
    list->setModel(&rig.model);
    // Puts both ends of the sweep at the sphere's present place, so that the first frame does not
    // sweep in from an unrelated position.
    list->refreshSweptSpheres();
    // This reference is read again after each later step, so the list has to refill the same world
    // shape instead of replacing it.
    const VxCapsule& world = static_cast<VxGeomCapsule*>(list->getEntry(0)->mpAttachGeometry)->mCapsule;
    expectNear(world.p0, v3(1, 0, 0), "collapsed start");
    expectNear(world.p1, v3(1, 0, 0), "collapsed end");

    rig.joint(5, v3(4, 0, 0));
    list->update();
    expectNear(world.p0, v3(1, 0, 0), "start");
    expectNear(world.p1, v3(4, 0, 0), "end");
    // The box covers the whole sweep: the far end at 4 plus the radius 0.5.
    EXPECT_FLOAT_EQ(list->getEntry(0)->GeometryAABB.maxpos.x, 4.5f);

    // Switched off and on: the sweep restarts from where the sphere was.
    list->setActive(false);
    rig.joint(5, v3(9, 0, 0));
    // No update() is called after this: switching on recomputes the shape by itself. The start is
    // the last end before the switch, 4, not the joint's place at that moment.
    list->setActive(true);
    expectNear(world.p0, v3(4, 0, 0), "start after switch");
    expectNear(world.p1, v3(9, 0, 0), "end after switch");
}

TEST(Geometry2AttachTest, ListCopyTakesGeometriesAddonsAndSettings) {
    Rig rig;
    VxGeomCapsule capsule;
    capsule.mCapsule.p1 = v3(0, 1, 0);
    capsule.mCapsule.r = 0.25f;
    auto source = listOf(capsule, 2, 5, 6);
    auto* addon = new VxGeomSphere;
    addon->mSphere.r = 4.0f;
    // The test never frees the add-on itself; it only writes through the pointer while the source
    // entry still has it.
    source->getEntry(0)->setAddonObject(addon);
    source->getEntry(0)->Scale = false;
    source->mFlgEnableSequence = true;
    source->mSequenceIndex = 3;
    source->setModel(&rig.model);

    rGeometry2::cGeometryArray copy;
    copy.copy(*source);
    ASSERT_EQ(copy.getGeometryNum(), 1u);
    rGeometry2::cGeometry* g = copy.getEntry(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mAttachMode, 2u);
    EXPECT_EQ(g->mJointNo1, 6u);
    EXPECT_FALSE(g->Scale);
    // The model is shared between the two lists, whereas the shape and the add-on below must be
    // separate objects.
    EXPECT_EQ(g->mpAttachModel, &rig.model);
    ASSERT_NE(g->getShape(), nullptr);
    EXPECT_NE(g->getShape(), source->getEntry(0)->getShape());
    ASSERT_NE(g->getAddonObject(), nullptr);
    EXPECT_NE(g->getAddonObject(), addon);
    EXPECT_EQ(static_cast<VxGeomSphere*>(g->getAddonObject())->mSphere.r, 4.0f);
    EXPECT_TRUE(copy.mFlgEnableSequence);
    EXPECT_EQ(copy.mSequenceIndex, 3u);

    // A second copy over the first reuses the add-on of the same class.
    VxObject* kept = g->getAddonObject();
    addon->mSphere.r = 5.0f;
    copy.copy(*source);
    // The object stays the same but its radius goes from 4 to 5, so reuse still copies the
    // contents.
    EXPECT_EQ(copy.getEntry(0)->getAddonObject(), kept);
    EXPECT_EQ(static_cast<VxGeomSphere*>(kept)->mSphere.r, 5.0f);

    // Without an add-on on the source, the copy drops its own.
    source->getEntry(0)->setAddonObject(nullptr);
    // The pointer in kept must not be used after this call, since the copy gives up that add-on.
    copy.copy(*source);
    EXPECT_EQ(copy.getEntry(0)->getAddonObject(), nullptr);
}

}  // namespace

}  // namespace geometry2_attach_test
