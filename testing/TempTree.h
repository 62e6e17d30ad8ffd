/*
 * The constructor makes a uniquely named folder, the helpers resolve relative names against it,
 * and the destructor walks the tree to delete it.
 */
#pragma once
// A temporary folder for one test, removed with everything in it afterwards,
// and small helpers to lay files into it.

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testing_fs {

class TempTree {
public:
    TempTree() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qel_fs_XXXXXX";
        // mkdtemp fills in the X's in place, so it needs a writable buffer. On failure mRoot stays
        // empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) mRoot = pattern;
    }
    ~TempTree() {
        // FTW_DEPTH visits a folder after its contents, since remove() deletes only empty folders;
        // FTW_PHYS keeps the walk from following symbolic links out of the tree.
        if (!mRoot.empty()) nftw(mRoot.c_str(), &removeOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return mRoot; }
    // root + "/" + relative.
    std::string path(const std::string& relative) const { return mRoot + "/" + relative; }

    // Creates the file (and its folders) with the given bytes.
    bool write(const std::string& relative, const std::string& bytes) const {
        makeParents(relative);
        FILE* f = fopen(path(relative).c_str(), "wb");
        if (!f) return false;
        const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // Closing comes first so that it happens even after a short write; it can also report
        // buffered bytes that failed to reach the file.
        return fclose(f) == 0 && ok;
    }
    bool mkdirs(const std::string& relative) const {
        // makeParents stops at the last slash, so "a/b" is passed as "a/b/x" to create a, then
        // a/b.
        makeParents(relative + "/x");
        struct stat st;
        return stat(path(relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // The file's bytes; empty when it cannot be read.
    std::string read(const std::string& relative) const { return readAbsolute(path(relative)); }
    static std::string readAbsolute(const std::string& absolute) {
        std::string out;
        FILE* f = fopen(absolute.c_str(), "rb");
        if (!f) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        fclose(f);
        return out;
    }
    bool exists(const std::string& relative) const {
        struct stat st;
        // lstat also finds a dangling symbolic link.
        return lstat(path(relative).c_str(), &st) == 0;
    }

private:
    void makeParents(const std::string& relative) const {
        for (size_t i = relative.find('/'); i != std::string::npos; i = relative.find('/', i + 1))
            mkdir(path(relative.substr(0, i)).c_str(), 0777);
    }
    static int removeOne(const char* p, const struct stat*, int, struct FTW*) {
        remove(p);
        // Zero keeps nftw walking even if one removal failed.
        return 0;
    }

    std::string mRoot;
};

}  // namespace testing_fs
