/*
 * Tests file access from path text to bytes on disk. Path cases run from tables and cover the
 * check for doubled separators, the splitting into parts, and the rule that keeps resource paths
 * inside their folder. Sector reads share a fixture whose file ends in a partial sector, so one
 * request can need a head, whole sectors and a tail; an asynchronous read is complete once wait, a
 * later read or close has returned. The remaining tests cover plain modes, failures that end the
 * process, and creation through the type registry. Some tests change process-wide settings such as
 * the current folder or the sector size, and put them back themselves.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxFile.h"
#include "platform/fs/File.h"
#include "testing/TempTree.h"

namespace file_test {

using testing_fs::TempTree;

namespace {

// The helper threads of asynchronous reads may be running: death tests
// start the test program anew instead of forking it.
class ThreadsafeDeathTests {
public:
    ThreadsafeDeathTests() : mBefore(GTEST_FLAG_GET(death_test_style)) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    // Runs on an early return from a failed ASSERT as well, so the style does not leak into later
    // tests.
    ~ThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, mBefore); }

private:
    std::string mBefore;
};

// The i / 256 term moves the pattern on by one in each 256-byte block. Without it all blocks would
// be equal and data from the wrong sector would pass; with it the sectors start with 0, 8 and 16.
std::string bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

}  // namespace

// A doubled separator fails in any mix of slash and backslash, except that a leading pair of
// backslashes passes, even with a third behind it.
TEST(VxFilePathTest, PathCheck) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"a\\b\\c.bin", true},
        {"/tmp/x/y", true},
        {"\\\\server\\share\\f", true},
        {"a//b", false},
        {"a\\/b", false},
        {"a/\\b", false},
        {"a\\\\b", false},
        {"\\\\server\\\\x", false},
        {"\\\\\\x", true},
        {"x//", false},
        {"", true},
        {"a\x82\\\\b", true},  // the first backslash ends a two-byte character
    };
    for (const Case& c : cases) {
        // The buffer starts with text in it so that a refused path has to clear it; output left
        // untouched would fail the comparison with the empty string.
        char out[VxFile::kPathLength] = "junk";
        EXPECT_EQ(VxFile::checkPath(out, c.path), c.ok) << c.path;
        EXPECT_STREQ(out, c.ok ? c.path : "") << c.path;
    }
    char out[VxFile::kPathLength];
    // 259 characters and their terminator fill 260 bytes; one character more is refused rather
    // than cut off.
    EXPECT_FALSE(VxFile::checkPath(out, std::string(260, 'a').c_str()));
    EXPECT_TRUE(VxFile::checkPath(out, std::string(259, 'a').c_str()));
    EXPECT_FALSE(VxFile::checkPath(out, nullptr));
}

// Backslashes and slashes are not equal here. A doubled backslash shrinks to one, while a doubled
// slash becomes two backslashes; likewise a ".." between backslashes removes the folder before it,
// while "data/../x" keeps its ".." and just has its slashes turned. The extension starts at the
// first dot of the file name, so "file.tar.gz" splits into "file" and "tar.gz", and ".hidden" has
// an empty base name. The drive part holds at most two characters in these cases: "abc:" gives
// "ab".
TEST(VxFilePathTest, MakeAbsolutePathNormalisesAndSplits) {
    struct Case {
        const char* in;
        const char* full;
        const char* folder;
        const char* drive;
        const char* file;
        const char* base;
        const char* ext;
    } cases[] = {
        {"C:\\game\\data\\..\\x.bin", "C:\\game\\x.bin", "C:\\game", "C", "x.bin", "x", "bin"},
        {"C:\\game\\a\\\\b", "C:\\game\\a\\b", "C:\\game\\a", "C", "b", "b", ""},
        {"C:\\game\\a//b", "C:\\game\\a\\\\b", "C:\\game\\a\\", "C", "b", "b", ""},
        {"C:\\game\\a\\..\\..\\..\\..\\x", "C:\\x", "C:", "C", "x", "x", ""},  // never above the root
        {"C:\\game\\data/../x", "C:\\game\\data\\..\\x", "C:\\game\\data\\..", "C", "x", "x", ""},
        {"C:/game/file.tar.gz", "C:\\game\\file.tar.gz", "C:\\game", "C", "file.tar.gz", "file", "tar.gz"},
        {"C:\\game\\.hidden", "C:\\game\\.hidden", "C:\\game", "C", ".hidden", "", "hidden"},
        {"C:\\game\\ab..\\x", "C:\\game\\ab..\\x", "C:\\game\\ab..", "C", "x", "x", ""},
        {"abc:\\x", "abc:\\x", "abc:", "ab", "x", "x", ""},
        {"\\\\server\\share\\f.txt", "\\\\server\\share\\f.txt", "\\\\server\\share", "\\\\", "f.txt", "f", "txt"},
        {"/work/game/data\\..\\x.bin", "\\work\\game\\x.bin", "\\work\\game", "", "x.bin", "x", "bin"},
        {"/..\\x", "\\x", "", "", "x", "x", ""},
        // Two-byte characters whose second byte is a backslash stay whole.
        {"C:\\a\\\x82\\\\..\\x", "C:\\a\\x", "C:\\a", "C", "x", "x", ""},
        {"C:\\\x82\\x.y", "C:\\\x82\\x.y", "C:", "C", "\x82\\x.y", "\x82\\x", "y"},
        // UTF-8 text goes byte by byte.
        {"C:\\\xE3\x81\x82\\..\\x", "C:\\x", "C:", "C", "x", "x", ""},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps parts of an earlier path from satisfying the checks.
        VxFilePath p;
        EXPECT_STREQ(makeAbsolutePath(&p, c.in), c.full) << c.in;
        EXPECT_STREQ(p.mFolder, c.folder) << c.in;
        EXPECT_STREQ(p.mDrive, c.drive) << c.in;
        EXPECT_STREQ(p.mFileName, c.file) << c.in;
        EXPECT_STREQ(p.mBaseName, c.base) << c.in;
        EXPECT_STREQ(p.mExtension, c.ext) << c.in;
    }
    VxFilePath p;
    EXPECT_STREQ(makeAbsolutePath(&p, nullptr), "");
    // The input has 303 characters. The result is an empty string, not a shortened path that could
    // name another file, and the file name is empty too.
    EXPECT_STREQ(makeAbsolutePath(&p, ("C:\\" + std::string(300, 'a')).c_str()), "");
    EXPECT_STREQ(p.mFileName, "");
}

TEST(VxFilePathTest, RelativePathsGoBehindTheBaseFolder) {
    TempTree t;
    // The current folder belongs to the whole process, so the old one is kept here and set again
    // at the end, while the temporary tree still exists.
    const std::string before = platform::fs::currentFolder();
    ASSERT_TRUE(VxFile::setCurrentFolder(t.root().c_str()));
    EXPECT_EQ(std::string(VxFile::getCurrentFolder()), t.root());
    VxFilePath p;
    std::string base = t.root();
    // getCurrentFolder gives the root with slashes as it was set, but makeAbsolutePath answers
    // with backslashes, so the expected text needs its separators turned.
    for (char& ch : base)
        if (ch == '/') ch = '\\';
    EXPECT_EQ(std::string(makeAbsolutePath(&p, "data\\..\\x.bin")), base + "\\x.bin");
    EXPECT_EQ(std::string(p.mFolder), base);
    EXPECT_EQ(std::string(makeAbsolutePath(&p, "a\\\\b")), base + "\\a\\b");
    EXPECT_EQ(std::string(makeAbsolutePath(&p, "a//b")), base + "\\a\\\\b");
    char checked[VxFile::kPathLength];
    EXPECT_FALSE(VxFile::checkPath(checked, p.mFullPath));  // fails the check when used

    // A missing folder and an overlong path both fail and leave the current folder as it was.
    EXPECT_FALSE(VxFile::setCurrentFolder(t.path("missing").c_str()));
    EXPECT_FALSE(VxFile::setCurrentFolder(std::string(300, 'a').c_str()));
    EXPECT_EQ(std::string(VxFile::getCurrentFolder()), t.root());
    ASSERT_TRUE(VxFile::setCurrentFolder(before.c_str()));
}

// The rule looks at the text alone. A ".." counts as a whole path component, so "..file" passes,
// yet "a/.." fails although it would end up in the start folder. A leading separator or a colon is
// refused, and so is an empty path.
TEST(VxFilePathTest, ContainedResourcePaths) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"model\\car", true},   {"a/b/c.ext", true},     {"..file", true},      {"a\\.\\b", true},
        {"..\\secret", false},  {"a\\..\\..\\b", false}, {"a/..", false},       {"\\etc\\passwd", false},
        {"/etc/passwd", false}, {"C:\\x", false},        {"cache:temp", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(VxFile::isContainedPath(c.path), c.ok) << c.path;
    EXPECT_FALSE(VxFile::isContainedPath(nullptr));
}

class VxFileSectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three sectors of 2048 bytes and 100 more make 6244 bytes, so the last sector starts at
        // 6144 and is partial. The fixed numbers in the sector tests rest on this layout.
        mData = bytes(3 * VxFile::kSectorSize + 100);
        ASSERT_TRUE(mTree.write("Res/Data.BIN", mData));
        mPath = mTree.root() + "\\res\\data.bin";  // Windows-shaped, other letter case
    }
    TempTree mTree;
    std::string mData;
    std::string mPath;
};

TEST_F(VxFileSectorTest, ReadsAcrossSectors) {
    VxFile f;
    ASSERT_TRUE(f.open(mPath.c_str(), VxFile::MODE_READ_SECTOR));
    EXPECT_EQ(f.getMode(), VxFile::MODE_READ_SECTOR);
    EXPECT_TRUE(f.isAsync());
    EXPECT_TRUE(f.isReadable());
    EXPECT_FALSE(f.isWritable());
    EXPECT_EQ(f.getSize(), mData.size());
    // Reading 5000 bytes from 100 takes 1948 bytes to finish the first sector, one whole sector,
    // and 1004 bytes of the third. Each case starts with a seek, so its outcome does not depend on
    // the one before.
    struct Case {
        u32 position;
        u32 count;
        u32 got;
    } cases[] = {
        {2040, 10, 10},  // straddles two sectors
        {0, 2048, 2048},  // exactly one sector
        {1, 2048, 2048},  // head and tail
        {100, 5000, 5000},  // head, whole sectors, tail
        {2048, 4096, 4096},  // aligned whole sectors
        {6100, 200, 6244 - 6100},  // past the end: only what is left
        {6244, 10, 0},
        {0, 6244, 6244},
    };
    std::vector<char> buf(8192 + 1);
    for (const Case& c : cases) {
        // Each case runs with two neighbouring buffer addresses, at least one of them odd, so
        // sector reads must not rely on an aligned destination.
        for (u32 misalign : {0u, 1u}) {
            // Refilling removes the bytes of the previous round, which could otherwise hide a read
            // that wrote too little.
            std::fill(buf.begin(), buf.end(), '\x55');
            EXPECT_EQ(f.seek(c.position, VxFile::ORIGIN_BEGIN), c.position);
            EXPECT_EQ(f.read(buf.data() + misalign, c.count), c.got) << c.position << "+" << c.count;
            EXPECT_EQ(std::string(buf.data() + misalign, c.got), mData.substr(c.position, c.got));
            EXPECT_EQ(buf[misalign + c.got], '\x55');  // nothing past the count
            EXPECT_EQ(f.tell(), c.position + c.got);
        }
    }
}

TEST_F(VxFileSectorTest, SeeksAreClampedToTheFile) {
    VxFile f;
    ASSERT_TRUE(f.open(mPath.c_str(), VxFile::MODE_READ_SECTOR));
    const u32 size = f.getSize();
    EXPECT_EQ(f.seek(size + 500, VxFile::ORIGIN_BEGIN), size);  // past the end
    char c;
    EXPECT_EQ(f.read(&c, 1), 0u);
    EXPECT_EQ(f.seek(10, VxFile::ORIGIN_BEGIN), 10u);
    EXPECT_EQ(f.seek(100, VxFile::ORIGIN_CURRENT), 110u);
    // In 32 bits 110 + 0xFFFFFFF0 wraps round to 94. The clamp has to allow for that and still end
    // at the file size.
    EXPECT_EQ(f.seek(0xFFFFFFF0u, VxFile::ORIGIN_CURRENT), size);
    // From the end the offset counts backwards: 4 means four bytes before the end, and an offset
    // beyond the file size stops at 0.
    EXPECT_EQ(f.seek(4, VxFile::ORIGIN_END), size - 4);
    EXPECT_EQ(f.seek(size, VxFile::ORIGIN_END), 0u);
    EXPECT_EQ(f.seek(size + 1, VxFile::ORIGIN_END), 0u);
    EXPECT_EQ(f.seek(10, 0), 0u);  // unknown origin
    EXPECT_EQ(f.seek(10, 4), 0u);
    EXPECT_EQ(f.tell(), 0u);
}

TEST_F(VxFileSectorTest, ReadAsyncCompletesOnWait) {
    VxFile f;
    ASSERT_TRUE(f.open(mPath.c_str(), VxFile::MODE_READ_SECTOR));
    std::vector<char> buf(mData.size() + 1, 0);
    f.seek(5, VxFile::ORIGIN_BEGIN);
    // The 6239 bytes split into a head of 2043, two whole sectors of 4096 together, and a tail of
    // 100.
    const u32 n = static_cast<u32>(mData.size()) - 5;
    // The count comes back and the position moves on before the whole sectors have to be there.
    // The buffer must stay alive and unread in its middle part until wait, another read or close
    // has returned.
    EXPECT_EQ(f.readAsync(buf.data() + 1, n), n);
    EXPECT_EQ(f.tell(), mData.size());
    // The partial first and last sectors are there at once.
    EXPECT_EQ(std::string(buf.data() + 1, 2043), mData.substr(5, 2043));
    EXPECT_EQ(std::string(buf.data() + 1 + 2043 + 4096, 100), mData.substr(6144, 100));
    EXPECT_TRUE(f.wait());
    EXPECT_FALSE(f.isReadPending());
    EXPECT_EQ(std::string(buf.data() + 1, n), mData.substr(5));
    EXPECT_TRUE(f.wait());  // nothing pending

    // The next read waits for a pending one itself.
    f.seek(0, VxFile::ORIGIN_BEGIN);
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_EQ(f.readAsync(buf.data(), 4096), 4096u);
    char tail[10];
    // The position already stands at 4096 from the asynchronous read, so these ten bytes follow it
    // directly.
    EXPECT_EQ(f.read(tail, 10), 10u);
    EXPECT_EQ(std::string(buf.data(), 4096), mData.substr(0, 4096));
    EXPECT_EQ(std::string(tail, 10), mData.substr(4096, 10));

    // Closing with a read in flight waits for it.
    EXPECT_EQ(f.seek(0, VxFile::ORIGIN_BEGIN), 0u);
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_EQ(f.readAsync(buf.data(), 6144), 6144u);
    f.close();
    EXPECT_EQ(std::string(buf.data(), 6144), mData.substr(0, 6144));
    EXPECT_EQ(f.getMode(), VxFile::MODE_CLOSED);
}

TEST_F(VxFileSectorTest, ShortReadsAreReportedNotTakenAsData) {
    VxFile f;
    ASSERT_TRUE(f.open(mPath.c_str(), VxFile::MODE_READ_SECTOR));
    ASSERT_EQ(f.getSize(), mData.size());
    // The file shrinks after opening: the size taken at opening is stale.
    ASSERT_EQ(truncate(mTree.path("Res/Data.BIN").c_str(), 3000), 0);
    std::vector<char> buf(mData.size(), 0);
    // The request covers the 6244 bytes known from opening, but 3000 exist. The count and the
    // position follow what really arrived, and the error is set.
    EXPECT_EQ(f.read(buf.data(), static_cast<u32>(mData.size())), 3000u);
    EXPECT_NE(f.getLastError(), 0u);
    EXPECT_EQ(std::string(buf.data(), 3000), mData.substr(0, 3000));
    EXPECT_EQ(f.tell(), 3000u);

    EXPECT_EQ(f.seek(2040, VxFile::ORIGIN_BEGIN), 2040u);
    // Only 3000 - 2040 = 960 bytes remain: 8 from the first sector and 952 from the second.
    EXPECT_EQ(f.read(buf.data(), 2000), 960u);  // head read, tail short
    // The seek succeeds because it is clamped to the size taken at opening, not to the 3000 bytes
    // now on disk.
    EXPECT_EQ(f.seek(3500, VxFile::ORIGIN_BEGIN), 3500u);
    EXPECT_EQ(f.read(buf.data(), 100), 0u);  // head sector beyond the data

    // The middle of an asynchronous read comes up short: wait says so.
    ASSERT_EQ(truncate(mTree.path("Res/Data.BIN").c_str(), 1000), 0);
    EXPECT_EQ(f.seek(0, VxFile::ORIGIN_BEGIN), 0u);
    // The full count is returned although the file has 1000 bytes, so this result alone does not
    // prove that data arrived; callers have to look at wait.
    EXPECT_EQ(f.readAsync(buf.data(), 4096), 4096u);
    EXPECT_FALSE(f.wait());
    EXPECT_NE(f.getLastError(), 0u);
}

TEST_F(VxFileSectorTest, LargeSectorsFallBackToPlainReads) {
    platform::fs::overrideSectorSize(4096);
    VxFile f;
    ASSERT_TRUE(f.open(mPath.c_str(), VxFile::MODE_READ_SECTOR));
    // The sector size matters while opening, since the mode is settled there, so the process-wide
    // override can end before the reads.
    platform::fs::overrideSectorSize(0);
    EXPECT_EQ(f.getMode(), VxFile::MODE_READ);
    EXPECT_FALSE(f.isAsync());
    std::vector<char> buf(mData.size());
    // In plain mode the same pair of calls works too: readAsync delivers the data and wait
    // succeeds, so a caller need not ask which mode it got.
    EXPECT_EQ(f.readAsync(buf.data(), 100), 100u);
    EXPECT_TRUE(f.wait());
    EXPECT_EQ(std::string(buf.data(), 100), mData.substr(0, 100));
    platform::fs::overrideSectorSize(2048);
    // The object is still open from before and is opened anew. With 2048-byte sectors the
    // requested sector mode is kept.
    ASSERT_TRUE(f.open(mPath.c_str(), VxFile::MODE_READ_SECTOR));
    platform::fs::overrideSectorSize(0);
    EXPECT_EQ(f.getMode(), VxFile::MODE_READ_SECTOR);
}

TEST(VxFileTest, MissingFiles) {
    TempTree t;
    const std::string missing = t.path("none.bin");
    VxFile f;
    EXPECT_FALSE(f.tryOpen(missing.c_str(), VxFile::MODE_READ));
    // Error 2 is ENOENT on Linux. It can be read from the object and from the static call alike.
    EXPECT_EQ(f.getLastError(), 2u);
    EXPECT_EQ(VxFile::getLastSystemError(), 2u);
    EXPECT_EQ(f.getMode(), VxFile::MODE_CLOSED);
    EXPECT_FALSE(f.tryOpen(missing.c_str(), VxFile::MODE_READ_SECTOR));
    // The create mode would make a file if the doubled slash got through, which is why the next
    // line looks for one.
    EXPECT_FALSE(f.tryOpen((t.root() + "//x").c_str(), VxFile::MODE_WRITE_CREATE));  // refused path
    EXPECT_FALSE(t.exists("x"));
    EXPECT_FALSE(f.tryOpen(t.path("x").c_str(), 23));
    // Linux lets a folder be opened for reading, so a successful system call is not enough here.
    EXPECT_FALSE(f.tryOpen(t.root().c_str(), VxFile::MODE_READ));  // a folder
}

// The death tests make nothing on disk: the threadsafe style runs the test
// body again in the child, which ends without cleaning up.
TEST(VxFileTest, FailuresOutsideTheSectorModeAreFatal) {
    ThreadsafeDeathTests style;
    const char* missing = "/qel-missing-folder/none.bin";
    VxFile f;
    EXPECT_EXIT(f.open(missing, VxFile::MODE_READ), ::testing::ExitedWithCode(1),
                "Failed open file\\. /qel-missing-folder/none\\.bin 2");
    // A constructor has no result to report failure with, so it ends the process even in the
    // sector mode.
    EXPECT_EXIT(VxFile(missing, VxFile::MODE_READ_SECTOR), ::testing::ExitedWithCode(1),
                "Failed open file\\. /qel-missing-folder/none\\.bin 2");
    char buf[1];
    ASSERT_TRUE(f.open("/dev/null", VxFile::MODE_READ));
    // Error 9 is EBADF, which the system gives for writing through a read-only descriptor or
    // reading through a write-only one. The device /dev/null can be opened either way without
    // making a file.
    EXPECT_EXIT(f.write("x", 1), ::testing::ExitedWithCode(1), "Failed open file\\. /dev/null 9");
    ASSERT_TRUE(f.open("/dev/null", VxFile::MODE_WRITE_OPEN));
    EXPECT_EXIT(f.read(buf, 1), ::testing::ExitedWithCode(1), "Failed open file\\. /dev/null 9");
}

TEST(VxFileTest, WriteModes) {
    TempTree t;
    ASSERT_TRUE(t.write("f.bin", "0123456789"));
    const std::string path = t.path("F.BIN");
    struct Case {
        s32 mode;
        u32 sizeAfterOpen;
        bool readable;
    } cases[] = {
        {VxFile::MODE_WRITE_CREATE, 0, false},
        {VxFile::MODE_WRITE_OPEN, 10, false},
        {VxFile::MODE_READ_WRITE_CREATE, 0, true},
        {VxFile::MODE_READ_WRITE_OPEN, 10, true},
    };
    for (const Case& c : cases) {
        // The round before has changed the file, so each mode starts again from the same ten
        // bytes.
        ASSERT_TRUE(t.write("f.bin", "0123456789"));
        VxFile f(path.c_str(), c.mode);
        EXPECT_EQ(f.getMode(), c.mode);
        EXPECT_TRUE(f.isWritable());
        EXPECT_EQ(f.isReadable(), c.readable);
        EXPECT_FALSE(f.isAsync());
        EXPECT_EQ(f.getSize(), c.sizeAfterOpen);
        EXPECT_EQ(f.write("abc", 3), 3u);
        EXPECT_EQ(f.tell(), 3u);
        f.close();
        // The create modes empty the file, which leaves "abc". The open modes keep it and
        // overwrite from the start, so "0123456789" becomes "abc3456789".
        EXPECT_EQ(t.read("f.bin"), c.sizeAfterOpen ? "abc3456789" : "abc");
    }
    VxFile f;
    // This mode keeps an existing file but also makes a missing one.
    ASSERT_TRUE(f.open(t.path("new.bin").c_str(), VxFile::MODE_WRITE_OPEN));
    f.close();
    EXPECT_TRUE(t.exists("new.bin"));
}

TEST(VxFileTest, PlainReadSeekAndLength) {
    TempTree t;
    ASSERT_TRUE(t.write("f.bin", "0123456789"));
    VxFile f;
    ASSERT_TRUE(f.open(t.path("f.bin").c_str(), VxFile::MODE_READ_WRITE_OPEN));
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(f.seek(3, VxFile::ORIGIN_CURRENT), 7u);
    EXPECT_EQ(f.seek(100, VxFile::ORIGIN_CURRENT), 10u);  // clamped to the file
    EXPECT_EQ(f.seek(2, VxFile::ORIGIN_END), 8u);
    EXPECT_EQ(f.seek(20, VxFile::ORIGIN_END), 0u);
    EXPECT_EQ(f.seek(4, VxFile::ORIGIN_BEGIN), 4u);
    // An unknown origin returns 0 without moving, so the 0 must not be taken for the new position:
    // tell still gives 4.
    EXPECT_EQ(f.seek(4, 9), 0u);
    EXPECT_EQ(f.tell(), 4u);
    EXPECT_EQ(f.read(buf, 16), 6u);  // short at the end: not a failure
    EXPECT_TRUE(f.setLength(5));
    EXPECT_EQ(f.getSize(), 5u);
    // Shortening the file does not pull the position back; it stays at 10, beyond the new end at
    // 5.
    EXPECT_EQ(f.tell(), 10u);
    EXPECT_TRUE(f.setLength(12));
    EXPECT_EQ(f.getSize(), 12u);
    f.close();
    // Growing from 5 to 12 bytes adds seven zero bytes. They are built by count because a string
    // literal would end at the first one.
    EXPECT_EQ(t.read("f.bin"), std::string("01234") + std::string(7, '\0'));

    ASSERT_TRUE(f.open(t.path("f.bin").c_str(), VxFile::MODE_READ));
    // Refused with a result here, unlike a write in read mode, which ends the process.
    EXPECT_FALSE(f.setLength(1));
    EXPECT_FALSE(f.isWritable());
}

TEST(VxFileTest, RegisteredUnderTheRoot) {
    const VxDTI* dti = VxDTI::findByName("VxFile");
    ASSERT_NE(dti, nullptr);
    EXPECT_EQ(dti->getParent(), &VxObject::DTI);
    // An object made by name starts closed and answers size and position with 0. The caller owns
    // it, hence the delete at the end.
    VxObject* o = dti->newInstance();
    ASSERT_NE(o, nullptr);
    VxFile* f = o->as<VxFile>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getMode(), VxFile::MODE_CLOSED);
    EXPECT_EQ(f->getSize(), 0u);
    EXPECT_EQ(f->tell(), 0u);
    delete f;
}

}  // namespace file_test
