#include "platform/net/KeptPort.h"

#include "platform/net/Socket.h"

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
    // Bound with port 0 the socket has no address reuse (Socket::bind): the
    // port is its alone for as long as it is open.
    Socket probe;
    Endpoint chosen = {0, 0};
    if (!probe.open(SocketKind::Datagram) || !probe.setNonBlocking() || !probe.bind(Endpoint{kAnyIp, 0}) ||
        !probe.localEndpoint(&chosen) || chosen.port == 0)
        return 0;
    std::lock_guard<std::mutex> guard(keptLock());
    keptPorts().push_back(Kept{chosen.port, probe.release(), false});
    return chosen.port;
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
