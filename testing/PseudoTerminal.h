#pragma once
// A pseudo-terminal pair for tests of serial code: the code under test opens
// the terminal side (path) as its port; the test plays the device on the far
// side, which never blocks. The terminal side is raw from the start and is
// kept open here, so the far side never sees a hang-up between the port's
// opens. Frames are read up to a closing byte within the bounded wait.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "testing/Eventually.h"

namespace testing_pty {

class PseudoTerminal {
public:
    PseudoTerminal() {
        char name[128];
        if (openpty(&mDevice, &mTerminal, name, nullptr, nullptr) != 0) return;
        mPath = name;
        fcntl(mDevice, F_SETFL, fcntl(mDevice, F_GETFL) | O_NONBLOCK);
        termios t;
        tcgetattr(mTerminal, &t);
        cfmakeraw(&t);
        tcsetattr(mTerminal, TCSANOW, &t);
    }
    ~PseudoTerminal() {
        if (mDevice >= 0) ::close(mDevice);
        if (mTerminal >= 0) ::close(mTerminal);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return mDevice >= 0; }
    const std::string& path() const { return mPath; }
    // The two descriptors, for tests that play the line itself (flow,
    // bytes waiting in the terminal's input).
    int deviceFd() const { return mDevice; }
    int terminalFd() const { return mTerminal; }

    // Writes all of bytes on the device side; false when it could not.
    bool send(const std::string& bytes) const {
        return ::write(mDevice, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // What the port wrote up to and including the next end byte, or empty
    // when none came within the bound; bytes after it wait for the next call.
    std::string receiveUntil(char end, int timeoutMs = testing_wait::kPatienceMs) {
        const testing_wait::Deadline deadline(timeoutMs);
        for (;;) {
            const size_t at = mPending.find(end);
            if (at != std::string::npos) {
                std::string frame = mPending.substr(0, at + 1);
                mPending.erase(0, at + 1);
                return frame;
            }
            if (deadline.passed()) return {};
            pollfd p{mDevice, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[1024];
            const ssize_t n = ::read(mDevice, buf, sizeof buf);
            if (n > 0) mPending.append(buf, static_cast<size_t>(n));
        }
    }

private:
    int mDevice = -1;  // the far side, where the test plays the device
    int mTerminal = -1;
    std::string mPath;
    std::string mPending;
};

}  // namespace testing_pty
