// The storage object: outcomes of the service's events, the safe close with
// its eight parking slots, and the copy of result lists.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/network/Storage.h"

namespace storage_object_test {

using nNetwork::Storage;

namespace {

s32 gDestroyed = 0;

// A channel without parent that counts its destruction.
class CountedChannel : public VxNetPeerChannel {
public:
    CountedChannel() : VxNetPeerChannel(nullptr) {}
    ~CountedChannel() override { ++gDestroyed; }
};

const VxNetFatal kError = {static_cast<s32>(0x80050001u), 2, 3};

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { gDestroyed = 0; }
    Storage mStorage;
};

TEST_F(StorageTest, EventsSetFlagsStateAndTheFirstError) {
    mStorage.attach(new CountedChannel, nullptr);
    Storage::Listener* in = mStorage.getListener();
    EXPECT_EQ(mStorage.mpStorage->mpListener, in);

    mStorage.mOperation = 7;
    in->onEvent12(0x55);
    EXPECT_EQ(mStorage.mOperation, 0u);
    EXPECT_EQ(mStorage.mValue, 0x55u);
    EXPECT_TRUE(mStorage.isDone(Storage::DONE_3));
    EXPECT_EQ(mStorage.mState, 1);
    mStorage.update();  // done flags last one update
    EXPECT_FALSE(mStorage.isDone(Storage::DONE_3));

    mStorage.mSecondOperation = 8;
    in->onEvent8(kError);
    in->onEvent6(VxNetFatal{1, 1, 1});  // a later error is not kept
    EXPECT_EQ(mStorage.mSecondOperation, 0u);
    EXPECT_EQ(mStorage.mError.mNo, kError.mNo);
    EXPECT_EQ(mStorage.mError.mNative, 3);
    EXPECT_TRUE(mStorage.isDone(Storage::DONE_1));
    EXPECT_EQ(mStorage.mState, 0);

    // A failed open asks for a close, done at the next update.
    in->onEvent11(kError);
    EXPECT_TRUE(mStorage.mCloseRequested);
    mStorage.update();
    EXPECT_EQ(mStorage.mpStorage, nullptr);
    EXPECT_TRUE(mStorage.mClosed);
    EXPECT_EQ(gDestroyed, 1);  // parked and, not busy, deleted in the same pass
    mStorage.update();
    EXPECT_FALSE(mStorage.mClosed);
}

TEST_F(StorageTest, ClosingWhileAnOperationRunsDeletesAtOnce) {
    mStorage.attach(new CountedChannel, nullptr);
    mStorage.mOperation = 3;
    mStorage.mHandle = 9;
    mStorage.close();
    EXPECT_EQ(gDestroyed, 1);
    for (const auto& slot : mStorage.mParked) EXPECT_EQ(slot.mpService, nullptr);
    EXPECT_EQ(mStorage.mHandle, 0u);
    EXPECT_EQ(mStorage.mOperation, 0u);
    EXPECT_TRUE(mStorage.mClosed);
    mStorage.close();  // nothing left: nothing happens
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(StorageTest, BusyServicesAreParkedUntilTheirWorkEnds) {
    for (u32 i = 1; i <= 9; ++i) {
        mStorage.attach(new CountedChannel, nullptr);
        mStorage.mHandle = 100 + i;
        mStorage.getListener()->onEvent2(kError);  // busy
        mStorage.mCloseRequested = false;
        mStorage.close();
    }
    // Eight parked, the ninth deleted at once.
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(mStorage.isReleased(101));
    EXPECT_FALSE(mStorage.isReleased(108));
    EXPECT_TRUE(mStorage.isReleased(109));
    mStorage.update();
    EXPECT_EQ(gDestroyed, 1);  // still busy

    // The parked slot's own listener hears that the work ended.
    mStorage.mParked[2].mpService->mpListener->onServiceDestroyed();  // channel events are ignored
    static_cast<Storage::Listener*>(mStorage.mParked[2].mpService->mpListener)->onEvent1();
    mStorage.update();
    EXPECT_EQ(gDestroyed, 2);
    EXPECT_TRUE(mStorage.isReleased(103));
}

TEST_F(StorageTest, AskingAboutTheOpenHandleClosesItAtTheNextUpdate) {
    mStorage.attach(new CountedChannel, nullptr);
    mStorage.mHandle = 42;
    EXPECT_TRUE(mStorage.isReleased(41));
    EXPECT_FALSE(mStorage.isReleased(42));
    mStorage.mOperation = 1;  // a running operation holds the close back
    mStorage.update();
    EXPECT_NE(mStorage.mpStorage, nullptr);
    mStorage.getListener()->onEvent5();
    mStorage.update();
    EXPECT_EQ(mStorage.mpStorage, nullptr);
    EXPECT_TRUE(mStorage.mClosed);
}

TEST_F(StorageTest, ResultListsCopyAllEntriesAndOnlyValidIds) {
    auto from = std::make_unique<Storage::ResultList>();
    auto to = std::make_unique<Storage::ResultList>();
    const u8 old[] = {4, 4, 4};
    for (s32 i = 0; i < Storage::kResults; ++i) {
        std::memset(from->mEntries[i].mBlock, i, Storage::kBlockSize);
        from->mEntries[i].mValue[0] = static_cast<u32>(i);
        from->mEntries[i].mValue[1] = 7;
        to->mEntries[i].mId.set(1, old, sizeof old);
    }
    from->mCount = 2;
    const u8 value[] = {1, 2, 3, 4, 5};
    from->mEntries[0].mId.set(VxNetUniqueId::KIND_LAN, value, sizeof value);
    from->mEntries[63].mId.set(2, value, 2);
    // Entry 1 keeps a default (invalid) id, entry 2 an invalid kind.
    from->mEntries[2].mId.set(30, value, sizeof value);

    mStorage.attach(nullptr, to.get());
    mStorage.getListener()->onEvent3(from.get());
    EXPECT_EQ(to->mCount, 2u);
    EXPECT_TRUE(mStorage.isDone(Storage::DONE_2));
    EXPECT_EQ(to->mEntries[63].mBlock[255], 63);
    EXPECT_EQ(to->mEntries[63].mValue[0], 63u);
    EXPECT_TRUE(to->mEntries[0].mId.sameAs(from->mEntries[0].mId));
    EXPECT_TRUE(to->mEntries[63].mId.sameAs(from->mEntries[63].mId));
    VxNetUniqueId kept;
    kept.set(1, old, sizeof old);
    EXPECT_TRUE(to->mEntries[1].mId.sameAs(kept));
    EXPECT_TRUE(to->mEntries[2].mId.sameAs(kept));
}

}  // namespace

}  // namespace storage_object_test
