/*
 * Tests how sResource loads in the background: a loader thread serves queued requests, worker
 * threads inflate archive members, and file data is read ahead into a ring. The fixture writes
 * files into a temporary tree, starts a manager over it and polls, because a queued request ends
 * on another thread. The resource classes note what happened to them, partly in two global maps
 * shared by the threads. An archive can also be loaded from a stream in memory that notes its
 * asynchronous reads, ends early or holds a read back. Steps that may hang run under a watchdog.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/core/tests/ArchiveBytes.h"
#include "platform/sys/Thread.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace resource_loader_test {

using namespace archive_bytes;

namespace {

// load() runs on the loader thread and on workers while the test thread reads the results, so both
// maps below are touched only with this lock held.
std::mutex gLoadsLock;
std::map<std::string, int> gLoads;  // path -> loads
std::map<std::string, u32> gLoadThreads;  // path -> thread of the last load

}  // namespace

// A resource whose content is its bytes; it notes how often and on which
// thread each path loaded.
class rLdBlob : public cResource {
    VX_DTI_DECLARE(rLdBlob)

public:
    const char* getExtension() const override { return "ldb"; }
    // The count goes up before the data is read, so it tells of loads begun, not of loads that
    // succeeded.
    bool load(VxStream* stream) override {
        {
            // The guard ends before the read, which may have to wait for data; other threads can
            // note their loads meanwhile.
            std::lock_guard<std::mutex> guard(gLoadsLock);
            ++gLoads[mPath];
            gLoadThreads[mPath] = platform::currentThreadId();
        }
        // The stream's size decides how much is asked for, so a read that comes back short makes
        // the load fail instead of leaving zeros at the end.
        mData.assign(stream->getSize(), '\0');
        return stream->read(mData.data(), static_cast<u32>(mData.size())) == mData.size();
    }
    std::string mData;
};

// A resource whose format carries its own length: one byte n, then n bytes
// of content. It reads only those and leaves whatever follows.
class rLdRecord : public cResource {
    VX_DTI_DECLARE(rLdRecord)

public:
    const char* getExtension() const override { return "ldr"; }
    bool load(VxStream* stream) override {
        // A first byte of 0x14 makes it read 1 + 20 bytes and succeed, however many bytes follow.
        // It cannot notice a wrong member size behind its own data, so that check is left to
        // whoever called it.
        u8 length = 0;
        if (stream->read(&length, 1) != 1) return false;
        mData.assign(length, '\0');
        return stream->read(mData.data(), length) == length;
    }
    std::string mData;
};

// A part another resource needs, as a model needs its materials: its
// postLoad is counted, and content beginning with "bad" fails it.
class rLdPart : public cResource {
    VX_DTI_DECLARE(rLdPart)

public:
    const char* getExtension() const override { return "ldp"; }
    bool load(VxStream* stream) override {
        mData.assign(stream->getSize(), '\0');
        return stream->read(mData.data(), static_cast<u32>(mData.size())) == mData.size();
    }
    bool postLoad() override {
        ++mPostLoads;
        // compare looks at no more than three characters and copes with shorter content: "bad
        // part" fails, while "ba" and an empty string pass.
        return mData.compare(0, 3, "bad") != 0;
    }
    std::string mData;
    // Counted in the object and not by path, so a second postLoad of the same part shows as 2.
    int mPostLoads = 0;
};

// A resource that, in its postLoad, looks up the part at its own path and
// notes whether it found it loaded (as a model takes its materials).
class rLdUser : public cResource {
    VX_DTI_DECLARE(rLdUser)

public:
    const char* getExtension() const override { return "ldu"; }
    bool load(VxStream* stream) override {
        std::string bytes(stream->getSize(), '\0');
        return stream->read(bytes.data(), static_cast<u32>(bytes.size())) == bytes.size();
    }
    bool postLoad() override {
        // The part has the same path but another class, so it is another resource. A lookup starts
        // no load: it finds the part only if the table already holds it.
        cResource* part = sResource::getInstance()->getResource(&rLdPart::DTI, mPath, sResource::REQ_LOOKUP);
        mPartLoaded = part && part->isLoaded();
        // A lookup that finds something hands out a reference; kept here, it would hold the part
        // alive after its archive is gone.
        if (part) part->release();
        // Succeeds even when the part was not found, so the finding is read from mPartLoaded and a
        // failing archive must owe its failure to the part itself.
        return true;
    }
    bool mPartLoaded = false;
};

VX_DTI_DEFINE(rLdBlob, cResource, 0);
VX_DTI_DEFINE(rLdRecord, cResource, 0);
VX_DTI_DEFINE(rLdPart, cResource, 0);
VX_DTI_DEFINE(rLdUser, cResource, 0);

namespace {

// Objects at namespace scope in one file are initialised in the order written, so this stays below
// the definition of the DTI it asks.
const u32 kBlob = rLdBlob::DTI.getId();
constexpr u32 kQueue = sResource::REQ_QUEUE;

int loadsOf(const std::string& path) {
    std::lock_guard<std::mutex> guard(gLoadsLock);
    // find, unlike operator[], does not enter a path that was asked for but never loaded; such a
    // path gives 0.
    auto it = gLoads.find(path);
    return it == gLoads.end() ? 0 : it->second;
}

u32 threadOf(const std::string& path) {
    std::lock_guard<std::mutex> guard(gLoadsLock);
    // Enters 0 for a path that has not loaded, so ask only once the load is known to have run.
    return gLoadThreads[path];
}

using testing_wait::eventually;

// Runs the step and ends the test program when it does not return within
// a minute (a hang is the fault being looked for).
template <class F>
void bounded(const char* what, F step) {
    // The step runs on the calling thread while the watchdog polls this flag, hence the atomic. A
    // thread that hangs cannot be ended from outside, and joining it would hang as well, so the
    // watchdog aborts the whole program.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        if (!eventually([&] { return done.load(); }, 2 * testing_wait::kPatienceMs)) {
            std::fprintf(stderr, "%s did not return\n", what);
            std::abort();
        }
    });
    step();
    // Set before the join, or the watchdog would wait out its time and abort. The join has to come
    // before the return, because the watchdog uses this function's locals by reference.
    done = true;
    watchdog.join();
}

// True for a failed resource as well as for a loaded one, so tests check the state after waiting
// for this.
bool finished(const cResource* r) { return !r->isPending(); }

// Bytes in memory (kept by the caller) served as an asynchronous stream (as the loader thread's
// file is), counting its reads. Reads past `mLimit` come back short, as
// from a file cut after it was opened; reads that start at or past
// `mGateAt` wait until the gate is opened.
class AsyncStream : public VxMemoryStream {
public:
    // Starts with nothing cut and nothing held back: the limit is the full size and the gate lies
    // at the highest offset. Tests lower mLimit or mGateAt before they hand the stream over.
    explicit AsyncStream(const std::string& bytes)
        : VxMemoryStream(const_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), FLAG_READ),
          mLimit(static_cast<u32>(bytes.size())) {}
    bool isAsync() const override { return true; }
    u32 read(void* buffer, u32 count) override { return limited(buffer, count); }
    u32 readAsync(void* buffer, u32 count) override {
        // The position is noted before the read moves it. Calls of the plain read leave no trace
        // here, so the list shows just the read-ahead.
        mAsyncStarts.push_back(tell());
        const u32 got = limited(buffer, count);
        // Adds what was delivered, which is less than what was asked for at the limit.
        mAsyncBytes += got;
        return got;
    }
    void openGate() {
        // The flag changes under the mutex, so a reader cannot test it, miss the notification and
        // then sleep for good. Once open, the gate stays open.
        std::lock_guard<std::mutex> guard(mGateLock);
        mGateOpen = true;
        mGateOpened.notify_all();
    }
    u32 mLimit;
    u32 mGateAt = 0xFFFFFFFFu;
    std::vector<u32> mAsyncStarts;
    u64 mAsyncBytes = 0;

private:
    std::mutex mGateLock;
    std::condition_variable mGateOpened;
    bool mGateOpen = false;

    u32 limited(void* buffer, u32 count) {
        const u32 here = tell();
        // Only the start of a read is compared: one that begins before the gate and runs past it
        // is not held.
        if (here >= mGateAt) {
            std::unique_lock<std::mutex> lock(mGateLock);
            mGateOpened.wait(lock, [this] { return mGateOpen; });
        }
        // With a limit of 1000, a read of 300 at 900 gets 100 bytes and one at 1000 gets none. The
        // comparison comes first because mLimit - here is unsigned and would wrap past the limit.
        const u32 left = here < mLimit ? mLimit - here : 0;
        return VxMemoryStream::read(buffer, count < left ? count : left);
    }
};

class ResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The maps outlive a test, and loads counted by an earlier one would spoil the counts of
        // the next.
        std::lock_guard<std::mutex> guard(gLoadsLock);
        gLoads.clear();
        gLoadThreads.clear();
    }
    void TearDown() override {
        // The filter is static and outlasts the manager, and a test may have given it a pointer to
        // one of its locals.
        rArchive::setEntryFilter(nullptr, nullptr);
        // Null when a test never started a manager or has deleted its own. Deletion has threads to
        // end, so it runs under the watchdog.
        if (mManager) bounded("deleting the manager", [&] { delete mManager; });
    }
    void start(u32 readAhead = sResource::kDefaultReadAheadSize, u32 workers = 3) {
        // One manager may exist at a time, so a test that starts another deletes the first
        // beforehand. A worker count of 0 lets the manager choose by the number of processors.
        mManager = new sResource(readAhead, workers);
        mManager->setRootDirectory(mTree.root().c_str());
    }
    void writeBlob(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(mTree.write("resource/" + path + ".ldb", bytes));
    }
    void writeArchive(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(mTree.write("nativeDX11/" + path + ".arc", bytes));
    }
    cResource* queue(const VxDTI& dti, const char* path) { return mManager->getResource(&dti, path, kQueue); }
    // Gives null when the table has no live entry and starts no load. A resource that is found
    // comes with a reference the caller has to release.
    rLdBlob* find(const char* path) {
        return static_cast<rLdBlob*>(mManager->getResource(&rLdBlob::DTI, path, sResource::REQ_LOOKUP));
    }
    // Loads the archive bytes through an asynchronous stream on this thread.
    cResource* loadAsync(AsyncStream* stream, const char* path) {
        // createFromStream returns when the load is over, so there is nothing to poll: the result
        // is the loaded archive, or null if it failed.
        cResource* archive = nullptr;
        bounded("loading an archive", [&] { archive = mManager->createFromStream(stream, &rArchive::DTI, path, 2); });
        return archive;
    }

    testing_fs::TempTree mTree;
    sResource* mManager = nullptr;
};

}  // namespace

TEST(sResourceWorkersTest, OneWorkerLessThanTheProcessorsFromOneToThree) {
    // Rows are processors and workers: 3 gives 3 - 1 = 2 and 16 stops at 3. For 0 the answer is
    // still 1, where a plain unsigned 0 - 1 would wrap to a huge count.
    const u32 expected[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {16, 3}};
    for (const auto& row : expected) EXPECT_EQ(sResource::decompressWorkerCount(row[0]), row[1]) << row[0];

    // Made without arguments, the manager runs no threads at all, and archives cannot be inflated
    // in parallel.
    sResource threadless;
    EXPECT_FALSE(threadless.hasLoaderThread());
    EXPECT_EQ(threadless.getWorkerCount(), 0u);
    EXPECT_FALSE(threadless.beginArchive(nullptr));
}

TEST_F(ResourceLoaderTest, ThreadsAndRingOfTheManager) {
    start(100000, 0);
    EXPECT_TRUE(mManager->hasLoaderThread());
    EXPECT_EQ(mManager->getWorkerCount(), sResource::decompressWorkerCount(platform::processorCount()));
    EXPECT_EQ(mManager->getReadAheadSize(), 4 * sResource::kReadBlockSize);  // at least four blocks
    // The second manager can be made only after the first is gone. It is asked for one byte more
    // than the default, which rounds up by a whole block, and for five workers, of which it starts
    // three.
    delete mManager;
    mManager = new sResource(sResource::kDefaultReadAheadSize + 1, 5);
    EXPECT_EQ(mManager->getWorkerCount(), 3u);
    EXPECT_EQ(mManager->getReadAheadSize(), sResource::kDefaultReadAheadSize + sResource::kReadBlockSize);
}

TEST_F(ResourceLoaderTest, QueuedRequestsLoadInRequestOrder) {
    start();
    for (const char* name : {"a", "b", "c"}) writeBlob(name, std::string("content of ") + name);
    // Pausing first puts the three requests in the queue together, so the order of loading is the
    // queue's and not that of the test's calls.
    mManager->setLoaderPaused(true);
    cResource* a = queue(rLdBlob::DTI, "a");
    cResource* b = queue(rLdBlob::DTI, "b");
    cResource* c = queue(rLdBlob::DTI, "c");
    ASSERT_TRUE(a && b && c);
    // A chance to load wrongly: a paused loader keeps them pending however
    // long this takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(a->isPending() && b->isPending() && c->isPending());
    mManager->setLoaderPaused(false);
    ASSERT_TRUE(eventually([&] { return finished(a) && finished(b) && finished(c); }));
    EXPECT_TRUE(a->isLoaded() && b->isLoaded() && c->isLoaded());
    // Tags are handed out as resources load, so a lower tag means an earlier load.
    EXPECT_LT(a->getTag(), b->getTag());
    EXPECT_LT(b->getTag(), c->getTag());
    EXPECT_EQ(static_cast<rLdBlob*>(c)->mData, "content of c");
    // The queue's references are dropped; the loader goes idle.
    ASSERT_TRUE(eventually([&] { return a->getRefCount() == 1 && c->getRefCount() == 1; }));
    // A resource shows as finished before the loader has let go of it, so idleness is polled for
    // too; asked sooner, getCurrentLoad might still name a path.
    ASSERT_TRUE(eventually([&] { return !mManager->isLoaderBusy(); }));
    char current[cResource::kPathSize];
    mManager->getCurrentLoad(current, nullptr);
    EXPECT_STREQ(current, "");
    for (cResource* r : {a, b, c}) r->release();
}

TEST_F(ResourceLoaderTest, QueuedArchiveInflatesOnTheWorkersUnlessForcedIntoTheBackground) {
    start();
    // A few bytes, a long run that compresses well and noise that does not, so the workers get
    // members of very different sizes.
    const std::vector<Member> members = {
        {"w\\one", kBlob, "one"}, {"w\\two", kBlob, std::string(70000, '2')}, {"w\\three", kBlob, noise(9000, 5)}};
    writeArchive("workers", plainArchive(members));
    writeBlob("plain", "plain file");
    cResource* archive = queue(rArchive::DTI, "workers");
    cResource* plain = queue(rLdBlob::DTI, "plain");
    ASSERT_TRUE(eventually([&] { return finished(archive) && finished(plain); }));
    ASSERT_TRUE(archive->isLoaded());
    // A loose file loads on the loader thread itself, which makes its thread id the one to compare
    // the members with.
    const u32 loader = threadOf("plain");
    for (const Member& m : members) {
        rLdBlob* blob = find(m.mPath.c_str());
        ASSERT_NE(blob, nullptr) << m.mPath;
        EXPECT_TRUE(blob->isLoaded());
        EXPECT_EQ(blob->mData, m.mData);
        // One reference is the archive's and one came from find.
        EXPECT_EQ(blob->getRefCount(), 2);
        EXPECT_NE(threadOf(m.mPath), loader) << m.mPath;  // on a worker
        blob->release();
    }
    archive->release();
    plain->release();

    // Forced into the background, an archive inflates on the loader thread.
    mManager->mForceBackGround = true;
    // New names keep these loads apart from the thread ids noted in the first half.
    const std::vector<Member> background = {{"bg\\one", kBlob, "one"}, {"bg\\two", kBlob, "two"}};
    writeArchive("background", plainArchive(background));
    writeBlob("plain2", "plain file");
    archive = queue(rArchive::DTI, "background");
    plain = queue(rLdBlob::DTI, "plain2");
    ASSERT_TRUE(eventually([&] { return finished(archive) && finished(plain); }));
    ASSERT_TRUE(archive->isLoaded());
    EXPECT_TRUE(archive->getAttr() & cResource::ATTR_BACKGROUND);
    for (const Member& m : background) EXPECT_EQ(threadOf(m.mPath), threadOf("plain2")) << m.mPath;
    archive->release();
    plain->release();
}

// A member whose postLoad asks for a member stored after it finds that one
// loaded, as it would one stored before it; each member's postLoad runs
// once, and a part that fails it still fails the archive.
TEST_F(ResourceLoaderTest, AMemberFindsTheLaterMembersItAsksForLoaded) {
    start();
    // A user and its part share one path in the cases below. They are no duplicates, since the
    // class is part of a resource's key.
    const u32 user = rLdUser::DTI.getId(), part = rLdPart::DTI.getId();
    const struct {
        const char* name;
        std::vector<Member> members;
        bool loads;
    } cases[] = {
        {"part after",
         {{"m\\a", user, "user"}, {"m\\b", user, "user"}, {"m\\a", part, "part a"}, {"m\\b", part, "part b"}},
         true},
        {"part before",
         {{"m\\a", part, "part a"}, {"m\\a", user, "user"}, {"m\\b", part, "part b"}, {"m\\b", user, "user"}},
         true},
        {"failing part after", {{"m\\a", user, "user"}, {"m\\a", part, "bad part"}}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Paths of their own a case: nothing of the case before is found.
        const std::string name = "users" + std::to_string(n++);
        std::vector<Member> members = c.members;
        // In the first case "m\\a" becomes "users0\\m\\a". The user looks its part up under its
        // own path, so both need the same prefix.
        for (Member& m : members) m.mPath = name + "\\" + m.mPath;
        writeArchive(name, plainArchive(members));
        cResource* archive = queue(rArchive::DTI, name.c_str());
        ASSERT_TRUE(eventually([&] { return finished(archive); }));
        EXPECT_EQ(archive->isLoaded(), c.loads);
        if (c.loads) {
            for (const char* leaf : {"m\\a", "m\\b"}) {
                const std::string path = name + "\\" + leaf;
                auto* u =
                    static_cast<rLdUser*>(mManager->getResource(&rLdUser::DTI, path.c_str(), sResource::REQ_LOOKUP));
                auto* p =
                    static_cast<rLdPart*>(mManager->getResource(&rLdPart::DTI, path.c_str(), sResource::REQ_LOOKUP));
                ASSERT_TRUE(u && p) << path;
                EXPECT_TRUE(u->mPartLoaded) << path;
                EXPECT_TRUE(p->isLoaded()) << path;
                // A part stored after its user has to be made ready early, when the user asks; a
                // count of 1 shows that its own turn did not run postLoad again.
                EXPECT_EQ(p->mPostLoads, 1) << path;
                u->release();
                p->release();
            }
        }
        archive->release();
    }
}

TEST_F(ResourceLoaderTest, MembersWrappingAroundTheRingInflateIntact) {
    // Six members of 150 KB that do not compress pass a ring of 512 KB:
    // the fourth lies across the ring's end.
    std::vector<Member> members;
    for (u32 i = 0; i < 6; ++i) members.push_back({"ring\\m" + std::to_string(i), kBlob, noise(150 * 1024, i + 1)});
    const std::string bytes = plainArchive(members);
    // Positions in the ring are counted from the first member's data, so the offsets in the file
    // are taken relative to it.
    const u32 base = readU32(bytes, entryAt(0) + kOffsetField);
    const u32 ring = 4 * sResource::kReadBlockSize;
    const u32 fourth = readU32(bytes, entryAt(3) + kOffsetField) - base;
    // The fourth member starts near 3 * 150 = 450 KB and ends near 600 KB, beyond 512 and before
    // 1024, so it wraps once. Both bounds are asserted because a change in packing could otherwise
    // leave the test passing with no wrap at all.
    ASSERT_LT(fourth % ring + readU32(bytes, entryAt(3) + kCompressedField), 2 * ring);
    ASSERT_GT(fourth % ring + readU32(bytes, entryAt(3) + kCompressedField), ring);

    // One worker takes the members in turn; three work on different parts of the ring at once.
    for (u32 workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        start(ring, workers);
        writeArchive("ring", bytes);
        cResource* archive = queue(rArchive::DTI, "ring");
        ASSERT_TRUE(eventually([&] { return finished(archive); }));
        ASSERT_TRUE(archive->isLoaded());
        for (const Member& m : members) {
            rLdBlob* blob = find(m.mPath.c_str());
            ASSERT_NE(blob, nullptr);
            // Compared inside EXPECT_TRUE so that a failure does not print 150 KB of noise.
            EXPECT_TRUE(blob->mData == m.mData) << m.mPath;
            blob->release();
        }
        archive->release();
        delete mManager;
        // Cleared so that neither the next round nor TearDown meets a deleted manager.
        mManager = nullptr;
    }
}

TEST_F(ResourceLoaderTest, ReadAheadReadsEachBlockOnceAndPassesOverRefusedMembers) {
    start();
    // Two small members share one block: one read.
    const std::string smallBytes = plainArchive({{"s\\one", kBlob, "first"}, {"s\\two", kBlob, "second"}});
    AsyncStream small(smallBytes);
    cResource* archive = loadAsync(&small, "small");
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->isLoaded());
    EXPECT_EQ(small.mAsyncStarts.size(), 1u);
    rLdBlob* two = find("s\\two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->mData, "second");
    two->release();
    archive->release();

    // A refused first member: reading starts at the next one's data; a
    // refused member of 3 MB in the middle is passed over.
    static const char* refused[] = {"r\\skip", "r\\gap"};
    // The filter is passed as a plain function pointer, so its lambda cannot capture; that is why
    // the refused paths are static. This variable only supplies an address for the pointer
    // argument.
    int user = 0;
    rArchive::setEntryFilter(
        [](const char*, const VxDTI*, const char* path, void*) {
            return std::strcmp(path, refused[0]) != 0 && std::strcmp(path, refused[1]) != 0;
        },
        &user);
    const std::string bytes = plainArchive({{"r\\skip", kBlob, noise(100000, 1)},
                                            {"r\\first", kBlob, "first"},
                                            {"r\\gap", kBlob, noise(3 * 1024 * 1024, 2)},
                                            {"r\\last", kBlob, "last"}});
    AsyncStream stream(bytes);
    archive = loadAsync(&stream, "refusing");
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->isLoaded());
    ASSERT_FALSE(stream.mAsyncStarts.empty());
    // The first asynchronous read begins at the second entry's data, so the header and the entry
    // table came through the plain read.
    EXPECT_EQ(stream.mAsyncStarts[0], readU32(bytes, entryAt(1) + kOffsetField));
    // The refused middle member alone is 3072 KB of noise, so staying under 1536 KB proves its
    // data was not read through. The bound leaves room for whole blocks around the two small
    // members.
    EXPECT_LT(stream.mAsyncBytes, 1536u * 1024);
    EXPECT_EQ(find("r\\skip"), nullptr);
    EXPECT_EQ(find("r\\gap"), nullptr);
    rLdBlob* last = find("r\\last");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->mData, "last");
    last->release();
    archive->release();
}

TEST_F(ResourceLoaderTest, TruncatedFileFailsWithinBoundedTime) {
    start();
    std::vector<Member> members;
    for (u32 i = 0; i < 4; ++i) members.push_back({"t\\m" + std::to_string(i), kBlob, noise(200 * 1024, i + 10)});
    const std::string bytes = plainArchive(members);
    for (bool async : {true, false}) {
        SCOPED_TRACE(async ? "parallel" : "one after the other");
        AsyncStream stream(bytes);
        // Four members of 200 KB less 300 KB leave about 500 KB, which falls between 400 and 600.
        // The stream still reports its full size, so the cut shows only when a read comes back
        // short.
        stream.mLimit = static_cast<u32>(bytes.size()) - 300 * 1024;  // the file ends in the third member
        // Differs from its base only in isAsync, which sends the same bytes and the same limit
        // down the path without read-ahead.
        struct Plain : AsyncStream {
            using AsyncStream::AsyncStream;
            bool isAsync() const override { return false; }
        } plain(bytes);
        plain.mLimit = stream.mLimit;
        EXPECT_EQ(loadAsync(async ? &stream : &plain, "truncated"), nullptr);
        // The first two members were complete in the file, yet they must go as well: a failed
        // archive keeps none of its members.
        for (const Member& m : members) EXPECT_EQ(find(m.mPath.c_str()), nullptr) << m.mPath;
    }
}

TEST_F(ResourceLoaderTest, MemberWhoseLoaderReadsLessMustStillEndAtItsSize) {
    start();
    // 44 bytes: a record of 20 and the padding after it, which no loader reads.
    const std::string record = std::string(1, '\x14') + std::string(20, 'r') + std::string(23, '\0');
    const u32 kRecord = rLdRecord::DTI.getId();
    struct Case {
        const char* what;
        u32 stated;
        bool loads;
    } cases[] = {{"stated as it inflates", 44, true},
                 {"stated longer than the data", 60, false},
                 {"stated shorter than the data", 30, false}};
    for (const Case& c : cases) {
        std::string bytes = plainArchive({{"l\first", kBlob, "first"}, {"l\record", kRecord, record}});
        // Changes the size stated in the entry and leaves the compressed data alone. The loader
        // takes 21 of the 44 bytes, so even a stated 30 looks right to it; the mismatch shows only
        // if the end of the inflated data is checked.
        patchU32(&bytes, entryAt(1) + kSizeField, c.stated);
        for (bool async : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (async ? ", parallel" : ", one after the other"));
            AsyncStream stream(bytes);
            struct Plain : AsyncStream {
                using AsyncStream::AsyncStream;
                bool isAsync() const override { return false; }
            } plain(bytes);
            cResource* archive = loadAsync(async ? &stream : &plain, "lengths");
            cResource* member = mManager->getResource(&rLdRecord::DTI, "l\record", sResource::REQ_LOOKUP);
            if (!c.loads) {
                EXPECT_EQ(archive, nullptr);
                EXPECT_EQ(member, nullptr);
                EXPECT_EQ(find("l\first"), nullptr);
                continue;
            }
            ASSERT_NE(archive, nullptr);
            EXPECT_TRUE(archive->isLoaded());
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(static_cast<rLdRecord*>(member)->mData, std::string(20, 'r'));
            // The size is the one stated in the entry, not the 21 bytes the loader took.
            EXPECT_EQ(member->getSize(), 44u);
            member->release();
            archive->release();
        }
    }
}

TEST_F(ResourceLoaderTest, BrokenMemberFailsTheArchiveAndLeavesOthersHoldingsAlone) {
    start();
    writeArchive("holder", plainArchive({{"b\\shared", kBlob, "shared"}}));
    cResource* holder = queue(rArchive::DTI, "holder");
    ASSERT_TRUE(eventually([&] { return finished(holder); }));
    ASSERT_TRUE(holder->isLoaded());

    std::string bytes = plainArchive(
        {{"b\\first", kBlob, "first"}, {"b\\shared", kBlob, "shared"}, {"b\\broken", kBlob, "broken member"}});
    patchU32(&bytes, entryAt(2) + kSizeField, 12);  // it inflates to 13
    writeArchive("broken", bytes);
    cResource* archive = queue(rArchive::DTI, "broken");
    ASSERT_TRUE(eventually([&] { return finished(archive); }));
    EXPECT_TRUE(archive->isFailed());
    // A queued archive that fails stays with its holder as a failed object, where createFromStream
    // would give null. It must have let go of its members by then.
    EXPECT_EQ(static_cast<rArchive*>(archive)->getResourceNum(), 0u);
    EXPECT_EQ(find("b\\first"), nullptr);
    EXPECT_EQ(find("b\\broken"), nullptr);
    rLdBlob* shared = find("b\\shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->isLoaded());
    EXPECT_EQ(shared->getRefCount(), 2);  // the holder's and ours
    // The second archive took the object already in the table and did not load it again; when it
    // failed, it gave back just its own reference.
    EXPECT_EQ(loadsOf("b\\shared"), 1);
    shared->release();
    archive->release();
    holder->release();
}

TEST_F(ResourceLoaderTest, RequestAnArchiveSatisfiedMeanwhileOnlyDropsItsReference) {
    start();
    writeArchive("pack", plainArchive({{"p\\member", kBlob, "from the archive"}, {"p\\member", kBlob, "twice"}}));
    // Both requests have to be waiting before the archive is served, so that the loader reaches
    // the member's request with the member already loaded.
    mManager->setLoaderPaused(true);
    cResource* archive = queue(rArchive::DTI, "pack");
    cResource* member = queue(rLdBlob::DTI, "p\\member");  // no file of its own
    ASSERT_TRUE(archive && member);
    mManager->setLoaderPaused(false);
    // The member's count passes through 4: ours, the queue's and two from the archive, which lists
    // it twice. It settles at 3 when the loader reaches the request and drops the queue's
    // reference without looking for a file.
    ASSERT_TRUE(eventually([&] { return finished(archive) && finished(member) && member->getRefCount() == 3; }));
    ASSERT_TRUE(eventually([&] { return mManager->getLoadQueueLength() == 0 && !mManager->isLoaderBusy(); }));
    EXPECT_TRUE(archive->isLoaded());
    EXPECT_TRUE(member->isLoaded());
    EXPECT_FALSE(member->isFailed());
    EXPECT_EQ(loadsOf("p\\member"), 1);  // the same member twice loads once
    EXPECT_EQ(static_cast<rLdBlob*>(member)->mData, "from the archive");
    EXPECT_EQ(member->getRefCount(), 3);  // ours and the archive's two
    archive->release();
    EXPECT_EQ(member->getRefCount(), 1);
    member->release();
}

TEST_F(ResourceLoaderTest, StoppingEndsQueuedRequestsFailed) {
    start();
    writeArchive("pack", plainArchive({{"q\\member", kBlob, "member"}}));
    std::vector<cResource*> queued;
    // Paused so that none of the six requests is served before the stop; stopThreads has to end a
    // paused loader too.
    mManager->setLoaderPaused(true);
    for (int i = 0; i < 5; ++i) {
        const std::string path = "q\\" + std::to_string(i);
        writeBlob(path, "x");
        queued.push_back(queue(rLdBlob::DTI, path.c_str()));
    }
    queued.push_back(queue(rArchive::DTI, "pack"));
    bounded("stopping the threads", [&] { mManager->stopThreads(); });
    EXPECT_FALSE(mManager->hasLoaderThread());
    for (cResource* r : queued) {
        // Failed and not left pending, so that a holder who polls for the end is not kept waiting.
        // The count of 1 shows that the queue has dropped its reference.
        EXPECT_TRUE(r->isFailed()) << r->getPath();
        EXPECT_TRUE(r->getState() & cResource::STATE_ABANDONED);
        EXPECT_EQ(r->getRefCount(), 1);
    }
    {
        std::lock_guard<std::mutex> guard(gLoadsLock);
        EXPECT_TRUE(gLoads.empty());
    }
    // Requests after the stop end failed at once.
    cResource* late = queue(rLdBlob::DTI, "q\\0");
    // The caller still gets an object, not null, and it has already failed, so waiting for it ends
    // at once.
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->isFailed());
    late->release();
    for (cResource* r : queued) r->release();
    bounded("stopping again", [&] { mManager->stopThreads(); });
}

TEST_F(ResourceLoaderTest, StoppingDuringAnArchiveEndsItFailed) {
    start(sResource::kDefaultReadAheadSize, 2);
    std::vector<Member> members;
    for (u32 i = 0; i < 8; ++i) members.push_back({"s\\m" + std::to_string(i), kBlob, noise(256 * 1024, i + 20)});
    const std::string bytes = plainArchive(members);
    AsyncStream stream(bytes);
    // The first two members come; the rest waits until the stop has begun.
    stream.mGateAt = readU32(bytes, entryAt(2) + kOffsetField);
    // Neither null nor a real object, and never dereferenced: finding null at the end proves that
    // the loading thread stored its result.
    cResource* archive = reinterpret_cast<cResource*>(1);
    std::thread loading([&] { archive = mManager->createFromStream(&stream, &rArchive::DTI, "slow", 2); });
    // Kept in a bool and checked after the joins. An ASSERT here would return while a thread is
    // still joinable, and destroying that std::thread ends the program.
    const bool firstLoaded = eventually([&] { return loadsOf("s\\m0") > 0; });
    // The reference from find keeps the member alive, so its state can be watched while the stop
    // is under way.
    rLdBlob* first = firstLoaded ? find("s\\m0") : nullptr;
    // The stop waits for the archive, which waits for its data: the stop
    // runs on a thread of its own, and the data comes once the stop has
    // marked what the table holds.
    std::thread stopping([&] { mManager->stopThreads(); });
    const bool marked = first && eventually([&] { return (first->getState() & cResource::STATE_ABANDONED) != 0; });
    if (first) first->release();
    // Opened even when an earlier step went wrong, since otherwise both threads would wait for
    // data for good.
    stream.openGate();
    bounded("stopping during an archive", [&] { stopping.join(); });
    bounded("the archive's load", [&] { loading.join(); });
    EXPECT_TRUE(firstLoaded);
    EXPECT_TRUE(marked);
    EXPECT_EQ(archive, nullptr);
    for (const Member& m : members) EXPECT_EQ(find(m.mPath.c_str()), nullptr);
}

}  // namespace resource_loader_test
