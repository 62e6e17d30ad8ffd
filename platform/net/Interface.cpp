/*
 * Lists the machine's IPv4 adapters and reads their link state, from the system or from an
 * installed FakeNetwork. listInterfaces takes the list from either source and applies the same
 * filter to both; linkState answers from the fake, or from the adapter's sysfs files. The fake
 * pointer is shared state, used and replaced under gFakeMutex, so a fake must stay alive until a
 * later installFakeNetwork call that replaces it has returned. discoveryPort and loopbackMode only
 * read settings.
 */
#include "platform/net/Interface.h"

#include "platform/ini/PlatformSettings.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>

namespace platform::net {

namespace {

std::atomic<FakeNetwork*> gFake{nullptr};
std::mutex gFakeMutex;

// The first line of a small sysfs file, without its line end.
bool readSysfsLine(const char* name, const char* file, char* out, size_t size) {
    char path[128];
    snprintf(path, sizeof path, "/sys/class/net/%s/%s", name, file);
    FILE* f = fopen(path, "re");
    if (!f) return false;
    const bool ok = fgets(out, static_cast<int>(size), f) != nullptr;
    fclose(f);
    if (!ok) return false;
    out[strcspn(out, "\n")] = '\0';
    return true;
}

// The returned pointer is good only until the next call, since push_back may move the elements.
Interface* findOrAdd(std::vector<Interface>& list, const char* name, unsigned flags) {
    for (Interface& i : list)
        if (i.name == name) return &i;
    Interface added;
    added.name = name;
    added.index = if_nametoindex(name);
    added.isLoopback = (flags & IFF_LOOPBACK) != 0;
    added.isRunning = (flags & IFF_UP) && (flags & IFF_RUNNING);
    list.push_back(added);
    return &list.back();
}

// The address stays in network byte order; a missing one or another address family gives 0.
uint32_t ipOf(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET) return 0;
    return reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr;
}

bool listSystemInterfaces(std::vector<Interface>* out) {
    ifaddrs* head = nullptr;
    if (getifaddrs(&head) != 0) return false;

    // Two passes keep the system's order of the adapters that have IPv4
    // addresses, with the hardware address from their packet entry.
    std::vector<Interface> all;
    for (ifaddrs* a = head; a; a = a->ifa_next) {
        if (!a->ifa_name || !a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            Interface* i = findOrAdd(all, a->ifa_name, a->ifa_flags);
            InterfaceAddress entry;
            entry.ip = ipOf(a->ifa_addr);
            entry.netmask = ipOf(a->ifa_netmask);
            // The broadcast address shares its storage with the peer address of a point-to-point
            // link, so the flag has to be checked first.
            entry.broadcast = (a->ifa_flags & IFF_BROADCAST) ? ipOf(a->ifa_broadaddr) : 0;
            i->addresses.push_back(entry);
        }
    }
    for (ifaddrs* a = head; a; a = a->ifa_next) {
        if (!a->ifa_name || !a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        for (Interface& i : all) {
            if (i.name != a->ifa_name) continue;
            const sockaddr_ll* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            // sll_addr is declared with 8 bytes, while sll_halen can be larger for some adapters;
            // the cap keeps the copy in range.
            const uint32_t length = ll->sll_halen < 8 ? ll->sll_halen : 8;
            memcpy(i.hardwareAddress, ll->sll_addr, length);
            i.hardwareAddressLength = length;
        }
    }
    freeifaddrs(head);
    *out = std::move(all);
    return true;
}

}  // namespace

bool loopbackMode() { return platform::ini::platformSettingBool("net", "loopback", false); }

uint16_t discoveryPort() {
    const std::string text = platform::ini::platformSetting("net", "discovery_port", "");
    if (text.empty()) return 0;
    const int32_t port = platform::ini::platformSettingInt("net", "discovery_port", 0);
    bool digits = true;
    // Only digits after an optional plus pass, whatever number platformSettingInt makes of the
    // text: "80a" is refused, "+80" goes on to the range check.
    for (size_t i = text[0] == '+' ? 1 : 0; i < text.size(); ++i) digits = digits && text[i] >= '0' && text[i] <= '9';
    if (digits && port > 0 && port < 65536) return static_cast<uint16_t>(port);
    // Said once for each setting that cannot be used.
    static std::mutex said;
    static std::string last;
    std::lock_guard<std::mutex> lock(said);
    // Only the last text is remembered, so a bad value that returns after a different bad one is
    // reported again.
    if (text != last) {
        last = text;
        fprintf(stderr,
                "net: [net] discovery_port=%.32s is not a port from 1 to 65535; the network's own port is used\n",
                text.c_str());
    }
    return 0;
}

bool listInterfaces(std::vector<Interface>* out) {
    if (!out) return false;
    out->clear();
    std::vector<Interface> all;
    {
        // Held while the list is copied, so installFakeNetwork cannot return, and its caller
        // cannot drop the old fake, in the middle of the copy.
        std::lock_guard<std::mutex> lock(gFakeMutex);
        FakeNetwork* fake = gFake.load();
        if (fake) {
            if (fake->refuseList) return false;
            all = fake->interfaces;
        } else if (!listSystemInterfaces(&all)) {
            return false;
        }
    }
    const bool loopback = loopbackMode();
    for (Interface& i : all) {
        // The system list holds only adapters with an address, but a fake may include some
        // without.
        if (i.addresses.empty()) continue;
        if (loopback && !i.isLoopback) continue;
        out->push_back(std::move(i));
    }
    return true;
}

LinkState linkState(uint32_t index) {
    {
        std::lock_guard<std::mutex> lock(gFakeMutex);
        FakeNetwork* fake = gFake.load();
        if (fake) {
            ++fake->linkReads;
            for (const Interface& i : fake->interfaces)
                if (i.index == index) return i.link;
            return LinkState::Unknown;
        }
    }
    char name[IF_NAMESIZE + 1] = {};
    if (index == 0 || !if_indextoname(index, name)) return LinkState::Unknown;
    char state[32];
    if (!readSysfsLine(name, "operstate", state, sizeof state)) return LinkState::Unknown;
    // States other than "up" and "unknown", such as "dormant", count as Down.
    if (strcmp(state, "up") == 0) return LinkState::Up;
    if (strcmp(state, "unknown") == 0) {
        // Adapters without their own state (loopback, tunnels) tell by carrier.
        char carrier[8];
        // Reading carrier fails for an adapter that is switched off, which then counts as Down.
        if (readSysfsLine(name, "carrier", carrier, sizeof carrier) && strcmp(carrier, "1") == 0) return LinkState::Up;
    }
    return LinkState::Down;
}

// Null goes back to the system's adapters. The fake is not freed here; it stays with the caller.
void installFakeNetwork(FakeNetwork* fake) {
    std::lock_guard<std::mutex> lock(gFakeMutex);
    gFake.store(fake);
}

}  // namespace platform::net
