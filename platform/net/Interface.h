#pragma once
// The machine's network adapters with their IPv4 addresses (getifaddrs) and
// their link state (sysfs), and the loopback mode setting.
//
// Loopback mode: platform.ini
//     [net]
//     loopback = on
// (or QEL_NET_LOOPBACK=on) lets the loopback adapter stand in for the
// network adapters, so that several programs on one machine find each
// other: the adapter list then holds only the loopback adapter, and
// broadcasts go to 127.255.255.255 (see Socket.h).
//
// Tests put a FakeNetwork in place of the system's adapters.

#include <stdint.h>

#include <string>
#include <vector>

namespace platform::net {

enum class LinkState { Down, Up, Unknown };

struct InterfaceAddress {
    uint32_t ip;  // network byte order
    uint32_t netmask;  // network byte order
    uint32_t broadcast;  // network byte order; 0 when the adapter has none
};

struct Interface {
    std::string name;
    uint32_t index = 0;
    bool isLoopback = false;
    bool isRunning = false;  // up and running
    uint8_t hardwareAddress[8] = {};
    uint32_t hardwareAddressLength = 0;  // 0 when the adapter has none; at most 8
    std::vector<InterfaceAddress> addresses;  // in the system's order
    LinkState link = LinkState::Unknown;  // used by a FakeNetwork only
};

// True when the loopback adapter stands in for the network adapters.
bool loopbackMode();

// The UDP port on which sessions are advertised and searched for
// (platform.ini [net] discovery_port): 0, the network layer's own port,
// unless the setting names a port 1-65535. Cabinets that share one machine
// (tests) keep apart by it.
uint16_t discoveryPort();

// The adapters that have IPv4 addresses, in the system's order (in loopback
// mode only the loopback adapter). False when the system refuses the list.
bool listInterfaces(std::vector<Interface>* out);

// The operational state of the adapter with that index: Up when it passes
// traffic ("up", or "unknown" with carrier, as the loopback adapter
// reports), Down otherwise, Unknown when there is no such adapter or its
// state cannot be read.
LinkState linkState(uint32_t index);

// Adapters that tests set up. While installed, listInterfaces returns
// `interfaces` (filtered by loopback mode like the system's), linkState
// reads their `link` field (Unknown for an index that is not listed) and
// counts the reads.
struct FakeNetwork {
    std::vector<Interface> interfaces;
    bool refuseList = false;
    uint32_t linkReads = 0;
};
// Null restores the system's adapters. The fake must stay alive while installed.
void installFakeNetwork(FakeNetwork* fake);

}  // namespace platform::net
