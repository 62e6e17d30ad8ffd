// content_manifest: the resource paths a program's code requests, and the
// check of the built resource folder against them.
//
//   content_manifest gather <rules> <manifest out> [--skip PREFIX | <source folder>]...
//     reads every .cpp and .h below the folders (tests folders left out),
//     writes the manifest; fails naming each literal it cannot place. A
//     skipped prefix (the other program's paths in the shared code) leaves
//     out the paths of the folders named after it, not those before it.
//   content_manifest check <manifest> <resource folder> <missing list> [--without FOLDER]...
//     fails naming each requested path without content that the list does
//     not hold, and each listed path that now has content. The archives
//     below each FOLDER of the resource folder (another program's) serve
//     nothing.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/content_manifest/Manifest.h"

namespace {

bool readText(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

int gather(int argc, char** argv) {
    if (argc < 5) return 2;
    std::string text, error;
    if (!readText(argv[2], &text)) {
        std::fprintf(stderr, "content_manifest: cannot read %s\n", argv[2]);
        return 1;
    }
    manifest::Rules rules;
    if (!manifest::parseRules(text, argv[2], &rules, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> skip;
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;  // with the prefixes skipped there
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip") == 0 && i + 1 < argc) {
            std::string prefix = argv[++i];  // '/' for the resource paths' backslash
            for (char& c : prefix)
                if (c == '/') c = '\\';
            skip.push_back(prefix);
        } else
            folders.emplace_back(argv[i], skip);
    }
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, const std::vector<std::string>*>> files;
    for (const auto& [folder, skipped] : folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory() && it->path().filename() == "tests") {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.emplace_back(it->path().string(), &skipped);
        }
        if (ec) {
            std::fprintf(stderr, "content_manifest: %s: %s\n", folder.c_str(), ec.message().c_str());
            return 1;
        }
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<manifest::Request> requests;
    std::vector<std::string> errors;
    for (const auto& [f, skipHere] : files) {
        if (!readText(f, &text)) {
            errors.push_back(f + ": cannot read");
            continue;
        }
        std::vector<manifest::Request> found;
        manifest::gatherSource(text, f, rules, &found, &errors);
        for (const manifest::Request& r : found) {
            bool skipped = false;
            for (const std::string& s : *skipHere) skipped = skipped || r.mPath.compare(0, s.size(), s) == 0;
            if (!skipped) requests.push_back(r);
        }
    }
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!errors.empty()) return 1;
    const std::string out = manifest::formatManifest(requests);
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file << out;
    if (!file) {
        std::fprintf(stderr, "content_manifest: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

int check(int argc, char** argv) {
    if (argc < 5) return 2;
    std::vector<std::string> without;
    for (int i = 5; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--without") != 0 || i + 1 >= argc) return 2;
        without.push_back(argv[i + 1]);
    }
    std::string text, list, error;
    std::vector<manifest::Request> requests;
    if (!readText(argv[2], &text) || !manifest::parseManifest(text, &requests, &error)) {
        std::fprintf(stderr, "content_manifest: %s: %s\n", argv[2], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    if (!readText(argv[4], &list)) {
        std::fprintf(stderr, "content_manifest: cannot read %s\n", argv[4]);
        return 1;
    }
    manifest::Provided provided;
    std::vector<std::string> problems;
    provided.scanFolder(argv[3], &problems, without);
    u32 have = 0, listed = 0;
    manifest::check(requests, provided, list, &problems, &have, &listed);
    std::map<std::string, std::pair<u32, u32>> byClass;  // requested, provided
    for (const manifest::Request& r : requests) {
        ++byClass[r.mClass].first;
        if (provided.has(r.mClass, r.mPath, r.mArchived)) ++byClass[r.mClass].second;
    }
    std::printf("%zu paths requested, %u provided, %u listed as not yet provided\n", requests.size(), have, listed);
    for (const auto& [cls, n] : byClass)
        std::printf("  %-32s %4u requested %4u provided\n", cls.c_str(), n.first, n.second);
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 2;
    if (argc > 1 && std::strcmp(argv[1], "gather") == 0) rc = gather(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "check") == 0) rc = check(argc, argv);
    if (rc == 2)
        std::fprintf(
            stderr,
            "usage: content_manifest gather <rules> <out> [--skip PREFIX | <folder>]...\n"
            "       content_manifest check <manifest> <resource folder> <missing list> [--without FOLDER]...\n");
    return rc;
}
