#include "platform/net/KeptPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace platform::net {

namespace {

struct Kept {
    uint16_t port;
    int handle;  // -1 while taken
    bool released;  // closed when given back
};

std::mutex& keptLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Kept>& keptPorts() {
    static std::vector<Kept> ports;
    return ports;
}

Kept* findKept(uint16_t port) {
    for (Kept& k : keptPorts())
        if (k.port == port) return &k;
    return nullptr;
}

void forget(const Kept* k) {
    std::vector<Kept>& ports = keptPorts();
    ports.erase(ports.begin() + (k - ports.data()));
}

}  // namespace

uint16_t keepFreePort() {
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (handle < 0) return 0;
    // Bound with port 0 and no address reuse: the port is this socket's
    // alone for as long as it is open.
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof sa;
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&sa), &length) != 0 || sa.sin_port == 0) {
        ::close(handle);
        return 0;
    }
    const uint16_t port = ntohs(sa.sin_port);
    std::lock_guard<std::mutex> guard(keptLock());
    keptPorts().push_back(Kept{port, handle, false});
    return port;
}

int takeKeptPort(uint16_t port) {
    std::lock_guard<std::mutex> guard(keptLock());
    Kept* k = findKept(port);
    if (!k || k->handle < 0 || k->released) return -1;
    const int handle = k->handle;
    k->handle = -1;
    return handle;
}

void giveBackKeptPort(uint16_t port, int handle) {
    if (handle < 0) return;
    std::lock_guard<std::mutex> guard(keptLock());
    Kept* k = findKept(port);
    if (!k || k->handle >= 0 || k->released) {
        if (k && k->handle < 0) forget(k);
        ::close(handle);
        return;
    }
    // As it was kept: non-blocking, without address reuse.
    const int off = 0;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) | O_NONBLOCK);
    k->handle = handle;
}

void releaseKeptPort(uint16_t port) {
    std::lock_guard<std::mutex> guard(keptLock());
    Kept* k = findKept(port);
    if (!k) return;
    if (k->handle < 0) {
        k->released = true;  // closed when its user gives it back
        return;
    }
    ::close(k->handle);
    forget(k);
}

}  // namespace platform::net
