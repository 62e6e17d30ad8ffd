/*
 * Wraps one IPv4 socket handle and turns the results of the system's calls into return values plus
 * a kept error value. Outgoing datagrams enter at sendTo or sendMany; the loss layer may drop,
 * hold, delay or double them before sendDirect passes them on, and sendDirect hands limited
 * broadcasts to sendBroadcast. Incoming datagrams come straight from the system or, with joined
 * receive on, out of a buffer that receiveJoined cuts up. Delayed datagrams have no timer: they
 * leave only when a later receive, loss layer send or pollReadable call reaches sendDue. Held,
 * delayed and joined data belong to the current handle, and close() discards them.
 */
#include "platform/net/Socket.h"

#include "platform/net/Interface.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::net {

namespace {

// Only the port is converted: Endpoint keeps the address in network order already, so swapping it
// here as well would reverse it.
sockaddr_in toSockaddr(const Endpoint& e) {
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = e.ip;
    sa.sin_port = htons(e.port);
    return sa;
}

Endpoint fromSockaddr(const sockaddr_in& sa) { return Endpoint{sa.sin_addr.s_addr, ntohs(sa.sin_port)}; }

}  // namespace

uint32_t loopbackIp() { return htonl(INADDR_LOOPBACK); }

uint32_t loopbackBroadcastIp() { return htonl(0x7FFFFFFFu); }

// On failure *out keeps its old value, so a caller may preset a default.
bool parseIp(const char* text, uint32_t* out) {
    in_addr a;
    if (!text || !out || inet_pton(AF_INET, text, &a) != 1) return false;
    *out = a.s_addr;
    return true;
}

// Callers use this after a failed call, on lastError(). Values not listed fall into Other.
NetError classifyError(int error) {
    switch (error) {
        case 0: return NetError::None;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where both names have the same value, a second case label would not compile, hence the
        // guard.
        case EWOULDBLOCK:
#endif
            return NetError::WouldBlock;
        case EINPROGRESS: return NetError::InProgress;
        case EALREADY: return NetError::Already;
        case EISCONN: return NetError::IsConnected;
        case ECONNRESET:
        case ECONNREFUSED: return NetError::ConnectionReset;
        case EHOSTUNREACH: return NetError::HostUnreachable;
        case EPIPE:
        case ESHUTDOWN: return NetError::Shutdown;
        default: return NetError::Other;
    }
}

Socket::~Socket() { close(); }

// Reads errno, so it must run directly after the failing call, before another system call can
// overwrite it. It returns false so that callers can write `return fail()`.
bool Socket::fail() {
    mError = errno;
    return false;
}

// Closes a handle still held, so one object can be opened again and again. The new socket is
// blocking until setNonBlocking() is called.
bool Socket::open(SocketKind kind) {
    close();
    mKind = kind;
    // Read once for each handle: a later change of the setting reaches this socket only at its
    // next open() or adopt().
    mLoopbackMode = loopbackMode();
    if (kind == SocketKind::Datagram) mFaults = openDatagramFaults();
    const int type = (kind == SocketKind::Datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC;
    mHandle = ::socket(AF_INET, type, 0);
    if (mHandle < 0) return fail();
    return true;
}

// From here on the object owns the handle and closes it. Options already set on the handle stay as
// they are; joined receive starts out off because close() resets it.
void Socket::adopt(int handle, SocketKind kind) {
    close();
    mHandle = handle;
    mKind = kind;
    mLoopbackMode = loopbackMode();
    if (kind == SocketKind::Datagram) mFaults = openDatagramFaults();
}

// Can be called repeatedly, as the handle is -1 after the first time. Datagrams still held or
// delayed are dropped without being sent. mError stays, so the reason for a failure can still be
// read after closing.
void Socket::close() {
    if (mHandle >= 0) ::close(mHandle);
    mHandle = -1;
    mFaults = DatagramFaults{};
    mHolding = false;
    mHeld.clear();
    mDelayed.clear();
    mSegmenting = true;
    mJoined = false;
    mJoinedData.clear();
    mJoinedAt = mJoinedEnd = mSegment = 0;
}

// With the handle at -1 the destructor closes nothing. keepFreePort() depends on this to keep the
// port bound after its local Socket is gone.
int Socket::release() {
    const int handle = mHandle;
    mHandle = -1;
    return handle;
}

bool Socket::setOption(int level, int name, int value) {
    if (::setsockopt(mHandle, level, name, &value, sizeof value) != 0) return fail();
    return true;
}

// The flags are read first and written back with O_NONBLOCK added, so that other status flags
// survive.
bool Socket::setNonBlocking() {
    const int flags = ::fcntl(mHandle, F_GETFL, 0);
    if (flags < 0 || ::fcntl(mHandle, F_SETFL, flags | O_NONBLOCK) != 0) return fail();
    return true;
}

bool Socket::setReuseAddress() { return setOption(SOL_SOCKET, SO_REUSEADDR, 1); }

bool Socket::setBroadcast() { return setOption(SOL_SOCKET, SO_BROADCAST, 1); }

bool Socket::setNoDelay() { return setOption(IPPROTO_TCP, TCP_NODELAY, 1); }

bool Socket::setSendBufferSize(int bytes) { return setOption(SOL_SOCKET, SO_SNDBUF, bytes); }

bool Socket::setReceiveBufferSize(int bytes) { return setOption(SOL_SOCKET, SO_RCVBUF, bytes); }

bool Socket::bind(const Endpoint& local) {
    // With address reuse on both sides, Linux may hand a port of its own
    // choice to two sockets at once, and unicast datagrams then reach only
    // one of them. A port the system chooses is this socket's alone.
    if (local.port == 0) {
        int reuse = 0;
        socklen_t length = sizeof reuse;
        // This has to happen before ::bind, when the port is chosen. The option is written only if
        // it was on, and if it cannot be switched off the bind is not attempted.
        if (::getsockopt(mHandle, SOL_SOCKET, SO_REUSEADDR, &reuse, &length) == 0 && reuse != 0 &&
            !setOption(SOL_SOCKET, SO_REUSEADDR, 0))
            return false;
    }
    const sockaddr_in sa = toSockaddr(local);
    if (::bind(mHandle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return fail();
    return true;
}

// After a bind to port 0 this is how the chosen port is learned.
bool Socket::localEndpoint(Endpoint* out) {
    sockaddr_in sa = {};
    socklen_t length = sizeof sa;
    if (::getsockname(mHandle, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return fail();
    if (out) *out = fromSockaddr(sa);
    return true;
}

bool Socket::listen(int backlog) {
    if (::listen(mHandle, backlog) != 0) return fail();
    return true;
}

bool Socket::connect(const Endpoint& remote) {
    const sockaddr_in sa = toSockaddr(remote);
    if (::connect(mHandle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return fail();
    return true;
}

// Asks with a zero timeout, so it can be called once per pass of a loop after connect() has
// reported InProgress.
int Socket::pollConnect() {
    pollfd p = {};
    p.fd = mHandle;
    p.events = POLLOUT;
    const int r = ::poll(&p, 1, 0);
    if (r < 0) {
        mError = errno;
        return -1;
    }
    if (r == 0) return 0;
    // A failed connect shows as writable or as an error; its value is pending.
    int pending = 0;
    socklen_t length = sizeof pending;
    // Reading SO_ERROR also clears it in the system, so the value is copied to mError and has to
    // be taken from lastError() afterwards.
    if (::getsockopt(mHandle, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        mError = errno;
        return -1;
    }
    if (pending != 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        // Poll can flag an error while no value is pending; ECONNREFUSED is then reported, which
        // classifyError sorts under ConnectionReset, so a failure does not leave an error value of
        // 0.
        mError = pending != 0 ? pending : ECONNREFUSED;
        return -1;
    }
    return (p.revents & POLLOUT) ? 1 : 0;
}

bool Socket::accept(Socket* out, Endpoint* from) {
    sockaddr_in sa = {};
    socklen_t length = sizeof sa;
    // On Linux the new socket does not inherit O_NONBLOCK from the listening one, and only
    // close-on-exec is asked for here. The caller has to call setNonBlocking() on the accepted
    // socket.
    const int handle = ::accept4(mHandle, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_CLOEXEC);
    if (handle < 0) return fail();
    // The accepted socket takes over the listener's kind. Without an `out` the connection is
    // closed at once, which still takes it off the queue.
    if (out)
        out->adopt(handle, mKind);
    else
        ::close(handle);
    if (from) *from = fromSockaddr(sa);
    return true;
}

// Call it after open() or adopt(), since close() switches it off again. The buffer is allocated
// only once the system has accepted the option.
bool Socket::setJoinedReceive() {
#ifdef UDP_GRO
    if (mKind != SocketKind::Datagram || !setOption(SOL_UDP, UDP_GRO, 1)) return false;
    // 64 KiB is more than an IPv4 datagram can carry, so a joined run fits in one receive.
    mJoinedData.resize(65536);
    mJoined = true;
    return true;
#else
    return false;
#endif
}

// Asks the system only when the last run is used up, then hands out one datagram per call. For
// example, 2900 bytes with a segment size of 1200 give 1200, 1200 and 500 bytes in three calls,
// with mJoinedAt going 0, 1200, 2400, 2900.
long Socket::receiveJoined(void* buffer, size_t capacity, Endpoint* from, bool* truncated) {
    if (mJoinedAt >= mJoinedEnd) {
        sockaddr_in sa = {};
        iovec v = {mJoinedData.data(), mJoinedData.size()};
        msghdr m = {};
        m.msg_name = &sa;
        m.msg_namelen = sizeof sa;
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        // The segment size arrives as an int in a control message. The buffer is aligned for
        // cmsghdr because the CMSG macros access it through that type.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(mHandle, &m, 0);
        if (n < 0) {
            mError = errno;
            return -1;
        }
        // Without a UDP_GRO message the whole receive counts as one datagram.
        size_t segment = static_cast<size_t>(n);
#ifdef UDP_GRO
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != SOL_UDP || c->cmsg_type != UDP_GRO) continue;
            int size = 0;
            std::memcpy(&size, CMSG_DATA(c), sizeof size);
            if (size > 0 && static_cast<size_t>(size) < segment) segment = static_cast<size_t>(size);
        }
#endif
        // The position changes only after a successful receive, so a WouldBlock leaves the buffer
        // marked as used up and the next call asks the system again.
        mJoinedAt = 0;
        mJoinedEnd = static_cast<size_t>(n);
        mSegment = segment;
        mJoinedFrom = fromSockaddr(sa);
        // An empty datagram is one as well.
        if (n == 0) {
            if (from) *from = mJoinedFrom;
            return 0;
        }
    }
    const size_t length = mJoinedEnd - mJoinedAt < mSegment ? mJoinedEnd - mJoinedAt : mSegment;
    const size_t copied = length < capacity ? length : capacity;
    if (copied) std::memcpy(buffer, mJoinedData.data() + mJoinedAt, copied);
    // Moves on by the datagram's full length, not by what was copied. Otherwise the cut-off rest
    // would be handed out as the start of the next datagram.
    mJoinedAt += length;
    if (from) *from = mJoinedFrom;
    if (truncated) *truncated = length > capacity;
    return static_cast<long>(copied);
}

long Socket::receiveFrom(void* buffer, size_t capacity, Endpoint* from, bool* truncated) {
    // Comes before the receive so that a program which only polls for input still lets its delayed
    // datagrams out on time.
    if (!mDelayed.empty()) sendDue();
    // Cleared up front, because the paths that cut nothing, such as an empty joined datagram, do
    // not set it themselves.
    if (truncated) *truncated = false;
    if (mJoined) return receiveJoined(buffer, capacity, from, truncated);
    sockaddr_in sa = {};
    socklen_t length = sizeof sa;
    // MSG_TRUNC makes the call report the datagram's full length, which
    // tells a cut datagram apart; the caller gets what was copied.
    const ssize_t n = ::recvfrom(mHandle, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &length);
    if (n < 0) {
        mError = errno;
        return -1;
    }
    if (from) *from = fromSockaddr(sa);
    const size_t full = static_cast<size_t>(n);
    if (full <= capacity) return static_cast<long>(n);
    if (truncated) *truncated = true;
    return static_cast<long>(capacity);
}

long Socket::receive(void* buffer, size_t capacity) {
    if (!mDelayed.empty()) sendDue();
    const ssize_t n = ::recv(mHandle, buffer, capacity, 0);
    if (n < 0) {
        mError = errno;
        return -1;
    }
    return static_cast<long>(n);
}

long Socket::sendTo(const Endpoint& to, const void* data, size_t size) {
    if (mKind == SocketKind::Datagram && mFaults.enabled()) return sendWithFaults(to, data, size);
    return sendDirect(to, data, size);
}

namespace {

// Datagrams this process's loss layer has delayed; every 32nd is told on
// the standard error, so that a run counts them from the outside.
std::atomic<uint64_t> gDelayed{0};

// The monotonic clock does not jump when the wall clock is set, so due times stay comparable.
int64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

// Uses sendDirect, so a delayed datagram does not pass through the loss layer a second time. Among
// equal due times the one queued first goes first, as the comparison is strict.
void Socket::sendDue() {
    const int64_t now = monotonicNs();
    // Few are delayed at once: the earliest due of those whose time has
    // come, one at a time.
    const int error = mError;
    for (;;) {
        auto next = mDelayed.end();
        for (auto it = mDelayed.begin(); it != mDelayed.end(); ++it)
            if (it->dueNs <= now && (next == mDelayed.end() || it->dueNs < next->dueNs)) next = it;
        if (next == mDelayed.end()) break;
        sendDirect(next->to, next->bytes.data(), next->bytes.size());
        mDelayed.erase(next);
    }
    // A late datagram's failure belongs to a call that has already reported success, so it must
    // not replace the error the caller may still want to read.
    mError = error;
}

// Dropped, held and delayed datagrams are reported as sent in full, as a real network would not
// tell the sender either. A held datagram goes out after the next one that is really sent: hold A,
// then send B, and the order on the wire is B, A. A drop or a delay in between returns early and
// leaves A waiting.
long Socket::sendWithFaults(const Endpoint& to, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    long sent = static_cast<long>(size);
    if (!mDelayed.empty()) sendDue();
    switch (mFaults.next()) {
        case DatagramFaults::Action::Drop: return sent;
        case DatagramFaults::Action::Delay:
            // The bytes are copied because the caller's buffer may be reused once this returns.
            // Milliseconds become nanoseconds here: a delay of 5 adds 5000000 to the present time.
            mDelayed.push_back(Delayed{monotonicNs() + int64_t(mFaults.delayMs()) * 1000000, to,
                                       std::vector<uint8_t>(bytes, bytes + size)});
            // fetch_add gives the count before the addition, so n is this datagram's own number
            // and the message appears at 32, 64, 96 and so on. The counter is shared by the
            // process's sockets.
            if (const uint64_t n = gDelayed.fetch_add(1, std::memory_order_relaxed) + 1; n % 32 == 0) {
                fprintf(stderr, "net: loss layer: %llu datagrams delayed\n", static_cast<unsigned long long>(n));
                fflush(stderr);
            }
            return sent;
        case DatagramFaults::Action::Hold:
            if (!mHolding) {
                mHeld.assign(bytes, bytes + size);
                mHeldTo = to;
                mHolding = true;
                return sent;
            }
            // One is held already: this one overtakes it.
            sent = sendDirect(to, data, size);
            break;
        case DatagramFaults::Action::Duplicate:
            sent = sendDirect(to, data, size);
            // The second copy is sent only if the first went out, and its result does not change
            // what is returned.
            if (sent >= 0) sendDirect(to, data, size);
            break;
        case DatagramFaults::Action::Send: sent = sendDirect(to, data, size); break;
    }
    if (mHolding) {
        mHolding = false;
        // The caller's result concerns the datagram just sent, so an error from the held one is
        // not allowed to show in mError.
        const int error = mError;
        sendDirect(mHeldTo, mHeld.data(), mHeld.size());
        mError = error;
        mHeld.clear();
    }
    return sent;
}

// The exit below the loss layer: sendDue and sendWithFaults come here directly, so nothing is
// dropped or delayed twice.
long Socket::sendDirect(const Endpoint& to, const void* data, size_t size) {
    if (to.ip == kBroadcastIp) return sendBroadcast(to.port, data, size);
    const sockaddr_in sa = toSockaddr(to);
    const ssize_t n = ::sendto(mHandle, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0) {
        mError = errno;
        return -1;
    }
    return static_cast<long>(n);
}

// Collects the longest run that can go out in one call. With sizes 1200, 1200, 500, 1200 the first
// run takes three datagrams, 2900 bytes in all, since the 500 ends it; the last datagram goes out
// alone.
size_t Socket::sendMany(const Endpoint& to, const uint8_t* data, const size_t* sizes, size_t count) {
    // A run takes at most what one call of the system may cut.
    constexpr size_t kMaxRun = 64;
    // Also keeps a run's segment size within the 16 bits that sendSegmented passes to the system.
    constexpr size_t kMaxRunBytes = 60000;
    // The loss layer decides for each datagram separately, and a broadcast may need the
    // per-adapter way of sendBroadcast, so neither can go out as a run.
    const bool oneByOne = !mSegmenting || mKind != SocketKind::Datagram || mFaults.enabled() || to.ip == kBroadcastIp;
    size_t sent = 0;
    const uint8_t* p = data;
    while (sent < count) {
        size_t run = 1;
        size_t bytes = sizes[sent];
        // An empty datagram goes out alone: there would be no byte in the joined buffer to mark
        // it.
        if (!oneByOne && sizes[sent] > 0) {
            while (sent + run < count && run < kMaxRun && bytes + sizes[sent + run] <= kMaxRunBytes &&
                   sizes[sent + run] <= sizes[sent] && sizes[sent + run] > 0) {
                bytes += sizes[sent + run];
                ++run;
                // A shorter one can only end the run.
                if (sizes[sent + run - 1] < sizes[sent]) break;
            }
        }
        if (run > 1) {
            const int r = sendSegmented(to, p, sizes[sent], sizes[sent + run - 1], run);
            // The failed run sent nothing, so `sent` counts exactly the datagrams before it and
            // the caller can resume from there.
            if (r < 0) return sent;
            if (r > 0) {
                sent += run;
                p += bytes;
                continue;
            }
        }
        // One at a time: a single datagram, or a run the system cannot cut.
        for (size_t k = 0; k < run; ++k) {
            // sendTo rather than sendDirect, so that single datagrams still meet the loss layer.
            // sizes[sent] moves along with `sent`.
            if (sendTo(to, p, sizes[sent]) < 0) return sent;
            p += sizes[sent];
            ++sent;
        }
    }
    return sent;
}

int Socket::sendSegmented(const Endpoint& to, const uint8_t* data, size_t size, size_t last, size_t count) {
#ifdef UDP_SEGMENT
    const sockaddr_in sa = toSockaddr(to);
    // The total is count - 1 full datagrams plus the last: three with size 1200 and last 500 make
    // 2900 bytes. The system cuts at each multiple of `size`, which is why only the final one may
    // be shorter.
    iovec v = {const_cast<uint8_t*>(data), size * (count - 1) + last};
    msghdr m = {};
    m.msg_name = const_cast<sockaddr_in*>(&sa);
    m.msg_namelen = sizeof sa;
    m.msg_iov = &v;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))] = {};
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_UDP;
    c->cmsg_type = UDP_SEGMENT;
    c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    const uint16_t segment = static_cast<uint16_t>(size);
    std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
    if (::sendmsg(mHandle, &m, MSG_NOSIGNAL) >= 0) return 1;
    // A system without segmentation, or a route whose device cannot take
    // it, refuses the call as a whole: nothing went out.
    if (errno == EINVAL || errno == ENOPROTOOPT || errno == EIO || errno == EOPNOTSUPP) {
        // Later sendMany calls then go one by one until close() sets the flag again. Returning 0
        // makes the caller send this same run singly, so nothing is lost.
        mSegmenting = false;
        return 0;
    }
    mError = errno;
    return -1;
#else
    (void)to, (void)data, (void)size, (void)last, (void)count;
    mSegmenting = false;
    return 0;
#endif
}

long Socket::sendBroadcast(uint16_t port, const void* data, size_t size) {
    if (mLoopbackMode) return sendDirect(Endpoint{loopbackBroadcastIp(), port}, data, size);

    const sockaddr_in sa = toSockaddr(Endpoint{kBroadcastIp, port});
    const ssize_t n = ::sendto(mHandle, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n >= 0) return static_cast<long>(n);
    mError = errno;
    // Only a missing route leads to the adapters; other errors, WouldBlock among them, go back to
    // the caller as they are.
    if (mError != ENETUNREACH) return -1;

    // No route for the limited broadcast: every running adapter's own.
    std::vector<Interface> list;
    // If the list is refused, mError still holds ENETUNREACH from the first attempt.
    if (!listInterfaces(&list)) return -1;
    long sent = -1;
    for (const Interface& i : list) {
        if (i.isLoopback || !i.isRunning) continue;
        for (const InterfaceAddress& a : i.addresses) {
            if (a.broadcast == 0) continue;
            const sockaddr_in directed = toSockaddr(Endpoint{a.broadcast, port});
            const ssize_t r = ::sendto(mHandle, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&directed),
                                       sizeof directed);
            if (r >= 0)
                sent = static_cast<long>(r);
            else
                mError = errno;
        }
    }
    // One successful adapter is enough for success. With no usable address the result is -1 and
    // mError is still ENETUNREACH; if attempts were made and failed, it is the last one's error.
    return sent;
}

// Works through the sockets in batches of 16, so 40 sockets take polls of 16, 16 and 8. Delayed
// datagrams that are due are sent on the way.
bool Socket::pollReadable(Socket* const* sockets, size_t count, bool* readable) {
    // A handful of sockets at a time on the stack; more take one call per handful.
    constexpr size_t kBatch = 16;
    for (size_t first = 0; first < count; first += kBatch) {
        const size_t n = count - first < kBatch ? count - first : kBatch;
        pollfd fds[kBatch];
        bool any = false;
        for (size_t k = 0; k < n; ++k) {
            Socket* s = sockets[first + k];
            if (s && !s->mDelayed.empty()) s->sendDue();
            fds[k].fd = s && s->isOpen() ? s->mHandle : -1;  // a negative handle is passed over
            fds[k].events = POLLIN;
            fds[k].revents = 0;
            any = any || fds[k].fd >= 0;
        }
        int r = 0;
        // A batch without an open socket skips the system call; its revents stay 0.
        if (any) {
            do r = ::poll(fds, n, 0);
            while (r < 0 && errno == EINTR);
        }
        if (r < 0) {
            // Fills the whole array, overwriting answers from earlier batches, so that the caller
            // can rely on one rule after a false.
            for (size_t k = 0; k < count; ++k) readable[k] = true;
            return false;
        }
        for (size_t k = 0; k < n; ++k) {
            const Socket* s = sockets[first + k];
            // Datagrams of a joined receive have already left the system's queue, so poll would
            // report nothing although the next receiveFrom has data.
            const bool held = s && s->mJoined && s->mJoinedAt < s->mJoinedEnd;
            readable[first + k] =
                held || (fds[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0);
        }
    }
    return true;
}

// For connected stream sockets; may accept fewer bytes than given when the send buffer fills, so
// the caller has to send the rest later. MSG_NOSIGNAL turns a closed peer into EPIPE, which
// classifyError reports as Shutdown.
long Socket::send(const void* data, size_t size) {
    const ssize_t n = ::send(mHandle, data, size, MSG_NOSIGNAL);
    if (n < 0) {
        mError = errno;
        return -1;
    }
    return static_cast<long>(n);
}

}  // namespace platform::net
