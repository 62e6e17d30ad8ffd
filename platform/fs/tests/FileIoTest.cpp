#include "platform/fs/FileIo.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace fs = platform::fs;
using testing_fs::TempTree;

namespace {

// The names in the folder other than "." and "..".
int entryCount(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return -1;
    int n = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") ++n;
    }
    closedir(dir);
    return n;
}

}  // namespace

TEST(FileIoTest, ReadFullCollectsPiecesAndStopsAtTheEnd) {
    // A pipe hands the bytes over in the writer's pieces; readFull gathers
    // them until the count or the end.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        for (const char* piece : {"ab", "cde", "f"}) ASSERT_TRUE(fs::writeFull(fds[1], piece, strlen(piece)));
        close(fds[1]);
    });
    char buffer[16] = {};
    EXPECT_EQ(fs::readFull(fds[0], buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(fs::readFull(fds[0], buffer, sizeof buffer), 2);  // the end comes first
    EXPECT_EQ(std::string(buffer, 2), "ef");
    writer.join();
    close(fds[0]);

    EXPECT_EQ(fs::readFull(-1, buffer, 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(fs::writeFull(-1, buffer, 1));
    EXPECT_EQ(errno, EBADF);
}

TEST(FileIoTest, PositionedReadsAndWritesLeaveThePositionAlone) {
    TempTree t;
    ASSERT_TRUE(t.write("f.bin", "0123456789"));
    const int fd = open(t.path("f.bin").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(fs::writeFullAt(fd, "XY", 2, 4));
    char buffer[8] = {};
    EXPECT_EQ(fs::readFullAt(fd, buffer, sizeof buffer, 6), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    std::string all;
    EXPECT_TRUE(fs::readToEnd(fd, all));
    EXPECT_EQ(all, "0123XY6789");
    close(fd);
}

TEST(FileIoTest, ReplaceAtomicallyPutsTheNewFileOrLeavesTheOldOne) {
    TempTree t;
    ASSERT_TRUE(t.write("target", "old"));
    const std::string target = t.path("target");
    const auto write = [](const char* text) {
        return [text](int fd) { return fs::writeFull(fd, text, strlen(text)); };
    };

    EXPECT_TRUE(fs::replaceFileAtomically(target, 0644, fs::Replace::Always, write("new")));
    EXPECT_EQ(t.read("target"), "new");

    // A failing fill leaves the old file and no new one beside it.
    errno = 0;
    EXPECT_FALSE(fs::replaceFileAtomically(target, 0644, fs::Replace::Always, [](int) {
        errno = EIO;
        return false;
    }));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(t.read("target"), "new");

    // Keep-existing leaves a file that is there and drops the new one.
    EXPECT_TRUE(fs::replaceFileAtomically(target, 0644, fs::Replace::KeepExisting, write("other")));
    EXPECT_EQ(t.read("target"), "new");
    EXPECT_TRUE(fs::replaceFileAtomically(t.path("fresh"), 0600, fs::Replace::KeepExisting, write("made")));
    EXPECT_EQ(t.read("fresh"), "made");
    struct stat st;
    ASSERT_EQ(stat(t.path("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entryCount(t.root()), 2);

    // A folder that does not exist: nothing made.
    EXPECT_FALSE(fs::replaceFileAtomically(t.path("none/x"), 0644, fs::Replace::Always, write("x")));
    EXPECT_EQ(errno, ENOENT);
}
