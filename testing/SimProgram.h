#pragma once
// The board_sim program run by a test: its standard output on a pipe, and
// optionally its standard input on another, with bounded reads. It ends
// with the test process, however that ends; start it from the test's own
// thread (testing/TiedChild.h).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/Eventually.h"
#include "testing/TiedChild.h"

extern char** environ;

namespace boardsimtest {

struct SimProgram {
    pid_t pid = -1;
    int out = -1;
    int in = -1;  // the program's standard input, when asked for

    bool start(const std::vector<std::string>& args, bool withInput = false) {
        int outFds[2];
        int inFds[2] = {-1, -1};
        if (pipe2(outFds, O_CLOEXEC) != 0) return false;
        if (withInput && pipe2(inFds, O_CLOEXEC) != 0) {
            ::close(outFds[0]);
            ::close(outFds[1]);
            return false;
        }
        std::vector<char*> argv;
        std::string program = QEL_BOARD_SIM_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        // SIGTERM, its close, when the test process dies: a test killed
        // from outside leaves no simulator running, and the simulator still
        // removes its devices' folder.
        testing_proc::ChildSetup setup;
        setup.out = outFds[1];
        if (withInput) setup.in = inFds[0];
        setup.deathSignal = SIGTERM;
        pid = testing_proc::startTiedChild(program.c_str(), argv.data(), environ, setup);
        const int r = pid > 0 ? 0 : -1;
        ::close(outFds[1]);
        out = outFds[0];
        if (withInput) {
            ::close(inFds[0]);
            in = inFds[1];
        }
        return r == 0;
    }

    // Writes to the program's standard input.
    bool write(const std::string& text) const {
        return in >= 0 && ::write(in, text.data(), text.size()) == ssize_t(text.size());
    }
    void closeInput() {
        if (in >= 0) ::close(in);
        in = -1;
    }

    // Output up to the first n lines, bounded.
    std::string readLines(int n, int timeoutMs = testing_wait::kPatienceMs) const {
        std::string text;
        char c;
        int lines = 0;
        while (lines < n) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0 || ::read(out, &c, 1) != 1) break;
            text += c;
            if (c == '\n') ++lines;
        }
        return text;
    }

    // The device path printed for board 1 or 2 in the first lines of the output.
    static std::string devicePath(const std::string& head, int board) {
        const std::string key = "COM" + std::to_string(board) + " ";
        const size_t at = head.find(key);
        if (at == std::string::npos || (at != 0 && head[at - 1] != '\n')) return {};
        const size_t start = at + key.size();
        return head.substr(start, head.find('\n', start) - start);
    }

    // Exit status, waiting at most timeoutMs; -1 when it did not end.
    int wait(int timeoutMs = testing_wait::kPatienceMs) {
        int status = 0;
        if (!testing_wait::eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs)) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    ~SimProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
        if (in >= 0) ::close(in);
    }
};

}  // namespace boardsimtest
