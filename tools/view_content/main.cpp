// view_content: builds the sub-screen view textures.
// Usage: view_content <archive file> writes the archive "arch\st\view_ctrl".

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/view_content/ViewContent.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: view_content <archive file>\n");
        return 2;
    }
    std::vector<u8> bytes;
    std::string error;
    // The whole archive is built in memory before the output is opened, so a failed build leaves
    // an existing file untouched.
    if (!view_content::buildArchive(&bytes, &error)) {
        std::fprintf(stderr, "view_content: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path path(argv[1]);
    std::error_code ec;
    // The error code is not checked: if the directory is really missing, the open below fails.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both open
    // and write.
    if (!out) {
        std::fprintf(stderr, "view_content: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
