/*
 * Maps engine paths onto the names on disk and matches names against wildcards. resolvePath tries
 * the path as written and only on a miss walks it component by component, searching a folder with
 * findNoCase where the exact name is absent. All comparisons without regard to case go through
 * foldCase, so lookups and patterns agree on which letters are equal.
 */
#include "platform/fs/Path.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

namespace platform::fs {

namespace {

// Folds A to Z only and does not depend on the locale; bytes of UTF-8 letters outside ASCII must
// match exactly.
char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool pathExists(const std::string& path) {
    struct stat st;
    // lstat lets a dangling link count as existing, so its exact name is kept.
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to case; the
// earliest in byte order when several do. Empty when none.
std::string findNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    std::string best;
    while (dirent* e = readdir(dir)) {
        if (!equalsNoCase(e->d_name, name.c_str())) continue;
        // readdir promises no order, so taking the smallest name makes the choice repeatable.
        if (best.empty() || strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    closedir(dir);
    return best;
}

bool matchFrom(const char* p, const char* n) {
    // Iterative wildcard match with one back-tracking point per '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        // The star is tested before the literal comparison, or a '*' in the name itself would use
        // it up as one character.
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && foldCase(*p) == foldCase(*n))) {
            ++p;
            ++n;
        } else if (star) {
            // The latest star takes one more character and matching restarts behind it. For "*b*b"
            // on "abxbb", the second star first takes "x", its 'b' meets the fourth letter, the
            // pattern ends too early, and the star then takes "xb" so that the last 'b' fits.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

}  // namespace

std::string toSlashes(const char* path) {
    std::string out = path ? path : "";
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

bool equalsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (foldCase(*a) != foldCase(*b)) return false;
    }
    // At least one text has ended here; they are equal only if both have.
    return *a == *b;
}

bool matchPattern(const char* pattern, const char* name) {
    if (!pattern || !name) return false;
    // As an ordinary pattern "*.*" would demand a dot and miss names such as "noext".
    if (strcmp(pattern, "*.*") == 0) return true;
    return matchFrom(pattern, name);
}

std::string resolvePath(const char* path) {
    std::string exact = toSlashes(path);
    if (exact.empty() || pathExists(exact)) return exact;

    // Split into components; keep the leading slash and a trailing one.
    std::vector<std::string> parts;
    size_t i = 0;
    const bool absolute = exact[0] == '/';
    while (i < exact.size()) {
        while (i < exact.size() && exact[i] == '/') ++i;
        size_t start = i;
        while (i < exact.size() && exact[i] != '/') ++i;
        if (i > start) parts.emplace_back(exact, start, i - start);
    }
    const bool trailingSlash = exact.back() == '/';

    std::string out = absolute ? "/" : "";
    bool resolving = true;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        std::string candidate = out + part;
        // "." and ".." are copied as they stand. After the first miss no more folders are
        // searched.
        if (resolving && part != "." && part != ".." && !pathExists(candidate)) {
            std::string found = findNoCase(out, part);
            if (!found.empty())
                candidate = out + found;
            else
                resolving = false;  // the rest cannot exist either
        }
        out = candidate;
        if (k + 1 < parts.size()) out += '/';
    }
    if (trailingSlash && !out.empty() && out.back() != '/') out += '/';
    return out;
}

}  // namespace platform::fs
