// guibuild <source.txt> <out.gui>: builds one layout file from its source.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/guibuild/GuiBuild.h"

// Returns 2 for a wrong call and 1 for a source or output that fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: guibuild <source> <out.gui>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "guibuild: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<u8> bytes;
    std::string error;
    // No message path is passed, so a source with text records is refused here.
    if (!guibuild::build(text.str(), &bytes, &error)) {
        std::fprintf(stderr, "guibuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Opened only after the build succeeded, because opening truncates: a bad source leaves an
    // earlier output as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "guibuild: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
