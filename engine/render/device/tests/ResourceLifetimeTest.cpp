// Reference counts, deferred deletion by frame, the deferred queue's bounds
// and the description CRC of device objects.
#include <algorithm>
#include <memory>

#include "RenderFixture.h"
#include "engine/render/device/Resource.h"

using namespace rendertest;

namespace {

// A resource that reports its deletion.
class Probe : public nDraw::Resource {
public:
    explicit Probe(std::vector<int>* deleted, int id) : mDeleted(deleted), mId(id) {}
    ~Probe() override { mDeleted->push_back(mId); }

private:
    std::vector<int>* mDeleted;
    int mId;
};

class ResourceLifetime : public RenderFixture {
protected:
    bool isDeleted(int id) const { return std::find(deleted.begin(), deleted.end(), id) != deleted.end(); }
    std::vector<int> deleted;
};

}  // namespace

TEST_F(ResourceLifetime, NeverRecordedObjectGoesInsideItsLastRelease) {
    runFrame();
    Probe* p = new Probe(&deleted, 1);
    EXPECT_EQ(p->getRefFrame(), -1);
    ASSERT_TRUE(p->addRef());
    p->release();
    EXPECT_TRUE(deleted.empty());
    p->release();
    EXPECT_EQ(deleted, std::vector<int>{1});
    EXPECT_EQ(render->getDeferredCount(), 0u);
}

TEST_F(ResourceLifetime, ObjectInUseWaitsForTheFirstFrameAboveItsStamp) {
    render->mParallelRendering = true;
    for (int i = 0; i < 5; ++i) runFrame();
    render->advanceFrame();
    const u32 n = sRender::getFrameNumber();
    Probe* p = new Probe(&deleted, 7);
    p->markUsed();  // frame n plus two frames in flight
    ASSERT_EQ(p->getRefFrame(), static_cast<s32>(n + 2));
    p->release();
    EXPECT_EQ(render->getDeferredCount(), 1u);
    render->flushDeferredDeletes();  // end of frame n
    runFrame();  // n + 1
    runFrame();  // n + 2
    EXPECT_TRUE(deleted.empty());
    runFrame();  // n + 3: the first frame above the stamp
    EXPECT_EQ(deleted, std::vector<int>{7});
    EXPECT_EQ(render->getDeferredCount(), 0u);
}

TEST_F(ResourceLifetime, AddRefOnAnObjectBeingDestroyedFailsAndLeavesTheMark) {
    auto p = std::make_unique<Probe>(&deleted, 1);
    EXPECT_FALSE(p->tryMarkDestroyed(2));
    EXPECT_EQ(p->getRefCount(), 1);
    ASSERT_TRUE(p->tryMarkDestroyed(1));
    EXPECT_EQ(p->getRefCount(), -1000);
    EXPECT_FALSE(p->addRef());
    EXPECT_EQ(p->getRefCount(), -1000);
}

TEST_F(ResourceLifetime, ResetDeletesQueuedObjectsWhateverTheirFrame) {
    runFrame();
    Probe* p = new Probe(&deleted, 3);
    p->setRefFrame(1000);
    p->release();
    runFrame();
    EXPECT_TRUE(deleted.empty());
    render->reset();
    EXPECT_EQ(deleted, std::vector<int>{3});
}

TEST_F(ResourceLifetime, FullQueueSpillsOverAndKeepsTheFrameRule) {
    runFrame();
    const s32 n = static_cast<s32>(sRender::getFrameNumber());
    // The queue fills with objects used up to n + 3; the overflow takes
    // objects of n + 1 and n + 5.
    const int queued = static_cast<int>(sRender::kDeferredQueueSize);
    for (int i = 0; i < queued; ++i) {
        Probe* p = new Probe(&deleted, i);
        p->setRefFrame(n + 3);
        p->release();
    }
    for (int i = 0; i < 10; ++i) {
        Probe* p = new Probe(&deleted, queued + i);
        p->setRefFrame(i < 5 ? n + 1 : n + 5);
        p->release();
    }
    EXPECT_EQ(render->getDeferredCount(), sRender::kDeferredQueueSize + 10);
    render->flushDeferredDeletes();
    runFrame();  // n + 1
    EXPECT_TRUE(deleted.empty());
    runFrame();  // n + 2: the overflow's n + 1 objects go
    ASSERT_EQ(deleted.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(isDeleted(queued + i));
    runFrame();  // n + 3
    runFrame();  // n + 4: the queue's objects go, the late overflow stays
    EXPECT_EQ(deleted.size(), static_cast<size_t>(queued) + 5);
    for (int i = 5; i < 10; ++i) EXPECT_FALSE(isDeleted(queued + i));
    EXPECT_EQ(render->getDeferredCount(), 5u);
    runFrame();  // n + 5
    EXPECT_EQ(render->getDeferredCount(), 5u);
    runFrame();  // n + 6
    EXPECT_EQ(deleted.size(), static_cast<size_t>(queued) + 10);
    EXPECT_EQ(render->getDeferredCount(), 0u);
}

TEST_F(ResourceLifetime, UpdateCrcReadsWordsHighByteFirstElseBytes) {
    std::vector<u8> block40(40);
    for (u32 i = 0; i < 40; ++i) block40[i] = static_cast<u8>(i);
    const u8 word[4] = {1, 2, 3, 4};
    struct Case {
        const void* data;
        u32 length;
        u32 crc;
    };
    // Worked out apart from the engine: the register after the bytes (of
    // each word from its high byte) from all ones, without final inversion.
    const Case cases[] = {
        {block40.data(), 40, 0x48191BBCu},  // 03 02 01 00 07 06 05 04 ...
        {"ABCDEFG", 7, 0xF1906B43u},  // 41 42 43 44 45 46 47
        {word, 4, 0x16AE5BF9u},  // 04 03 02 01
        {word, 0, 0xFFFFFFFFu},
    };
    Probe p(&deleted, 0);
    for (const Case& c : cases) {
        p.updateCRC(c.data, c.length);
        EXPECT_EQ(p.mCRC, c.crc) << c.length;
    }
    ASSERT_TRUE(p.tryMarkDestroyed(1));
}
