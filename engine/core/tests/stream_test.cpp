/*
 * Checks what the stream classes promise their callers: reads, writes and seeks return the count
 * or position reached, and 0 where the stream cannot serve them. The base class comes first, then
 * streams over a file, over a file seen through a memory window, and over the clipboard. Contents
 * come from a fixed byte pattern, so a read can be compared with the place it should have come
 * from. Several tests use block scopes on purpose, because destroying a reader or a clipboard
 * stream is itself a step whose effect the following lines check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxClipboardStream.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxMemoryCachedStream.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"
#include "platform/clipboard/Clipboard.h"
#include "testing/TempTree.h"

namespace stream_test {

using testing_fs::TempTree;

namespace {

// A stream that cannot seek and records the size of every read.
class CountingStream : public VxStream {
public:
    explicit CountingStream(u32 size) : mSize(size) {}
    // isSeekable is not overridden, so the base's false stands; that is what makes skip read
    // instead of seek.
    bool isReadable() const override { return true; }
    // The buffer is ignored and keeps whatever it held; only the counts matter to the tests.
    u32 read(void*, u32 count) override {
        // Logs the count asked for, not the count delivered, so that a read at the end of the data
        // still shows in the list.
        mReads.push_back(count);
        // mPos never passes mSize, so the unsigned difference cannot wrap. Once all 100 bytes of a
        // 100-byte stream are used it is 0, and the read returns 0.
        const u32 n = count < mSize - mPos ? count : mSize - mPos;
        mPos += n;
        return n;
    }
    u32 tell() const override { return mPos; }

    u32 mSize;
    u32 mPos = 0;
    std::vector<u32> mReads;
};

// Makes n bytes that can be recomputed anywhere, so a test compares any part of a stream with the
// same part of this string.
std::string bytes(size_t n) {
    std::string s(n, '\0');
    // Since 13 is odd, i * 13 alone would repeat every 256 bytes; i / 251 breaks that up. Byte 0
    // is 0, but byte 256 is (3328 + 1) & 0xFF = 1, so data read from 256 bytes away does not
    // match.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + i / 251) & 0xFF);
    return s;
}

// Reads the file by its path, apart from the stream classes. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string fileText(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof(b), f)) > 0) out.append(b, n);
        std::fclose(f);
    }
    return out;
}

}  // namespace

TEST(VxStreamTest, BaseAnswersNothing) {
    VxStream s;
    u8 b[4];
    EXPECT_FALSE(s.isReadable());
    EXPECT_FALSE(s.isWritable());
    EXPECT_FALSE(s.isSeekable());
    EXPECT_FALSE(s.isAsync());
    EXPECT_FALSE(s.isReadPending());
    // The one question the base answers with true.
    EXPECT_TRUE(s.isUsable());
    EXPECT_EQ(s.tell(), 0u);
    EXPECT_EQ(s.getSize(), 0u);
    EXPECT_EQ(s.read(b, 4), 0u);
    EXPECT_EQ(s.readAsync(b, 4), 0u);
    EXPECT_EQ(s.write(b, 4), 0u);
    EXPECT_EQ(s.seek(4, VxStream::ORIGIN_BEGIN), 0u);
    s.skip(10);  // reads nothing and ends
    s.resize(4);
    s.flush();
    s.wait();
    s.close();
}

TEST(VxStreamTest, SkipReadsInPiecesWhenItCannotSeek) {
    CountingStream s(10000);
    s.skip(2500);
    // 2500 is split as 1024 + 1024 + 452: full pieces first, then the rest.
    EXPECT_EQ(s.mReads, (std::vector<u32>{1024, 1024, 452}));
    EXPECT_EQ(s.tell(), 2500u);
    s.skip(0);
    // A zero or negative distance makes no read at all, so the list keeps its three entries.
    s.skip(-5);
    EXPECT_EQ(s.mReads.size(), 3u);

    CountingStream shortStream(100);
    shortStream.skip(5000);  // stops at the end of the data
    // The first read delivers 100 bytes and the second delivers 0. A short read does not end the
    // skip; an empty one does, or 5000 bytes would have taken five reads.
    EXPECT_EQ(shortStream.mReads, (std::vector<u32>{1024, 1024}));
}

TEST(VxStreamTest, ClassRecords) {
    const char* names[] = {"VxStream",     "VxCipherStream",       "VxClipboardStream",
                           "VxFileStream", "VxMemoryCachedStream", "VxMemoryStream"};
    for (const char* name : names) {
        VxDTI* dti = VxDTI::findByName(name);
        // Stops the test here on a missing record, because the next lines use the pointer.
        ASSERT_NE(dti, nullptr) << name;
        EXPECT_EQ(dti->getAttr(), 0u) << name;
        // VxStream hangs directly under VxObject; the other five have VxStream as their direct
        // parent, not some class in between.
        EXPECT_EQ(dti->getParent(), std::strcmp(name, "VxStream") == 0 ? &VxObject::DTI : &VxStream::DTI) << name;
        // Each class can be made without arguments through its record, and the caller owns the
        // object and deletes it through the VxObject pointer.
        VxObject* made = dti->newInstance();
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->getDTI(), dti);
        EXPECT_TRUE(made->isKindOf(&VxStream::DTI));
        delete made;
    }
}

// --- file streams ---

TEST(VxFileStreamTest, ForwardsToTheFile) {
    TempTree tree;
    const std::string path = tree.path("data.bin");
    VxFile file;
    ASSERT_TRUE(file.tryOpen(path.c_str(), VxFile::MODE_READ_WRITE_CREATE));
    VxFileStream s(&file);
    EXPECT_TRUE(s.isReadable());
    EXPECT_TRUE(s.isWritable());
    EXPECT_TRUE(s.isSeekable());
    EXPECT_FALSE(s.isAsync());
    const std::string data = bytes(300);
    EXPECT_EQ(s.write(data.data(), 300), 300u);
    EXPECT_EQ(s.tell(), 300u);
    EXPECT_EQ(s.getSize(), 300u);

    // Each row is an offset and origin, the position to start from, and the position expected in
    // the 300-byte file. From the end, the offset counts backwards: {50, 2} gives 300 - 50 = 250.
    // Targets before the start become 0, as with 100 - 500 or 300 - 400.
    struct Case {
        s64 offset;
        s32 origin;
        u32 start;
        u32 want;
    } cases[] = {
        {10, 0, 100, 10},  {-5, 0, 100, 0},   {20, 1, 100, 120}, {-30, 1, 100, 70},
        {-500, 1, 100, 0}, {50, 2, 100, 250}, {400, 2, 100, 0},  {0, 2, 100, 300},
    };
    for (const Case& c : cases) {
        // Sets the start again for each row, so a failing row does not disturb the next one.
        s.seek(c.start, VxStream::ORIGIN_BEGIN);
        EXPECT_EQ(s.seek(c.offset, c.origin), c.want) << c.offset << " " << c.origin;
        EXPECT_EQ(s.tell(), c.want);
    }
    // Other origins return 0 and do not move.
    s.seek(42, VxStream::ORIGIN_BEGIN);
    EXPECT_EQ(s.seek(1, 3), 0u);
    EXPECT_EQ(s.tell(), 42u);

    char back[8];
    EXPECT_EQ(s.read(back, 8), 8u);
    EXPECT_EQ(std::memcmp(back, data.data() + 42, 8), 0);
    s.skip(100);  // seekable: a move
    // The read of 8 bytes ended at 42 + 8 = 50, and the skip adds 100.
    EXPECT_EQ(s.tell(), 150u);

    // A reader over the stream gives back what it read ahead.
    {
        // The reader may fetch up to 64 bytes for a 4-byte value. The block ends its life before
        // tell is asked, so the position comes back to 150 + 4 = 154.
        VxStreamReader r(&s, 64);
        r.readU32();
    }
    EXPECT_EQ(s.tell(), 154u);

    s.flush();
    s.resize(10);  // nothing
    EXPECT_EQ(s.getSize(), 300u);
    s.close();
    // close both closes the VxFile and lets go of it, which differs from destroying the stream.
    EXPECT_EQ(s.getFile(), nullptr);
    EXPECT_EQ(file.getMode(), VxFile::MODE_CLOSED);
    // Compared after close, so that this is what reached the file and not what was still buffered.
    EXPECT_EQ(fileText(path), data);
}

TEST(VxFileStreamTest, ModesAndDetachedStreams) {
    TempTree tree;
    ASSERT_TRUE(tree.write("in.bin", "hello"));
    VxFile file;
    ASSERT_TRUE(file.tryOpen(tree.path("in.bin").c_str(), VxFile::MODE_READ));
    {
        VxFileStream s(&file);
        EXPECT_TRUE(s.isReadable());
        EXPECT_FALSE(s.isWritable());
        EXPECT_EQ(s.write("x", 1), 0u);  // read-only file: nothing written
        char b[8] = {};
        // Asks for 8 bytes and gets the 5 that exist. The array starts zeroed, so the text is
        // terminated for the comparison below.
        EXPECT_EQ(s.readAsync(b, 8), 5u);
        s.wait();
        EXPECT_FALSE(s.isReadPending());
        EXPECT_STREQ(b, "hello");
    }
    EXPECT_EQ(file.getMode(), VxFile::MODE_READ);  // destroying the stream leaves the file open

    // With no file attached the abilities are all false and the counts and positions 0; wait and
    // close are allowed too.
    VxFileStream detached;
    char b[4];
    EXPECT_FALSE(detached.isReadable());
    EXPECT_FALSE(detached.isWritable());
    EXPECT_FALSE(detached.isSeekable());
    EXPECT_EQ(detached.read(b, 4), 0u);
    EXPECT_EQ(detached.readAsync(b, 4), 0u);
    EXPECT_EQ(detached.write(b, 4), 0u);
    EXPECT_EQ(detached.seek(1, 0), 0u);
    EXPECT_EQ(detached.tell(), 0u);
    EXPECT_EQ(detached.getSize(), 0u);
    detached.wait();
    detached.close();
    // A stream that was closed without a file can still be given one. The file is still open from
    // above, so its 5 bytes show at once.
    detached.attach(&file);
    EXPECT_EQ(detached.getSize(), 5u);
}

// --- memory-cached streams ---

TEST(VxMemoryCachedStreamTest, WindowMovesThroughTheFile) {
    TempTree tree;
    const std::string path = tree.path("cache.bin");
    const std::string data = bytes(1000);
    {
        // The window holds 64 bytes against 1000 bytes of data, so reads and writes of this size
        // have to move it many times.
        VxMemoryCachedStream s(path.c_str(), 64);
        EXPECT_TRUE(s.isReadable());
        EXPECT_TRUE(s.isWritable());
        EXPECT_EQ(s.write(data.data(), 1000), 1000u);
        EXPECT_EQ(s.tell(), 1000u);
        EXPECT_EQ(s.getSize(), 1000u);
        EXPECT_TRUE(s.isReadable());  // the file's abilities now

        EXPECT_EQ(s.seek(10, VxStream::ORIGIN_BEGIN), 10u);
        std::string back(500, '\0');
        EXPECT_EQ(s.read(back.data(), 500), 500u);
        EXPECT_EQ(back, data.substr(10, 500));

        // Overwrite across a window edge, then read everything.
        EXPECT_EQ(s.seek(-20, VxStream::ORIGIN_CURRENT), 490u);
        EXPECT_EQ(s.write("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26), 26u);
        EXPECT_EQ(s.getSize(), 1000u);
        EXPECT_EQ(s.seek(0, VxStream::ORIGIN_BEGIN), 0u);
        std::string all(1200, '\0');
        EXPECT_EQ(s.read(all.data(), 1200), 1000u);
        std::string want = data;
        want.replace(490, 26, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        EXPECT_EQ(all.substr(0, 1000), want);

        // A target past the size leaves the position.
        EXPECT_EQ(s.seek(1001, VxStream::ORIGIN_BEGIN), 1000u);
        EXPECT_EQ(s.seek(0, 7), 0u);
        EXPECT_EQ(s.tell(), 1000u);
        s.resize(600);
        EXPECT_EQ(s.getSize(), 600u);
        // Cutting the size pulls the position back with it, from 1000 to 600.
        EXPECT_EQ(s.tell(), 600u);
        EXPECT_EQ(s.seek(10, VxStream::ORIGIN_BEGIN), 10u);  // the window moves; the size stays cut
        EXPECT_EQ(s.getSize(), 600u);
        // Counted from the cut size: 600 - 10 = 590.
        EXPECT_EQ(s.seek(10, VxStream::ORIGIN_END), 590u);
        s.close();
        EXPECT_EQ(s.getSize(), 0u);
        // The file holds the data, the window's bytes only as far as they go.
        EXPECT_EQ(fileText(path).substr(0, 600), want.substr(0, 600));
        // Only an upper bound is checked: the stream's size was cut to 600, but the file may be
        // longer than that.
        EXPECT_LE(fileText(path).size(), 1000u);
    }
}

TEST(VxMemoryCachedStreamTest, WithoutAFileEverythingStaysInTheWindow) {
    VxMemoryCachedStream s;
    const std::string data = bytes(VxMemoryCachedStream::kDefaultWindowSize + 10);
    char b[4];
    EXPECT_EQ(s.read(b, 4), 0u);  // no window yet
    // With no file to move through, a write stops when the window is full and returns the part
    // that fitted, here 10 bytes fewer than asked.
    EXPECT_EQ(s.write(data.data(), static_cast<u32>(data.size())), VxMemoryCachedStream::kDefaultWindowSize);
    EXPECT_EQ(s.getSize(), VxMemoryCachedStream::kDefaultWindowSize);
    EXPECT_EQ(s.seek(5, VxStream::ORIGIN_BEGIN), 5u);
    EXPECT_EQ(s.read(b, 4), 4u);
    EXPECT_EQ(std::memcmp(b, data.data() + 5, 4), 0);
    s.flush();  // nowhere to go
    s.close();

    // A file that cannot be made: the window cannot move.
    TempTree tree;
    VxMemoryCachedStream bad(tree.path("missing/folder/cache.bin").c_str(), 16);
    // The write accepts one window, 16 of the 40 bytes, and the position stays at the end of it.
    EXPECT_EQ(bad.write(data.data(), 40), 16u);
    EXPECT_EQ(bad.tell(), 16u);
}

// --- clipboard streams ---

namespace {

// The clipboard is shared by all tests and outlives each one, so every test starts by emptying it.
class VxClipboardStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closes first, in case an earlier test ended with the clipboard still open.
        platform::clipboard::close();
        ASSERT_TRUE(platform::clipboard::open());
        platform::clipboard::empty();
        platform::clipboard::close();
    }
};

}  // namespace

TEST_F(VxClipboardStreamTest, WriteThenRead) {
    const u32 kText = 1;
    {
        VxClipboardStream w;
        ASSERT_TRUE(w.open(kText, VxClipboardStream::MODE_WRITE));
        EXPECT_TRUE(w.isWritable());
        EXPECT_FALSE(w.isReadable());
        EXPECT_TRUE(platform::clipboard::isOpen());
        const std::string text = bytes(3000);  // grows past the first buffer
        EXPECT_EQ(w.write(text.data(), 3000), 3000u);
        EXPECT_EQ(w.write("end", 3), 3u);
        // While writing, getSize reports the buffer, which is larger than the 3003 bytes written.
        EXPECT_GT(w.getSize(), 3003u);
    }
    // The destructor hands over the data and closes the clipboard; nothing in the block did so
    // explicitly.
    EXPECT_FALSE(platform::clipboard::isOpen());
    {
        VxClipboardStream r;
        ASSERT_TRUE(r.open(kText, VxClipboardStream::MODE_READ));
        EXPECT_EQ(r.getSize(), 3004u);  // the written bytes and the byte after them
        // Filled with 0x55, so the zero expected at index 3003 must have come from the stream.
        std::string back(4000, '\x55');
        EXPECT_EQ(r.read(back.data(), 4000), 3004u);
        EXPECT_EQ(back.substr(0, 3000), bytes(3000));
        EXPECT_EQ(back.substr(3000, 4), std::string("end\0", 4));
        EXPECT_EQ(r.write("x", 1), 0u);

        // A relative move has no limit; reading there gives nothing.
        EXPECT_EQ(r.seek(10000, VxStream::ORIGIN_CURRENT), 13004u);
        EXPECT_EQ(r.read(back.data(), 4), 0u);
        EXPECT_EQ(r.seek(10000, VxStream::ORIGIN_BEGIN), 3004u);
        EXPECT_EQ(r.seek(4, VxStream::ORIGIN_END), 3000u);
        EXPECT_EQ(r.read(back.data(), 10), 4u);

        VxClipboardStream busy;
        EXPECT_FALSE(busy.open(kText, VxClipboardStream::MODE_READ));  // held by r
    }
    // The block above has ended, so these failures come from the absent format and the unknown
    // mode, not from a clipboard still held by r.
    VxClipboardStream absent;
    EXPECT_FALSE(absent.open(99, VxClipboardStream::MODE_READ));
    EXPECT_FALSE(platform::clipboard::isOpen());
    EXPECT_FALSE(absent.open(1, 3));
}

TEST_F(VxClipboardStreamTest, SeekingPastTheBufferThenClosing) {
    {
        VxClipboardStream w;
        ASSERT_TRUE(w.open(2, VxClipboardStream::MODE_WRITE));
        w.write("ab", 2);
        // The position becomes 2 + 5000 = 5002. On closing, the position decides how much is
        // handed over, plus one byte: 5003 in all.
        w.seek(5000, VxStream::ORIGIN_CURRENT);  // far past the buffer
    }
    ASSERT_TRUE(platform::clipboard::open());
    size_t size = 0;
    // The clipboard has to be open for the lock, and the lock is released before it is closed.
    const u8* data = static_cast<const u8*>(platform::clipboard::lock(2, &size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5003u);
    EXPECT_EQ(data[0], 'a');
    EXPECT_EQ(data[1], 'b');
    EXPECT_EQ(data[5002], 0);
    platform::clipboard::unlock(2);
    platform::clipboard::close();

    // Writing replaces what the clipboard held, in every format.
    {
        VxClipboardStream w;
        ASSERT_TRUE(w.open(3, VxClipboardStream::MODE_WRITE));
        w.resize(5000);
        EXPECT_EQ(w.getSize(), 5000u);
        w.write("z", 1);
    }
    // Format 2 came from the first writer and is gone, although the second writer only stored
    // format 3.
    EXPECT_FALSE(platform::clipboard::hasData(2));
    EXPECT_TRUE(platform::clipboard::hasData(3));
}

}  // namespace stream_test
