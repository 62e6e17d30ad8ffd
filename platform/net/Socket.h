#pragma once
// Non-blocking IPv4 sockets over BSD sockets: datagram sockets with
// broadcast and address reuse, and stream sockets. Every call returns at
// once; a failing call keeps the system's error value (errno), which
// lastError() gives and classifyError() sorts into the cases callers tell
// apart.
//
// Broadcasts: a datagram sent to 255.255.255.255 goes
//  - in loopback mode (see Interface.h) to the loopback directed broadcast
//    127.255.255.255, which reaches every socket bound to the port with
//    address reuse on this machine;
//  - otherwise to 255.255.255.255; when the system has no route for it (a
//    network without a gateway), to the directed broadcast address of every
//    IPv4 address of every running adapter other than loopback instead.
//
// Datagram sockets pass their datagrams through the loss layer of
// DatagramFaults.h, which is off unless the settings turn it on.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/net/DatagramFaults.h"

namespace platform::net {

// An IPv4 end point: the address in network byte order, the port in host order.
struct Endpoint {
    uint32_t ip;
    uint16_t port;
};

constexpr uint32_t kAnyIp = 0;
constexpr uint32_t kBroadcastIp = 0xFFFFFFFFu;

// 127.0.0.1 and 127.255.255.255 in network byte order.
uint32_t loopbackIp();
uint32_t loopbackBroadcastIp();
// "a.b.c.d" in network byte order; false for anything else.
bool parseIp(const char* text, uint32_t* out);

enum class SocketKind { Stream, Datagram };

// What a failing call's error value means to the caller.
enum class NetError {
    None,
    WouldBlock,  // nothing to do without waiting
    InProgress,  // a connect has started
    Already,  // a connect is already under way
    IsConnected,  // the socket is already connected
    ConnectionReset,  // the peer reset the connection, or an ICMP port-unreachable report
    HostUnreachable,
    Shutdown,  // the socket cannot send any more
    Other,
};
NetError classifyError(int error);

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Creates the socket (close-on-exec); false keeps the error value.
    bool open(SocketKind kind);
    // Takes over a socket handle, for example one that accept() returned.
    void adopt(int handle, SocketKind kind);
    void close();
    // Gives the handle up without closing it.
    int release();
    bool isOpen() const { return mHandle >= 0; }
    int handle() const { return mHandle; }
    SocketKind kind() const { return mKind; }
    // The error value of the last call that failed.
    int lastError() const { return mError; }

    bool setNonBlocking();
    bool setReuseAddress();
    bool setBroadcast();
    bool setNoDelay();
    bool setSendBufferSize(int bytes);
    bool setReceiveBufferSize(int bytes);
    // Datagram sockets: lets the system hand over datagrams of one sender
    // joined together where it has them so (a run that sendMany sent);
    // receiveFrom still gives them one by one. Those of a joined receive
    // not yet given out wait in the socket object, where a poll on the
    // handle does not see them: read until WouldBlock. False, and nothing
    // changes, where the system cannot.
    bool setJoinedReceive();

    // Port 0: the system chooses a port that no other socket holds (address
    // reuse is switched off for it); a given port may be shared by sockets
    // that all asked for address reuse.
    bool bind(const Endpoint& local);
    bool localEndpoint(Endpoint* out);
    bool listen(int backlog);

    // Starts a connect: true when it completed at once, false with the error
    // value otherwise (InProgress while it goes on).
    bool connect(const Endpoint& remote);
    // 1 connected, 0 still connecting, -1 failed: lastError() holds the
    // socket's pending error (or the poll's own error).
    int pollConnect();
    // An accepted connection in `out` with the peer's end point; false with
    // the error value (WouldBlock when none is waiting).
    bool accept(Socket* out, Endpoint* from);

    // One datagram into buffer. Returns the bytes copied (at most capacity),
    // or -1 with the error value. A datagram longer than capacity is cut to
    // it and sets *truncated (when given); the rest of it is lost.
    long receiveFrom(void* buffer, size_t capacity, Endpoint* from, bool* truncated = nullptr);
    // Stream: bytes received, 0 when the peer closed, -1 with the error value.
    long receive(void* buffer, size_t capacity);
    // Bytes sent or -1 with the error value. Never raises SIGPIPE.
    long sendTo(const Endpoint& to, const void* data, size_t size);
    // Datagrams to one end point, in order: `count` of them back to back in
    // `data`, the length of each in `sizes`. Each leaves as a datagram of
    // its own; a run of equal lengths (its last one may be shorter) goes to
    // the system in one call where it can cut a buffer into datagrams
    // itself, and one by one otherwise (and always through the loss layer
    // or to a broadcast address). Returns how many were sent: fewer than
    // count when one failed, with its error value kept.
    size_t sendMany(const Endpoint& to, const uint8_t* data, const size_t* sizes, size_t count);
    long send(const void* data, size_t size);

    // Which of `count` sockets have something for their next receive (a
    // datagram, an error it reports, or joined datagrams the socket object
    // still holds), asked of the system in one call that does not wait:
    // readable[i] for sockets[i]. A null or closed socket has nothing.
    // False, with every readable[i] true (so that a caller reads each
    // socket as it would without asking), when the system refuses the call;
    // the system's error value is then errno's.
    static bool pollReadable(Socket* const* sockets, size_t count, bool* readable);

private:
    bool setOption(int level, int name, int value);
    // One run of `count` datagrams of `size` bytes (the last one `last`
    // bytes) in one call: 1 sent, 0 when the system cannot cut datagrams
    // (nothing sent), -1 failed with the error value.
    int sendSegmented(const Endpoint& to, const uint8_t* data, size_t size, size_t last, size_t count);
    long sendDirect(const Endpoint& to, const void* data, size_t size);
    long sendBroadcast(uint16_t port, const void* data, size_t size);
    long sendWithFaults(const Endpoint& to, const void* data, size_t size);
    // The delayed datagrams whose time has come go out, oldest due first.
    void sendDue();
    bool fail();

    int mHandle = -1;
    SocketKind mKind = SocketKind::Datagram;
    int mError = 0;
    bool mLoopbackMode = false;
    DatagramFaults mFaults;
    // A datagram the loss layer holds back until the next one has gone.
    std::vector<uint8_t> mHeld;
    Endpoint mHeldTo = {0, 0};
    bool mHolding = false;
    // Datagrams the loss layer delays, each with when it goes out
    // (CLOCK_MONOTONIC, nanoseconds).
    struct Delayed {
        int64_t dueNs;
        Endpoint to;
        std::vector<uint8_t> bytes;
    };
    std::vector<Delayed> mDelayed;
    // Cleared for good once the system refused to cut datagrams.
    bool mSegmenting = true;
    // What one joined receive brought and receiveFrom has not handed out
    // yet: datagrams of mSegment bytes from mJoinedFrom, the last one
    // possibly shorter.
    long receiveJoined(void* buffer, size_t capacity, Endpoint* from, bool* truncated);
    bool mJoined = false;
    std::vector<uint8_t> mJoinedData;
    size_t mJoinedAt = 0;
    size_t mJoinedEnd = 0;
    size_t mSegment = 0;
    Endpoint mJoinedFrom = {0, 0};
};

}  // namespace platform::net
