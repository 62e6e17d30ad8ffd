/*
 * Works out the order in which a family of owned windows is destroyed, parses the desktop origin
 * setting, and carries restore requests between copies of a program over Unix datagram sockets.
 * Receiver and sender derive the same abstract address from the key through socketAddress, so a
 * bound name doubles as the sign that a window listens. A listener must be bound by listen before
 * drain can count requests; RestoreListeners ties each bound socket to a window and turns those
 * counts into window numbers.
 */
#include "platform/window/WindowInternal.h"

#include <errno.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::window::internal {

namespace {

// The abstract socket name of a key: "qel-restore-<uid>-<key>", every key
// character outside [A-Za-z0-9._-] written as '_'. Abstract names have no
// file permissions, so the user id keeps users apart and the receiver
// checks the sender's credentials.
bool socketAddress(const char* key, sockaddr_un* addr, socklen_t* length) {
    if (!key || key[0] == '\0') return false;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    char* path = addr->sun_path;
    const size_t capacity = sizeof addr->sun_path;
    // path[0] stays '\0': the abstract namespace.
    const int prefix = snprintf(path + 1, capacity - 1, "qel-restore-%u-", static_cast<unsigned>(getuid()));
    if (prefix < 0 || static_cast<size_t>(prefix) >= capacity - 1) return false;
    // n counts the leading zero byte plus the prefix: user 1000 gives 17 characters, so the key
    // starts at path[18], over snprintf's terminator. The returned length ends after the last key
    // byte, because trailing zero bytes would count as part of an abstract name.
    size_t n = 1 + static_cast<size_t>(prefix);
    for (const char* p = key; *p != '\0'; ++p) {
        if (n >= capacity) return false;
        const char c = *p;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-';
        path[n++] = ok ? c : '_';
    }
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n);
    return true;
}

}  // namespace

namespace {

// A decimal integer from p up to the first character it does not take;
// false for no digits or a value out of range.
bool readCoordinate(const char** p, int32_t* out) {
    const char* start = *p;
    while (*start == ' ') ++start;
    // strtol would itself skip tabs and newlines, so the first character is checked here; a sign
    // counts only with a digit right behind it.
    if (!((*start >= '0' && *start <= '9') || ((*start == '-' || *start == '+') && start[1] >= '0' && start[1] <= '9')))
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = strtol(start, &end, 10);
    // The limit of 1048576 either way is tested before the cast, so narrowing to int32_t loses
    // nothing; 2000000 is refused here.
    if (errno == ERANGE || v < -(1L << 20) || v > (1L << 20)) return false;
    while (*end == ' ') ++end;
    *out = static_cast<int32_t>(v);
    *p = end;
    return true;
}

}  // namespace

bool parseOrigin(const char* text, int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (!text || !*text) return true;
    const char* p = text;
    int32_t ox = 0, oy = 0;
    if (!readCoordinate(&p, &ox) || *p != ',') return false;
    ++p;
    if (!readCoordinate(&p, &oy) || *p) return false;
    *x = ox;
    *y = oy;
    return true;
}

// If window 1 owns 3 and 4, and 3 owns 5, the result is 5, 3, 4, 1. Each window is met twice on
// the stack: first to push its children, then, with them gone, to be listed. A root that is not in
// the map gives an empty list.
std::vector<WindowId> destroyOrder(WindowId root, const std::map<WindowId, WindowId>& ownerOf) {
    std::vector<WindowId> order;
    if (ownerOf.find(root) == ownerOf.end()) return order;
    // Walk down with an explicit stack: (window, children already pushed).
    std::vector<std::pair<WindowId, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto& [window, expanded] = stack.back();
        if (expanded) {
            order.push_back(window);
            stack.pop_back();
            continue;
        }
        // Set, and the window number copied, before the pushes below, which may reallocate the
        // stack and leave these references dangling.
        expanded = true;
        const WindowId parent = window;
        // Children in reverse creation order on the stack, so the oldest
        // comes out first.
        std::vector<WindowId> children;
        for (const auto& [id, owner] : ownerOf)
            if (owner == parent && id != parent) children.push_back(id);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, false});
    }
    return order;
}

RestoreListener::~RestoreListener() {
    if (mFd >= 0) close(mFd);
}

bool RestoreListener::listen(const char* key) {
    if (mFd >= 0) return false;
    sockaddr_un addr;
    socklen_t length = 0;
    if (!socketAddress(key, &addr, &length)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    // Credentials are switched on before bind, so no datagram can reach the name without them.
    // bind fails when the name is taken, which is what keeps one listener per key.
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
        close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

uint32_t RestoreListener::drain() {
    if (mFd < 0) return 0;
    uint32_t count = 0;
    for (;;) {
        char data[64];
        iovec iov{data, sizeof data};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(mFd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;  // EAGAIN: nothing more waiting
        }
        // Judged afresh for each datagram: without a credentials record of this user the request
        // is not counted. The payload is not looked at.
        bool fromUser = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                ucred cred;
                memcpy(&cred, CMSG_DATA(c), sizeof cred);
                fromUser = cred.uid == getuid();
            }
        }
        if (fromUser) ++count;
    }
    return count;
}

bool sendRestore(const char* key) {
    sockaddr_un addr;
    socklen_t length = 0;
    if (!socketAddress(key, &addr, &length)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool reached = false;
    // With no socket bound to the name, connect itself fails, so reached stays false without a
    // send.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
        static const char kRequest[] = "restore";
        ssize_t sent;
        do sent = send(fd, kRequest, sizeof kRequest - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        // A full queue still means a window listens; it has requests waiting.
        reached = sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }
    close(fd);
    return reached;
}

bool RestoreListeners::add(WindowId window, const char* key) {
    auto listener = std::make_unique<RestoreListener>();
    if (!listener->listen(key)) return false;
    mEntries.push_back({window, std::move(listener)});
    return true;
}

void RestoreListeners::remove(WindowId window) {
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->window == window)
            it = mEntries.erase(it);
        else
            ++it;
    }
}

// The descriptors stay owned by the listeners and are good only until remove closes them.
void RestoreListeners::appendFds(std::vector<int>* out) const {
    for (const Entry& e : mEntries)
        if (e.listener->fd() >= 0) out->push_back(e.listener->fd());
}

std::vector<WindowId> RestoreListeners::poll() {
    std::vector<WindowId> windows;
    for (const Entry& e : mEntries)
        for (uint32_t n = e.listener->drain(); n > 0; --n) windows.push_back(e.window);
    return windows;
}

}  // namespace platform::window::internal
