#include "tools/board_sim/BoardPty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tools {

BoardPty::~BoardPty() {
    if (mMaster >= 0) ::close(mMaster);
    if (mTerminal >= 0) ::close(mTerminal);
}

bool BoardPty::open() {
    char name[128];
    if (openpty(&mMaster, &mTerminal, name, nullptr, nullptr) != 0) return false;
    mPath = name;
    fcntl(mMaster, F_SETFL, fcntl(mMaster, F_GETFL) | O_NONBLOCK);
    fcntl(mMaster, F_SETFD, FD_CLOEXEC);
    fcntl(mTerminal, F_SETFD, FD_CLOEXEC);
    termios t;
    if (tcgetattr(mTerminal, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(mTerminal, TCSANOW, &t);
    }
    return true;
}

long BoardPty::readSome(uint8_t* buf, size_t size) {
    for (;;) {
        const ssize_t n = ::read(mMaster, buf, size);
        if (n > 0) return long(n);
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

bool BoardPty::writeAll(const std::string& out) {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(mMaster, out.data() + done, out.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{mMaster, POLLOUT, 0};
            if (::poll(&p, 1, 100) > 0) continue;
        }
        return false;
    }
    return true;
}

}  // namespace tools
