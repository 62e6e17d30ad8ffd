#pragma once
// An Xvfb server of a test's own, on the display number the server picks,
// for tests of real windows.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/Eventually.h"

namespace platform::window::testing_window {

// The program's full path from PATH, or empty.
inline std::string findInPath(const char* program) {
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string dir = all.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// An Xvfb of its own, on the display number it picks.
class VirtualDisplay {
public:
    ~VirtualDisplay() { stop(); }

    // Empty display name on failure, with the reason in error. The screen
    // is width x height x depth ("1280x1024x24").
    bool start(const std::string& binary, std::string* error, const char* screen = "1280x1024x24") {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            *error = "pipe failed";
            return false;
        }
        mPid = fork();
        if (mPid < 0) {
            close(fds[0]);
            close(fds[1]);
            *error = "fork failed";
            return false;
        }
        if (mPid == 0) {
            // The write end stays open across exec; the server writes the
            // display number to it once it accepts connections.
            const int keep = fcntl(fds[1], F_GETFD);
            fcntl(fds[1], F_SETFD, keep & ~FD_CLOEXEC);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_wait::kPatienceMs);
        while (number.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[16];
            const ssize_t got = read(fds[0], buf, sizeof buf);
            if (got <= 0) break;  // the server ended without a display
            number.append(buf, static_cast<size_t>(got));
        }
        close(fds[0]);
        const size_t nl = number.find('\n');
        if (nl == std::string::npos || nl == 0) {
            *error = "Xvfb gave no display number";
            stop();
            return false;
        }
        mDisplay = ":" + number.substr(0, nl);
        return true;
    }

    const std::string& display() const { return mDisplay; }

    void stop() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(mPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

}  // namespace platform::window::testing_window
