// The collision code's utility classes: class picks by name and identifier,
// class references in streams, named function objects, the owning list and
// the data buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/VxCollisionFunc.h"
#include "engine/collision/VxCollisionList.h"
#include "engine/collision/VxDataBuffer.h"
#include "engine/collision/VxDtiSelecter.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxTreeDTI.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

namespace collision_util_test {

// Counts its live instances.
class UtilTestItem : public VxObject {
    VX_DTI_DECLARE(UtilTestItem)

public:
    UtilTestItem() { ++sLive; }
    ~UtilTestItem() override { --sLive; }
    static int sLive;
};
int UtilTestItem::sLive = 0;
VX_DTI_DEFINE_NAMED(UtilTestItem, "collision_util_test::UtilTestItem", VxObject, 0);

VxProperty* utilProperty(VxObject& o, VxPropertyList& list, const char* name) {
    o.registerProperties(&list);
    return list.findByName(name);
}

TEST(CollisionUtil, ClassRecordsByName) {
    struct Case {
        const char* name;
        const char* parent;
    };
    const Case cases[] = {
        {"VxCollisionUtil::VxArrayEx", "VxArray"},
        {"VxCollisionUtil::VxArrayElement", "VxObject"},
        {"VxCollisionUtil::VxDataBuffer", "VxObject"},
        {"VxCollisionUtil::VxDtiObject", "VxObject"},
        {"VxDtiSelecter", "VxObject"},
        {"VxCollisionUtil::VxDtiSelecterIntermediate", "VxDtiSelecter"},
        {"VxCollisionUtil::VxDtiSelecter", "VxCollisionUtil::VxDtiSelecterIntermediate"},
        {"VxCollisionUtil::VxFuncBase", "VxObject"},
        {"VxCollisionUtil::VxFunc", "VxObject"},
        {"VxCollisionUtil::VxFunc32", "VxObject"},
        {"VxCollisionUtil::VxFunc32X2", "VxObject"},
        {"VxCollisionUtil::VxFuncPtr", "VxObject"},
        {"VxCollisionUtil::VxFuncPtr32", "VxObject"},
        {"VxCollisionUtil::VxList", "VxObject"},
        {"VxCollisionUtil::VxListElement", "VxObject"},
        {"VxCollisionUtil::VxTreeDTI", "VxTree"},
    };
    for (const Case& c : cases) {
        const VxDTI* dti = VxDTI::findByName(c.name);
        ASSERT_NE(dti, nullptr) << c.name;
        ASSERT_NE(dti->getParent(), nullptr) << c.name;
        EXPECT_STREQ(dti->getParent()->getName(), c.parent) << c.name;
        VxObject* made = dti->newInstance();
        if (std::strcmp(c.name, "VxCollisionUtil::VxArrayElement") == 0) {
            EXPECT_EQ(made, nullptr);
        } else {
            ASSERT_NE(made, nullptr) << c.name;
            EXPECT_EQ(made->getDTI(), dti);
            delete made;
        }
    }
    // A new list element owns what follows it; a new list does not.
    VxCollisionUtil::VxListElement e;
    VxCollisionUtil::VxList l;
    EXPECT_TRUE(e.mFlgAutoDelete);
    EXPECT_FALSE(l.mFlgAutoDelete);
}

TEST(CollisionUtil, ClassPicksByNameAndIdentifier) {
    const VxDTI* sphere = &VxGeomSphere::DTI;
    // The selecter: unknown names clear, the empty pick reads "-".
    VxCollisionUtil::VxDtiSelecter s;
    VxPropertyList list;
    VxProperty* name = utilProperty(s, list, "EditDtiName");
    VxProperty* id = list.findByName("EditDtiID");
    VxProperty* drop = list.findByName("DtiDropDownList");
    ASSERT_TRUE(name && id && drop);
    EXPECT_STREQ(name->getString(), "-");
    EXPECT_TRUE(name->setString("VxGeomSphere"));
    EXPECT_EQ(s.mpDTI, sphere);
    EXPECT_EQ(id->getU32(), sphere->getId());
    EXPECT_EQ(drop->getU32(), sphere->getId());
    EXPECT_TRUE(name->setString("NoSuchClass"));
    EXPECT_EQ(s.mpDTI, nullptr);
    EXPECT_STREQ(name->getString(), "-");
    EXPECT_EQ(id->getU32(), 0u);
    EXPECT_TRUE(drop->setU32(VxGeomAABB::DTI.getId()));
    EXPECT_EQ(s.mpDTI, &VxGeomAABB::DTI);
    EXPECT_TRUE(id->setU32(0x7ffffff1u));  // no class has it
    EXPECT_EQ(s.mpDTI, nullptr);

    // The class object: the empty pick reads "" and 0.
    VxCollisionUtil::VxDtiObject o;
    VxPropertyList olist;
    VxProperty* dtiName = utilProperty(o, olist, "DtiName");
    VxProperty* dtiId = olist.findByName("DtiID");
    ASSERT_TRUE(dtiName && dtiId);
    EXPECT_STREQ(dtiName->getString(), "");
    EXPECT_TRUE(dtiName->setString("VxGeomSphere"));
    EXPECT_EQ(o.mpDti, sphere);
    EXPECT_EQ(dtiId->getU32(), sphere->getId());
    EXPECT_TRUE(dtiId->setU32(0));
    EXPECT_EQ(o.mpDti, nullptr);
    EXPECT_TRUE(dtiId->setU32(sphere->getId()));
    EXPECT_STREQ(dtiName->getString(), "VxGeomSphere");
}

TEST(CollisionUtil, ClassReferencesInStreams) {
    VxMemoryStream stream(64, VxMemoryStream::FLAG_READ | VxMemoryStream::FLAG_GROW);
    {
        VxStreamWriter writer(&stream, 64, 4);
        EXPECT_TRUE(VxCollisionUtil::writeDtiId(&writer, &VxGeomOBB::DTI));
        EXPECT_TRUE(VxCollisionUtil::writeDtiId(&writer, nullptr));
        writer.writeU32(0x7ffffff1u);  // an identifier no class has
        writer.flush();
    }
    stream.seek(0, 0);
    VxStreamReader reader(&stream, 64);
    u32 stored = 1;
    EXPECT_EQ(VxCollisionUtil::readDtiById(&reader, &stored), &VxGeomOBB::DTI);
    EXPECT_EQ(stored, VxGeomOBB::DTI.getId());
    EXPECT_EQ(VxCollisionUtil::readDtiById(&reader, &stored), nullptr);
    EXPECT_EQ(stored, 0u);
    // Unknown: null as for none, told apart by the identifier read.
    EXPECT_EQ(VxCollisionUtil::readDtiById(&reader, &stored), nullptr);
    EXPECT_EQ(stored, 0x7ffffff1u);
    EXPECT_EQ(VxCollisionUtil::readDtiById(&reader), nullptr);  // past the end
}

TEST(CollisionUtil, FunctionNames) {
    VxCollisionUtil::VxFunc32X2 f;
    VxPropertyList list;
    VxProperty* name = utilProperty(f, list, "name");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(list.findByName("mpOwner"), nullptr);
    EXPECT_EQ(f.getName(), nullptr);
    EXPECT_TRUE(name->setString("hitCallback"));
    ASSERT_NE(f.name, nullptr);
    EXPECT_STREQ(f.name, "hitCallback");
    // A new name replaces the copy (the old one goes back to the allocator).
    f.setName("other");
    EXPECT_STREQ(name->getString(), "other");
    f.setName("");
    EXPECT_EQ(f.name, nullptr);
    f.setName("kept until the object goes");
}

TEST(CollisionUtil, ListOwnership) {
    using VxCollisionUtil::VxList;
    using VxCollisionUtil::VxListElement;
    auto chain = [](VxList& list, int n) {
        VxListElement* previous = nullptr;
        for (int i = 0; i < n; ++i) {
            auto* e = new VxListElement();
            e->mpObject = new UtilTestItem();
            e->mpBack = previous;
            if (previous)
                previous->mpNext = e;
            else
                list.mpRoot = e;
            previous = e;
        }
        list.mpTail = previous;
    };
    // A list whose flag is clear leaves its elements alive.
    VxListElement* kept = nullptr;
    {
        VxList list;
        chain(list, 3);
        kept = list.mpRoot;
    }
    EXPECT_EQ(UtilTestItem::sLive, 3);
    delete kept;  // the owning chain goes with its first element
    EXPECT_EQ(UtilTestItem::sLive, 0);

    // An element whose own flag is clear goes with its owner but keeps its
    // object and the elements after it.
    VxObject* thirdObject = nullptr;
    VxListElement* fourth = nullptr;
    {
        VxList list;
        list.mFlgAutoDelete = true;
        chain(list, 4);
        VxListElement* third = list.mpRoot->mpNext->mpNext;
        third->mFlgAutoDelete = false;
        thirdObject = third->mpObject;
        fourth = third->mpNext;
    }
    EXPECT_EQ(UtilTestItem::sLive, 2);
    delete thirdObject;
    delete fourth;
    EXPECT_EQ(UtilTestItem::sLive, 0);

    // A long owning list goes without deepening the stack.
    {
        VxList list;
        list.mFlgAutoDelete = true;
        chain(list, 300000);
        EXPECT_EQ(UtilTestItem::sLive, 300000);
    }
    EXPECT_EQ(UtilTestItem::sLive, 0);
}

TEST(CollisionUtil, DataBufferFreesItsBlock) {
    auto* b = static_cast<VxCollisionUtil::VxDataBuffer*>(VxCollisionUtil::VxDataBuffer::DTI.newInstance());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mpBuffer, nullptr);
    EXPECT_EQ(b->mSize, 0u);
    b->mpBuffer = static_cast<u8*>(vxObjectAlloc(&VxCollisionUtil::VxDataBuffer::DTI, 64, 16));
    b->mSize = 64;
    std::memset(b->mpBuffer, 7, 64);
    delete b;  // the sanitizer builds see a leak or a bad free here
}

}  // namespace collision_util_test
