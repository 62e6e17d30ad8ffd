// sound_content: builds the sound archives of a source under content/sound.
// Usage: sound_content <source> <native folder> [<cache folder>] writes one
// archive <folder>/<archive path>.arc for each archive of the source, and
// the wave banks, sounds and loops its requests load beside them. The
// sounds made are kept in the cache folder by what makes them, and taken
// from there while the source says the same.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/sound_content/SoundContent.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: sound_content <source> <native folder> [<cache folder>]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sound_content: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<sound_content::Archive> archives;
    std::string error;
    if (!sound_content::parse(text.str(), argv[1], &archives, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    sound_content::BuildOptions options;
    if (argc == 4) options.mCacheFolder = argv[3];
    auto write = [&](std::string relative, const std::vector<u8>& bytes) {
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::filesystem::path path = std::filesystem::path(argv[2]) / relative;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (out) return true;
        std::fprintf(stderr, "sound_content: cannot write %s\n", path.c_str());
        return false;
    };
    for (const sound_content::Archive& archive : archives) {
        std::vector<u8> bytes;
        std::vector<sound_content::LooseFile> loose;
        if (!sound_content::buildArchive(archive, &options, &bytes, &loose, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (const sound_content::LooseFile& file : loose)
            if (!write(file.mPath, file.mBytes)) return 1;
        if (!write(archive.mPath + ".arc", bytes)) return 1;
    }
    std::printf("sound_content: %s: %u sounds made, %u from the cache\n", argv[1], options.mMade, options.mCached);
    return 0;
}
