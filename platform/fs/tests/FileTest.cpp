/*
 * Tests File and AsyncRead on real files in a temporary tree: how each creation mode treats
 * existing and missing files, where the file position stands after each call, and how background
 * reads are started, collected and destroyed. The last test covers the sector size query and its
 * process-wide override. Expected numbers follow from the data each test writes, so changing a
 * size or a text means working through the later checks again.
 */
#include "platform/fs/File.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::fs::AsyncRead;
using platform::fs::File;
using testing_fs::TempTree;

namespace {

std::string pattern(size_t n) {
    std::string s(n, '\0');
    // The values begin 7, 138, 13. As 131 is odd, all 256 byte values occur before the sequence
    // repeats, so data landing one byte off does not compare equal.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return s;
}

}  // namespace

TEST(FileTest, CreationRules) {
    TempTree t;
    File f;
    // A failed open must leave the object closed with the reason in error().
    EXPECT_FALSE(f.open(t.path("missing").c_str(), File::kRead, File::Creation::OpenExisting));
    EXPECT_EQ(f.error(), ENOENT);
    EXPECT_FALSE(f.isOpen());

    ASSERT_TRUE(t.write("a.bin", "hello"));
    ASSERT_TRUE(f.open(t.path("a.bin").c_str(), File::kWrite, File::Creation::OpenAlways));
    EXPECT_EQ(f.size(), 5);
    // f is still open from the step before; open has to let go of the old file by itself. The name
    // differs from the one on disk only in case.
    ASSERT_TRUE(f.open(t.path("A.BIN").c_str(), File::kWrite, File::Creation::CreateAlways));
    EXPECT_EQ(f.size(), 0);  // the existing file, truncated
    f.close();
    // Shows that a.bin was truncated and no second file was made under the other spelling.
    EXPECT_FALSE(t.exists("A.BIN"));

    ASSERT_TRUE(f.open(t.path("new.bin").c_str(), File::kRead | File::kWrite, File::Creation::OpenAlways));
    EXPECT_TRUE(t.exists("new.bin"));

    ASSERT_TRUE(t.mkdirs("folder"));
    // The system lets a folder be opened for reading, so the expected EISDIR calls for a check of
    // the file's kind.
    EXPECT_FALSE(f.open(t.path("folder").c_str(), File::kRead, File::Creation::OpenExisting));
    EXPECT_EQ(f.error(), EISDIR);
    // CreateAlways makes the file but not the folders above it.
    EXPECT_FALSE(f.open(t.path("nofolder/x").c_str(), File::kWrite, File::Creation::CreateAlways));
    EXPECT_EQ(f.error(), ENOENT);
}

TEST(FileTest, ReadsWritesSeeksAndTruncates) {
    TempTree t;
    File f;
    ASSERT_TRUE(f.open(t.path("rw.bin").c_str(), File::kRead | File::kWrite, File::Creation::CreateAlways));
    EXPECT_EQ(f.write("0123456789", 10), 10);
    EXPECT_EQ(f.seek(0, SEEK_CUR), 10);
    // From here the position goes to 2, the read of 4 takes it to 6, readAt leaves it there, and
    // the next read gets the 4 bytes up to 10.
    EXPECT_EQ(f.seek(2, SEEK_SET), 2);
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "2345");
    EXPECT_EQ(f.readAt(buf, 3, 7), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f.seek(0, SEEK_CUR), 6);  // readAt leaves the position
    EXPECT_EQ(f.read(buf, 16), 4);  // short at the end
    // Starting beyond the end gives 0 bytes, not an error.
    EXPECT_EQ(f.readAt(buf, 4, 100), 0);
    EXPECT_TRUE(f.truncate(3));
    EXPECT_EQ(f.size(), 3);
    // Truncating to 3 does not pull the position back, so it now lies past the end.
    EXPECT_EQ(f.seek(0, SEEK_CUR), 10);
    f.close();
    EXPECT_EQ(t.read("rw.bin"), "012");

    File r;
    ASSERT_TRUE(r.open(t.path("rw.bin").c_str(), File::kRead, File::Creation::OpenExisting));
    EXPECT_EQ(r.write("x", 1), -1);
    EXPECT_EQ(r.error(), EBADF);
}

TEST(FileTest, AsyncReadsCompleteIntoTheBuffer) {
    TempTree t;
    // The odd 17 bytes keep the length from being a multiple of any sector size.
    const std::string data = pattern(3 * 1024 * 1024 + 17);
    ASSERT_TRUE(t.write("big.bin", data));
    File f;
    ASSERT_TRUE(f.open(t.path("big.bin").c_str(), File::kRead, File::Creation::OpenExisting));

    std::vector<char> buf(data.size());
    AsyncRead r;
    // Offset, length and buffer address are all shifted by one, so the read has to cope without
    // alignment.
    ASSERT_TRUE(r.start(f, buf.data() + 1, data.size() - 1, 1));
    // One at a time, whether the first is still running or already done: its
    // result stays until wait() collects it.
    EXPECT_FALSE(r.start(f, buf.data(), 1, 0));
    while (r.isPending()) std::this_thread::yield();
    // The read has finished but is not collected, and a new start is still refused.
    EXPECT_FALSE(r.start(f, buf.data(), 1, 0));
    EXPECT_EQ(r.wait(), static_cast<int64_t>(data.size() - 1));
    EXPECT_FALSE(r.isPending());
    EXPECT_EQ(std::string(buf.data() + 1, data.size() - 1), data.substr(1));
    EXPECT_EQ(r.wait(), static_cast<int64_t>(data.size() - 1));  // collected: the last result again

    // Past the end: short.
    ASSERT_TRUE(r.start(f, buf.data(), 100, data.size() - 10));
    // Only 10 bytes remain after the offset, so the count falls short of the 100 asked for.
    EXPECT_EQ(r.wait(), 10);

    // Many at once, each into its own part.
    std::vector<std::unique_ptr<AsyncRead>> reads;
    // 3145745 / 8 gives 393218, so the eight parts cover 3145744 bytes and the last byte is left
    // out of the comparison.
    const size_t part = data.size() / 8;
    // Clears the result of the first read, which would otherwise satisfy the comparison below.
    std::fill(buf.begin(), buf.end(), 0);
    for (size_t i = 0; i < 8; ++i) {
        reads.push_back(std::make_unique<AsyncRead>());
        ASSERT_TRUE(reads.back()->start(f, buf.data() + i * part, part, i * part));
    }
    for (auto& r8 : reads) EXPECT_EQ(r8->wait(), static_cast<int64_t>(part));
    EXPECT_EQ(std::string(buf.data(), 8 * part), data.substr(0, 8 * part));
    reads.clear();

    // A failed read reports its error.
    File w;
    ASSERT_TRUE(w.open(t.path("w.bin").c_str(), File::kWrite, File::Creation::CreateAlways));
    // The file is open for writing only. Starting still succeeds, and the failure arrives through
    // wait() and error().
    ASSERT_TRUE(r.start(w, buf.data(), 10, 0));
    EXPECT_EQ(r.wait(), -1);
    EXPECT_EQ(r.error(), EBADF);

    File closed;
    // A file that is not open is refused at the start, with nothing to wait for.
    EXPECT_FALSE(r.start(closed, buf.data(), 10, 0));
}

TEST(FileTest, DestroyingAPendingReadWaitsForIt) {
    TempTree t;
    const std::string data = pattern(8 * 1024 * 1024);
    ASSERT_TRUE(t.write("big.bin", data));
    File f;
    ASSERT_TRUE(f.open(t.path("big.bin").c_str(), File::kRead, File::Creation::OpenExisting));
    std::vector<char> buf(data.size());
    {
        // The inner block ends the read's life while the file and buffer are still alive. The
        // destructor has to wait, or the comparison below could see a buffer that is only partly
        // filled. The 8 MiB make it likely that the read is still running at that point.
        AsyncRead r;
        ASSERT_TRUE(r.start(f, buf.data(), buf.size(), 0));
    }
    EXPECT_EQ(std::string(buf.data(), buf.size()), data);
}

TEST(FileTest, SectorSize) {
    TempTree t;
    const uint32_t s = platform::fs::volumeSectorSize(t.root().c_str());
    EXPECT_GE(s, 512u);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 4608 & 4607
    // is 4096.
    EXPECT_EQ(s & (s - 1), 0u);
    // A path that does not exist gives 512 instead of an error.
    EXPECT_EQ(platform::fs::volumeSectorSize(t.path("missing/x").c_str()), 512u);
    platform::fs::overrideSectorSize(4096);
    EXPECT_EQ(platform::fs::volumeSectorSize(t.root().c_str()), 4096u);
    // The override outlives the object under test, so 0 has to switch it off again before other
    // tests ask for the size.
    platform::fs::overrideSectorSize(0);
    EXPECT_EQ(platform::fs::volumeSectorSize(t.root().c_str()), s);
}
