// Copies of objects through their properties: values, embedded and
// pointed-at objects, shared references, resources with their counts,
// skipped attributes, owning and sharing arrays, and the refusals.

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/CollisionObjectUtil.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"

// sLive goes up in the constructor and down in the destructor, so a test can tell from the count
// whether copies were made and old elements destroyed.
class ObjectCopyLeaf : public VxObject {
    VX_DTI_DECLARE(ObjectCopyLeaf)

public:
    ObjectCopyLeaf() { ++sLive; }
    ~ObjectCopyLeaf() override { --sLive; }
    void registerProperties(VxPropertyList* list) override { list->addMember<VX_TYPE_U32>(this, "mValue", &mValue); }
    u32 mValue = 0;
    static int sLive;
};
int ObjectCopyLeaf::sLive = 0;
VX_DTI_DEFINE(ObjectCopyLeaf, VxObject, 0);

// Another class, for array elements that do not match.
class ObjectCopyOther : public VxObject {
    VX_DTI_DECLARE(ObjectCopyOther)

public:
    ObjectCopyOther() { ++sLive; }
    ~ObjectCopyOther() override { --sLive; }
    static int sLive;
};
int ObjectCopyOther::sLive = 0;
VX_DTI_DEFINE(ObjectCopyOther, VxObject, 0);

// Each member stands for one way of being copied: by value, by value unless skipped, embedded, as
// an object of its own, as a shared pointer and as a counted resource.
class ObjectCopyHolder : public VxObject {
    VX_DTI_DECLARE(ObjectCopyHolder)

public:
    // The holder owns mpOwned and one reference to its resource. mpShared belongs to someone else
    // and is left alone.
    ~ObjectCopyHolder() override {
        delete mpOwned;
        if (mpResource) mpResource->release();
    }
    void registerProperties(VxPropertyList* list) override {
        list->addMember<VX_TYPE_U32>(this, "mNumber", &mNumber);
        // The attribute bit is matched against the skip argument of the copy: with 0 the value is
        // copied, and with 3 it is left at its default.
        list->addMember<VX_TYPE_U32>(this, "mKeptOut", &mKeptOut, 0x10000u);
        list->addMember<VX_TYPE_CLASS>(this, "mEmbedded", &mEmbedded);
        list->addMember<VX_TYPE_CLASSREF>(this, "mpOwned", &mpOwned);
        // This attribute makes the copy take the pointer as it is. Without it, as for mpOwned
        // above, the object behind the pointer is copied.
        list->addMember<VX_TYPE_CLASSREF>(this, "mpShared", &mpShared, 0x100000u);
        list->addCustom(this, "mpResource", "resource", &mpResource);
    }
    u32 mNumber = 0;
    u32 mKeptOut = 0;
    ObjectCopyLeaf mEmbedded;
    ObjectCopyLeaf* mpOwned = nullptr;
    ObjectCopyLeaf* mpShared = nullptr;
    cResource* mpResource = nullptr;
};
VX_DTI_DEFINE(ObjectCopyHolder, VxObject, 0);

namespace object_copy_test {

using nCollisionUtil::copyByProperties;
using nCollisionUtil::createFromDti;

TEST(ObjectCopy, PropertiesObjectsReferencesAndResources) {
    // Being declared first, it is destroyed last, after the holders below have released the
    // resource.
    sResource resources;  // brings the resource property type
    auto* resource = new cResource();
    ObjectCopyLeaf shared;
    ObjectCopyHolder src;
    src.mNumber = 7;
    src.mKeptOut = 9;
    src.mEmbedded.mValue = 3;
    src.mpOwned = new ObjectCopyLeaf();
    src.mpOwned->mValue = 5;
    src.mpShared = &shared;
    src.mpResource = resource;
    // Assigning the pointer does not count, so src gets a reference of its own for its destructor
    // to release. The one from new stays with the test until the end.
    resource->addRef();
    const s32 refs = resource->getRefCount();

    for (u32 skip : {0u, 3u}) {
        SCOPED_TRACE(skip);
        // The copy dies at the end of each pass and gives its reference back. That is why the
        // count is refs + 1 in both passes and refs again after the loop.
        std::unique_ptr<VxObject> made(createFromDti(&src, false, skip));
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->isKindOf(&ObjectCopyHolder::DTI));
        auto& copy = static_cast<ObjectCopyHolder&>(*made);
        EXPECT_EQ(copy.mNumber, 7u);
        EXPECT_EQ(copy.mKeptOut, skip ? 0u : 9u);  // skipped by its attribute
        EXPECT_EQ(copy.mEmbedded.mValue, 3u);
        ASSERT_NE(copy.mpOwned, nullptr);
        EXPECT_NE(copy.mpOwned, src.mpOwned);  // a copy of its own
        EXPECT_EQ(copy.mpOwned->mValue, 5u);
        EXPECT_EQ(copy.mpShared, &shared);  // a shared reference stays shared
        EXPECT_EQ(copy.mpResource, resource);
        EXPECT_EQ(resource->getRefCount(), refs + 1);
    }
    EXPECT_EQ(resource->getRefCount(), refs);

    // Into an existing object: its own pointed-at object is filled in.
    ObjectCopyHolder dst;
    dst.mpOwned = new ObjectCopyLeaf();
    ObjectCopyLeaf* own = dst.mpOwned;
    // On success the destination itself is returned, and the refusals below return null. The leaf
    // that dst already had is kept and only its value changes.
    EXPECT_EQ(copyByProperties(&src, &dst, false, 0), &dst);
    EXPECT_EQ(dst.mpOwned, own);
    EXPECT_EQ(own->mValue, 5u);

    // Refusals: nothing copied.
    ObjectCopyLeaf other;
    // The classes differ, so the copy is refused as a whole and the value 1 must survive.
    other.mValue = 1;
    EXPECT_EQ(copyByProperties(&src, &other, false, 0), nullptr);
    EXPECT_EQ(other.mValue, 1u);
    EXPECT_EQ(copyByProperties(nullptr, &dst, false, 0), nullptr);
    EXPECT_EQ(copyByProperties(&src, nullptr, false, 0), nullptr);
    EXPECT_EQ(createFromDti(nullptr, false, 0), nullptr);
    resource->release();
}

TEST(ObjectCopy, AnOwningArrayCopiesItsElementsAndDropsTheRest) {
    // The counts are compared with these starting values, so leaves and others alive elsewhere do
    // not matter.
    const int leavesBefore = ObjectCopyLeaf::sLive, othersBefore = ObjectCopyOther::sLive;
    {
        VxArray src, dst;
        src.mAutoDelete = true;
        for (u32 i = 0; i < 3; ++i) {
            auto* leaf = new ObjectCopyLeaf();
            leaf->mValue = 10 + i;
            src.push(leaf);
        }
        dst.mAutoDelete = true;
        // The destination is longer than the source and holds the wrong class, so its first three
        // elements have to be replaced and its last two dropped.
        for (u32 i = 0; i < 5; ++i) dst.push(new ObjectCopyOther());
        EXPECT_EQ(copyByProperties(&src, &dst, true, 0), &dst);
        ASSERT_EQ(dst.getLength(), 3u);
        for (u32 i = 0; i < 3; ++i) {
            ASSERT_TRUE(dst.get(i)->isKindOf(&ObjectCopyLeaf::DTI)) << i;
            EXPECT_NE(dst.get(i), src.get(i));
            EXPECT_EQ(static_cast<ObjectCopyLeaf*>(dst.get(i))->mValue, 10 + i);
        }
        EXPECT_EQ(ObjectCopyOther::sLive, othersBefore);  // the five old ones are gone
        // Three leaves in the source and three copies in the destination make six.
        EXPECT_EQ(ObjectCopyLeaf::sLive, leavesBefore + 6);

        // An element of the same class keeps its identity.
        VxObject* kept = dst.get(1);
        // Only the value changes, so the second copy can reuse the element in place, and a pointer
        // taken before it stays valid.
        static_cast<ObjectCopyLeaf*>(src.get(1))->mValue = 42;
        copyByProperties(&src, &dst, true, 0);
        EXPECT_EQ(dst.get(1), kept);
        EXPECT_EQ(static_cast<ObjectCopyLeaf*>(kept)->mValue, 42u);

        // An array that does not own its elements shares them.
        VxArray view, into;
        // These leaves live on the stack, so neither array may delete them. The copy must
        // therefore come out as not owning too.
        ObjectCopyLeaf a, b;
        view.push(&a);
        view.push(&b);
        EXPECT_EQ(copyByProperties(&view, &into, true, 0), &into);
        ASSERT_EQ(into.getLength(), 2u);
        EXPECT_EQ(into.get(0), &a);
        EXPECT_EQ(into.get(1), &b);
        EXPECT_FALSE(into.mAutoDelete);
        EXPECT_EQ(into.getCapacity(), 2u);
    }
    // Both owning arrays have gone out of scope by now. A count above the start would mean a leaf
    // was left behind, one below it that a leaf was deleted twice.
    EXPECT_EQ(ObjectCopyLeaf::sLive, leavesBefore);
}

}  // namespace object_copy_test
