/*
 * Tests of the cResource base class, run through two small subclasses that differ in the native
 * attribute and the extension they return. They cover the type record, the defaults of a new
 * object, path limits, the property list, the packed flag word, reference counting and file times.
 * Resources live on the stack except in the reference test, which creates one through its type
 * record so that release() can delete it. Two tests first assert that no sResource instance
 * exists.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "testing/TempTree.h"

namespace resource_test {

namespace {

// Shared by all tests in the process. Every destroyed rResTestPlain raises it, stack objects
// included, so a test must reset it before counting.
int gResourceDeletes = 0;

}  // namespace

// A resource that counts its deletions.
class rResTestPlain : public cResource {
    VX_DTI_DECLARE(rResTestPlain)

public:
    ~rResTestPlain() override { ++gResourceDeletes; }
    const char* getExtension() const override { return "rtp"; }
};

// A native resource.
class rResTestNative : public cResource {
    VX_DTI_DECLARE(rResTestNative)

public:
    // The attribute makes getFileTime() report a different time from the last-write time that a
    // plain resource gives.
    rResTestNative() { mAttr = ATTR_NATIVE; }
    const char* getExtension() const override { return "rtn"; }
};

VX_DTI_DEFINE(rResTestPlain, cResource, 0);
VX_DTI_DEFINE(rResTestNative, cResource, 0);

TEST(cResourceTest, AbstractBaseUnderTheRoot) {
    const VxDTI* dti = VxDTI::findByName("cResource");
    // Stops the test on a failed lookup, because the next lines dereference the pointer.
    ASSERT_EQ(dti, &cResource::DTI);
    EXPECT_EQ(dti->mpParent, &VxObject::DTI);
    EXPECT_TRUE(dti->isAbstract());
    EXPECT_EQ(dti->newInstance(), nullptr);
}

TEST(cResourceTest, NewResourceAndBaseOperations) {
    ASSERT_EQ(sResource::getInstance(), nullptr);
    rResTestPlain r;
    EXPECT_TRUE(r.isValid());
    EXPECT_EQ(r.mSignature, 0x5253u);
    EXPECT_STREQ(r.getPath(), "");
    EXPECT_EQ(r.getRefCount(), 1);
    EXPECT_EQ(r.getQuality(), 2u);
    EXPECT_EQ(r.getState(), 0u);
    EXPECT_EQ(r.getTag(), 0u);
    EXPECT_EQ(r.getSize(), 0u);
    EXPECT_EQ(r.getID(), 0u);
    EXPECT_TRUE(r.isPending());

    // rResTestPlain overrides none of the methods called below, so these are the base class
    // defaults. Only postLoad() succeeds by default.
    cResource& base = r;
    EXPECT_FALSE(base.load(nullptr));
    EXPECT_FALSE(base.save(nullptr));
    EXPECT_FALSE(base.saveNative(nullptr));
    EXPECT_FALSE(base.streamHook(nullptr));
    EXPECT_FALSE(base.create());
    EXPECT_TRUE(base.postLoad());
}

TEST(cResourceTest, PathIsRefusedRatherThanCut) {
    rResTestPlain r;
    const std::string fits(63, 'a');
    EXPECT_TRUE(r.setPath(fits.c_str()));
    EXPECT_STREQ(r.getPath(), fits.c_str());
    // 63 characters fit and 64 do not. The refused call also drops the path stored before it,
    // while a null path counts as a successful clear.
    EXPECT_FALSE(r.setPath((fits + "b").c_str()));
    EXPECT_STREQ(r.getPath(), "");
    EXPECT_TRUE(r.setPath(nullptr));
    EXPECT_STREQ(r.getPath(), "");
}

TEST(cResourceTest, PropertiesInOrderWithTheirAttributes) {
    rResTestPlain r;
    r.setPath("ui\\title");
    VxPropertyList list;
    r.registerProperties(&list);
    struct Expected {
        const char* name;
        u32 type;
        u32 attr;
    } expected[] = {
        {"mPath", VX_TYPE_CSTRING, 0x0083}, {"mID", VX_TYPE_U64, 0x0003},      {"mRefCount", VX_TYPE_S32, 0x0003},
        {"mSize", VX_TYPE_U32, 0x0003},     {"mAttr", VX_TYPE_U32, 0x0003},    {"mTag", VX_TYPE_U32, 0x0083},
        {"mState", VX_TYPE_U32, 0x0083},    {"mQuality", VX_TYPE_U32, 0x0091},
    };
    // Must hold before the loop, which indexes the list by the table's size. The comparison is by
    // position, so reordering registrations fails too.
    ASSERT_EQ(list.getCount(), std::size(expected));
    for (u32 i = 0; i < std::size(expected); ++i) {
        const VxProperty* p = list.getAt(i);
        EXPECT_STREQ(p->getName(), expected[i].name);
        EXPECT_EQ(p->getType(), expected[i].type) << expected[i].name;
        EXPECT_EQ(p->getAttr(), expected[i].attr) << expected[i].name;
    }

    // The path's setter ignores its value.
    VxProperty* path = list.findByName("mPath");
    EXPECT_STREQ(path->getString(), "ui\\title");
    path->setCString("other");
    EXPECT_STREQ(r.getPath(), "ui\\title");

    // The three fields of the flag word are written apart.
    r.setTag(77);
    VxProperty* state = list.findByName("mState");
    VxProperty* quality = list.findByName("mQuality");
    VxProperty* tag = list.findByName("mTag");
    // The setter returns true even when the value is too wide: 0x1234 is cut to its low 8 bits,
    // 0x34, and the neighbouring fields stay as they were.
    EXPECT_TRUE(state->setU32(0x1234));
    EXPECT_EQ(r.getState(), 0x34u);
    EXPECT_EQ(r.getQuality(), 2u);
    EXPECT_EQ(r.getTag(), 77u);
    EXPECT_TRUE(quality->setU32(5));
    EXPECT_EQ(r.getQuality(), 5u);
    // Quality keeps three bits, so 9 (binary 1001) becomes 1.
    EXPECT_TRUE(quality->setU32(9));
    EXPECT_EQ(r.getQuality(), 1u);
    EXPECT_EQ(quality->getU32(), 1u);
    EXPECT_TRUE(tag->setU32(0xFFFFFFFFu));
    EXPECT_EQ(r.getTag(), 0x1FFFFFu);  // 21 bits
    EXPECT_EQ(r.getState(), 0x34u);
    EXPECT_EQ(r.getQuality(), 1u);
}

// Each thread owns one field, so the final values are predictable although the writes interleave.
// An update that wrote back a stale copy of the whole word could lose another thread's change,
// such as a state bit that is set only once.
TEST(cResourceTest, FlagWordKeepsEveryWriterFromSeveralThreads) {
    rResTestPlain r;
    constexpr u32 kRounds = 20000;
    std::atomic<bool> go{false};
    std::thread tagger([&] {
        // Spinning on the flag holds the threads until all three exist, so that their writes
        // overlap.
        while (!go) {}
        for (u32 i = 1; i <= kRounds; ++i) r.setTag(i);
    });
    std::thread quality([&] {
        while (!go) {}
        for (u32 i = 0; i < kRounds; ++i) r.setQuality(i % 5);
    });
    std::thread state([&] {
        while (!go) {}
        for (u32 i = 0; i < 8; ++i) r.addState(1u << i);
    });
    go = true;
    tagger.join();
    quality.join();
    state.join();
    EXPECT_EQ(r.getState(), 0xFFu);
    EXPECT_EQ(r.getTag(), kRounds);
    // The last round writes 19999 % 5, which is 4.
    EXPECT_EQ(r.getQuality(), (kRounds - 1) % 5);
}

TEST(cResourceTest, ReferencesWithoutAManager) {
    ASSERT_EQ(sResource::getInstance(), nullptr);
    gResourceDeletes = 0;
    // A new instance starts with one reference, so the count goes 1, 2, 1, 0 and only the second
    // release() deletes it.
    cResource* r = static_cast<cResource*>(rResTestPlain::DTI.newInstance());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->addRef());
    EXPECT_EQ(r->getRefCount(), 2);
    r->release();
    EXPECT_EQ(gResourceDeletes, 0);
    r->release();
    EXPECT_EQ(gResourceDeletes, 1);

    // A count that would go below zero is refused.
    rResTestPlain spent;
    // Set directly because spent is on the stack: releasing its last reference would delete an
    // object that was not allocated with new.
    spent.mRefCount = 0;
    EXPECT_FALSE(spent.addRef());
    spent.release();
    EXPECT_EQ(spent.getRefCount(), 0);
    EXPECT_EQ(gResourceDeletes, 1);
}

TEST(cResourceTest, FileTimeByNativeAttribute) {
    testing_fs::TempTree tree;
    ASSERT_TRUE(tree.write("a.rtp", "x"));
    const std::string file = tree.path("a.rtp");
    // utimes() takes the access time first and the modification time second, so 1100000000 is the
    // last-write time.
    struct timeval times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);

    rResTestPlain plain;
    EXPECT_EQ(plain.getFileTime(file.c_str()), 1100000000u);
    rResTestNative native;
    const u64 created = native.getFileTime(file.c_str());
    // Zero is the result for a missing file or null path, so without this check a failed lookup
    // would pass the next one.
    EXPECT_NE(created, 0u);
    EXPECT_NE(created, 1100000000u);  // not the last-write time we set
    EXPECT_EQ(plain.getFileTime(tree.path("missing.rtp").c_str()), 0u);
    EXPECT_EQ(plain.getFileTime(nullptr), 0u);
}

}  // namespace resource_test
