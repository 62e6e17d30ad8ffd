// text_content: the GUI's text content.
//   text_content font <font.ttf> <pixels> <resource name> <native folder>
//     writes <folder>/<name>.gfd and its page <folder>/<name>_00.tex
//   text_content sheet <font.ttf> <width> <height> <cell w> <cell h> <cells a row> <out.tex>
//   text_content message <source.txt> <resource name> <out.gmd>
// Resource names are written with '/' for the resource system's backslash.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/text_content/TextContent.h"

namespace {

// A failure to create the folders is not reported here; it shows when the file does not open. The
// error_code overload keeps it from throwing.
bool writeFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

u32 number(const char* text) { return static_cast<u32>(std::strtoul(text, nullptr, 10)); }

// Returns the exit code, so main can report and leave in one statement.
int fail(const std::string& what) {
    std::fprintf(stderr, "text_content: %s\n", what.c_str());
    return 1;
}

}  // namespace

// Each command needs its exact number of arguments; a known command with a different number falls
// through to the usage text.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    std::string error;
    if (command == "font" && argc == 6) {
        textcontent::Font font;
        // The name stored in the font uses backslashes, while the path on disk below is built from
        // the argument as it was typed.
        if (!textcontent::buildFont(argv[2], number(argv[3]), backslashed(argv[4]), &font, &error)) return fail(error);
        const std::filesystem::path base = std::filesystem::path(argv[5]) / argv[4];
        // The endings are added as text, because they belong to the last part of the name and
        // joining them as paths would make a folder of it. The page is written only if the font
        // file was, since || stops at the first failure.
        if (!writeFile(base.string() + ".gfd", font.gfd) || !writeFile(base.string() + "_00.tex", font.page))
            return fail("cannot write " + base.string());
        return 0;
    }
    if (command == "sheet" && argc == 9) {
        std::vector<u8> tex;
        if (!textcontent::buildGlyphSheet(argv[2], number(argv[3]), number(argv[4]), number(argv[5]), number(argv[6]),
                                          number(argv[7]), &tex, &error))
            return fail(error);
        // The file is written only after the whole sheet was built, so a failed build leaves an
        // existing one alone.
        return writeFile(argv[8], tex) ? 0 : fail(std::string("cannot write ") + argv[8]);
    }
    if (command == "message" && argc == 5) {
        // Read in binary, so line endings arrive unchanged and buildMessages deals with them.
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) return fail(std::string("cannot read ") + argv[2]);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<u8> gmd;
        if (!textcontent::buildMessages(text.str(), backslashed(argv[3]), &gmd, &error)) {
            std::fprintf(stderr, "%s:%s\n", argv[2], error.c_str() + 5);  // "file:N: why"
            return 1;
        }
        return writeFile(argv[4], gmd) ? 0 : fail(std::string("cannot write ") + argv[4]);
    }
    std::fprintf(stderr,
                 "usage: text_content font <font.ttf> <pixels> <resource name> <native folder>\n"
                 "       text_content sheet <font.ttf> <width> <height> <cell w> <cell h> <cells a row> <out.tex>\n"
                 "       text_content message <source.txt> <resource name> <out.gmd>\n");
    // 2 marks a wrong call, as opposed to the 1 that fail returns for a command that ran and did
    // not succeed.
    return 2;
}
