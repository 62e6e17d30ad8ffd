/*
 * Runs the listening end of a line conversation over a local stream socket. After listen and then
 * accept, bytes from recv go into mReader, and readLine takes whole lines out of it;
 * readUntilReady and readAnswer loop over readLine until a closing line turns up. Sending and
 * reading return false until accept has succeeded.
 */
#include "platform/automation/Harness.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace platform::automation {

namespace {

// Milliseconds left until the end; 0 once it has passed.
int remaining(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Clamped because a negative time-out would make poll wait without limit. The cast drops
    // fractions, so 0.9 ms left gives 0 and poll only looks.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The end is a fixed point in time, so a retry after a signal does not lengthen the wait. A
// hang-up also counts as readable; the recv that follows then reports it.
bool waitReadable(int fd, std::chrono::steady_clock::time_point end) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, remaining(end));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

bool Harness::listen(const std::string& path, std::string* error) {
    close();
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        if (error) *error = "the socket path is empty or too long";
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    ::unlink(path.c_str());
    // bind fails on a path that already exists, hence the unlink before it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        if (error) *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    mListenFd = fd;
    mPath = path;
    return true;
}

bool Harness::accept(int timeoutMs) {
    if (mListenFd < 0) return false;
    if (mFd >= 0) return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!waitReadable(mListenFd, end)) return false;
    const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    mFd = fd;
    // A fresh reader, so that half a line left from an earlier connection is not joined to the
    // first line of this one.
    mReader = LineReader();
    return true;
}

bool Harness::send(const std::string& line) {
    if (mFd < 0) return false;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::send(mFd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Harness::readLine(std::string* line, int timeoutMs) {
    if (mFd < 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered lines come first: when one recv brought three lines, the next two calls return
        // without touching the socket.
        const LineReader::Result r = mReader.next(line);
        if (r == LineReader::LINE) return true;
        if (r == LineReader::OVERLONG) continue;
        if (!waitReadable(mFd, end)) return false;
        char buffer[4096];
        const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        mReader.push(buffer, static_cast<size_t>(n));
    }
}

// The time-out holds for each line, not for the whole: with 1000 ms, two lines and then READY may
// take nearly 3 s. Lines are appended to what the list already holds.
bool Harness::readUntilReady(std::vector<std::string>* lines, int timeoutMs) {
    std::string line;
    while (readLine(&line, timeoutMs)) {
        if (line == "READY") return true;
        if (lines) lines->push_back(line);
    }
    return false;
}

bool Harness::readAnswer(std::vector<std::string>* lines, int timeoutMs) {
    std::string line;
    while (readLine(&line, timeoutMs)) {
        if (line == "READY") return true;
        if (lines) lines->push_back(line);
        // Tested after the push, so the refusal and its reason stay in the list.
        if (line.rfind("REFUSED\t", 0) == 0) return true;
    }
    return false;
}

void Harness::close() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    if (mListenFd >= 0) {
        ::close(mListenFd);
        ::unlink(mPath.c_str());
    }
    mListenFd = -1;
}

}  // namespace platform::automation
