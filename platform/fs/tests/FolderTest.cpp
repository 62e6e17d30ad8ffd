/*
 * Tests the folder functions on real files in a temporary tree, mostly by naming things in another
 * letter case than on disk and checking which file was touched. Each test builds its own tree, and
 * its steps depend on each other: later checks rely on what earlier calls created, moved or
 * removed. The last test also changes the current folder and the environment, which belong to the
 * whole process, and puts them back at the end.
 */
#include "platform/fs/Folder.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

namespace fs = platform::fs;
using testing_fs::TempTree;

TEST(FolderTest, ExistsAndKinds) {
    TempTree t;
    ASSERT_TRUE(t.write("Data/File.txt", "x"));
    // Backslash, folder and extension all differ from the disk, so this passes only through the
    // lookup without regard to case.
    EXPECT_TRUE(fs::exists(t.path("data\\file.TXT").c_str()));
    EXPECT_TRUE(fs::exists(t.path("DATA").c_str()));
    EXPECT_TRUE(fs::isFolder(t.path("data").c_str()));
    EXPECT_FALSE(fs::isFolder(t.path("data/file.txt").c_str()));
    EXPECT_FALSE(fs::exists(t.path("data/other").c_str()));
    EXPECT_FALSE(fs::exists(""));
    EXPECT_FALSE(fs::exists(nullptr));
}

TEST(FolderTest, CopyReplacesAndKeepsTheTargetOnFailure) {
    TempTree t;
    ASSERT_TRUE(t.write("src.bin", "new contents"));
    ASSERT_TRUE(t.write("dst.bin", "old"));
    // A fixed moment in 2001 cannot be confused with the time of the copy, so finding it on the
    // target proves that it was carried over.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, t.path("src.bin").c_str(), times, 0), 0);

    EXPECT_TRUE(fs::copyFile(t.path("SRC.bin").c_str(), t.path("DST.BIN").c_str()));
    EXPECT_EQ(t.read("dst.bin"), "new contents");
    // The copy went into dst.bin and did not create a second file in the caller's spelling.
    EXPECT_FALSE(t.exists("DST.BIN"));
    struct stat st;
    ASSERT_EQ(stat(t.path("dst.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    EXPECT_TRUE(fs::copyFile(t.path("src.bin").c_str(), t.path("fresh.bin").c_str()));
    EXPECT_EQ(t.read("fresh.bin"), "new contents");

    // The source is opened before anything is written, so a missing one leaves the target
    // untouched.
    EXPECT_FALSE(fs::copyFile(t.path("missing").c_str(), t.path("dst.bin").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(t.read("dst.bin"), "new contents");
    ASSERT_TRUE(t.mkdirs("dir"));
    // Opening the folder succeeds; the check of its kind is what refuses it.
    EXPECT_FALSE(fs::copyFile(t.path("dir").c_str(), t.path("dst.bin").c_str()));
    EXPECT_EQ(t.read("dst.bin"), "new contents");

    // Nothing but the files themselves is left behind.
    fs::FolderScan scan;
    // The second star also takes names with something added after ".bin", so a leftover of that
    // shape would show up in the list.
    ASSERT_TRUE(scan.open((t.root() + "/*.bin*").c_str()));
    fs::FolderEntry e;
    std::vector<std::string> names;
    while (scan.next(e)) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"dst.bin", "fresh.bin", "src.bin"}));
}

TEST(FolderTest, MoveRefusesAnExistingTarget) {
    TempTree t;
    ASSERT_TRUE(t.write("a.txt", "a"));
    ASSERT_TRUE(t.write("b.txt", "b"));
    // "B.TXT" resolves to b.txt, a different file from a.txt, so the move is refused where a plain
    // rename would have made a second file.
    EXPECT_FALSE(fs::moveFile(t.path("a.txt").c_str(), t.path("B.TXT").c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(t.read("b.txt"), "b");
    EXPECT_TRUE(fs::moveFile(t.path("a.txt").c_str(), t.path("sub.txt").c_str()));
    EXPECT_EQ(t.read("sub.txt"), "a");
    // Renaming to another letter case of the same name.
    EXPECT_TRUE(fs::moveFile(t.path("sub.txt").c_str(), t.path("SUB.txt").c_str()));
    EXPECT_TRUE(t.exists("SUB.txt"));
    EXPECT_FALSE(t.exists("sub.txt"));
    EXPECT_FALSE(fs::moveFile(t.path("missing").c_str(), t.path("x").c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FolderTest, CreateDeleteAndRemove) {
    TempTree t;
    EXPECT_TRUE(fs::createFolder(t.path("Made").c_str()));
    // Linux would allow "made" beside "Made"; the refusal comes from createFolder's own lookup.
    EXPECT_FALSE(fs::createFolder(t.path("made").c_str()));
    EXPECT_EQ(errno, EEXIST);
    // The parent is found as "Made", while "inner" is new and keeps its spelling.
    EXPECT_TRUE(fs::createFolder(t.path("MADE/inner").c_str()));
    EXPECT_TRUE(t.exists("Made/inner"));
    // Only the last folder is created, so a missing parent is a failure.
    EXPECT_FALSE(fs::createFolder(t.path("none/inner").c_str()));

    ASSERT_TRUE(t.write("Made/f.txt", "x"));
    EXPECT_FALSE(fs::deleteFile(t.path("made/inner").c_str()));
    EXPECT_EQ(errno, EISDIR);
    // The folder still holds inner and f.txt; both have to go before the removal further down
    // succeeds.
    EXPECT_FALSE(fs::removeFolder(t.path("made").c_str()));  // not empty
    EXPECT_TRUE(fs::deleteFile(t.path("made/F.TXT").c_str()));
    // The same call again finds nothing and fails.
    EXPECT_FALSE(fs::deleteFile(t.path("made/F.TXT").c_str()));
    EXPECT_TRUE(fs::removeFolder(t.path("made/INNER").c_str()));
    EXPECT_TRUE(fs::removeFolder(t.path("made").c_str()));
    EXPECT_FALSE(t.exists("Made"));
}

TEST(FolderTest, ScansWithPatternInOrderWithAttributes) {
    TempTree t;
    ASSERT_TRUE(t.write("Res/b.ARC", "12345"));
    ASSERT_TRUE(t.write("Res/A.arc", "1"));
    ASSERT_TRUE(t.write("Res/c.txt", "1"));
    ASSERT_TRUE(t.write("Res/.hidden.arc", ""));
    // A folder whose name fits the pattern is listed like a file, but with size 0.
    ASSERT_TRUE(t.mkdirs("Res/sub.arc"));
    // Clears every write bit, which is what readOnly reports.
    ASSERT_EQ(chmod(t.path("Res/A.arc").c_str(), 0444), 0);

    fs::FolderScan scan;
    ASSERT_TRUE(scan.open(t.path("res\\*.arc").c_str()));
    std::vector<fs::FolderEntry> got;
    fs::FolderEntry e;
    while (scan.next(e)) got.push_back(e);
    // Asking again after the end stays false and does not start over.
    EXPECT_FALSE(scan.next(e));
    ASSERT_EQ(got.size(), 4u);
    // A dot sorts before the letters, and "A.arc" before "b.ARC" because case is ignored. c.txt
    // does not match, which leaves four entries.
    EXPECT_EQ(got[0].name, ".hidden.arc");
    EXPECT_TRUE(got[0].hidden);
    EXPECT_EQ(got[1].name, "A.arc");
    EXPECT_TRUE(got[1].readOnly);
    EXPECT_TRUE(got[1].regular);
    EXPECT_EQ(got[2].name, "b.ARC");
    EXPECT_EQ(got[2].size, 5u);
    EXPECT_FALSE(got[2].readOnly);
    EXPECT_EQ(got[3].name, "sub.arc");
    EXPECT_TRUE(got[3].folder);
    EXPECT_EQ(got[3].size, 0u);
    const int64_t now = time(nullptr);
    // A minute of slack allows for a slow run and for clocks that differ slightly.
    EXPECT_LE(std::llabs(got[2].lastWrite - now), 60);
    EXPECT_LE(std::llabs(got[2].creation - now), 60);

    // Opening again without close replaces the finished scan.
    ASSERT_TRUE(scan.open(t.path("res/*").c_str()));
    std::vector<std::string> names;
    while (scan.next(e)) names.push_back(e.name);
    // "." is the beginning of "..", so it comes first, and the second dot sorts before the 'h' of
    // ".hidden.arc".
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".hidden.arc", "A.arc", "b.ARC", "c.txt", "sub.arc"}));

    // The folder can be read but nothing matches, which also counts as a failed open.
    EXPECT_FALSE(scan.open(t.path("res/*.none").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(scan.open(t.path("nowhere/*").c_str()));
    EXPECT_FALSE(scan.isOpen());

    fs::FolderEntry one;
    ASSERT_TRUE(fs::describe(t.path("res/B.arc").c_str(), one));
    // The name comes from the disk, not from the "B.arc" that was asked for.
    EXPECT_EQ(one.name, "b.ARC");
    EXPECT_EQ(one.size, 5u);
    EXPECT_FALSE(fs::describe(t.path("res/none").c_str(), one));
}

TEST(FolderTest, CurrentAndApplicationDataFolders) {
    TempTree t;
    ASSERT_TRUE(t.mkdirs("Work"));
    // Remembered because the current folder is shared by the whole process; it is restored before
    // the tree goes away.
    const std::string before = fs::currentFolder();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(fs::setCurrentFolder(t.path("work").c_str()));
    char real[4096];
    // The system reports the current folder with links resolved, so the expected path has to be
    // resolved too, in case the temporary folder lies behind a link.
    ASSERT_NE(realpath(t.path("Work").c_str(), real), nullptr);
    EXPECT_EQ(fs::currentFolder(), real);
    EXPECT_FALSE(fs::setCurrentFolder(t.path("none").c_str()));
    ASSERT_TRUE(fs::setCurrentFolder(before.c_str()));

    const char* oldXdg = getenv("XDG_DATA_HOME");
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(fs::localAppDataFolder(), "/data/home");
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    // The slash at the end must not lead to "/home/user//.local/share".
    setenv("HOME", "/home/user/", 1);
    EXPECT_EQ(fs::localAppDataFolder(), "/home/user/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::localAppDataFolder(), "/home/user/.local/share");
    // A variable that was unset before must end up unset, not empty. XDG_DATA_HOME already is at
    // this point, so only HOME needs the second branch.
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}
