#pragma once
// The socket object of the network services: one non-blocking IPv4 socket,
// datagram or stream. Every operation returns at once with a signed 32-bit
// result: a negative socket error code (0x8001xxxx), 0 when nothing happened
// yet (would block, no datagram, connect under way), 1 for a successful
// bind, connect, pollConnect or accept, and byte counts from send and
// receive. The first failure stays recorded; from then on every operation
// but send answers with it.

#include "engine/core/VxNetObject.h"
#include "platform/net/Socket.h"

// An IPv4 address and port: ip in network byte order (0.0.0.0 is "any",
// 255.255.255.255 "broadcast"), port in host order.
struct VxNetAddress {
    u32 ip;
    u16 port;
};

// Socket error codes (facility 1).
enum : s32 {
    VXNET_E_SOCKET_ARGUMENT = static_cast<s32>(0x80010002),  // a required argument is missing
    VXNET_E_SOCKET_DATAGRAM = static_cast<s32>(0x80010003),  // not possible on a datagram socket
    VXNET_E_SOCKET_CREATE = static_cast<s32>(0x80010031),
    VXNET_E_SOCKET_OPTION = static_cast<s32>(0x80010032),
    VXNET_E_SOCKET_LOCAL_ADDRESS = static_cast<s32>(0x80010033),
    VXNET_E_SOCKET_CONNECT = static_cast<s32>(0x80010034),
    VXNET_E_SOCKET_BIND = static_cast<s32>(0x80010035),
    VXNET_E_SOCKET_LISTEN = static_cast<s32>(0x80010036),
    VXNET_E_SOCKET_ACCEPT = static_cast<s32>(0x80010037),
    VXNET_E_SOCKET_SEND = static_cast<s32>(0x80010038),
    VXNET_E_SOCKET_UNREACHABLE = static_cast<s32>(0x80010039),  // unreachable, or shut down
    VXNET_E_SOCKET_RECEIVE = static_cast<s32>(0x8001003a),
    VXNET_E_SOCKET_RESET = static_cast<s32>(0x8001003b),  // also: a zero-length datagram (not recorded)
    VXNET_E_SOCKET_CLOSED = static_cast<s32>(0x8001003c),  // the peer closed the connection
};

// The abstract socket interface.
class VxNetSocketBase : public VxNetObject {
public:
    virtual void getAnyAddress(VxNetAddress* out) = 0;
    virtual bool isAnyAddress(const VxNetAddress* address) = 0;
    virtual void getBroadcastAddress(VxNetAddress* out) = 0;
    virtual bool isBroadcastAddress(const VxNetAddress* address) = 0;
    virtual bool isConnected() = 0;
    virtual void getLocalAddress(VxNetAddress* out) = 0;
    virtual void getRemoteAddress(VxNetAddress* out) = 0;
    virtual s32 getKind() = 0;
    virtual s32 connect(const VxNetAddress* to) = 0;
    virtual s32 pollConnect() = 0;
    virtual s32 bind(VxNetAddress* local) = 0;
    virtual s32 accept(class VxNetSocket** out) = 0;
    virtual s32 receive(VxNetAddress* from, void* buffer, s32 size) = 0;
    virtual s32 send(const VxNetAddress* to, const void* data, s32 size) = 0;
};

class VxNetSocket : public VxNetSocketBase {
public:
    static constexpr s32 KIND_STREAM = 1;
    static constexpr s32 KIND_DATAGRAM = 2;
    // mFlags bit: TCP_NODELAY on a stream socket.
    static constexpr u32 FLAG_NODELAY = 2;
    static constexpr s32 kBufferSize = 1460;
    static constexpr s32 kStreamBufferSize = 32768;

    // Creates and configures the socket; a failure is recorded.
    VxNetSocket(s32 kind, u32 flags);
    // Closes the socket (gives a port the process keeps back to be kept).
    ~VxNetSocket() override;

    void getAnyAddress(VxNetAddress* out) override;
    bool isAnyAddress(const VxNetAddress* address) override;
    void getBroadcastAddress(VxNetAddress* out) override;
    bool isBroadcastAddress(const VxNetAddress* address) override;
    bool isConnected() override { return mIsConnected != 0; }
    void getLocalAddress(VxNetAddress* out) override;
    void getRemoteAddress(VxNetAddress* out) override;
    s32 getKind() override { return mKind; }

    // Stream sockets: starts a connect (1 when under way); pollConnect
    // tells when it completes (1) or that it still runs (0).
    s32 connect(const VxNetAddress* to) override;
    s32 pollConnect() override;
    // Binds to the address; a requested port 0 is replaced in the caller's
    // record by the port the system chose (mLocal keeps 0). A stream socket
    // then listens.
    s32 bind(VxNetAddress* local) override;
    // A waiting connection as a new socket that the caller owns (1), or 0.
    s32 accept(VxNetSocket** out) override;
    // Datagram: one datagram with its sender; a datagram larger than the
    // socket's buffer or than `size` is dropped unread, never reported (the
    // buffer's bytes are then undefined).
    // Stream: the bytes waiting, up to size.
    s32 receive(VxNetAddress* from, void* buffer, s32 size) override;
    // Sends; not refused by a recorded failure. A datagram that cannot be
    // sent gives its error code without failing the socket, which serves
    // other addresses still; a stream's send error fails the socket.
    s32 send(const VxNetAddress* to, const void* data, s32 size) override;
    // Datagrams to one address, `count` of them back to back in `data`
    // with their lengths in `sizes`, in order and each as a datagram of
    // its own, in as few system calls as the system allows. 0 when every
    // one went (or would have blocked, as send answers 0 for), else the
    // error code of the first that failed; those behind it are not sent.
    // Datagram sockets only.
    s32 sendMany(const VxNetAddress* to, const u8* data, const size_t* sizes, s32 count);

    // Asks the system once which of the datagram sockets have something to
    // receive. One found with nothing answers its next receive with 0 at
    // once, without a system call; that receive, or the next poll, ends
    // the mark. What arrives in between waits for the receive after.
    static void pollReceive(VxNetSocket* const* sockets, s32 count);

    // The system's socket, for the platform layer's tests.
    platform::net::Socket& getPlatformSocket() { return mSocket; }

    VxNetAddress mLocal = {0, 0};
    VxNetAddress mRemote = {0, 0};
    s32 mKind;
    u32 mFlags;
    u8 mBuffer[kBufferSize];
    u8 mIsConnected = 0;
    // The last poll found nothing waiting (see pollReceive).
    u8 mNothingWaiting = 0;
    // A port the process keeps (platform/net/KeptPort.h) that this socket
    // took over when it was bound to it, and gives back when it closes; 0
    // for none.
    u16 mKeptPort = 0;

private:
    // An accepted connection of the listening socket `listener`.
    VxNetSocket(const VxNetSocket* listener, int handle);
    void configureNetSocket();
    s32 fail(s32 code, s32 cause, s32 native);

    platform::net::Socket mSocket;
};
