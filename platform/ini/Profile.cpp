/*
 * Treats the INI file as one block of bytes: it is read whole, cut into lines that remember their
 * offsets, and searched for the section and key. Reading and writing share that search, so a
 * written key lands where the next read looks for it. Reading copies the value out; writing
 * splices one line into the old bytes and has the file replaced with the result. The lines are
 * views into the loaded data, so that string must stay alive and unchanged while they are in use.
 */
#include "platform/ini/Profile.h"

#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

namespace {

// Writers in this process take turns, so two keys written at once both land.
std::mutex gWriteMutex;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The lengths are compared first because a is a view without a terminator; after that both can be
// indexed up to n. Only ASCII letters are folded, so the result does not depend on the locale.
bool equalsNoCase(std::string_view a, const char* b) {
    const size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// One line of the file: its text without the line break, and where the
// whole line (break included) lies in the file.
struct Line {
    // Points into the string given to splitLines. end - begin - text.size() is the length of the
    // line break, 0 for a last line without one.
    std::string_view text;
    size_t begin;
    size_t end;
};

std::vector<Line> splitLines(const std::string& data) {
    std::vector<Line> lines;
    size_t pos = 0;
    // A UTF-8 byte-order mark is not part of the first line.
    if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xEF &&
        static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF)
        pos = 3;
    // "k=1\r\n" at offset 0 becomes text "k=1", begin 0, end 5. Data that ends in a line break
    // gives no extra empty line, and empty data gives no lines.
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        const size_t end = nl == std::string::npos ? data.size() : nl + 1;
        size_t textEnd = nl == std::string::npos ? data.size() : nl;
        if (textEnd > pos && data[textEnd - 1] == '\r') --textEnd;
        lines.push_back({std::string_view(data).substr(pos, textEnd - pos), pos, end});
        pos = end;
    }
    return lines;
}

// The section name of a "[name]" line.
bool sectionName(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const size_t close = line.find(']');
    // Without a closing bracket the rest of the line is the name. Blanks inside the brackets go
    // too: "[ sound ]" gives "sound".
    name = trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

bool keyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    // The first '=' divides the line, so "eq=a=b" has the key "eq" and the value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return true;
}

// Where a key sits: the index of its section line and of its key line
// (npos when absent) and the last non-blank line of the section.
struct Place {
    size_t section = std::string::npos;
    size_t key = std::string::npos;
    size_t lastContent = std::string::npos;
};

Place locate(const std::vector<Line>& lines, const char* section, const char* key) {
    Place place;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionName(lines[i].text, name)) {
            // Any section line ends the search, also one that repeats the same name, so keys in a
            // later section of that name are not found.
            if (place.section != std::string::npos) break;  // the section ended
            if (equalsNoCase(name, section)) {
                place.section = i;
                // Starting at the section line gives a new key a place even when the section is
                // empty.
                place.lastContent = i;
            }
            continue;
        }
        if (place.section == std::string::npos) continue;
        if (!trim(lines[i].text).empty()) place.lastContent = i;
        std::string_view k, v;
        if (place.key == std::string::npos && keyValue(lines[i].text, k, v) && equalsNoCase(k, key)) place.key = i;
    }
    return place;
}

// Reads the whole file. Missing: true with empty data and exists false.
bool readFile(const std::string& native, std::string& data, bool& exists) {
    data.clear();
    exists = false;
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file or folder is no error here: reading then yields the default, and writing
    // starts from empty data.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
    exists = true;
    const bool ok = platform::fs::readToEnd(fd, data);
    // close may change errno, and writeString's callers are to see the reason of the failed read.
    const int e = errno;
    close(fd);
    errno = e;
    return ok;
}

bool hasLineBreak(const char* s) { return strchr(s, '\n') != nullptr || strchr(s, '\r') != nullptr; }

// Puts data in place of target in one step; a file that was there passes on
// its permissions.
bool replaceFile(const std::string& target, const std::string& data, const struct stat* old) {
    using namespace platform::fs;
    return replaceFileAtomically(target, 0666, Replace::Always, [&](int fd) {
        if (!writeFull(fd, data.data(), data.size())) return false;
        // The mask drops the file type from st_mode and keeps the permission, set-id and sticky
        // bits.
        if (old) fchmod(fd, old->st_mode & 07777);
        return true;
    });
}

}  // namespace

size_t readString(const char* path, const char* section, const char* key, const char* def, char* out, size_t size) {
    if (!out || size == 0) return 0;
    std::string_view result = trim(def ? std::string_view(def) : std::string_view());
    // Declared outside the block below because result may point into it until the memcpy.
    std::string data;
    bool exists = false;
    if (path && section && key && readFile(platform::fs::resolvePath(path), data, exists) && exists) {
        const std::vector<Line> lines = splitLines(data);
        const Place place = locate(lines, section, key);
        if (place.key != std::string::npos) {
            std::string_view k, v;
            keyValue(lines[place.key].text, k, v);
            // The length check keeps a value of one lone quote from counting as its own pair.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            result = v;
        }
    }
    // size is at least 1 here, so size - 1 cannot wrap around. With size 5, four characters and
    // the terminator are written.
    const size_t n = result.size() < size - 1 ? result.size() : size - 1;
    memcpy(out, result.data(), n);
    out[n] = '\0';
    return n;
}

bool writeString(const char* path, const char* section, const char* key, const char* value) {
    // Each of these would read back as something else: the key "k=j" with value "1" would give the
    // line "k=j=1", which is key "k" with value "j=1".
    if (!path || !*path || !section || !*section || !key || !*key || !value || hasLineBreak(section) ||
        hasLineBreak(key) || hasLineBreak(value) || strchr(key, '=') || strchr(section, ']')) {
        errno = EINVAL;
        return false;
    }

    // Held from the read to the replacement. Otherwise two threads could start from the same old
    // contents, and the later replacement would drop the other's key. It does not hold back other
    // processes.
    std::lock_guard<std::mutex> lock(gWriteMutex);
    std::string native = platform::fs::resolvePath(path);
    // Write through a symbolic link to the file it names.
    if (char* real = realpath(native.c_str(), nullptr)) {
        native = real;
        free(real);
    }
    std::string data;
    bool exists = false;
    if (!readFile(native, data, exists)) return false;
    struct stat old;
    const bool haveOld = exists && stat(native.c_str(), &old) == 0;

    // Keep the file's own line breaks; a new file gets CR LF.
    const size_t firstBreak = data.find('\n');
    const char* eol = "\r\n";
    // The first line break decides for the whole file. The test for 0 keeps data[firstBreak - 1]
    // inside the string when the file begins with a line break.
    if (firstBreak != std::string::npos && (firstBreak == 0 || data[firstBreak - 1] != '\r')) eol = "\n";

    const std::vector<Line> lines = splitLines(data);
    const Place place = locate(lines, section, key);
    const std::string keyLine = std::string(key) + "=" + value;
    std::string next;
    if (place.key != std::string::npos) {
        const Line& line = lines[place.key];
        const bool hadBreak = line.end > line.begin + line.text.size();
        // The bytes before line.begin are copied as they are, a byte-order mark included. The old
        // line's own break is put back after the new text, so a last line without one stays
        // without one.
        next = data.substr(0, line.begin) + keyLine;
        if (hadBreak) next += data.substr(line.begin + line.text.size(), line.end - line.begin - line.text.size());
        next += data.substr(line.end);
    } else if (place.section != std::string::npos) {
        // Inserting after the last non-blank line leaves the blank lines before the next section
        // where they are: in "[A]\nk=1\n\n[B]" the new key goes in at offset 8.
        const Line& after = lines[place.lastContent];
        const bool hadBreak = after.end > after.begin + after.text.size();
        next = data.substr(0, after.end);
        if (!hadBreak) next += eol;
        next += keyLine + eol;
        next += data.substr(after.end);
    } else {
        next = data;
        // "[A]\nk=1" first gets its missing line break and then the blank line, so the new section
        // follows "[A]\nk=1\n\n".
        if (!next.empty() && next.back() != '\n') next += eol;
        if (!lines.empty() && !trim(lines.back().text).empty()) next += eol;  // a blank line between sections
        next += std::string("[") + section + "]" + eol + keyLine + eol;
    }
    return replaceFile(native, next, haveOld ? &old : nullptr);
}

}  // namespace platform::ini
