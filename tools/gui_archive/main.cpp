// gui_archive <out.arc> (<resource path> <source.txt>)...: builds each
// layout from its source and packs them into one archive under their
// resource paths, so that an archive list loads them into the cache. The
// paths may be written with '/' for the resource system's backslash.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/gui/rGUI.h"
#include "tools/guibuild/GuiBuild.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: gui_archive <out.arc> (<resource path> <source.txt>)...\n");
        return 2;
    }
    rArchiveWriter writer(rArchive::MAGIC_ARC);
    for (int i = 2; i + 1 < argc; i += 2) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "gui_archive: cannot read %s\n", argv[i + 1]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<u8> bytes;
        std::string error;
        if (!guibuild::build(text.str(), &bytes, &error)) {
            std::fprintf(stderr, "gui_archive: %s: %s\n", argv[i + 1], error.c_str());
            return 1;
        }
        std::string path = argv[i];
        for (char& c : path)
            if (c == '/') c = '\\';
        if (!writer.add(&rGUI::DTI, path.c_str(), bytes.data(), static_cast<u32>(bytes.size()))) {
            std::fprintf(stderr, "gui_archive: %s refused as a member\n", argv[i]);
            return 1;
        }
    }
    std::vector<u8> out;
    if (!writer.build(&out)) {
        std::fprintf(stderr, "gui_archive: the archive does not build\n");
        return 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "gui_archive: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
