#include "platform/sys/Debugger.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/ini/PlatformSettings.h"

namespace platform {

namespace {

// The tracer's process id from the status file; 0 without one or when the
// file cannot be read.
long tracerPid() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long pid = 0;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            pid = strtol(line + 10, nullptr, 10);
            break;
        }
    }
    fclose(f);
    return pid;
}

std::string folderPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool isDebuggerAttached() {
    const std::string forced = ini::platformSetting("sys", "debugger", "");
    if (!forced.empty()) return ini::platformSettingBool("sys", "debugger", false);
    return tracerPid() != 0;
}

std::string programFolder(const char* argument0) {
    if (argument0 && strchr(argument0, '/')) {
        std::string path = argument0;
        if (path[0] != '/') {
            char cwd[PATH_MAX];
            if (!getcwd(cwd, sizeof cwd)) return {};
            path = std::string(cwd) + "/" + path;
        }
        return folderPart(path);
    }
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    exe[n] = '\0';
    return folderPart(exe);
}

}  // namespace platform
