/*
 * Checks a reference-counted string whose copies share one buffer and whose empty value holds
 * none. The fixture gives the strings a heap of their own, where every live buffer takes one
 * block, so counting used blocks tells how many buffers exist at any moment. Strings made in a
 * test body are destroyed before TearDown, which then expects the heap to be empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/VxBlockAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxString.h"

namespace string_test {

namespace {

// Points the string heap at a block allocator of 2 KB blocks, so that each
// live buffer shows as one used block.
class VxStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mHeap.initBlocks("StringTest", 0, 1 << 20, 2048, nullptr, 0));
        // Taken from the heap after its setup, so that live divides by the block size really in
        // use.
        mBlock = mHeap.mBlockSize;
        VxString::setHeap(&mHeap);
    }
    void TearDown() override {
        VxString::setHeap(nullptr);
        EXPECT_EQ(mHeap.mUsedSize, 0u) << "a string buffer was not freed";
    }
    // Relies on each buffer fitting in one block. The longest text made here is 1022 characters,
    // and 1022 + 12 = 1034 bytes is below 2048.
    u32 live() const { return mHeap.mUsedSize / mBlock; }

    VxBlockAllocator mHeap;
    u32 mBlock = 0;
};

}  // namespace

TEST_F(VxStringTest, AssignMakesABufferOnlyForNonEmptyText) {
    VxString s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_STREQ(s.getText(), "");
    s.assign("");
    EXPECT_TRUE(s.isEmpty());
    s.assign(nullptr);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(live(), 0u);

    s.assign("hello");
    EXPECT_FALSE(s.isEmpty());
    EXPECT_STREQ(s.getText(), "hello");
    EXPECT_EQ(s.getLength(), 5u);
    EXPECT_EQ(s.getRefCount(), 1);
    EXPECT_EQ(live(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.getBuffer()) % 16, 0u);
    EXPECT_EQ(s.getBuffer()->text(), s.getText());

    // A string that holds a buffer drops it when assigned, also from its own text.
    s.assign(s.getText() + 1);
    EXPECT_STREQ(s.getText(), "ello");
    EXPECT_EQ(live(), 1u);
    s.assign("");
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(live(), 0u);
}

TEST_F(VxStringTest, BufferSizeIsTheLengthPlusTwelve) {
    // With no heap set, strings fall back to the allocator of category 2, which can report the
    // size of a buffer: 7 + 12 = 19.
    VxString::setHeap(nullptr);
    VxAllocator* category = getCategoryAllocator(2);
    EXPECT_EQ(VxString::getHeap(), category);
    VxString s("abcdefg");
    EXPECT_EQ(category->getSize(s.getBuffer()), 7u + 12u);
    // Releases the buffer while the heap it came from is still the current one.
    s.release();
    VxString::setHeap(&mHeap);
    EXPECT_EQ(VxString::getHeap(), &mHeap);
}

TEST_F(VxStringTest, SharedBufferIsFreedByTheLastRelease) {
    VxString a("shared");
    VxString b;
    b.copy(a);
    EXPECT_EQ(a.getBuffer(), b.getBuffer());
    EXPECT_EQ(a.getRefCount(), 2);
    EXPECT_EQ(live(), 1u);

    b.copy(a);  // same buffer: nothing changes
    EXPECT_EQ(a.getRefCount(), 2);
    b.copy(b);
    EXPECT_EQ(a.getRefCount(), 2);

    // The count drops from 2 to 1, so the buffer stays for b; only the release by b returns the
    // block.
    a.release();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(live(), 1u);
    EXPECT_STREQ(b.getText(), "shared");
    EXPECT_EQ(b.getRefCount(), 1);
    b.release();
    EXPECT_EQ(live(), 0u);
    b.release();  // already empty
}

TEST_F(VxStringTest, CopyReplacesAndEmptyCopies) {
    VxString a("first");
    VxString b("second");
    EXPECT_EQ(live(), 2u);
    // The buffer of "first" had no other owner and is freed at once, while "second" is now shared.
    a.copy(b);
    EXPECT_EQ(live(), 1u);
    EXPECT_STREQ(a.getText(), "second");
    a.copy(VxString());
    EXPECT_TRUE(a.isEmpty());

    // Copying a string whose buffer the target alone keeps alive.
    VxString c(b);
    EXPECT_EQ(b.getRefCount(), 2);
    // The move hands over c's reference without adding one, so the count stays 2: b and moved.
    VxString moved(std::move(c));
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(b.getRefCount(), 2);
    EXPECT_STREQ(moved.getText(), "second");
    // b leaves the shared buffer for one of its own. Two buffers are live: "second", held by moved
    // alone, and "third".
    b = "third";
    EXPECT_EQ(moved.getRefCount(), 1);
    EXPECT_EQ(live(), 2u);
}

TEST_F(VxStringTest, ConcatMakesANewBuffer) {
    VxString a("abc");
    VxString b("defg");
    VxString c = VxString::concat(a, b);
    EXPECT_STREQ(c.getText(), "abcdefg");
    EXPECT_EQ(c.getLength(), 7u);
    EXPECT_EQ(c.getRefCount(), 1);
    EXPECT_EQ(a.getRefCount(), 1);
    EXPECT_STREQ(a.getText(), "abc");

    VxString d = VxString::concat(a, VxString());
    // With an empty second part no text is built; the result shares the buffer of a.
    EXPECT_EQ(d.getBuffer(), a.getBuffer());
    VxString e = VxString::concat(VxString(), VxString());
    EXPECT_TRUE(e.isEmpty());
}

TEST_F(VxStringTest, FormatKeepsAtMost1022Characters) {
    VxString s("old");
    s.format("%s-%d-%05.1f", "x", 42, 3.14159);
    EXPECT_STREQ(s.getText(), "x-42-003.1");
    EXPECT_EQ(live(), 1u);

    std::string big(1500, 'q');
    // Index 1021 is the last of the 1022 characters kept, so the marker would be missing if the
    // cut came one earlier.
    big[1021] = 'L';
    s.format("%s", big.c_str());
    EXPECT_EQ(s.getLength(), 1022u);
    EXPECT_EQ(std::string(s.getText()), big.substr(0, 1022));

    // The string's own text as an argument.
    s = "ab";
    // The arguments point into the string's own buffer, so the text has to be formatted before the
    // old buffer is dropped.
    s.format("%s%s", s.getText(), s.getText());
    EXPECT_STREQ(s.getText(), "abab");

    s.format("%s", "");
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(live(), 0u);
}

TEST_F(VxStringTest, CopiesAndReleasesOnManyThreads) {
    VxString original("across threads");
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has its own string objects; what they share is the buffer and its count.
        // Every round adds two references and removes both, so a lost update would leave a count
        // other than 1 or free the buffer early.
        threads.emplace_back([&original] {
            VxString mine;
            for (int i = 0; i < kRounds; ++i) {
                mine.copy(original);
                VxString other(mine);
                mine.release();
            }
        });
    }
    // All threads must have ended before the count is read, since they also refer to a local of
    // this function.
    for (auto& t : threads) t.join();
    EXPECT_EQ(original.getRefCount(), 1);
    EXPECT_EQ(live(), 1u);
}

}  // namespace string_test
