// gui_archive <out.arc> [--messages <native folder>] (<resource path> <source> | --list <screen list>)...:
// packs resources into one archive under their resource paths, so that an
// archive list loads them into the cache: a layout source (.txt) is built
// first, a texture (.tex) or a font (.gfd) is taken as it is. The texts of a layout go into
// its message file msg\<its path with '_' for '\'>, written loose under the
// native folder. Paths may be written with '/' for the resource system's
// backslash. A screen list (guibuild::screenFromLine) gives a layout a line.
// "--merge <archive>" takes every member of an archive built elsewhere (a
// scene's, whose mode loads this archive) as it is, with its class.
// A text that only repeats its layout's name, or a screen line's text that
// overflows its panel, is refused: a player reads what a screen says.
// gui_archive --shown-together <stamp> (<screen list> | <layout source>)...
// checks instead that the screens each display shows together do not cover
// one another (ShownTogether.h): every box that covers another is told
// with its file and line, and the stamp is written only when none does.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "engine/core/VxDTI.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/render/texture/rTexture.h"
#include "tools/guibuild/GuiBuild.h"
#include "tools/guibuild/ShownTogether.h"
#include "tools/text_content/TextContent.h"

namespace {

bool readFile(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

bool writeFile(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

u32 le32(const std::string& b, size_t at) {
    u32 v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<u8>(b[at + static_cast<size_t>(k)]);
    return v;
}

// The members of a plain archive's bytes, inflated, into the writer; false
// with the reason for bytes that are not one or a member it refuses.
bool mergeArchive(const std::string& bytes, rArchiveWriter* writer, std::string* error) {
    if (bytes.size() < rArchive::kHeaderSize || le32(bytes, 0) != rArchive::MAGIC_ARC) {
        *error = "not a plain archive";
        return false;
    }
    const u32 count = static_cast<u8>(bytes[6]) | (static_cast<u32>(static_cast<u8>(bytes[7])) << 8);
    if (rArchive::kHeaderSize + static_cast<size_t>(count) * rArchive::kEntrySize > bytes.size()) {
        *error = "its entries run past its end";
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        const size_t at = rArchive::kHeaderSize + static_cast<size_t>(i) * rArchive::kEntrySize;
        const std::string field = bytes.substr(at, rArchive::kPathFieldSize);
        const size_t end = field.find('\0');
        if (end == std::string::npos || end == 0) {
            *error = "entry " + std::to_string(i) + " has no path";
            return false;
        }
        const std::string path = field.substr(0, end);
        const VxDTI* dti = VxDTI::findById(le32(bytes, at + 64));
        const u32 packed = le32(bytes, at + 68);
        const u32 size = le32(bytes, at + 72) & rArchive::kSizeMask;
        const u32 quality = le32(bytes, at + 72) >> 29;
        const u32 offset = le32(bytes, at + 76);
        if (!dti) {
            *error = path + ": a class this tool does not know";
            return false;
        }
        if (static_cast<size_t>(offset) + packed > bytes.size() || size == 0) {
            *error = path + ": its data lies outside the archive";
            return false;
        }
        std::vector<u8> data(size);
        uLongf length = size;
        if (uncompress(data.data(), &length, reinterpret_cast<const Bytef*>(bytes.data() + offset), packed) != Z_OK ||
            length != size) {
            *error = path + ": its data does not inflate to its size";
            return false;
        }
        if (!writer->add(dti, path.c_str(), data.data(), size, quality)) {
            *error = path + ": refused as a member";
            return false;
        }
    }
    return true;
}

// The resource path of a layout source: its file's path from its "st" or
// "ct" folder on, without ".txt" (its file name when it has none).
std::string layoutPathOf(const std::string& file) {
    std::string path = file;
    for (const char* root : {"/st/", "/ct/"}) {
        const size_t at = file.rfind(root);
        if (at != std::string::npos) {
            path = file.substr(at + 1);
            break;
        }
    }
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0) path.resize(path.size() - 4);
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// --shown-together: 0 when no screen covers another, 1 with each told.
int checkShown(int argc, char** argv) {
    std::vector<guibuild::ShownBox> boxes;
    u32 entry = 0;
    for (int i = 3; i < argc; ++i) {
        std::string text, error;
        if (!readFile(argv[i], &text)) {
            std::fprintf(stderr, "gui_archive: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string file = argv[i];
        if (file.size() > 8 && file.compare(file.size() - 8, 8, ".screens") == 0) {
            std::istringstream lines(text);
            std::string line;
            for (u32 number = 1; std::getline(lines, line); ++number)
                if (!guibuild::shownBoxesOfLine(line, file, number, &entry, &boxes, &error)) {
                    std::fprintf(stderr, "%s:%u: %s\n", argv[i], number, error.c_str());
                    return 1;
                }
        } else if (!guibuild::shownBoxesOfLayout(text, layoutPathOf(file), file, &entry, &boxes, &error)) {
            if (error.compare(0, 5, "line ") == 0) error = error.substr(5);
            std::fprintf(stderr, "%s:%s\n", argv[i], error.c_str());
            return 1;
        }
    }
    std::string error;
    if (!guibuild::checkShownTogether(boxes, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream stamp(argv[2], std::ios::trunc);
    stamp << boxes.size() << " boxes shown together, none covering another\n";
    if (!stamp) {
        std::fprintf(stderr, "gui_archive: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--shown-together") == 0) return checkShown(argc, argv);
    int first = 2;
    std::string messageFolder;
    for (;;) {
        if (argc > first + 1 && std::strcmp(argv[first], "--messages") == 0) {
            messageFolder = argv[first + 1];
            first += 2;
        } else {
            break;
        }
    }
    if (argc < first + 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr,
                     "usage: gui_archive <out.arc> [--messages <native folder>] (<resource path> "
                     "<source> | --list <screen list> | --merge <archive>)...\n");
        return 2;
    }
    // The members: (path, source name, source text); a screen list gives
    // one member a line.
    struct Member {
        std::string path, source, text;
        bool fromList = false;
    };
    std::vector<Member> members;
    std::vector<std::string> merged;  // names of archives built elsewhere
    for (int i = first; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--merge") == 0) {
            merged.push_back(argv[i + 1]);
            continue;
        }
        std::string text;
        if (!readFile(argv[i + 1], &text)) {
            std::fprintf(stderr, "gui_archive: cannot read %s\n", argv[i + 1]);
            return 1;
        }
        if (std::strcmp(argv[i], "--list") != 0) {
            members.push_back({argv[i], argv[i + 1], text, false});
            continue;
        }
        std::istringstream lines(text);
        std::string line;
        for (u32 number = 1; std::getline(lines, line); ++number) {
            Member m;
            std::string error;
            if (!guibuild::screenFromLine(line, &m.path, &m.text, &error, true)) {
                std::fprintf(stderr, "%s:%u: %s\n", argv[i + 1], number, error.c_str());
                return 1;
            }
            if (m.path.empty()) continue;
            m.source = std::string(argv[i + 1]) + ":" + std::to_string(number);
            m.fromList = true;
            members.push_back(m);
        }
    }
    rArchiveWriter writer(rArchive::MAGIC_ARC);
    for (const Member& member : members) {
        const char* source = member.source.c_str();
        const std::string& text = member.text;
        std::string path = member.path;
        for (char& c : path)
            if (c == '/') c = '\\';
        const VxDTI* dti = &rGUI::DTI;
        std::vector<u8> bytes(text.begin(), text.end());
        const size_t n = member.source.size();
        if (n > 4 && member.source.compare(n - 4, 4, ".tex") == 0) {
            dti = &rTexture::DTI;
        } else if (n > 4 && member.source.compare(n - 4, 4, ".gfd") == 0) {
            dti = &rGUIFont::DTI;
        } else {
            std::string messageName = "msg\\" + path;
            for (size_t k = 4; k < messageName.size(); ++k)
                if (messageName[k] == '\\') messageName[k] = '_';
            std::string messages, error;
            if (!guibuild::build(text, &bytes, &error, messageName, messageFolder.empty() ? nullptr : &messages,
                                 path)) {
                // "line N: why" of the builder as "file:N: why"; a screen
                // list's line names itself.
                if (member.fromList) {
                    const size_t colon = error.find(": ");
                    if (colon != std::string::npos) error = error.substr(colon + 2);
                    std::fprintf(stderr, "%s: %s\n", source, error.c_str());
                    return 1;
                }
                if (error.compare(0, 5, "line ") == 0) error = error.substr(5);
                std::fprintf(stderr, "%s:%s\n", source, error.c_str());
                return 1;
            }
            if (!messages.empty()) {
                std::vector<u8> gmd;
                if (!textcontent::buildMessages(messages, messageName, &gmd, &error) ||
                    !writeFile(std::filesystem::path(messageFolder) / "msg" / (messageName.substr(4) + ".gmd"), gmd)) {
                    std::fprintf(stderr, "%s: its texts do not make a message file: %s\n", source, error.c_str());
                    return 1;
                }
            }
        }
        if (!writer.add(dti, path.c_str(), bytes.data(), static_cast<u32>(bytes.size()))) {
            std::fprintf(stderr, "gui_archive: %s refused as a member\n", path.c_str());
            return 1;
        }
    }
    for (const std::string& name : merged) {
        std::string bytes, error;
        if (!readFile(name.c_str(), &bytes) || !mergeArchive(bytes, &writer, &error)) {
            std::fprintf(stderr, "gui_archive: %s: %s\n", name.c_str(), error.empty() ? "cannot read" : error.c_str());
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
