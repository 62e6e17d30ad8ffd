// Runs a fuzz target over files and folders of inputs without the fuzzing
// engine, so the normal build and test run can replay the seed corpora.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Each command line path is walked recursively, and every file found is read whole into memory and
// handed to this function, which the linked target defines. Its result is ignored, so a target
// reports a failure by ending the process. Failures to open a path are passed up as false and
// decide the exit code together with the number of files met.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
bool runFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

bool runPath(const std::string& path, int& count) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "no such input: %s\n", path.c_str());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        // Counted before opening, so an unreadable file still adds to the total.
        ++count;
        return runFile(path);
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // Following these two entries would make the recursion endless.
        if (name == "." || name == "..") continue;
        // The call stands left of && so that an earlier failure doesn't skip the remaining
        // entries.
        ok = runPath(path + "/" + name, count) && ok;
    }
    closedir(dir);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) ok = runPath(argv[i], count) && ok;
    std::printf("replayed %d inputs\n", count);
    // A run that met no file fails too, so an empty folder can't pass as a replay.
    return ok && count > 0 ? 0 : 1;
}
