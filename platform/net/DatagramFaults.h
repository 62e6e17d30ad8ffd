#pragma once
// A loss layer for datagram sockets, for soak runs of a whole cabinet on one
// machine: outgoing datagrams are lost, sent twice or held back behind the
// next one or delayed, at random from a seed. Off unless a setting turns it
// on.
//
// Settings (platform.ini, section [net]; environment QEL_NET_<KEY>):
//   fault_drop       chance in 1000 that a datagram is lost (0)
//   fault_duplicate  chance in 1000 that a datagram goes out twice (0)
//   fault_reorder    chance in 1000 that a datagram is held back and goes
//                    out right after the socket's next datagram that is
//                    not lost (0)
//   fault_delay      chance in 1000 that a datagram is delayed (0): it goes
//                    out once a delay drawn for it from 0 to fault_delay_ms
//                    has passed, at the socket's next send, receive or poll
//                    from then on, so that datagrams delayed by different
//                    times overtake each other and those sent meanwhile
//   fault_delay_ms   the longest delay, in milliseconds (200, at most 10000)
//                    (every 32nd datagram delayed is told on the standard
//                    error: "net: loss layer: N datagrams delayed")
//   fault_seed       the seed of the draws (1); each socket the process
//                    opens draws from a stream of its own, in opening order
// A rate that is not a number from 0 to 1000 is logged and read as 0. A
// lost datagram reads as sent to its sender, as on a real network. A held
// datagram that no other one follows, and a delayed one whose socket closes
// before its time, is lost with its socket.
//
// One thread uses a plan at a time (its socket's).

#include <stdint.h>

namespace platform::net {

class DatagramFaults {
public:
    enum class Action : uint8_t { Send, Drop, Duplicate, Hold, Delay };

    struct Rates {
        uint32_t drop = 0;  // each in 1000
        uint32_t duplicate = 0;
        uint32_t reorder = 0;
        uint32_t delay = 0;
        uint32_t delayMaxMs = 200;
        uint32_t seed = 1;
        bool any() const { return drop + duplicate + reorder + delay > 0; }
    };

    // The rates the settings give (all 0 when nothing is set).
    static Rates fromPlatformSettings();

    DatagramFaults() = default;
    // `stream` tells the sockets of one process apart.
    DatagramFaults(const Rates& rates, uint32_t stream);

    bool enabled() const { return mRates.any(); }
    // What becomes of the next datagram; Send while the layer is off.
    Action next();
    // The delay of the datagram that next() last answered Delay for, in
    // milliseconds (0 to the longest delay).
    uint32_t delayMs() const { return mDelayMs; }

private:
    uint32_t draw();

    Rates mRates;
    uint64_t mState = 0;
    uint32_t mDelayMs = 0;
};

// The plan for the next socket this process opens, from the settings.
DatagramFaults openDatagramFaults();

}  // namespace platform::net
