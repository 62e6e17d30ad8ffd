/*
 * Tests sResource without threads: keys made from class and path, requests and their flags,
 * reference counts, the load queue, the table of live resources, streams, and the classes and file
 * paths it knows. The fixture makes a manager that has no loader thread, so a queued request stays
 * pending until a test takes it from the queue and serves it, which makes the states in between
 * visible. A text class counts its loads, creations and deletions in globals that the fixture
 * resets. The other classes differ in attributes, extension or parent, to steer the manager into
 * its separate cases.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/VxCrc.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "testing/TempTree.h"

namespace resource_manager_test {

namespace {

// Atomic because one test creates and frees resources from two threads.
std::atomic<int> gTextLoads{0};
std::atomic<int> gTextCreates{0};
std::atomic<int> gTextDeletes{0};

}  // namespace

// A text resource: its content is the file's bytes. Content beginning with
// "bad" fails postLoad.
class rMgrText : public cResource {
    VX_DTI_DECLARE(rMgrText)

public:
    // Counts objects that were made but never handed out as well, so comparing it with the
    // deletions shows whether one was left over.
    rMgrText() { ++gTextCreates; }
    ~rMgrText() override { ++gTextDeletes; }
    const char* getExtension() const override { return "mtz"; }
    bool load(VxStream* stream) override {
        // Counted before the read, so zero means that the manager never came as far as loading.
        ++gTextLoads;
        mText.assign(stream->getSize(), '\0');
        // For an empty stream this compares 0 with 0, so a refusal of empty files comes from the
        // manager and not from here.
        return stream->read(mText.data(), static_cast<u32>(mText.size())) == mText.size();
    }
    bool postLoad() override { return mText.compare(0, 3, "bad") != 0; }
    std::string mText;
};

// Made empty when its file is missing and the request asks for it.
class rMgrCreatable : public cResource {
    VX_DTI_DECLARE(rMgrCreatable)

public:
    // Set in the constructor, because the manager has to know it before there is a file to load.
    rMgrCreatable() { mAttr = ATTR_CREATABLE; }
    const char* getExtension() const override { return "mcr"; }
    bool load(VxStream*) override { return true; }
    bool create() override {
        // Tells a resource made by create from one that was loaded, since both end up loaded.
        mCreated = true;
        return false;  // ignored
    }
    bool mCreated = false;
};

// Lives under the native folder.
class rMgrNative : public cResource {
    VX_DTI_DECLARE(rMgrNative)

public:
    rMgrNative() { mAttr = ATTR_NATIVE; }
    const char* getExtension() const override { return "mnt"; }
    bool load(VxStream*) override { return true; }
};

// The text form of rMgrNative.
class rMgrWithNative : public rMgrNative {
    VX_DTI_DECLARE(rMgrWithNative)

public:
    // Assigned and not or-ed: the base constructor has just set ATTR_NATIVE, and this class must
    // not keep it, as its files lie in the ordinary resource folder.
    rMgrWithNative() { mAttr = ATTR_HAS_NATIVE; }
    const char* getExtension() const override { return "mwn"; }
};

// An abstract resource class and a concrete one below it.
class rMgrAbstract : public cResource {
    VX_DTI_DECLARE(rMgrAbstract)

public:
    const char* getExtension() const override { return "mab"; }
};

class rMgrConcrete : public rMgrAbstract {
    VX_DTI_DECLARE(rMgrConcrete)

public:
    const char* getExtension() const override { return "mcc"; }
};

// Extension clashes: "dup" with a late-match first class, "dup2" without.
class rMgrExtA : public cResource {
    VX_DTI_DECLARE(rMgrExtA)

public:
    // Lets a later class with the same extension win a search, so "dup" leads to rMgrExtB.
    rMgrExtA() { mAttr = ATTR_LATE_MATCH; }
    const char* getExtension() const override { return "dup"; }
};

class rMgrExtB : public cResource {
    VX_DTI_DECLARE(rMgrExtB)

public:
    const char* getExtension() const override { return "dup"; }
};

class rMgrExtC : public cResource {
    VX_DTI_DECLARE(rMgrExtC)

public:
    // In capitals on purpose: the search ignores letter case, so this clashes with "dup2".
    const char* getExtension() const override { return "DUP2"; }
};

class rMgrExtD : public cResource {
    VX_DTI_DECLARE(rMgrExtD)

public:
    const char* getExtension() const override { return "dup2"; }
};

VX_DTI_DEFINE(rMgrText, cResource, 0);
VX_DTI_DEFINE(rMgrCreatable, cResource, 0);
VX_DTI_DEFINE(rMgrNative, cResource, 0);
VX_DTI_DEFINE(rMgrWithNative, rMgrNative, 0);
VX_DTI_DEFINE(rMgrAbstract, cResource, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(rMgrConcrete, rMgrAbstract, 0);
// The extension test expects rMgrExtB for "dup" and rMgrExtC for "dup2", which depends on which
// class of a pair the manager meets first; leave these four lines in this order.
VX_DTI_DEFINE(rMgrExtA, cResource, 0);
VX_DTI_DEFINE(rMgrExtB, cResource, 0);
VX_DTI_DEFINE(rMgrExtC, cResource, 0);
VX_DTI_DEFINE(rMgrExtD, cResource, 0);

namespace {

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No arguments, so no loader thread: whatever is queued stays there until the test itself
        // serves it.
        mManager = new sResource();
        mManager->setRootDirectory(mTree.root().c_str());
        // The counters are global and outlive a test, so they start again from zero here.
        gTextLoads = 0;
        gTextCreates = 0;
        gTextDeletes = 0;
    }
    // Also ends requests that a test left in the queue. A test that deletes the manager itself
    // sets the pointer to null, which delete ignores.
    void TearDown() override { delete mManager; }

    // Returns the result so that the ASSERT stands in the test, where a failure ends the test and
    // not just a helper.
    bool writeResource(const std::string& relative, const std::string& bytes) {
        return mTree.write("resource/" + relative, bytes);
    }
    cResource* get(const VxDTI& dti, const char* path, u32 flags) { return mManager->getResource(&dti, path, flags); }
    cResource* lookup(const VxDTI& dti, const char* path) { return get(dti, path, sResource::REQ_LOOKUP); }
    static u64 keyOf(const VxDTI& dti, const char* path) {
        u64 key = 0;
        EXPECT_TRUE(sResource::makeKey(&dti, path, &key)) << path;
        return key;
    }

    testing_fs::TempTree mTree;
    sResource* mManager = nullptr;
};

constexpr u32 kNow = sResource::REQ_LOAD_NOW;
constexpr u32 kQueue = sResource::REQ_QUEUE;

}  // namespace

// ---- Keys ----

TEST(sResourceKeyTest, NormalisedPathsShareAKey) {
    // Without the C++ escapes: \\a loses one backslash and is \a, which differs from a; \\\a loses
    // one, and the two left collapse to \a as well. Forward slashes, letter case and an extension
    // stay as they are written, so they make other keys.
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"\\a\\\\b", "a\\b", true}, {"a\\\\\\b", "a\\b", true},  {"\\a", "a", true},  // one leading backslash dropped
        {"\\\\a", "\\\\\\a", true},  // ... then the run collapsed
        {"\\\\a", "a", false},      {"A\\b", "a\\b", false},     {"a/b", "a\\b", false},
        {"a//b", "a/b", false},     {"a\\b.tex", "a\\b", false},
    };
    for (const Case& c : cases) {
        u64 ka = 0, kb = 0;
        ASSERT_TRUE(sResource::makeKey(&rMgrText::DTI, c.a, &ka));
        ASSERT_TRUE(sResource::makeKey(&rMgrText::DTI, c.b, &kb));
        EXPECT_EQ(ka == kb, c.same) << c.a << " / " << c.b;
    }
    u64 key = 0;
    ASSERT_TRUE(sResource::makeKey(&rMgrText::DTI, "\\ui\\\\title", &key));
    // The upper 32 bits are the class id and the lower 32 the CRC of the normalised path, so the
    // test writes the path in its shortest form to work out the same value.
    EXPECT_EQ(key >> 32, rMgrText::DTI.mId);
    EXPECT_EQ(static_cast<u32>(key), crc32("ui\\title", 0xFFFFFFFFu));
    u64 other = 0;
    ASSERT_TRUE(sResource::makeKey(&rMgrCreatable::DTI, "ui\\title", &other));
    // With one path and two classes the keys differ in the upper half alone.
    EXPECT_NE(key, other);
    EXPECT_EQ(static_cast<u32>(key), static_cast<u32>(other));
}

TEST(sResourceKeyTest, PathsPastTheRecordAreRefused) {
    char out[cResource::kPathSize];
    // 63 characters and the closing zero fill the record. With a backslash in front the text has
    // 64 characters and still fits, because that backslash is dropped before the length counts.
    const std::string fits(63, 'p');
    EXPECT_TRUE(sResource::normalizePath(out, fits.c_str()));
    EXPECT_TRUE(sResource::normalizePath(out, ("\\" + fits).c_str()));
    EXPECT_FALSE(sResource::normalizePath(out, (fits + "q").c_str()));
    // A refused path leaves an empty string and not the part that would have fitted.
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(sResource::normalizePath(out, nullptr));
    u64 key;
    EXPECT_FALSE(sResource::makeKey(&rMgrText::DTI, (fits + "q").c_str(), &key));
    EXPECT_FALSE(sResource::makeKey(nullptr, "a", &key));
}

// ---- Requests ----

TEST_F(ResourceManagerTest, LoadsSharesAndFreesOnTheLastRelease) {
    ASSERT_TRUE(writeResource("ui/title.mtz", "hello"));
    rMgrText* r = static_cast<rMgrText*>(get(rMgrText::DTI, "ui\\title", kNow));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isLoaded());
    EXPECT_EQ(r->mText, "hello");
    EXPECT_EQ(r->getSize(), 5u);
    EXPECT_STREQ(r->getPath(), "ui\\title");
    EXPECT_EQ(r->getID(), keyOf(rMgrText::DTI, "ui\\title"));
    EXPECT_GT(r->getTag(), 1u);
    EXPECT_EQ(r->getRefCount(), 1);

    // The same key, however written, is the same object.
    EXPECT_EQ(get(rMgrText::DTI, "\\ui\\\\title", kNow), r);
    EXPECT_EQ(r->getRefCount(), 2);
    EXPECT_EQ(gTextLoads, 1);

    r->release();
    EXPECT_EQ(gTextDeletes, 0);
    // A lookup that hits adds a reference, so the count goes from 1 back to 2 and two more
    // releases are needed to free the object.
    EXPECT_EQ(lookup(rMgrText::DTI, "ui\\title"), r);
    r->release();
    r->release();
    EXPECT_EQ(gTextDeletes, 1);
    EXPECT_EQ(lookup(rMgrText::DTI, "ui\\title"), nullptr);
}

TEST_F(ResourceManagerTest, LetterCaseMakesAnotherKeyButTheFileIsFoundCaseBlind) {
    ASSERT_TRUE(writeResource("UI/Title.MTZ", "x"));
    cResource* lower = get(rMgrText::DTI, "ui\\title", kNow);
    cResource* upper = get(rMgrText::DTI, "UI\\TITLE", kNow);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    // The key keeps the letter case, so one file is loaded into two separate objects. Code that
    // wants to share a resource has to spell its path the same way.
    EXPECT_NE(lower, upper);
    lower->release();
    upper->release();
}

TEST_F(ResourceManagerTest, OnePathUnderTwoClassesIsTwoResources) {
    ASSERT_TRUE(writeResource("a.mtz", "text"));
    cResource* text = get(rMgrText::DTI, "a", kNow);
    // An entry request needs no file, so no a.mcr has to be written for the second class.
    cResource* entry = get(rMgrCreatable::DTI, "a", sResource::REQ_ENTRY);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(static_cast<void*>(text), static_cast<void*>(entry));
    EXPECT_EQ(static_cast<u32>(text->getID()), static_cast<u32>(entry->getID()));
    text->release();
    entry->release();
}

TEST_F(ResourceManagerTest, FailedLoadsGiveNullAndLeaveNothingBehind) {
    ASSERT_TRUE(writeResource("empty.mtz", ""));
    ASSERT_TRUE(writeResource("bad.mtz", "bad content"));
    // Three ways to fail: no file, a file without bytes, and content that loads but is turned down
    // by postLoad.
    for (const char* path : {"missing", "empty", "bad"}) {
        EXPECT_EQ(get(rMgrText::DTI, path, kNow), nullptr) << path;
        EXPECT_EQ(lookup(rMgrText::DTI, path), nullptr) << path;
    }
    // An object had been made for each of the three paths, the missing file included, and has been
    // freed again.
    EXPECT_EQ(gTextDeletes, 3);
}

TEST_F(ResourceManagerTest, RefusedRequests) {
    ASSERT_TRUE(writeResource("ok.mtz", "x"));
    const std::string fits(63, 'r');
    const std::string longer = fits + "s";
    // An entry needs no file, so a null here can only come from the 64 characters; the same
    // request with 63 succeeds at the end.
    EXPECT_EQ(get(rMgrText::DTI, longer.c_str(), sResource::REQ_ENTRY), nullptr);
    EXPECT_EQ(get(rMgrText::DTI, nullptr, kNow), nullptr);
    EXPECT_EQ(get(rMgrAbstract::DTI, "ok", kNow), nullptr);  // not a concrete class
    EXPECT_EQ(get(cResource::DTI, "ok", kNow), nullptr);
    EXPECT_EQ(mManager->getResource(&VxObject::DTI, "ok", kNow), nullptr);  // not a resource class
    EXPECT_EQ(mManager->getResource(nullptr, "ok", kNow), nullptr);
    // Paths that would leave the resource folder.
    ASSERT_TRUE(mTree.write("outside.mtz", "secret"));
    // The file outside the folder exists, so a null for it is a refusal and not a missing file.
    // Queueing must refuse as well: a queued request for a file that is merely missing would
    // return a pending object.
    for (const char* path : {"..\\outside", "ui\\..\\..\\outside", "/etc/passwd", "C:\\x"}) {
        EXPECT_EQ(get(rMgrText::DTI, path, kNow), nullptr) << path;
        EXPECT_EQ(get(rMgrText::DTI, path, kQueue), nullptr) << path;
    }
    EXPECT_EQ(gTextLoads, 0);

    // Without a load or queue flag a miss creates nothing.
    EXPECT_EQ(get(rMgrText::DTI, "ok", 0), nullptr);
    // Without REQ_LOAD_NOW, REQ_QUEUE or REQ_ENTRY a request can only find what is already in the
    // table, even though the file is there.
    EXPECT_EQ(gTextLoads, 0);
    cResource* fitting = get(rMgrText::DTI, fits.c_str(), sResource::REQ_ENTRY);
    ASSERT_NE(fitting, nullptr);
    fitting->release();
}

TEST_F(ResourceManagerTest, LookupOnlyMissCreatesNothing) {
    ASSERT_TRUE(writeResource("here.mtz", "x"));
    EXPECT_EQ(lookup(rMgrText::DTI, "here"), nullptr);
    EXPECT_EQ(gTextLoads, 0);
    EXPECT_EQ(gTextDeletes, 0);
    cResource* r = get(rMgrText::DTI, "here", kNow);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(lookup(rMgrText::DTI, "here"), r);
    r->release();
    r->release();
}

TEST_F(ResourceManagerTest, BareEntry) {
    cResource* e = get(rMgrText::DTI, "no\\file", sResource::REQ_ENTRY | sResource::REQ_QUALITY_4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getSize(), 0u);
    // The request asked for quality 4, but a bare entry keeps the default of 2.
    EXPECT_EQ(e->getQuality(), 2u);
    // State 0 is what pending means: neither loaded nor failed. That is why the request with
    // REQ_LOAD_NOW below gets this object back and does not load it.
    EXPECT_EQ(e->getState(), 0u);
    EXPECT_TRUE(e->getAttr() & cResource::ATTR_FROM_STREAM);
    EXPECT_EQ(gTextLoads, 0);
    EXPECT_EQ(mManager->getLoadQueueLength(), 0u);
    EXPECT_EQ(get(rMgrText::DTI, "no\\file", kNow), e);  // a pending entry is handed out as it is
    EXPECT_EQ(e->getRefCount(), 2);
    e->release();
    e->release();
}

TEST_F(ResourceManagerTest, QualityFromRequestFlags) {
    // The highest quality among the flags wins, so 3 with 1 gives 3. No flag gives 2, the same as
    // a bare entry.
    struct Case {
        u32 flags;
        u32 quality;
    } cases[] = {
        {0, 2},
        {sResource::REQ_QUALITY_0, 0},
        {sResource::REQ_QUALITY_1, 1},
        {sResource::REQ_QUALITY_0 | sResource::REQ_QUALITY_1, 1},
        {sResource::REQ_QUALITY_3, 3},
        {sResource::REQ_QUALITY_3 | sResource::REQ_QUALITY_1, 3},
        {sResource::REQ_QUALITY_4 | sResource::REQ_QUALITY_0, 4},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = "q" + std::to_string(i++);
        ASSERT_TRUE(writeResource(path + ".mtz", "x"));
        cResource* now = get(rMgrText::DTI, path.c_str(), kNow | c.flags);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->getQuality(), c.quality) << std::hex << c.flags;
        now->release();
        // There is no .mcr file for these paths. The quality is set when the request is entered,
        // so it can be read while the resource is still pending.
        cResource* queued = get(rMgrCreatable::DTI, path.c_str(), kQueue | c.flags);
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(queued->getQuality(), c.quality) << std::hex << c.flags;
        queued->release();
    }
}

TEST_F(ResourceManagerTest, AttributeFlagsOfRequests) {
    ASSERT_TRUE(writeResource("m.mtz", "x"));
    cResource* marked = get(rMgrText::DTI, "m", kNow | sResource::REQ_MARK);
    ASSERT_NE(marked, nullptr);
    EXPECT_TRUE(marked->getAttr() & cResource::ATTR_MARKED);
    marked->release();

    cResource* queued = get(rMgrText::DTI, "q", kQueue | sResource::REQ_HDD_CACHE | sResource::REQ_BACKGROUND);
    ASSERT_NE(queued, nullptr);
    // Masked to the two bits under test, so other attributes of the entry do not matter.
    EXPECT_EQ(queued->getAttr() & (cResource::ATTR_HDD_CACHE | cResource::ATTR_BACKGROUND),
              cResource::ATTR_HDD_CACHE | cResource::ATTR_BACKGROUND);
    queued->release();

    // These switches give every later queued request the attributes that the one above had to ask
    // for by flag.
    mManager->mForceHDDCache = true;
    mManager->mForceBackGround = true;
    cResource* forced = get(rMgrText::DTI, "f", kQueue);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->getAttr() & (cResource::ATTR_HDD_CACHE | cResource::ATTR_BACKGROUND),
              cResource::ATTR_HDD_CACHE | cResource::ATTR_BACKGROUND);
    forced->release();
}

TEST_F(ResourceManagerTest, CreateFlagMakesAMissingResource) {
    // Without the flag, or for a class that cannot be made, a missing file fails.
    EXPECT_EQ(get(rMgrCreatable::DTI, "made\\new", kNow), nullptr);
    EXPECT_EQ(get(rMgrText::DTI, "made\\new", kNow | sResource::REQ_CREATE), nullptr);

    rMgrCreatable* made =
        static_cast<rMgrCreatable*>(get(rMgrCreatable::DTI, "made\\new", kNow | sResource::REQ_CREATE));
    ASSERT_NE(made, nullptr);
    // create ran although the same request without the flag gave null, and its false result did
    // not keep the resource from counting as loaded.
    EXPECT_TRUE(made->mCreated);
    EXPECT_TRUE(made->isLoaded());
    EXPECT_GT(made->getTag(), 0u);
    // The folder appears as soon as the resource is made, so a later save finds it there.
    EXPECT_TRUE(mTree.exists("resource/made"));  // the folders of the file path
    made->release();

    // An existing file loads normally.
    ASSERT_TRUE(writeResource("made/old.mcr", "x"));
    rMgrCreatable* old =
        static_cast<rMgrCreatable*>(get(rMgrCreatable::DTI, "made\\old", kNow | sResource::REQ_CREATE));
    ASSERT_NE(old, nullptr);
    // The flag is for missing files only; with a file present, create is not called.
    EXPECT_FALSE(old->mCreated);
    old->release();
}

// ---- The queue ----

TEST_F(ResourceManagerTest, QueuedRequestIsPendingUntilTheLoaderServesIt) {
    ASSERT_TRUE(writeResource("queued.mtz", "later"));
    rMgrText* r = static_cast<rMgrText*>(get(rMgrText::DTI, "queued", kQueue));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isPending());
    EXPECT_EQ(r->getRefCount(), 2);  // the caller's and the queue's
    EXPECT_EQ(mManager->getLoadQueueLength(), 1u);
    // The semaphore is raised once for a queued request: the first wait takes that signal and the
    // second finds none. A wait of 0 returns at once.
    EXPECT_TRUE(mManager->getLoadSemaphore().wait(0));
    EXPECT_FALSE(mManager->getLoadSemaphore().wait(0));

    // Asked for at once meanwhile: the pending object, one more reference.
    EXPECT_EQ(get(rMgrText::DTI, "queued", kNow), r);
    // Even a request to load now leaves a pending entry alone, so the caller has to check the
    // state of what it gets.
    EXPECT_TRUE(r->isPending());
    EXPECT_EQ(r->getRefCount(), 3);
    EXPECT_EQ(gTextLoads, 0);

    bool empty = false;
    // Taking a request passes the queue's reference on to the taker, so the count stays at 3 until
    // loadRequested drops it. The flag tells that this was the last request waiting.
    EXPECT_EQ(mManager->takeLoadRequest(&empty), r);
    EXPECT_TRUE(empty);
    EXPECT_EQ(mManager->takeLoadRequest(), nullptr);
    mManager->loadRequested(r);
    EXPECT_TRUE(r->isLoaded());
    EXPECT_EQ(r->mText, "later");
    EXPECT_EQ(r->getRefCount(), 2);
    r->release();
    r->release();
    EXPECT_EQ(gTextDeletes, 1);
}

TEST_F(ResourceManagerTest, QueueServesInRequestOrderAndSkipsLoadedEntries) {
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(writeResource(std::string(name) + ".mtz", name));
    cResource* a = get(rMgrText::DTI, "a", kQueue);
    cResource* b = get(rMgrText::DTI, "b", kQueue);
    cResource* c = get(rMgrText::DTI, "c", kQueue);
    // b is loaded by other means before the loader reaches it.
    b->setTag(mManager->nextLoadTag());
    // Marks b as loaded without reading its file, which is why two loads are counted for three
    // requests.
    b->addState(cResource::STATE_LOADED);
    std::vector<cResource*> order;
    // b is still handed out in its turn: loadRequested does the skipping, and it drops the queue's
    // reference as for the others.
    while (cResource* next = mManager->takeLoadRequest()) {
        order.push_back(next);
        mManager->loadRequested(next);
    }
    EXPECT_EQ(order, (std::vector<cResource*>{a, b, c}));
    EXPECT_EQ(gTextLoads, 2);
    EXPECT_TRUE(a->isLoaded() && b->isLoaded() && c->isLoaded());
    EXPECT_LT(a->getTag(), c->getTag());
    for (cResource* r : {a, b, c}) {
        EXPECT_EQ(r->getRefCount(), 1);
        r->release();
    }
}

TEST_F(ResourceManagerTest, FailedQueuedResourceIsReplacedOnTheNextRequest) {
    cResource* failed = get(rMgrText::DTI, "absent", kQueue);
    ASSERT_NE(failed, nullptr);
    // Serves the request on this thread. With no file it fails, and the queue's reference goes all
    // the same, leaving the caller's.
    mManager->loadRequested(mManager->takeLoadRequest());
    EXPECT_TRUE(failed->isFailed());
    EXPECT_EQ(failed->getRefCount(), 1);

    // Still in the table until the next request for its key takes it out.
    cResource* fresh = get(rMgrText::DTI, "absent", kQueue);
    ASSERT_NE(fresh, nullptr);
    // The failed object is not tried again: a holder may still be looking at it, so the key gets a
    // new object.
    EXPECT_NE(fresh, failed);
    EXPECT_TRUE(fresh->isPending());
    EXPECT_EQ(gTextDeletes, 0);  // the stale object lives on for its holder
    failed->release();
    EXPECT_EQ(gTextDeletes, 1);
    // The stale object still carries the same key. If its last release cleared the table by key
    // alone, it would remove the new entry.
    EXPECT_EQ(lookup(rMgrText::DTI, "absent"), fresh);  // releasing the old one left the new entry alone
    // Three references exist now: the caller's, the lookup's and the queue's. The two released
    // here leave the queue's, which the manager drops when it is deleted.
    fresh->release();
    fresh->release();
}

TEST_F(ResourceManagerTest, AbandonedEntryIsStale) {
    ASSERT_TRUE(writeResource("s.mtz", "x"));
    cResource* first = get(rMgrText::DTI, "s", kNow);
    ASSERT_NE(first, nullptr);
    first->addState(cResource::STATE_ABANDONED);
    // The object is alive and loaded, but abandoned entries count as absent, so no new user is
    // given one.
    EXPECT_EQ(mManager->findByKey(first->getID()), nullptr);
    cResource* second = get(rMgrText::DTI, "s", kNow);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    first->release();
    second->release();
}

TEST_F(ResourceManagerTest, LoadNowAndQueueTogetherHandOutOneReference) {
    ASSERT_TRUE(writeResource("both.mtz", "x"));
    cResource* r = get(rMgrText::DTI, "both", kNow | kQueue);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isLoaded());
    EXPECT_EQ(r->getRefCount(), 1);
    // The load succeeded at once, so nothing stays queued and the caller owns the one reference.
    EXPECT_EQ(mManager->getLoadQueueLength(), 0u);
    r->release();
    EXPECT_EQ(lookup(rMgrText::DTI, "both"), nullptr);
    // Holds however many objects the two flags led to: whatever was made besides the result has
    // been freed too.
    EXPECT_EQ(gTextCreates, gTextDeletes);

    // When the load fails, the queued object is the result.
    cResource* q = get(rMgrText::DTI, "gone", kNow | kQueue);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->isPending());
    // The load found no file, so the request fell back to the queue: one reference for the caller,
    // one for the queue.
    EXPECT_EQ(q->getRefCount(), 2);
    q->release();
}

TEST_F(ResourceManagerTest, FullQueueRefusesTheRequest) {
    std::vector<cResource*> held;
    char path[32];
    for (u32 i = 0; i < sResource::kQueueCapacity; ++i) {
        // The paths must differ, since a repeated one would be answered from the table and take no
        // place in the queue.
        std::snprintf(path, sizeof(path), "queue\\%04u", i);
        cResource* r = get(rMgrText::DTI, path, kQueue);
        ASSERT_NE(r, nullptr) << i;
        held.push_back(r);
    }
    EXPECT_EQ(get(rMgrText::DTI, "queue\\one-more", kQueue), nullptr);
    // The refused request must not leave a pending entry behind, because nothing would ever serve
    // it.
    EXPECT_EQ(lookup(rMgrText::DTI, "queue\\one-more"), nullptr);
    for (cResource* r : held) r->release();
    // The destructor ends the requests never served.
}

TEST_F(ResourceManagerTest, DestructionEndsQueuedRequests) {
    cResource* r = get(rMgrText::DTI, "never", kQueue);
    ASSERT_NE(r, nullptr);
    // Deleted with the request still queued and the test holding a reference, so the object
    // outlives its manager.
    delete mManager;
    mManager = nullptr;
    EXPECT_EQ(sResource::getInstance(), nullptr);
    // Ended as failed so that a holder polling for the end does not wait for a loader that is
    // gone.
    EXPECT_TRUE(r->isFailed());
    EXPECT_TRUE(r->getState() & cResource::STATE_ABANDONED);
    EXPECT_EQ(r->getRefCount(), 1);
    EXPECT_EQ(gTextLoads, 0);
    r->release();  // without a manager
    EXPECT_EQ(gTextDeletes, 1);
}

// ---- The table ----

TEST_F(ResourceManagerTest, FullProbeChainLeavesTheResourceUnentered) {
    // A key may go into any of several buckets, the one for shift s being (key >> s) & 0x7FF. Low
    // bits of 0x1234 give 0x234 for shift 0 and 0x11A for shift 1.
    const u64 target = keyOf(rMgrText::DTI, "target");
    // A set, because two shifts can lead to the same bucket, which must then be filled just once.
    std::set<u32> buckets;
    for (u32 s = 0; s < sResource::kProbeShifts; ++s) buckets.insert(static_cast<u32>((target >> s) & 0x7FF));
    // Four entries whose first bucket is each of the target's buckets.
    std::vector<cResource*> fillers;
    char path[32];
    for (u32 bucket : buckets) {
        u32 found = 0;
        // Tries numbered names until enough of them fall into this bucket; about one in 2048 does.
        // The loop counts hits, not tries.
        for (u32 n = 0; found < sResource::kBucketSlots; ++n) {
            std::snprintf(path, sizeof(path), "fill%u_%u", bucket, n);
            // The lower half of a key is this CRC, so its low 11 bits name the first bucket the
            // entry is tried in. While that bucket has a free slot, the filler stays there.
            if ((crc32(path, 0xFFFFFFFFu) & 0x7FF) != bucket) continue;
            cResource* r = get(rMgrText::DTI, path, sResource::REQ_ENTRY);
            ASSERT_NE(r, nullptr);
            fillers.push_back(r);
            ++found;
        }
    }
    cResource* first = get(rMgrText::DTI, "target", sResource::REQ_ENTRY);
    // With its buckets full the resource is still made and handed out; it is just not in the
    // table. Sharing is lost, as the second request shows by getting an object of its own.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lookup(rMgrText::DTI, "target"), nullptr);
    cResource* second = get(rMgrText::DTI, "target", sResource::REQ_ENTRY);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    first->release();
    second->release();
    // Objects that never entered the table are freed on their last release like any others.
    EXPECT_EQ(gTextDeletes, 2);

    // A freed slot takes the next one.
    fillers.back()->release();
    fillers.pop_back();
    // The filler just freed lay in one of the target's buckets, so this time the entry finds a
    // place and the lookup sees it.
    cResource* third = get(rMgrText::DTI, "target", sResource::REQ_ENTRY);
    EXPECT_EQ(lookup(rMgrText::DTI, "target"), third);
    // One release for the request and one for the lookup.
    third->release();
    third->release();
    for (cResource* r : fillers) r->release();
}

TEST_F(ResourceManagerTest, ReferenceCountNeverGoesBelowZero) {
    // A local object with its count forced to 0. If the release went below zero or took 0 as a
    // reason to free it, it would delete something that was never allocated.
    rMgrText spent;
    spent.mRefCount = 0;
    EXPECT_FALSE(mManager->addRef(&spent));
    mManager->releaseResource(&spent);
    EXPECT_EQ(spent.getRefCount(), 0);
    EXPECT_FALSE(mManager->addRef(nullptr));
    mManager->releaseResource(nullptr);
}

TEST_F(ResourceManagerTest, TwoThreadsAskingForOneKeyShareOneEntry) {
    // Both ways of loading, many rounds each, since the overlap of two threads depends on timing.
    for (u32 flags : {kNow, kQueue}) {
        for (int round = 0; round < 50; ++round) {
            const std::string name = "race" + std::to_string(flags) + "_" + std::to_string(round);
            ASSERT_TRUE(writeResource(name + ".mtz", "x"));
            std::atomic<int> ready{0};
            cResource* got[2] = {};
            auto ask = [&](int i) {
                // Each thread reports itself and spins until the other has done so, so that the
                // two requests come as close together as possible.
                ++ready;
                while (ready < 2) {}
                got[i] = get(rMgrText::DTI, name.c_str(), flags);
            };
            std::thread a(ask, 0), b(ask, 1);
            a.join();
            b.join();
            ASSERT_NE(got[0], nullptr);
            EXPECT_EQ(got[0], got[1]);
            // Two references for the two callers, and one more for the queue when the request was
            // queued. A second queue entry for the same key would show up here.
            const s32 queueRefs = flags == kQueue ? 1 : 0;
            EXPECT_EQ(got[0]->getRefCount(), 2 + queueRefs);
            cResource* entry = mManager->findByKey(got[0]->getID());
            EXPECT_EQ(entry, got[0]);
            // findByKey hands out a reference, which would otherwise keep the object alive and
            // upset the final count.
            entry->release();
            if (flags == kQueue) {
                EXPECT_EQ(mManager->getLoadQueueLength(), 1u);
                // Served so that the queue gives up its reference and is empty for the next round,
                // which expects a length of 1 again.
                mManager->loadRequested(mManager->takeLoadRequest());
            }
            got[0]->release();
            got[1]->release();
        }
    }
    // A thread that lost the race may have made an object of its own; it has to be freed and not
    // leaked.
    EXPECT_EQ(gTextCreates, gTextDeletes);  // every object made was freed
}

// ---- Streams ----

TEST_F(ResourceManagerTest, CreateFromStream) {
    char bytes[] = "member";
    // The length is 6, without the closing zero of the array.
    VxMemoryStream stream(bytes, 6, VxMemoryStream::FLAG_READ);
    rMgrText* r = static_cast<rMgrText*>(mManager->createFromStream(&stream, &rMgrText::DTI, "arc\\member", 7));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isLoaded());
    EXPECT_EQ(r->mText, "member");
    EXPECT_EQ(r->getSize(), 6u);
    EXPECT_EQ(r->getQuality(), 7u);
    EXPECT_TRUE(r->getAttr() & cResource::ATTR_FROM_STREAM);
    // Known: answered from the table without reading.
    VxMemoryStream again(bytes, 6, VxMemoryStream::FLAG_READ);
    // The other quality has no say here: the existing object is returned with the quality it was
    // made with.
    EXPECT_EQ(mManager->createFromStream(&again, &rMgrText::DTI, "arc\\member", 2), r);
    EXPECT_EQ(again.tell(), 0u);
    EXPECT_EQ(get(rMgrText::DTI, "arc\\member", sResource::REQ_LOOKUP), r);
    // From the first creation, the repeated one and the lookup, which the three releases below
    // give back.
    EXPECT_EQ(r->getRefCount(), 3);
    for (int i = 0; i < 3; ++i) r->release();

    // Empty or failing content: null, and nothing stays in the table.
    char badBytes[] = "bad!";
    VxMemoryStream bad(badBytes, 4, VxMemoryStream::FLAG_READ);
    // The bytes are read completely and postLoad then refuses them, so the entry has to leave the
    // table again.
    EXPECT_EQ(mManager->createFromStream(&bad, &rMgrText::DTI, "arc\\bad", 2), nullptr);
    EXPECT_EQ(lookup(rMgrText::DTI, "arc\\bad"), nullptr);
    // Uses the same buffer but a length of 0, so there is no content to load.
    VxMemoryStream empty(badBytes, 0, VxMemoryStream::FLAG_READ);
    EXPECT_EQ(mManager->createFromStream(&empty, &rMgrText::DTI, "arc\\empty", 2), nullptr);
    EXPECT_EQ(lookup(rMgrText::DTI, "arc\\empty"), nullptr);
    EXPECT_EQ(mManager->createFromStream(nullptr, &rMgrText::DTI, "arc\\none", 2), nullptr);
}

// ---- Classes and paths ----

TEST_F(ResourceManagerTest, TypeRecordsOfConcreteClasses) {
    // Classes marked abstract get no record, because a resource of such a class cannot be made.
    EXPECT_EQ(mManager->findTypeInfo(&rMgrAbstract::DTI), nullptr);
    EXPECT_EQ(mManager->findTypeInfo(&cResource::DTI), nullptr);
    const sResource::TypeInfo* concrete = mManager->findTypeInfo(&rMgrConcrete::DTI);
    ASSERT_NE(concrete, nullptr);
    EXPECT_STREQ(concrete->mExt, "mcc");
    const sResource::TypeInfo* native = mManager->findTypeInfo(&rMgrNative::DTI);
    ASSERT_NE(native, nullptr);
    // The attributes set in a class's constructor show up in its type record, so the manager knows
    // them without a resource at hand.
    EXPECT_EQ(native->mAttr, cResource::ATTR_NATIVE);
    EXPECT_STREQ(native->mExt, "mnt");

    // Its properties.
    VxPropertyList list;
    // registerProperties is not const, while findTypeInfo hands out a const record; the test only
    // reads the properties.
    const_cast<sResource::TypeInfo*>(native)->registerProperties(&list);
    EXPECT_STREQ(list.findByName("mName")->getString(), "rMgrNative");
    EXPECT_STREQ(list.findByName("mSuper")->getString(), "cResource");
    EXPECT_EQ(list.findByName("mSize")->getU32(), rMgrNative::DTI.getSize());
    EXPECT_STREQ(list.findByName("mExt")->getString(), "mnt");
    EXPECT_EQ(list.findByName("mAttr")->getAttr(), 0x0001u);

    // Every concrete class below cResource, once.
    u32 mine = 0;
    for (u32 i = 0; i < mManager->getTypeCount(); ++i) {
        const VxDTI* dti = mManager->getTypeInfo(i)->getClass();
        EXPECT_FALSE(dti->isAbstract());
        EXPECT_TRUE(dti->isKindOf(&cResource::DTI));
        if (std::strncmp(dti->mName, "rMgr", 4) == 0) ++mine;
    }
    // Ten classes are defined above and one of them is abstract. A new rMgr class changes this
    // number.
    EXPECT_EQ(mine, 9u);
    // The count is one past the last valid index, and asking for it gives null.
    EXPECT_EQ(mManager->getTypeInfo(mManager->getTypeCount()), nullptr);
}

TEST_F(ResourceManagerTest, ClassByExtension) {
    const VxDTI* base = &cResource::DTI;
    // The second argument chooses between native and ordinary classes: "mnt" is found only with
    // true and "mtz" only with false.
    EXPECT_EQ(mManager->findClassByExtension("MTZ", false, base), &rMgrText::DTI);
    EXPECT_EQ(mManager->findClassByExtension("mtz", true, base), nullptr);
    EXPECT_EQ(mManager->findClassByExtension("mnt", true, base), &rMgrNative::DTI);
    EXPECT_EQ(mManager->findClassByExtension("mnt", false, base), nullptr);
    // The last argument limits the search to classes below it; null sets no limit.
    EXPECT_EQ(mManager->findClassByExtension("mcc", false, &rMgrAbstract::DTI), &rMgrConcrete::DTI);
    EXPECT_EQ(mManager->findClassByExtension("mtz", false, &rMgrAbstract::DTI), nullptr);
    EXPECT_EQ(mManager->findClassByExtension("mtz", false, nullptr), &rMgrText::DTI);
    EXPECT_EQ(mManager->findClassByExtension("dup", false, base), &rMgrExtB::DTI);  // the first allows a later one
    EXPECT_EQ(mManager->findClassByExtension("Dup2", false, base), &rMgrExtC::DTI);  // the first wins
    EXPECT_EQ(mManager->findClassByExtension("none", false, base), nullptr);
    EXPECT_EQ(mManager->findClassByExtension(nullptr, false, base), nullptr);
}

TEST_F(ResourceManagerTest, FilePathsAndFolders) {
    // No such folder has to exist, because these methods only put strings together. The closing
    // backslash is dropped, or the paths below would have two.
    mManager->setRootDirectory("C:\\game\\");
    EXPECT_STREQ(mManager->getRootDirectory(), "C:\\game");
    EXPECT_STREQ(mManager->getResourcePath(), "C:\\game\\resource");
    EXPECT_STREQ(mManager->getNativePath(), "C:\\game\\nativeDX11");

    char out[sResource::kFilePathSize];
    EXPECT_TRUE(mManager->makeClassFilePath(out, sizeof(out), &rMgrText::DTI, "\\ui\\\\title"));
    EXPECT_STREQ(out, "C:\\game\\resource\\ui\\title.mtz");
    EXPECT_TRUE(mManager->makeClassFilePath(out, sizeof(out), &rMgrNative::DTI, "ui\\title"));
    EXPECT_STREQ(out, "C:\\game\\nativeDX11\\ui\\title.mnt");
    // Gives the buffer known content, to show that a class without a type record is refused before
    // anything is written.
    std::strcpy(out, "unchanged");
    EXPECT_FALSE(mManager->makeClassFilePath(out, sizeof(out), &rMgrAbstract::DTI, "x"));
    EXPECT_FALSE(mManager->makeClassFilePath(out, sizeof(out), &VxObject::DTI, "x"));
    EXPECT_STREQ(out, "unchanged");
    EXPECT_FALSE(mManager->makeClassFilePath(nullptr, 0, &rMgrText::DTI, "x"));
    // C:\\game\\resource\\x.mtz has 22 characters and needs 23 bytes with the closing zero, so 20
    // are too few.
    EXPECT_FALSE(mManager->makeClassFilePath(out, 20, &rMgrText::DTI, "x"));  // does not fit

    cResource* entry = get(rMgrNative::DTI, "\\n\\\\x", sResource::REQ_ENTRY);
    ASSERT_NE(entry, nullptr);
    // The resource itself supplies class and path: the class decides folder and extension, and the
    // path was normalised when the entry was made.
    EXPECT_TRUE(mManager->makeFilePath(out, sizeof(out), entry));
    EXPECT_STREQ(out, "C:\\game\\nativeDX11\\n\\x.mnt");
    entry->release();
}

TEST_F(ResourceManagerTest, NativeCounterpart) {
    mTree.write("nativeDX11/m/thing.mnt", "native");
    ASSERT_TRUE(writeResource("m/thing.mwn", "text"));
    cResource* text = get(rMgrWithNative::DTI, "m\\thing", kNow);
    ASSERT_NE(text, nullptr);
    // The counterpart has the same path and the parent class, as rMgrWithNative is derived from
    // rMgrNative. Its file comes from the native folder, which is why both files are written
    // above.
    cResource* native = mManager->getNativeResource(text, kNow);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->getDTI(), &rMgrNative::DTI);
    EXPECT_STREQ(native->getPath(), "m\\thing");
    EXPECT_TRUE(native->isLoaded());
    EXPECT_EQ(mManager->getNativeResource(native, kNow), nullptr);  // no counterpart of its own
    EXPECT_EQ(mManager->getNativeResource(nullptr, kNow), nullptr);
    native->release();
    text->release();
}

TEST_F(ResourceManagerTest, PropertiesOfTheManager) {
    VxPropertyList list;
    mManager->registerProperties(&list);
    // The comparison below goes by index, so the order of registration matters as well as the
    // names.
    const char* names[] = {"mAutoUpdate",    "mOptimizeEnable", "mForceHDDCache",  "mForceBackGround", "Build Archive",
                           "mBuildComplete", "mRootDirectory",  "mResourceFolder", "mNativeFolder",    "mResourcePath",
                           "mNativePath",    "mRemoteConvert",  "mTypeInfo"};
    ASSERT_EQ(list.getCount(), std::size(names));
    for (u32 i = 0; i < std::size(names); ++i) EXPECT_STREQ(list.getAt(i)->getName(), names[i]);
    EXPECT_STREQ(list.findByName("mResourceFolder")->getString(), "resource");
    EXPECT_STREQ(list.findByName("mNativeFolder")->getString(), "nativeDX11");
    EXPECT_EQ(list.findByName("Build Archive")->getAttr(), 0x000au);
    VxProperty* types = list.findByName("mTypeInfo");
    EXPECT_EQ(types->getAttr() & 0x00FFu, 0x00A3u);
    EXPECT_EQ(types->getCount(), mManager->getTypeCount());
    // mTypeInfo is an array property: the index is set first, and getObject then returns the
    // element at that index.
    types->setIndex(0);
    EXPECT_EQ(types->getObject(), mManager->getTypeInfo(0));
}

TEST(sResourceTest, OneManagerAtATimeAlwaysLocked) {
    // Earlier tests have to have deleted their managers, as the single instance is global.
    EXPECT_EQ(sResource::getInstance(), nullptr);
    // Made through the class record, as code that knows only the DTI would do it.
    sResource* manager = static_cast<sResource*>(sResource::DTI.newInstance());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(sResource::getInstance(), manager);
    EXPECT_TRUE(manager->isLockAlways());
    EXPECT_EQ(sResource::DTI.mpParent, &cSystem::DTI);
    EXPECT_FALSE(sResource::DTI.isAbstract());
    // The custom property type exists only as long as the manager does: it appears with the
    // manager and is gone after the delete.
    EXPECT_NE(findCustomPropertyType("resource"), nullptr);
    delete manager;
    EXPECT_EQ(sResource::getInstance(), nullptr);
    EXPECT_EQ(findCustomPropertyType("resource"), nullptr);
}

TEST(sResourceDeathTest, TypeTablePastItsCapacityEndsTheProgram) {
    // In this style the child process starts the test program afresh instead of just forking,
    // which is the sounder way in a program that also uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child prints the error text to stderr, where the pattern is matched. Registering the
    // same tree 2000 times runs past 1024 records however few classes are linked in, and the exit
    // code shows an orderly end, not a crash.
    EXPECT_EXIT(
        {
            VxErrorHandler::setCallback([](const char* m, uintptr_t) { std::fprintf(stderr, "fatal: %s", m); }, 0);
            sResource manager;
            for (int i = 0; i < 2000; ++i) manager.registerTypes(&cResource::DTI);
        },
        ::testing::ExitedWithCode(1), "fatal: sResource: more than 1024 resource classes");
}

}  // namespace resource_manager_test
