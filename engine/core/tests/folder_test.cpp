/*
 * Tests folder work on a temporary tree: searching by pattern, deleting, creating, copying and
 * moving, the application data folder, and the properties of a found entry. A search lives in one
 * info object: a call with a pattern starts it and fills in the first match, and calls without one
 * step on until they return false. Many paths are spelled with backslashes or other letter case
 * than on disk, so the tests also check that such names find the real entry.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/VxFile.h"
#include "engine/core/VxPropertyList.h"
#include "testing/TempTree.h"

namespace folder_test {

using testing_fs::TempTree;

namespace {

// Holds copies, because the info object behind a search is filled anew for each entry.
struct Seen {
    std::string name;
    u32 attr;
    u64 size;
    std::string type;
};

std::vector<Seen> list(const std::string& pattern) {
    std::vector<Seen> out;
    VxFile::FileInfo info;
    // The call with the pattern already delivers the first match, so the entry is stored before
    // the search steps on.
    if (info.findNext(pattern.c_str())) {
        do {
            out.push_back({info.mName.getText(), info.mAttr, info.mSize, info.getType()});
        } while (info.findNext());
    }
    return out;
}

}  // namespace

TEST(VxFolderTest, EnumeratesWithPatternAndAttributes) {
    TempTree t;
    ASSERT_TRUE(t.write("res/a.tar.gz", "12345"));
    ASSERT_TRUE(t.write("res/Model.MOD", "1"));
    ASSERT_TRUE(t.write("res/.hidden", ""));
    ASSERT_TRUE(t.write("res/plain", "xy"));
    ASSERT_TRUE(t.write("res/locked.bin", "z"));
    ASSERT_TRUE(t.mkdirs("res/Sub.dir"));
    // Mode 0444 takes away write permission, which must show as the read-only attribute in place
    // of the normal one.
    ASSERT_EQ(chmod(t.path("res/locked.bin").c_str(), 0444), 0);
    using Info = VxFile::FileInfo;

    // The eight entries are the six made above plus "." and "..". They come sorted without regard
    // to case: "Model.MOD" stands between "locked.bin" and "plain", while byte order would put it
    // before "a.tar.gz".
    const std::vector<Seen> all = list(t.root() + "\\RES\\*");
    ASSERT_EQ(all.size(), 8u);
    struct Want {
        const char* name;
        u32 attr;
        u64 size;
        const char* type;
    } want[] = {
        {".", Info::ATTR_FOLDER | Info::ATTR_HIDDEN, 0, "Folder"},
        {"..", Info::ATTR_FOLDER | Info::ATTR_HIDDEN, 0, "Folder"},
        {".hidden", Info::ATTR_HIDDEN, 0, ""},
        {"a.tar.gz", Info::ATTR_NORMAL, 5, "tar.gz"},
        {"locked.bin", Info::ATTR_READONLY, 1, "bin"},
        {"Model.MOD", Info::ATTR_NORMAL, 1, "MOD"},
        {"plain", Info::ATTR_NORMAL, 2, ""},
        {"Sub.dir", Info::ATTR_FOLDER, 0, "Folder"},
    };
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, want[i].name);
        EXPECT_EQ(all[i].attr, want[i].attr) << all[i].name;
        EXPECT_EQ(all[i].size, want[i].size) << all[i].name;
        EXPECT_EQ(all[i].type, want[i].type) << all[i].name;
    }

    const std::vector<Seen> mods = list(t.root() + "\\res\\*.mod");
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_EQ(mods[0].name, "Model.MOD");

    VxFile::FileInfo info;
    ASSERT_TRUE(info.findNext((t.root() + "\\res\\a.*").c_str()));
    const s64 now = std::time(nullptr);
    // The times compare directly with std::time, in seconds. A minute of slack allows for slow
    // runs and coarse file times.
    EXPECT_LE(std::llabs(info.mLastWrite - now), 60);
    EXPECT_LE(std::llabs(info.mLastAccess - now), 60);
    EXPECT_LE(std::llabs(info.mCreation - now), 60);
    EXPECT_FALSE(info.findNext());
    // A finished search stays finished: asking again does not start over.
    EXPECT_FALSE(info.findNext());
    EXPECT_FALSE(info.findNext((t.root() + "\\res\\*.none").c_str()));
    // No match is reported with the same number as a missing file, 2.
    EXPECT_EQ(info.mLastError, 2u);
    EXPECT_FALSE(info.findNext((t.root() + "\\res\\\\*").c_str()));  // refused path
    // A refused pattern leaves no earlier search behind that could be continued.
    EXPECT_FALSE(info.findNext());

    const VxDTI* dti = VxDTI::findByName("VxFile::FileInfo");
    ASSERT_NE(dti, nullptr);
    EXPECT_EQ(dti, &VxFile::FileInfo::DTI);
    EXPECT_EQ(dti->getParent(), &VxObject::DTI);
}

TEST(VxFolderTest, DeleteFolder) {
    TempTree t;
    // A folder that does not exist counts as deleted.
    EXPECT_TRUE(VxFile::deleteFolder(t.path("missing").c_str()));

    ASSERT_TRUE(t.write("tree/a.bin", "a"));
    ASSERT_TRUE(t.write("tree/Sub/b.bin", "b"));
    ASSERT_TRUE(t.write("tree/Sub/Deeper/c.bin", "c"));
    ASSERT_TRUE(t.write("tree/Kept/.keep", ""));
    ASSERT_TRUE(t.write("outside/precious.bin", "p"));
    ASSERT_EQ(symlink(t.path("outside").c_str(), t.path("tree/Sub/link").c_str()), 0);
    ASSERT_EQ(chmod(t.path("tree/a.bin").c_str(), 0444), 0);

    // True comes back although "Kept" survives, so the result does not prove that the folder is
    // gone. The read-only file is deleted like the others.
    EXPECT_TRUE(VxFile::deleteFolder((t.root() + "\\TREE").c_str()));
    // Names beginning with '.' stay, and so does the folder that holds one.
    EXPECT_TRUE(t.exists("tree/Kept/.keep"));
    EXPECT_FALSE(t.exists("tree/a.bin"));
    EXPECT_FALSE(t.exists("tree/Sub"));
    // A link is removed, not followed.
    EXPECT_EQ(t.read("outside/precious.bin"), "p");

    ASSERT_TRUE(t.write("plain/x", "x"));
    EXPECT_TRUE(VxFile::deleteFolder(t.path("plain").c_str()));
    EXPECT_FALSE(t.exists("plain"));
}

TEST(VxFolderTest, CreateCopyMoveDelete) {
    TempTree t;
    EXPECT_TRUE(VxFile::createFolder(t.path("one").c_str()));
    // "ONE" finds the existing "one", so no second folder is made and the error is 17, EEXIST.
    EXPECT_FALSE(VxFile::createFolder(t.path("ONE").c_str()));
    EXPECT_EQ(VxFile::getLastSystemError(), 17u);
    EXPECT_FALSE(VxFile::createFolder(t.path("a//b").c_str()));

    // Text after the last separator counts as a file name and is not created. A path that ends in
    // a separator, as in the second call, has all its parts made.
    VxFile::createFolders((t.root() + "\\config/st\\config.ini").c_str());
    EXPECT_TRUE(t.exists("config/st"));
    EXPECT_FALSE(t.exists("config/st/config.ini"));
    VxFile::createFolders((t.root() + "\\One\\two\\three\\").c_str());
    EXPECT_TRUE(t.exists("one/two/three"));

    ASSERT_TRUE(t.write("one/f.bin", "data"));
    EXPECT_TRUE(VxFile::exists(t.path("ONE\\F.bin").c_str()));
    EXPECT_TRUE(VxFile::exists(t.path("one").c_str()));
    EXPECT_FALSE(VxFile::exists(t.path("one//f.bin").c_str()));
    EXPECT_FALSE(VxFile::exists(t.path("one/none").c_str()));
    EXPECT_EQ(VxFile::getLastSystemError(), 2u);

    ASSERT_TRUE(t.write("one/g.bin", "old"));
    EXPECT_TRUE(VxFile::copyFile(t.path("one\\f.bin").c_str(), t.path("one\\G.BIN").c_str()));
    EXPECT_EQ(t.read("one/g.bin"), "data");
    // A move refuses an existing target, while the copy above replaced one. The source stays in
    // place, so the next move can still use it.
    EXPECT_FALSE(VxFile::moveFile(t.path("one\\f.bin").c_str(), t.path("one\\g.bin").c_str()));
    EXPECT_TRUE(VxFile::moveFile(t.path("one\\f.bin").c_str(), t.path("one\\h.bin").c_str()));
    EXPECT_EQ(t.read("one/h.bin"), "data");
    EXPECT_FALSE(VxFile::moveFile(t.path("one\\h.bin").c_str(), t.path("one\\\\i.bin").c_str()));
    EXPECT_TRUE(VxFile::deleteFile(t.path("one\\H.bin").c_str()));
    EXPECT_FALSE(VxFile::deleteFile(t.path("one\\H.bin").c_str()));
    // Folders are not deleted by the call for files.
    EXPECT_FALSE(VxFile::deleteFile(t.path("one").c_str()));
}

TEST(VxFolderTest, ApplicationDataFolder) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may make the pointer from getenv invalid.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/var/lib/qel-data", 1);
    char out[VxFile::kPathLength];
    EXPECT_TRUE(VxFile::getLocalAppDataFolder(out, sizeof(out)));
    EXPECT_STREQ(out, "/var/lib/qel-data");
    char tiny[8];
    // The path has 17 characters and does not fit in 8 bytes. The buffer is left empty instead of
    // holding a cut path.
    EXPECT_FALSE(VxFile::getLocalAppDataFolder(tiny, sizeof(tiny)));
    EXPECT_STREQ(tiny, "");
    // An unset variable is removed again rather than set to an empty text, since the environment
    // tells the two apart.
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(VxFolderTest, FileInfoProperties) {
    TempTree t;
    ASSERT_TRUE(t.write("d/a.tar.gz", "123"));
    VxFile::FileInfo info;
    ASSERT_TRUE(info.findNext((t.root() + "\\d\\*.gz").c_str()));
    VxPropertyList list;
    info.registerProperties(&list);
    // Rows stand in list order because entries are compared by index; a property that moves fails
    // here even if its name and type are right.
    struct Want {
        const char* name;
        u32 type;
    } want[] = {{"mName", VX_TYPE_STRING},   {"mSize", VX_TYPE_U64},      {"mAttr", VX_TYPE_U32},
                {"Type", VX_TYPE_CSTRING},   {"mCreation", VX_TYPE_TIME}, {"mLastAccess", VX_TYPE_TIME},
                {"mLastWrite", VX_TYPE_TIME}};
    ASSERT_EQ(list.getCount(), 7u);
    for (u32 i = 0; i < 7; ++i) {
        const VxProperty* p = list.getAt(i);
        EXPECT_STREQ(p->getName(), want[i].name);
        EXPECT_EQ(p->getType(), want[i].type) << want[i].name;
        EXPECT_TRUE(p->hasAttr(VxProperty::ATTR_READONLY)) << want[i].name;
    }
    EXPECT_STREQ(list.findByName("mName")->getString(), "a.tar.gz");
    EXPECT_EQ(list.findByName("mSize")->getU64(), 3u);
    EXPECT_EQ(list.findByName("mAttr")->getU32(), VxFile::FileInfo::ATTR_NORMAL);
    EXPECT_STREQ(list.findByName("Type")->getString(), "tar.gz");
    s64 written = 0;
    // The time is delivered through the argument, and the returned bool tells whether that worked.
    EXPECT_TRUE(list.findByName("mLastWrite")->getPoint(written));
    EXPECT_EQ(written, info.mLastWrite);
}

}  // namespace folder_test
