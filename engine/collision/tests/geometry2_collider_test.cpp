// Geometry colliders: how the list's parameters decide the registration,
// the node's parts and group keys, contact records per list of the pass,
// the owner's death and the group collider following its group.

#include <gtest/gtest.h>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2.h"
#include "engine/collision/uGeometry2Collider.h"
#include "engine/collision/uGeometry2Group.h"
#include "engine/model/uModel.h"

namespace geometry2_collider_test {

namespace {

// A list resource of two spheres; the list's add-on is the node parameter
// when given, the second sphere carries a geometry parameter of attribute 6.
rGeometry2* listWith(cColliderNodeParam* param) {
    auto* resource = new rGeometry2;
    auto* list = new rGeometry2::cGeometryArray;
    VxGeomSphere sphere;
    // The flag asks for a copy, so one local sphere can serve both entries and go out of scope
    // afterwards.
    list->addGeometry(&sphere, true);
    list->addGeometry(&sphere, true);
    // Only entry 1 gets a geometry parameter; entry 0 stays without one, so tests can compare the
    // defaults with given values.
    auto* geometryParam = new cColliderGeometryParam;
    geometryParam->mAttribute = 6;
    list->getEntry(1)->setAddonObject(geometryParam);
    // A null parameter leaves the list without an add-on, which is a case of its own in the
    // registration test.
    list->setAddonObject(param);
    resource->mpGeometry = list;
    return resource;
}

TEST(Geometry2ColliderTest, RegistrationFollowsParametersAndForceFlags) {
    struct Case {
        const char* name;
        bool param, active, passive, push, forceActive, forcePassive;
        bool wantsActive, wantsPassive;
    };
    // Without a parameter the collider registers on neither side unless forced, and the force
    // flags work even then. Push alone asks for both sides although active and passive are off. In
    // the rows without a parameter the next three flags are not used.
    const Case cases[] = {
        {"no add-on", false, false, false, false, false, false, false, false},
        {"no add-on, forced", false, false, false, false, true, true, true, true},
        {"default parameter", true, false, true, false, false, false, false, true},
        {"push alone", true, false, false, true, false, false, true, true},
        {"active only", true, true, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        cColliderNodeParam* param = nullptr;
        if (c.param) {
            param = new cColliderNodeParam;
            param->mFlgUseActive = c.active;
            param->mFlgUsePassive = c.passive;
            param->mFlgUsePush = c.push;
            param->mColliderType = 0x5;
        }
        rGeometry2* resource = listWith(param);
        {
            // The unit is declared before the collider that points to it, so it is destroyed after
            // it, and both are gone before the resource is released.
            uGeometry2 unit;
            unit.setResource(resource);
            uGeometry2Collider collider;
            collider.mFlgForceRegistActive = c.forceActive;
            collider.mFlgForceRegistPassive = c.forcePassive;
            collider.setAttachGeometry(&unit);
            EXPECT_EQ(collider.wantsActive(), c.wantsActive) << c.name;
            EXPECT_EQ(collider.wantsPassive(), c.wantsPassive) << c.name;
            // The type comes from the node parameter, here 0x5; with no parameter it is all ones.
            EXPECT_EQ(collider.getType(), c.param ? 0x5u : 0xFFFFFFFFu) << c.name;
            collider.mFlgUseResourceType = true;
            // With this flag set, the parameter's 0x5 no longer counts. The resource was given no
            // type of its own, so every row answers all ones.
            EXPECT_EQ(collider.getType(), 0xFFFFFFFFu) << c.name;
        }
        resource->release();
    }
}

TEST(Geometry2ColliderTest, NodePartsGroupKeysAndAttributes) {
    auto* grouped = new cColliderNodeParam;
    grouped->mGroup = 12;
    grouped->mAttribute = 0x30;
    rGeometry2* withGroup = listWith(grouped);
    rGeometry2* first = listWith(new cColliderNodeParam);
    rGeometry2* second = listWith(new cColliderNodeParam);
    {
        uGeometry2 a, b, c;
        a.setResource(first);
        b.setResource(second);
        c.setResource(withGroup);
        uGeometry2Collider ca, cb, cc;
        ca.setAttachGeometry(&a);
        cb.setAttachGeometry(&b);
        cc.setAttachGeometry(&c);
        // Neither parameter sets a group, so each collider gets a key of its own, different from
        // the other's and not all ones. An explicit group, such as 12 below, is taken as it
        // stands.
        EXPECT_NE(ca.mColliderNode.Group, cb.mColliderNode.Group);
        EXPECT_NE(ca.mColliderNode.Group, 0xFFFFFFFFu);
        EXPECT_EQ(cc.mColliderNode.Group, 12u);
        EXPECT_EQ(cc.mColliderNode.Attribute, 0x30u);
        EXPECT_EQ(ca.mColliderNode.Attribute, 0xFFFFFFFFu);

        ASSERT_EQ(cc.mColliderNode.getGeometryNum(), 2u);
        // The node refers to the unit's world shape itself, not to a copy, so the pointers must be
        // equal.
        EXPECT_EQ(cc.mColliderNode.getGeometryShape(0), c.mGeometryArray.getEntry(0)->mpAttachGeometry);
        // Entry 0 has no parameter: its attribute is all ones and it has no user record. Entry 1
        // takes attribute 6 from its parameter, and its user ID equals its index.
        EXPECT_EQ(cc.mColliderNode.getGeometryAttribute(0), 0xFFFFFFFFu);
        EXPECT_EQ(cc.mColliderNode.getGeometryUserPtr(0), nullptr);
        EXPECT_EQ(cc.mColliderNode.getGeometryAttribute(1), 6u);
        EXPECT_EQ(cc.mColliderNode.getGeometryUserID(1), 1u);
        VxObject* info = cc.mColliderNode.getGeometryUserPtr(1);
        ASSERT_NE(info, nullptr);
        // The user pointer is only typed as a plain object, so its class is asserted before the
        // cast below.
        ASSERT_TRUE(info->isKindOf(&uGeometry2Collider::cNodeGeometryInfo::DTI));
        auto* record = static_cast<uGeometry2Collider::cNodeGeometryInfo*>(info);
        EXPECT_EQ(record->mpRegistGeometryParam, c.mGeometryArray.getEntry(1)->getAddonObject());
        EXPECT_EQ(record->mpRegistGeometry, cc.mColliderNode.getGeometry(1));

        // A rebuild keeps the record; detaching empties the node.
        cc.rebuildNode();
        // The record's address survives a rebuild, so a pointer to it that was taken earlier still
        // names the same geometry's record.
        EXPECT_EQ(cc.mColliderNode.getGeometryUserPtr(1), info);
        cc.setAttachGeometry(nullptr);
        EXPECT_EQ(cc.mColliderNode.getGeometryNum(), 0u);
    }
    withGroup->release();
    first->release();
    second->release();
}

TEST(Geometry2ColliderTest, ContactsAreKeptUntilTheNextActiveMove) {
    auto* param = new cColliderNodeParam;
    // The collider has to be an active one here, since it is the active side whose move clears the
    // contacts.
    param->mFlgUseActive = true;
    rGeometry2* resource = listWith(param);
    {
        uGeometry2 unit;
        unit.setResource(resource);
        uGeometry2Collider collider;
        collider.setAttachGeometry(&unit);
        nCollision::cCollisionNodeObject other;
        VxHitResult hit;
        // The arguments are position, normal, distance, time of impact and the found flag; each is
        // read back from the contact record below.
        hit.setHitResult(VxVector4{1, 2, 3, 0}, VxVector4{0, 1, 0, 0}, -0.5f, 0.25f, 1);
        collider.onColliderEvent(0, &collider.mColliderNode, &other, &hit, 0, 0, 1, 4, 0);
        // The same arguments are sent with 0 and then with 2 as the first one, yet the list ends
        // up with one record, not two.
        collider.onColliderEvent(2, &collider.mColliderNode, &other, &hit, 0, 0, 1, 4, 0);
        // The list number is asked for, not assumed to be 0. The outer array grows just far enough
        // to hold it, hence the length n + 1.
        const u32 n = collider.currentListIndex();
        VxArray* list = collider.getContactList(n);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getLength(), 1u);
        auto* info = static_cast<uGeometry2Collider::cContactInfo*>(list->get(0));
        EXPECT_EQ(info->mpHitActiveNode, &collider.mColliderNode);
        EXPECT_EQ(info->mpHitPassiveNode, &other);
        // The 1 and 4 passed to the event are the geometry indices on the active and the passive
        // side, in that order.
        EXPECT_EQ(info->mHitActiveNodeGeometryIndex, 1);
        EXPECT_EQ(info->mHitPassiveNodeGeometryIndex, 4);
        EXPECT_EQ(info->mPos.y, 2.0f);
        EXPECT_EQ(info->mNormal.y, 1.0f);
        EXPECT_EQ(info->mDistance, -0.5f);
        EXPECT_EQ(info->mToi, 0.25f);
        EXPECT_TRUE(info->mFind);
        EXPECT_EQ(collider.mHitNodeArrayArray.getLength(), n + 1);

        // Moving empties the contact list but keeps the list itself, so the outer array stays at n
        // + 1. The record behind info is not read after this.
        collider.move();
        EXPECT_EQ(collider.getContactList(n)->getLength(), 0u);
        EXPECT_EQ(collider.mHitNodeArrayArray.getLength(), n + 1);
    }
    resource->release();
}

TEST(Geometry2ColliderTest, GroupColliderFollowsItsGroup) {
    auto* four = new rGeometry2Group;
    auto* two = new rGeometry2Group;
    for (u32 i = 0; i < 4; ++i) {
        auto* list = listWith(nullptr);
        // Each list gets its group as parent before it is pushed. The test later releases only the
        // two groups, not the lists one by one.
        list->setParent(four);
        four->mGeometryResourceArray.push(list);
        // The first two rounds also fill the smaller group, which ends up with two lists against
        // four.
        if (i < 2) {
            auto* second = listWith(nullptr);
            second->setParent(two);
            two->mGeometryResourceArray.push(second);
        }
    }
    {
        // Destruction runs in reverse order, so the colliders go before the group and the owner
        // they point to.
        uModel owner;
        uGeometry2Group group;
        group.setResource(four);
        uGeometry2GroupCollider colliders;
        // The owner is set before the group, and the colliders made for the group's units carry
        // it.
        colliders.setOwner(&owner);
        colliders.setGroupUnit(&group);
        ASSERT_EQ(colliders.getColliderCount(), 4u);
        EXPECT_EQ(colliders.getCollider(3)->getAttachGeometry(), group.getUnit(3));
        EXPECT_EQ(colliders.getCollider(0)->mpOwner, &owner);

        group.setResource(two);
        // The group's units change with its resource; after this call the colliders match them
        // again, four becoming two, each attached to the new unit of the same index.
        colliders.rebuildColliders();
        ASSERT_EQ(colliders.getColliderCount(), 2u);
        for (u32 i = 0; i < 2; ++i) EXPECT_EQ(colliders.getCollider(i)->getAttachGeometry(), group.getUnit(i));

        colliders.move();
        EXPECT_EQ(colliders.getState(), static_cast<u32>(cUnit::STATE_NEW));
        owner.kill();
        // The owner's death is acted on in move(): with a living owner the previous move left the
        // state at new, and this one turns it to dying.
        colliders.move();
        EXPECT_EQ(colliders.getState(), static_cast<u32>(cUnit::STATE_DYING));
    }
    four->release();
    two->release();
}

}  // namespace

}  // namespace geometry2_collider_test
