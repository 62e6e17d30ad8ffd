/*
 * Wraps one platform socket in calls that return at once and turns system errors into the engine's
 * own codes. A socket is opened or adopted, then configured, and only then bound, connected or
 * used for traffic. Most failures go through fail, which records them and so stops later calls
 * that test isFatal. Datagram sockets are treated more leniently, because one bad address must not
 * end the traffic with the others. pollReceive and receive share the mNothingWaiting mark, which
 * saves system calls on idle sockets.
 */
#include "engine/network/VxNetSocket.h"

#include <cstring>

#include "platform/net/KeptPort.h"

using platform::net::NetError;
using platform::net::SocketKind;

namespace {

constexpr s32 kNoNative = VxNetObject::kNoNative;
// A call of the system that failed answers -1.
constexpr s32 kCallFailed = -1;
// Datagrams too large for the buffer are skipped; at most this many per call.
constexpr int kMaxDroppedPerReceive = 64;

platform::net::Endpoint toEndpoint(const VxNetAddress& a) { return platform::net::Endpoint{a.ip, a.port}; }
VxNetAddress toAddress(const platform::net::Endpoint& e) { return VxNetAddress{e.ip, e.port}; }

}  // namespace

VxNetSocket::VxNetSocket(s32 kind, u32 flags) : mKind(kind), mFlags(flags) {
    std::memset(mBuffer, 0, sizeof mBuffer);
    // When a failure is already recorded no handle is opened, and configureNetSocket returns at
    // once as well. Any kind other than KIND_DATAGRAM opens a stream.
    if (!isFatal()) {
        if (!mSocket.open(kind == KIND_DATAGRAM ? SocketKind::Datagram : SocketKind::Stream))
            setFatal(VXNET_E_SOCKET_CREATE, mSocket.lastError(), kCallFailed);
    }
    configureNetSocket();
}

// Takes over a handle that is already connected. Kind and flags come from the listener, so
// FLAG_NODELAY set there holds for its accepted connections too.
VxNetSocket::VxNetSocket(const VxNetSocket* listener, int handle) : mKind(listener->mKind), mFlags(listener->mFlags) {
    std::memset(mBuffer, 0, sizeof mBuffer);
    mSocket.adopt(handle, mKind == KIND_DATAGRAM ? SocketKind::Datagram : SocketKind::Stream);
    configureNetSocket();
    mIsConnected = 1;
}

VxNetSocket::~VxNetSocket() {
    // A kept port must stay bound after this object ends, so its handle is released to the keeper
    // still open. Closing it would give up the port.
    if (mKeptPort != 0)
        platform::net::giveBackKeptPort(mKeptPort, mSocket.release());
    else
        mSocket.close();
    mIsConnected = 0;
}

// Returns the code of this call so that callers can leave with one statement. After an earlier
// failure it can differ from the recorded mFatal.mNo.
s32 VxNetSocket::fail(s32 code, s32 cause, s32 native) {
    setFatal(code, cause, native);
    return code;
}

void VxNetSocket::configureNetSocket() {
    // Runs once per handle, not once per object: bind calls it again after adopting a kept one.
    if (isFatal() || !mSocket.isOpen()) return;
    // A kept port stays this process's alone: no address reuse on it.
    bool ok = mSocket.setNonBlocking() && (mKeptPort != 0 || mSocket.setReuseAddress());
    // Each step runs only if the one before it succeeded, so lastError below still belongs to the
    // option that failed. The result of setJoinedReceive is left out of ok on purpose, as the
    // socket works without it.
    if (ok && mKind != KIND_DATAGRAM) {
        if ((mFlags & FLAG_NODELAY) != 0) ok = mSocket.setNoDelay();
        ok = ok && mSocket.setSendBufferSize(kStreamBufferSize) && mSocket.setReceiveBufferSize(kStreamBufferSize);
    } else if (ok) {
        ok = mSocket.setBroadcast();
        // The datagrams a peer sent together may arrive together (each is
        // still received as its own); a system without it takes them one
        // by one.
        if (ok) mSocket.setJoinedReceive();
    }
    if (!ok) setFatal(VXNET_E_SOCKET_OPTION, mSocket.lastError(), kCallFailed);
}

void VxNetSocket::getAnyAddress(VxNetAddress* out) {
    // Only the ip is written; the port stays as the caller set it.
    if (out) out->ip = platform::net::kAnyIp;
}

bool VxNetSocket::isAnyAddress(const VxNetAddress* address) { return address && address->ip == platform::net::kAnyIp; }

void VxNetSocket::getBroadcastAddress(VxNetAddress* out) {
    if (out) out->ip = platform::net::kBroadcastIp;
}

bool VxNetSocket::isBroadcastAddress(const VxNetAddress* address) {
    return address && address->ip == platform::net::kBroadcastIp;
}

void VxNetSocket::getLocalAddress(VxNetAddress* out) {
    if (out) *out = mLocal;
}

void VxNetSocket::getRemoteAddress(VxNetAddress* out) {
    if (out) *out = mRemote;
}

s32 VxNetSocket::bind(VxNetAddress* local) {
    if (isFatal()) return mFatal.mNo;
    if (!local) return fail(VXNET_E_SOCKET_ARGUMENT, 1, kNoNative);
    mLocal = *local;
    // A port the process keeps for itself: the socket that keeps it is taken
    // over, and this one's own handle goes.
    if (mKind == KIND_DATAGRAM && local->port != 0 && isAnyAddress(local)) {
        // A negative answer means the port is not a kept one, and the ordinary bind below is used.
        const int kept = platform::net::takeKeptPort(local->port);
        if (kept >= 0) {
            mSocket.adopt(kept, SocketKind::Datagram);
            // Must be set before configureNetSocket, which leaves out address reuse when it is not
            // 0. The destructor also relies on it to give the port back.
            mKeptPort = local->port;
            configureNetSocket();
            if (isFatal()) return mFatal.mNo;
            mIsConnected = 1;
            return 1;
        }
    }
    if (!mSocket.bind(toEndpoint(*local))) return fail(VXNET_E_SOCKET_BIND, mSocket.lastError(), kCallFailed);
    // With port 0 the system picks one, say 50123, and the caller finds 50123 in its own record
    // afterwards.
    if (local->port == 0) {
        platform::net::Endpoint chosen;
        if (mSocket.localEndpoint(&chosen)) local->port = chosen.port;
    }
    // A datagram socket has no peer to wait for and counts as connected once bound. A listening
    // stream socket keeps mIsConnected at 0; the sockets it accepts have it set.
    if (mKind == KIND_DATAGRAM) {
        mIsConnected = 1;
    } else if (!mSocket.listen(3)) {
        return fail(VXNET_E_SOCKET_LISTEN, mSocket.lastError(), kCallFailed);
    }
    return 1;
}

s32 VxNetSocket::connect(const VxNetAddress* to) {
    if (isFatal()) return mFatal.mNo;
    if (mKind == KIND_DATAGRAM) return fail(VXNET_E_SOCKET_DATAGRAM, 0, kNoNative);
    if (!to) return fail(VXNET_E_SOCKET_ARGUMENT, 0, kNoNative);
    mRemote = *to;
    // On a non-blocking socket a connect normally reports an error while it is still being made,
    // so these four cases are no failure. mIsConnected stays 0 even if the connection was made at
    // once; pollConnect sets it.
    if (!mSocket.connect(toEndpoint(*to))) {
        switch (platform::net::classifyError(mSocket.lastError())) {
            case NetError::WouldBlock:
            case NetError::InProgress:
            case NetError::Already:
            case NetError::IsConnected: break;  // under way
            default: return fail(VXNET_E_SOCKET_CONNECT, mSocket.lastError(), kCallFailed);
        }
    }
    platform::net::Endpoint local;
    // The system chooses the local address as part of connecting, so it is asked for only now.
    if (!mSocket.localEndpoint(&local)) return fail(VXNET_E_SOCKET_LOCAL_ADDRESS, mSocket.lastError(), kCallFailed);
    mLocal = toAddress(local);
    return 1;
}

s32 VxNetSocket::pollConnect() {
    if (isFatal()) return mFatal.mNo;
    if (mKind == KIND_DATAGRAM) return fail(VXNET_E_SOCKET_DATAGRAM, 0, kNoNative);
    const int r = mSocket.pollConnect();
    if (r < 0) return fail(VXNET_E_SOCKET_CONNECT, mSocket.lastError(), kCallFailed);
    // Still under way: nothing is recorded, and the caller asks again later.
    if (r == 0) return 0;
    mIsConnected = 1;
    return 1;
}

s32 VxNetSocket::accept(VxNetSocket** out) {
    if (isFatal()) return mFatal.mNo;
    if (mKind == KIND_DATAGRAM) return fail(VXNET_E_SOCKET_DATAGRAM, 0, kNoNative);
    if (!out) return fail(VXNET_E_SOCKET_ARGUMENT, 1, kNoNative);

    platform::net::Socket accepted;
    platform::net::Endpoint from;
    if (!mSocket.accept(&accepted, &from)) {
        // No connection is waiting, which is the usual answer when polling and must not fail the
        // listener.
        if (platform::net::classifyError(mSocket.lastError()) == NetError::WouldBlock) return 0;
        return fail(VXNET_E_SOCKET_ACCEPT, mSocket.lastError(), kCallFailed);
    }
    void* memory = vxObjectTryAlloc(&VxNetObject::DTI, sizeof(VxNetSocket), 16);
    if (!memory) return fail(VXNET_E_SOCKET_CREATE, 0, kNoNative);
    // release passes the handle to the new object, whose destructor closes it from here on.
    VxNetSocket* socket = ::new (memory) VxNetSocket(this, accepted.release());
    socket->mRemote = toAddress(from);
    platform::net::Endpoint local;
    if (!mSocket.localEndpoint(&local)) {
        // Deleting the new socket also closes the accepted connection. The caller's pointer is
        // written only on success.
        delete socket;
        return fail(VXNET_E_SOCKET_LOCAL_ADDRESS, mSocket.lastError(), kCallFailed);
    }
    socket->mLocal = toAddress(local);
    *out = socket;
    return 1;
}

s32 VxNetSocket::receive(VxNetAddress* from, void* buffer, s32 size) {
    if (isFatal()) return mFatal.mNo;

    if (mKind != KIND_DATAGRAM) {
        // Filled in before the read, so the caller gets the peer's address even when nothing has
        // arrived.
        if (from) *from = mRemote;
        const long n = mSocket.receive(buffer, buffer && size > 0 ? static_cast<size_t>(size) : 0);
        if (n < 0) {
            switch (platform::net::classifyError(mSocket.lastError())) {
                case NetError::WouldBlock: return 0;
                case NetError::ConnectionReset: return fail(VXNET_E_SOCKET_RESET, mSocket.lastError(), kCallFailed);
                default: return fail(VXNET_E_SOCKET_RECEIVE, mSocket.lastError(), kCallFailed);
            }
        }
        // On a stream, zero bytes read mean that the peer has ended the connection. It cannot be
        // passed on as 0, which tells the caller to try again later.
        if (n == 0) return fail(VXNET_E_SOCKET_CLOSED, 0, kNoNative);
        return static_cast<s32>(n);
    }

    // The mark serves one call only. Were it not cleared here, the socket would stay silent until
    // the next poll.
    if (mNothingWaiting) {
        mNothingWaiting = 0;
        return 0;
    }
    // Without a buffer the room is 0, so any datagram with content is too large and is dropped.
    const s32 room = buffer ? size : 0;
    // Straight into the caller's buffer where it has room: a datagram that
    // does not fit it, or this socket's buffer, comes in cut and is dropped
    // as before.
    u8* const into = room > 0 ? static_cast<u8*>(buffer) : mBuffer;
    // With room for 500 bytes the capacity is 500. With room for 4000 it is still 1460, so a
    // datagram of 2000 bytes is cut and dropped although the caller could have held it.
    const size_t capacity = room > 0 && room < kBufferSize ? static_cast<size_t>(room) : sizeof mBuffer;
    for (int dropped = 0; dropped < kMaxDroppedPerReceive; ++dropped) {
        platform::net::Endpoint sender = {0, 0};
        bool truncated = false;
        const long n = mSocket.receiveFrom(into, capacity, &sender, &truncated);
        if (n < 0) {
            // A reset on a datagram socket can come from an earlier send that some host turned
            // away. It says nothing about the socket, so it counts as nothing received.
            switch (platform::net::classifyError(mSocket.lastError())) {
                case NetError::WouldBlock:
                case NetError::ConnectionReset: return 0;
                default: return fail(VXNET_E_SOCKET_RECEIVE, mSocket.lastError(), kCallFailed);
            }
        }
        // Returned without fail, so an empty datagram from a peer does not stop the socket. A
        // plain 0 would read as nothing waiting.
        if (n == 0) return VXNET_E_SOCKET_RESET;
        if (!from) return fail(VXNET_E_SOCKET_ARGUMENT, 1, kNoNative);
        if (truncated || n > room) continue;  // does not fit: dropped, never half-reported
        *from = toAddress(sender);
        if (into != buffer) std::memcpy(buffer, mBuffer, static_cast<size_t>(n));
        return static_cast<s32>(n);
    }
    return 0;
}

void VxNetSocket::pollReceive(VxNetSocket* const* sockets, s32 count) {
    constexpr s32 kBatch = 16;
    // Works in groups of 16 so that the arrays can live on the stack: 40 sockets are asked about
    // in groups of 16, 16 and 8.
    for (s32 first = 0; first < count; first += kBatch) {
        const s32 n = count - first < kBatch ? count - first : kBatch;
        platform::net::Socket* polled[kBatch];
        bool readable[kBatch];
        for (s32 k = 0; k < n; ++k) {
            VxNetSocket* s = sockets[first + k];
            // A failed socket answers with its failure and a stream socket
            // reads as it always has: neither is asked about.
            polled[k] = s && !s->isFatal() && s->mKind == KIND_DATAGRAM ? &s->mSocket : nullptr;
        }
        platform::net::Socket::pollReadable(polled, static_cast<size_t>(n), readable);
        // The mark is written both ways, so a readable socket loses one left by an earlier poll.
        // Entries that were not asked about keep theirs.
        for (s32 k = 0; k < n; ++k)
            if (polled[k]) sockets[first + k]->mNothingWaiting = readable[k] ? 0 : 1;
    }
}

s32 VxNetSocket::sendMany(const VxNetAddress* to, const u8* data, const size_t* sizes, s32 count) {
    // Errors in this method are returned and never recorded, so the socket goes on serving other
    // addresses.
    if (mKind != KIND_DATAGRAM) return VXNET_E_SOCKET_DATAGRAM;
    if (!to || count < 0 || (count > 0 && (!data || !sizes))) return VXNET_E_SOCKET_ARGUMENT;
    const platform::net::Endpoint end = toEndpoint(*to);
    size_t done = 0;
    const u8* p = data;
    while (done < static_cast<size_t>(count)) {
        const size_t n = mSocket.sendMany(end, p, sizes + done, static_cast<size_t>(count) - done);
        // p must move in step with done. With sizes 100, 200 and 300 and one datagram sent, p is
        // at byte 100; if the second would block, it is skipped and the third goes out from byte
        // 300.
        for (size_t k = 0; k < n; ++k) p += sizes[done + k];
        done += n;
        // Leaves before lastError is looked at, since it means something only when the system
        // stopped short.
        if (done == static_cast<size_t>(count)) break;
        switch (platform::net::classifyError(mSocket.lastError())) {
            case NetError::WouldBlock:
                // As send: a datagram that would block is not sent, and the
                // ones behind it still are.
                p += sizes[done];
                ++done;
                continue;
            case NetError::Shutdown:
            case NetError::HostUnreachable: return VXNET_E_SOCKET_UNREACHABLE;
            default: return VXNET_E_SOCKET_SEND;
        }
    }
    return 0;
}

s32 VxNetSocket::send(const VxNetAddress* to, const void* data, s32 size) {
    // A wrong argument is recorded even on a datagram socket, unlike a system error further down.
    if (mKind == KIND_DATAGRAM && !to) return fail(VXNET_E_SOCKET_ARGUMENT, 1, kNoNative);
    if (size < 0 || (!data && size > 0)) return fail(VXNET_E_SOCKET_ARGUMENT, 2, kNoNative);
    const long n = mKind == KIND_DATAGRAM ? mSocket.sendTo(toEndpoint(*to), data, static_cast<size_t>(size))
                                          : mSocket.send(data, static_cast<size_t>(size));
    // A stream may take fewer bytes than were offered; the caller has to send the rest.
    if (n >= 0) return static_cast<s32>(n);
    s32 code;
    switch (platform::net::classifyError(mSocket.lastError())) {
        case NetError::WouldBlock: return 0;
        case NetError::Shutdown:
        case NetError::HostUnreachable: code = VXNET_E_SOCKET_UNREACHABLE; break;
        default: code = VXNET_E_SOCKET_SEND; break;
    }
    // A datagram that cannot go to one address says nothing about the
    // others: the socket stays usable (it would otherwise stop receiving).
    if (mKind == KIND_DATAGRAM) return code;
    return fail(code, mSocket.lastError(), kCallFailed);
}
