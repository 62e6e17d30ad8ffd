/*
 * Walks a cache root and its version folders one level deep, gathers the size and modification
 * time of each file whose name fits, and deletes from the oldest until the sum fits the limit. The
 * modification time stands for last use, so touchKept has to run on a cache hit or a file in
 * steady use ages like an idle one. File system errors are not reported: a failed listing just
 * ends that walk.
 */
#include "tools/shader_builder/CompileCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace shaderbuild {

namespace {

namespace fs = std::filesystem;

bool isHex16(const std::string& name, size_t from) {
    if (name.size() < from + 16) return false;
    for (size_t i = from; i < from + 16; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A kept file: "<16 hex>.bin", or one being written: "<16 hex>.bin.XXXXXX".
bool isKeptName(const std::string& name) {
    // The name is 16 digits plus 4 for ".bin", so 20 characters; a temporary one adds a dot and
    // six more, 27.
    if (!isHex16(name, 0) || name.compare(16, 4, ".bin") != 0) return false;
    return name.size() == 20 || (name.size() == 27 && name[20] == '.');
}

// A version's folder: 16 hexadecimal digits.
bool isVersionName(const std::string& name) { return name.size() == 16 && isHex16(name, 0); }

struct Kept {
    fs::path path;
    u64 bytes;
    struct timespec used;
};

void gather(const fs::path& folder, std::vector<Kept>* out) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isKeptName(name)) continue;
        struct stat st {};
        // lstat does not follow links, so a symbolic link with a fitting name is passed over.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out->push_back({it->path(), static_cast<u64>(st.st_size), st.st_mtim});
    }
}

bool older(const Kept& a, const Kept& b) {
    if (a.used.tv_sec != b.used.tv_sec) return a.used.tv_sec < b.used.tv_sec;
    if (a.used.tv_nsec != b.used.tv_nsec) return a.used.tv_nsec < b.used.tv_nsec;
    // The path breaks ties, so files with equal times still sort in a fixed order.
    return a.path < b.path;
}

}  // namespace

void touchKept(const std::string& path) { ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }

u64 trimCompileCache(const std::string& root, u64 limit) {
    std::vector<Kept> kept;
    std::vector<fs::path> versions;
    gather(root, &kept);
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isVersionName(it->path().filename().string())) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        versions.push_back(it->path());
        gather(it->path(), &kept);
    }
    u64 total = 0;
    for (const Kept& k : kept) total += k.bytes;
    std::sort(kept.begin(), kept.end(), older);
    for (const Kept& k : kept) {
        // With a limit of 100 and sizes 60, 50 and 30 from the oldest, 140 drops to 80 after one
        // removal and the loop stops.
        if (total <= limit) break;
        std::error_code removed;
        fs::remove(k.path, removed);
        total -= k.bytes;
    }
    // A version's folder that holds nothing more goes (a build that writes
    // into it meanwhile makes it again).
    for (const fs::path& v : versions) fs::remove(v, ec);
    return total;
}

void trimCompileCacheAfterBuild() {
    const char* shared = std::getenv("QEL_SHADER_COMPILE_CACHE_ROOT");
    const char* own = std::getenv("QEL_SHADER_COMPILE_CACHE");
    // A variable set to an empty string counts as unset.
    const char* root = shared && *shared ? shared : own;
    if (root && *root) trimCompileCache(root, kCompileCacheLimit);
}

}  // namespace shaderbuild
