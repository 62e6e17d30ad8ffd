/*
 * Exercises the runtime type records: how they link into a tree, how they are found by name or
 * identifier, and how they create objects through the allocator of their category. A record
 * carries its parent pointer from construction, but lookups reach it only after registerRecord has
 * linked it. The tree, the identifier table and the category allocators are shared by the whole
 * process, and registered test records stay linked, so they have static storage and mostly names
 * of their own. Tests that change a category's allocator or name put the old one back at their
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxBlockAllocator.h"
#include "engine/core/VxCategoryPrefixTable.h"
#include "engine/core/VxDTI.h"
#include "engine/core/VxDefaultAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxObject.h"

namespace dti_test {

namespace {

// Follows mpChild to the first child and mpNext from there on, so the names come out in the order
// of the sibling list, which is what the ordering tests compare.
std::vector<std::string> childNames(const VxDTI& parent) {
    std::vector<std::string> names;
    for (const VxDTI* c = parent.mpChild; c; c = c->mpNext) names.emplace_back(c->mName);
    return names;
}

// Records that the tests link by hand, in the order each test needs.
constinit VxDTI sOrderRoot{"TestOrderRoot", &VxObject::DTI, 8, 0, 0, 0};
// The parent pointers are fixed at constant initialisation, before any registration, which lets a
// test register this chain from the bottom up.
constinit VxDTI sOrderChild{"TestOrderChild", &sOrderRoot, 8, 0, 0, 0};
constinit VxDTI sOrderGrandChild{"TestOrderGrandChild", &sOrderChild, 8, 0, 0, 0};

constinit VxDTI sSortRoot{"TestSortRoot", &VxObject::DTI, 8, 0, 0, 0};
constinit VxDTI sSortC{"cTestArea", &sSortRoot, 8, 0, 0, 0};
constinit VxDTI sSortV{"VxTestArray", &sSortRoot, 8, 0, 0, 0};
constinit VxDTI sSortB{"bTest", &sSortRoot, 8, 0, 0, 0};
// These two share a name, so their identifiers are given by hand; computed from the name they
// would be equal. Their addresses tell them apart after sorting.
constinit VxDTI sSortSame1{"cSame", &sSortRoot, 8, 0x7ABC0001, 0, 0};
constinit VxDTI sSortSame2{"cSame", &sSortRoot, 8, 0x7ABC0002, 0, 0};

constinit VxDTI sGivenId{"TestGivenId", &VxObject::DTI, 8, 0x12345678, 0, 0};

}  // namespace

TEST(VxDTITest, IdentifierIsMaskedCrcOfTheNameUnlessGiven) {
    // The constructor alone computes the identifier, so this record needs no registration and no
    // parent. The CRC of "abc" is 0xCADBBE3D, and clearing the top bit gives 0x4ADBBE3D.
    VxDTI abc("abc", nullptr, 4, 0, 0, 0);
    EXPECT_EQ(abc.mId, 0x4ADBBE3Du);
    VxDTI model("uModel", nullptr, 4, 0, 0, 0);
    EXPECT_EQ(model.mId, crc32("uModel", 0xFFFFFFFFu) & 0x7FFFFFFFu);

    sGivenId.registerRecord();
    EXPECT_EQ(sGivenId.mId, 0x12345678u);
    EXPECT_EQ(VxDTI::findById(0x12345678u), &sGivenId);
    EXPECT_EQ(VxDTI::findById(0x12345679u), nullptr);
}

TEST(VxDTITest, FlagsPackSizeCategoryAndAttributes) {
    // 0x45 is binary 1000101; its low six bits are 000101, which is category 5. The attribute
    // value 3 has both of its bits set, hence both abstract and hidden below.
    VxDTI r("TestFlags", nullptr, 400, 0, 3, 0x45);  // category masked to 6 bits
    EXPECT_EQ(r.getSize(), 400u);
    EXPECT_EQ(r.getCategory(), 5u);
    EXPECT_EQ(r.getAttr(), 3u);
    EXPECT_TRUE(r.isAbstract());
    EXPECT_TRUE(r.isHidden());
    // Size, category and attributes share one packed word, so replacing the category must leave
    // the other two as they were.
    r.setCategory(12);
    EXPECT_EQ(r.getCategory(), 12u);
    EXPECT_EQ(r.getSize(), 400u);
    EXPECT_EQ(r.getAttr(), 3u);
}

TEST(VxDTITest, ChildRegisteredBeforeItsParentStaysAttached) {
    // Registered from the bottom up: each record hangs itself on a parent that is not yet linked.
    // When the parent registers later, it must keep the children it already has.
    sOrderGrandChild.registerRecord();
    sOrderChild.registerRecord();
    sOrderRoot.registerRecord();
    EXPECT_EQ(sOrderRoot.mpChild, &sOrderChild);
    EXPECT_EQ(sOrderChild.mpChild, &sOrderGrandChild);
    EXPECT_EQ(VxDTI::findByName("TestOrderGrandChild"), &sOrderGrandChild);
    EXPECT_EQ(VxDTI::findByName("TestOrderGrandChild", &sOrderRoot), &sOrderGrandChild);
    EXPECT_EQ(sOrderRoot.findChild("TestOrderRoot"), nullptr);  // descendants only
    // A lookup by name that is given a start record considers that record too, unlike findChild
    // above.
    EXPECT_EQ(VxDTI::findByName("TestOrderRoot", &sOrderRoot), &sOrderRoot);
    // A second registration changes nothing.
    sOrderChild.registerRecord();
    EXPECT_EQ(childNames(sOrderRoot), std::vector<std::string>{"TestOrderChild"});
}

TEST(VxDTITest, LookupsFromTheTopRecord) {
    EXPECT_EQ(VxDTI::findByName("VxObject"), &VxObject::DTI);
    EXPECT_EQ(VxObject::DTI.mpParent, VxDTI::getTop());
    EXPECT_EQ(VxDTI::findByName("VxDefaultAllocator"), &VxDefaultAllocator::DTI);
    EXPECT_EQ(VxDTI::findByName(nullptr), nullptr);
    EXPECT_EQ(VxDTI::findByName("NoSuchClass"), nullptr);
    EXPECT_EQ(VxDTI::findByName("vxobject"), nullptr);  // case-sensitive
    EXPECT_EQ(VxDTI::findById(VxObject::DTI.mId), &VxObject::DTI);
    EXPECT_EQ(VxDTI::findById(0), nullptr);  // the top record is not in the identifier table
}

TEST(VxDTITest, SiblingsKeepRegistrationOrderUntilSorted) {
    // The second "cSame" record is registered before the first, so its place after the sort shows
    // whether equal names keep their order.
    for (VxDTI* r : {&sSortRoot, &sSortC, &sSortSame2, &sSortV, &sSortSame1, &sSortB}) r->registerRecord();
    EXPECT_EQ(childNames(sSortRoot), (std::vector<std::string>{"cTestArea", "cSame", "VxTestArray", "cSame", "bTest"}));
    VxDTI::sortAll();
    // Names compare by character code: 'V' comes before 'b' and 'b' before 'c'. "cSame" precedes
    // "cTestArea" because 'S' comes before 'T'.
    EXPECT_EQ(childNames(sSortRoot), (std::vector<std::string>{"VxTestArray", "bTest", "cSame", "cSame", "cTestArea"}));
    // Equal names keep their earlier order.
    const VxDTI* firstSame = sSortRoot.findChild("cSame");
    EXPECT_EQ(firstSame, &sSortSame2);
    // Upper-case names sort before lower-case ones across the whole tree.
    std::vector<std::string> top = childNames(VxObject::DTI);
    EXPECT_TRUE(std::is_sorted(top.begin(), top.end()));
}

TEST(VxDTITest, KindTestsWalkTheParentChain) {
    // The kind tests accept an object's own record and every ancestor of it. The block allocator's
    // record is not on that chain, so it gives false, as does null.
    VxDefaultAllocator* a = static_cast<VxDefaultAllocator*>(getDefaultAllocator());
    EXPECT_TRUE(a->isKindOf(&VxObject::DTI));
    EXPECT_TRUE(a->isKindOf(&VxAllocator::DTI));
    EXPECT_TRUE(a->isKindOf(&VxDefaultAllocator::DTI));
    EXPECT_FALSE(a->isKindOf(&VxBlockAllocator::DTI));
    EXPECT_FALSE(a->isKindOf(nullptr));
    EXPECT_EQ(a->asKindOf(&VxBlockAllocator::DTI), nullptr);
    EXPECT_EQ(a->as<VxAllocator>(), a);
}

TEST(VxDTITest, NewInstanceOnAbstractAndRootRecords) {
    VxAllocator* def = getDefaultAllocator();
    u32 usedBefore = def->mUsedSize;
    EXPECT_EQ(VxAllocator::DTI.newInstance(), nullptr);
    // An abstract record must give up before it asks for memory, so the used size is unchanged.
    EXPECT_EQ(def->mUsedSize, usedBefore);

    // The root class itself can be created. The object belongs to the caller, who deletes it.
    VxObject* bare = VxObject::DTI.newInstance();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getDTI(), &VxObject::DTI);
    EXPECT_TRUE(bare->isAlive());
    EXPECT_EQ(bare->getLinkedObject(nullptr), nullptr);
    delete bare;
}

namespace {
// Records every request; refuses when told to.
class RecordingAllocator : public VxAllocator {
public:
    using VxAllocator::alloc;
    // The request is noted before the refusal, so the last values describe refused requests too.
    // The memory itself comes from the default allocator, which is why free and getSize hand their
    // pointers on to it.
    void* alloc(u32 size, u32 align, u32 tag, u32) override {
        lastSize = size;
        lastAlign = align;
        lastTag = tag;
        if (refuse) return nullptr;
        return getDefaultAllocator()->alloc(size, align);
    }
    void free(void* p) override {
        ++frees;
        getDefaultAllocator()->free(p);
    }
    u32 getSize(const void* p) override { return getDefaultAllocator()->getSize(p); }

    bool refuse = false;
    u32 lastSize = 0, lastAlign = 0, lastTag = 0, frees = 0;
};

}  // namespace

class TestCreatable : public VxObject {
    VX_DTI_DECLARE(TestCreatable)
public:
    // The value is set by the constructor, so reading 42 back shows that newInstance constructed
    // the object and did not just allocate it.
    int mValue = 42;
};
VX_DTI_DEFINE(TestCreatable, VxObject, 0);

TEST(VxDTITest, NewInstanceUsesTheCategoryAllocatorWithTheIdentifierAsTag) {
    constexpr u32 kCategory = 40;
    RecordingAllocator rec;
    ASSERT_TRUE(rec.init("Recording", 0, 0, 0));
    // The previous allocator is kept because rec is local: the category must not refer to it once
    // the test is over.
    VxAllocator* saved = getCategoryAllocator(kCategory);
    setCategoryAllocator(kCategory, &rec);
    u32 savedCategory = TestCreatable::DTI.getCategory();
    TestCreatable::DTI.setCategory(kCategory);

    // Creation looks up the allocator by the record's category, so both the allocator and the
    // category have to be in place before this call.
    VxObject* o = TestCreatable::DTI.newInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(rec.lastSize, sizeof(TestCreatable));
    EXPECT_EQ(rec.lastAlign, 16u);
    EXPECT_EQ(rec.lastTag, TestCreatable::DTI.mId);
    EXPECT_EQ(static_cast<TestCreatable*>(o)->mValue, 42);
    EXPECT_EQ(o->getDTI(), &TestCreatable::DTI);
    delete o;  // back to the same allocator
    EXPECT_EQ(rec.frees, 1u);

    // When the allocator returns null, newInstance must return null as well and construct nothing.
    rec.refuse = true;
    EXPECT_EQ(TestCreatable::DTI.newInstance(), nullptr);

    TestCreatable::DTI.setCategory(savedCategory);
    setCategoryAllocator(kCategory, saved);
}

TEST(VxDTITest, ExitHandlerLeavesTheRecordLinkedButNotCreatable) {
    // Static because the record stays linked in the tree after the test ends; a record on the
    // stack would leave a dangling link.
    static constinit VxDTI rec{
        "TestExitHandled", &VxObject::DTI, sizeof(TestCreatable), 0, 0, 0, &vxCreateInstance<TestCreatable>};
    {
        // The registrar's lifetime is the period in which the record can create objects. Its
        // constructor registers the record, and its destructor at the end of this block takes
        // creation away but leaves the links, so both lookups still succeed.
        VxDTIRegistrar registrar(rec);
        VxObject* o = rec.newInstance();
        ASSERT_NE(o, nullptr);
        delete o;
    }
    EXPECT_EQ(rec.newInstance(), nullptr);
    EXPECT_EQ(VxDTI::findByName("TestExitHandled"), &rec);
    EXPECT_EQ(VxDTI::findById(rec.mId), &rec);
}

// ---- memory categories ------------------------------------------------------

TEST(VxCategoryPrefixTableTest, FirstEntryWinsAndAFullTableRefuses) {
    // Room for three entries. A repeated prefix is not merged: the second "cUUID" takes slot 1, so
    // "VxArray" fills the last slot and the fourth add returns -1. The search takes the first
    // match, hence 6 and not 10.
    VxCategoryPrefixTable t(3);
    EXPECT_EQ(t.add("cUUID", 6), 0);
    EXPECT_EQ(t.add("cUUID", 10), 1);
    EXPECT_EQ(t.add("VxArray", 3), 2);
    EXPECT_EQ(t.add("VxMap", 3), -1);
    EXPECT_EQ(t.find("cUUID"), 6);
    EXPECT_EQ(t.find("VxArray"), 3);
    EXPECT_EQ(t.find("vxarray"), VxCategoryPrefixTable::kNotFound);
    EXPECT_EQ(t.find("VxMap"), VxCategoryPrefixTable::kNotFound);
    EXPECT_EQ(t.find(nullptr), VxCategoryPrefixTable::kNotFound);
}

namespace {
// A subtree for the category assignment, registered below VxObject.
constinit VxDTI sCatBase{"TestCatBase", &VxObject::DTI, 8, 0, 0, 0};
constinit VxDTI sCatDerived{"TestCatDerived", &sCatBase, 8, 0, 0, 0};
constinit VxDTI sCatLeaf{"TestCatLeaf", &sCatDerived, 8, 0, 0, 0};
constinit VxDTI sCatOwn{"TestCatOwn", &sCatDerived, 8, 0, 0, 0};
constinit VxDTI sCatPlain{"TestCatPlain", &VxObject::DTI, 8, 0, 0, 0};
constinit VxDTI sCatPlainChild{"TestCatPlainChild", &sCatPlain, 8, 0, 0, 0};
// Scoped names.
constinit VxDTI sScopeTemplate{"TestScopeT::cInner<nX::cY>", &VxObject::DTI, 8, 0, 0, 0};
constinit VxDTI sScopeTwo{"TestOuter::TestMid::cLeaf", &VxObject::DTI, 8, 0, 0, 0};
constinit VxDTI sScopeOuterOnly{"TestOuter2::TestMid2::cLeaf", &VxObject::DTI, 8, 0, 0, 0};
// A scope that names a class whose parent has an entry.
constinit VxDTI sScopeHostParent{"TestHostParent", &VxObject::DTI, 8, 0, 0, 0};
constinit VxDTI sScopeHost{"TestHost", &sScopeHostParent, 8, 0, 0, 0};
// The scope in this name matters, not its parent: the record hangs directly below VxObject, so a
// category can reach it only through the class called "TestHost".
constinit VxDTI sScopeNested{"TestHost::cNested", &VxObject::DTI, 8, 0, 0, 0};
constinit VxDTI sScopeNone{"TestNowhere::cNested", &VxObject::DTI, 8, 0, 0, 0};
}  // namespace

TEST(VxDTITest, AssignAllocatorsByNameAncestorsAndScopes) {
    // Leaves are registered before their bases here, so the assignment has to work from the
    // finished tree and not from the order of registration.
    for (VxDTI* r : {&sCatLeaf, &sCatOwn, &sCatDerived, &sCatBase, &sCatPlain, &sCatPlainChild, &sScopeTemplate,
                     &sScopeTwo, &sScopeOuterOnly, &sScopeHostParent, &sScopeHost, &sScopeNested, &sScopeNone})
        r->registerRecord();
    // A category set by hand shows whether the assignment leaves records without a matching entry
    // alone; with the default of 0, a wrongful reset would go unnoticed.
    sCatPlain.setCategory(9);
    sCatPlainChild.setCategory(9);

    VxCategoryPrefixTable t(16);
    t.add("TestCatBase", 11);
    t.add("TestCatOwn", 12);
    t.add("TestScopeT", 13);
    t.add("TestOuter::TestMid", 14);
    t.add("TestOuter", 15);
    t.add("TestOuter2", 16);
    t.add("TestHostParent", 17);
    t.add("nX", 18);  // inside template arguments: never a candidate
    VxDTI::assignAllocators(&t);

    EXPECT_EQ(sCatBase.getCategory(), 11u);
    EXPECT_EQ(sCatDerived.getCategory(), 11u);  // parent's entry
    EXPECT_EQ(sCatLeaf.getCategory(), 11u);  // grandparent's entry
    EXPECT_EQ(sCatOwn.getCategory(), 12u);  // own entry wins over what was passed down
    EXPECT_EQ(sCatPlain.getCategory(), 9u);  // no entry anywhere: keeps its category
    EXPECT_EQ(sCatPlainChild.getCategory(), 9u);
    EXPECT_EQ(sScopeTemplate.getCategory(), 13u);  // "::" inside <...> skipped
    // The scopes of "TestOuter::TestMid::cLeaf" are tried from the longest down:
    // "TestOuter::TestMid" gives 14 before "TestOuter" could give 15.
    EXPECT_EQ(sScopeTwo.getCategory(), 14u);  // both scopes are tried before the outer one
    // "TestOuter2::TestMid2" has no entry, so the search shortens the scope to "TestOuter2" and
    // finds 16.
    EXPECT_EQ(sScopeOuterOnly.getCategory(), 16u);  // then the outer scope
    EXPECT_EQ(sScopeHost.getCategory(), 17u);
    EXPECT_EQ(sScopeNested.getCategory(), 17u);  // scope names a class: its ancestors' entries
    // "TestNowhere" is neither an entry nor a registered class, so the record keeps the category 0
    // it was built with.
    EXPECT_EQ(sScopeNone.getCategory(), 0u);
}

TEST(VxDTITest, AssignAllocatorsBoundsOverlongNames) {
    // The name is 610 characters long. The string is static because the record holds a pointer
    // into it and remains in the tree after the test.
    static std::string longName = "TestLong::" + std::string(600, 'x');
    // The name is known only at run time, so the constant initialiser takes null and an explicit
    // identifier. The name must be filled in before registerRecord, which makes the record visible
    // to lookups.
    static constinit VxDTI rec{nullptr, &VxObject::DTI, 8, 0x7EEE0001, 0, 0};
    rec.mName = longName.c_str();
    rec.registerRecord();
    VxCategoryPrefixTable t(2);
    t.add("TestLong", 21);
    VxDTI::assignAllocators(&t);
    // The short scope in front of the overlong part must still be found.
    EXPECT_EQ(rec.getCategory(), 21u);
}

TEST(VxMemoryTest, CategoryNamesAreBoundedCopies) {
    EXPECT_STREQ(getAllocatorCategoryName(0), "DEFAULT");
    EXPECT_STREQ(getAllocatorCategoryName(9), "UNDEFINED");
    // Copied into a string because the name is about to be overwritten and has to be restored from
    // the copy.
    std::string saved = getAllocatorCategoryName(50);
    setAllocatorCategoryName(50, std::string(100, 'n').c_str());
    // Of the 100 characters 63 are kept.
    EXPECT_EQ(std::strlen(getAllocatorCategoryName(50)), 63u);
    setAllocatorCategoryName(50, saved.c_str());
    // Valid categories run from 0 to 63, the range of the six bits in a record. Setting a name for
    // 64 is ignored, and reading it gives an empty string instead of null.
    setAllocatorCategoryName(64, "ignored");
    EXPECT_STREQ(getAllocatorCategoryName(64), "");
}

}  // namespace dti_test
