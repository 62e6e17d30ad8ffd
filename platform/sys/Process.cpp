#include "platform/sys/Process.h"

#include "platform/fs/FileIo.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The whole of a small system file (the kernel gives its size as 0).
bool readWhole(const char* path, std::string* out) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fs::readToEnd(fd, *out);
    ::close(fd);
    return ok;
}

void appendArgument(std::string* line, const std::string& argument) {
    if (!line->empty()) line->push_back(' ');
    const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    if (quote) line->push_back('"');
    line->append(argument);
    if (quote) line->push_back('"');
}

}  // namespace

std::string processCommandLine() {
    std::string raw;
    if (!readWhole("/proc/self/cmdline", &raw)) return std::string();
    // Arguments are NUL-terminated one after the other.
    std::string line;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        appendArgument(&line, raw.substr(start, end - start));
        start = end + 1;
    }
    return line;
}

std::string userLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

bool currentFolder(char* out, size_t size) {
    if (!out || size == 0) return false;
    if (!getcwd(out, size)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace platform
