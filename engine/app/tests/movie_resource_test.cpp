// The movie resources: which streams each form accepts, what it keeps, and
// the class records that create them by name.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/app/rMovie.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxMemoryStream.h"
#include "testing/TempTree.h"

namespace movie_resource_test {

namespace {

// Makes an object through its class record, as code that knows just the name would. An unknown
// name gives null, and so does an abstract class. The cast is unchecked, so the name must belong
// to T or a class derived from it, and the caller deletes the result.
template <class T>
T* create(const char* name) {
    const VxDTI* dti = VxDTI::findByName(name);
    if (!dti) return nullptr;
    return static_cast<T*>(dti->newInstance());
}

}  // namespace

TEST(MovieResource, ClassRecordsExtensionsAndAttributes) {
    EXPECT_EQ(VxDTI::findByName("rMovie")->newInstance(), nullptr) << "the family is abstract";
    struct Case {
        const char* name;
        const char* ext;
        u32 attr;
        bool memory;
    };
    const Case cases[] = {
        {"rMovieOnDisk", "wmv", 0x810, false},
        {"rMovieOnDiskInterMediate", "wmv", 0x808, false},
        {"rMovieOnMemory", "mem.wmv", 0x10, true},
        {"rMovieOnMemoryInterMediate", "mem.wmv", 0x8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rMovie* m = create<rMovie>(c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->getDTI()->isKindOf(&rMovie::DTI));
        EXPECT_STREQ(m->getExtension(), c.ext);
        // Compared as whole values. Each disk form has the bits of the matching memory form plus
        // 0x800: 0x10 and 0x810, 0x8 and 0x808.
        EXPECT_EQ(m->mAttr, c.attr);
        EXPECT_EQ(m->isOnMemory(), c.memory);
        EXPECT_EQ(m->isOnDisk(), !c.memory);
        EXPECT_EQ(m->getData(), nullptr);
        EXPECT_EQ(m->getDataSize(), 0u);
        // The memory forms have no path at all and return null, while an unloaded disk form
        // returns an empty string. Callers have to tell the two apart.
        if (c.memory)
            EXPECT_EQ(m->getFilePath(), nullptr);
        else
            EXPECT_STREQ(m->getFilePath(), "");
        delete m;
    }
}

TEST(MovieResource, DiskFormKeepsTheFilePathOfAFileStreamOnly) {
    testing_fs::TempTree tree;
    const std::string path = tree.root() + "/clip.wmv";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the file is opened below.
    std::ofstream(path) << "movie bytes";
    rMovieOnDisk movie;
    VxFile file;
    ASSERT_TRUE(file.tryOpen(path.c_str(), VxFile::MODE_READ));
    VxFileStream stream(&file);
    ASSERT_TRUE(movie.load(&stream));
    EXPECT_STREQ(movie.getFilePath(), file.getPath());

    char bytes[4] = {};
    // This stream can be read, but it has no file behind it and so no path to keep.
    VxMemoryStream memory(bytes, sizeof bytes, VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(movie.load(&memory));
    EXPECT_STREQ(movie.getFilePath(), "") << "the old path is released first";
    EXPECT_FALSE(movie.load(nullptr));
}

TEST(MovieResource, MemoryFormHoldsTheWholeStream) {
    char bytes[300];
    // The pattern wraps at 256, so byte 37 is 259 - 256 = 3, and it repeats after 256 bytes. A
    // copy that is shifted or cut short would not match.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>(i * 7);
    VxMemoryStream stream(bytes, sizeof bytes, VxMemoryStream::FLAG_READ);
    rMovieOnMemory movie;
    ASSERT_TRUE(movie.load(&stream));
    ASSERT_EQ(movie.getDataSize(), sizeof bytes);
    ASSERT_NE(movie.getData(), nullptr);
    EXPECT_EQ(std::memcmp(movie.getData(), bytes, sizeof bytes), 0);
    // The data must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(movie.getData()) % 16, 0u);
    movie.releaseData();
    EXPECT_EQ(movie.getData(), nullptr);
    EXPECT_EQ(movie.getDataSize(), 0u);
}

}  // namespace movie_resource_test
