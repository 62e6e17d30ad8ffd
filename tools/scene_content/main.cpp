// scene_content: builds the resources of one scene source.
//   scene_content <scene source> <content folder> <resource folder> <stamp> [<shader package>]
//                 [--archive-file <file>]
// reads the scene and the sources it names below the content folder, writes
// its archive or loose files below the resource folder, then touches the
// stamp file (what the build tracks). The materials are made for the given
// built shader package. With --archive-file the scene's archive goes to
// that file instead (the screen archive of the same name takes its members
// in).

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/model_content/ModelContent.h"
#include "tools/scene_content/SceneContent.h"

namespace {

bool readText(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string archiveFile;
    if (argc > 2 && std::string(argv[argc - 2]) == "--archive-file") {
        archiveFile = argv[argc - 1];
        argc -= 2;
    }
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: scene_content <scene source> <content folder> <resource folder> <stamp> "
                     "[<shader package>] [--archive-file <file>]\n");
        return 2;
    }
    u32 stamp = 0;
    if (argc == 6 && !modelcontent::readPackageStamp(argv[5], &stamp)) {
        std::fprintf(stderr, "scene_content: cannot read the shader package %s\n", argv[5]);
        return 1;
    }
    std::string scene;
    if (!readText(argv[1], &scene)) {
        std::fprintf(stderr, "scene_content: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string content = argv[2];
    auto read = [&](const std::string& name, std::string* text) { return readText(content + "/" + name, text); };
    scenecontent::Output out;
    std::string error;
    if (!scenecontent::build(scene, argv[1], read, stamp, &out, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!scenecontent::write(out, argv[3], &error, archiveFile)) {
        std::fprintf(stderr, "scene_content: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream touched(argv[4], std::ios::trunc);
    touched << out.mResources.size() << " resources\n";
    if (!touched) {
        std::fprintf(stderr, "scene_content: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
