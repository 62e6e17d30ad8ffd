/*
 * Checks zone contents, the pool that lists them, the enable hook of an element's extension and
 * the two listener classes. The tests build their objects directly in memory, so no stream or
 * loaded zone is involved. The extension class defined first needs its type registration outside
 * the namespace before the tests can create it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/zone/cContentsPool.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cZoneContents.h"
#include "engine/zone/cZoneListener.h"

using namespace nZone;

namespace zonetest {

class CountingExtension : public cZoneExtendObject {
    VX_DTI_DECLARE(CountingExtension)

public:
    void onEnable(bool flag) override {
        ++mCalls;
        mLast = flag;
    }
    int mCalls = 0;
    bool mLast = true;
};

}  // namespace zonetest

VX_DTI_DEFINE_NAMED(zonetest::CountingExtension, "ZoneTestCountingExtension", cZoneExtendObject, 0);

TEST(ZoneContents, CopyAndCategory) {
    cZoneContents a;
    a.mName = "river";
    a.mCategoryName = "water";
    a.mUse = true;
    a.mNative = true;
    cZoneContents b;
    // The name, category and use flag travel, but the native mark does not: b keeps false although
    // a has true.
    b.copyContents(a);
    EXPECT_STREQ(b.mName.getText(), "river");
    EXPECT_STREQ(b.mCategoryName.getText(), "water");
    EXPECT_TRUE(b.mUse);
    EXPECT_FALSE(b.mNative);
    // Choosing a category drops the name picked under the old one, so "river" must not survive the
    // switch to "wind".
    b.setCategoryName("wind");
    EXPECT_TRUE(b.mName.isEmpty() || std::strlen(b.mName.getText()) == 0);
    EXPECT_STREQ(b.mCategoryName.getText(), "wind");
}

TEST(ZoneContents, PoolCopyMakesSameClassContents) {
    cContentsPool from;
    auto* list = new cContentsPool::cContentsList(6);
    auto* c = new cZoneContents();
    c->mName = "bell";
    list->mZoneContentsArray.push(c);
    // A null entry has to keep its slot, or the indices of later contents would shift.
    list->mZoneContentsArray.push(nullptr);
    from.mContentsListArray.push(list);
    cContentsPool to;
    to.copyFrom(from);
    ASSERT_EQ(to.getListCount(), 1u);
    const cContentsPool::cContentsList* got = to.getList(0);
    EXPECT_EQ(got->mGroupID, 6);
    ASSERT_EQ(got->getContentsNum(), 2u);
    ASSERT_NE(got->mZoneContentsArray.get(0), c);
    EXPECT_STREQ(static_cast<cZoneContents*>(got->mZoneContentsArray.get(0))->mName.getText(), "bell");
    EXPECT_EQ(got->mZoneContentsArray.get(1), nullptr);
}

TEST(ZoneContents, ExtensionFollowsTheElementsEnableState) {
    cLayoutElement e;
    auto* ext = new zonetest::CountingExtension();
    e.mpExtendObj = ext;
    // mLast starts as true, so reading false afterwards proves that the flag itself was passed on,
    // not just that a call happened.
    e.setEnable(false);
    EXPECT_EQ(ext->mCalls, 1);
    EXPECT_FALSE(ext->mLast);
    EXPECT_FALSE(e.mIsEnable);
}

TEST(ZoneContents, AbstractListenerCreatesNothing) {
    EXPECT_EQ(cZoneListener::DTI.newInstance(), nullptr);
    cZoneListener::unbind(nullptr);
}

TEST(ZoneContents, ListenerExKeepsItsHits) {
    cZoneListenerEx l;
    VxVector4 p;
    l.getPosition(&p);
    EXPECT_EQ(p.y, 0.0f);  // unbound source: the origin

    cLayoutElement a, b, c;
    for (cLayoutElement* e : {&a, &b, &c}) l.onHit(e);
    // Capacity and hit count differ: slot 3 lies inside the buffer of 4 but past the 3 hits, so
    // getHit(3) gives null.
    EXPECT_EQ(l.mLayoutElementArrayMax, 4u);
    EXPECT_EQ(l.getHitCount(), 3u);
    EXPECT_EQ(l.getHit(2), &c);
    EXPECT_EQ(l.getHit(3), nullptr);

    cZoneListenerEx fixed;
    fixed.mFlgAutoExpandBuffer = false;
    // With expansion off and no buffer set up, the hit is dropped instead of stored.
    fixed.onHit(&a);
    EXPECT_EQ(fixed.getHitCount(), 0u);

    // Bound to a vector3 property of another object.
    cZoneListenerEx bound;
    VxVector4 source{1.0f, 2.0f, 3.0f, 0.0f};
    // The binding refers to source by address, so source has to outlive the reads made through
    // bound.
    bound.mPositionSource.initMember(&a, VX_TYPE_VECTOR3, "pos", &source, 0, 0);
    bound.mPositionBound = true;
    bound.getPosition(&p);
    EXPECT_EQ(p.z, 3.0f);
}
