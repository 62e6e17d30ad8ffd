// model_content: builds the model, material and motion-list files of one
// model source. Usage: model_content <source> <output folder> <name>
// [<shader package>] writes <folder>/<name>.mod, .mrl and .lmt; the material
// file is made for the given built shader package.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/model_content/ModelContent.h"

namespace {

bool writeFile(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: model_content <source> <output folder> <name> [<shader package>]\n");
        return 2;
    }
    u32 stamp = 0;
    if (argc == 5 && !modelcontent::readPackageStamp(argv[4], &stamp)) {
        std::fprintf(stderr, "model_content: cannot read the shader package %s\n", argv[4]);
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "model_content: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    modelcontent::Output out;
    std::string error;
    if (!modelcontent::build(text.str(), &out, &error, stamp)) {
        std::fprintf(stderr, "model_content: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string base = std::string(argv[2]) + "/" + argv[3];
    bool ok = writeFile(base + ".mod", out.mModel) && writeFile(base + ".mrl", out.mMaterials) &&
        writeFile(base + ".lmt", out.mMotions);
    if (!ok) {
        std::fprintf(stderr, "model_content: cannot write %s.*\n", base.c_str());
        return 1;
    }
    return 0;
}
