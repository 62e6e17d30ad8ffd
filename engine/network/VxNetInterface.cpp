/*
 * Keeps one table of the machine's local addresses and a debounced up or down state for the
 * selected entry. The constructor fills the table once from the platform's adapter list, so an
 * adapter that appears later is not added. After that only the link state moves: update polls it
 * on a timer, and selectEntry reads it at once for the new entry. Both go through readLinkState,
 * which decides whether a reading counts. Other code reaches the object through getInstance, which
 * gives null before construction and after destruction.
 */
#include "engine/network/VxNetInterface.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/net/Interface.h"
#include "platform/net/KeptPort.h"

namespace {

std::atomic<VxNetInterface*> sInterface{nullptr};

}  // namespace

VxNetInterface::VxNetInterface() {
    std::vector<platform::net::Interface> list;
    if (platform::net::listInterfaces(&list)) buildTable(list.data(), static_cast<u32>(list.size()));
    mHasAddress = mAddressNum > 0 ? 1 : 0;
    mPort[0] = platform::net::discoveryPort();
    readLinkState(true);
    mLinkCheckTime = VxNetClock::getInstance().getMilliseconds();
    // Published last, with release order, so that a thread that gets the pointer through the
    // acquire load in getInstance also sees the filled table.
    sInterface.store(this, std::memory_order_release);
}

VxNetInterface::~VxNetInterface() {
    VxNetInterface* self = this;
    // Clears the pointer only while it still names this object; if another instance has been
    // published since, that one stays.
    sInterface.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

VxNetInterface* VxNetInterface::getInstance() { return sInterface.load(std::memory_order_acquire); }

void VxNetInterface::buildTable(const platform::net::Interface* list, u32 count) {
    const bool admitLoopback = platform::net::loopbackMode();
    for (u32 a = 0; a < count; ++a) {
        const platform::net::Interface& adapter = list[a];
        // A loopback adapter counts only in loopback mode, and then needs no hardware address. Any
        // other adapter must have one.
        if (adapter.isLoopback ? !admitLoopback : adapter.hardwareAddressLength == 0) continue;
        u64 hardware = 0;
        // At most 8 bytes are copied into the zeroed value, so a 6-byte hardware address leaves
        // the last two bytes zero.
        const u32 length = adapter.hardwareAddressLength < 8 ? adapter.hardwareAddressLength : 8;
        std::memcpy(&hardware, adapter.hardwareAddress, length);
        for (const platform::net::InterfaceAddress& address : adapter.addresses) {
            // One entry per address, not per adapter: an adapter with two addresses fills two
            // entries with the same hardware address and interface index. Addresses beyond the
            // sixteenth are left out.
            if (mAddressNum >= kMaxEntries) return;
            mAddress[mAddressNum++] = address.ip;
            mHardwareAddress[mEntryNum] = hardware;
            mIfIndex[mEntryNum] = adapter.index;
            // Both counters advance together, so one index fits all three arrays.
            ++mEntryNum;
        }
    }
}

void VxNetInterface::readLinkState(bool confirm) {
    if (mEntryNum == 0) {
        mLinkUp = 0;
        return;
    }
    const u32 index = mSelected < kMaxEntries ? mIfIndex[mSelected] : 0;
    switch (platform::net::linkState(index)) {
        case platform::net::LinkState::Up:
            mLinkUp = 1;
            mLinkKnown = 1;
            mLinkDownSeen = 0;
            break;
        case platform::net::LinkState::Down:
            // A link that was up (or not read yet) and reads down once may
            // be a probe caught in a passing state; it counts as down when
            // the read a second later agrees.
            if (confirm && (mLinkUp || !mLinkKnown) && !mLinkDownSeen) {
                // The first down reading keeps the link up and sets mLinkDownSeen, which makes
                // update ask again after 1 s instead of 10 s. A second down falls through to the
                // lines below; an up reading in between clears the flag.
                mLinkUp = 1;
                mLinkDownSeen = 1;
                break;
            }
            mLinkUp = 0;
            mLinkKnown = 1;
            mLinkDownSeen = 0;
            break;
        case platform::net::LinkState::Unknown:
            // The probe failed (the adapter's name or state files could
            // not be read): no news of the link, and no reason to fail a
            // start on. The state stays; an adapter never read yet counts
            // as up, as its addresses are there.
            if (!mLinkKnown) mLinkUp = 1;
            break;
    }
}

void VxNetInterface::setApplicationKey(const u8 key[8]) {
    if (key) mApplicationKeyHash = hashApplicationKey(key);
}

u32 VxNetInterface::hashApplicationKey(const u8 key[8]) {
    u32 h = 0;
    // Unsigned arithmetic wraps at 32 bits. Six zero bytes followed by 1 and 2 give 1 * 37 + 2 =
    // 39.
    for (int i = 0; i < 8; ++i) h = h * 37u + key[i];
    return h;
}

void VxNetInterface::update() {
    const u64 now = VxNetClock::getInstance().getMilliseconds();
    // An unknown reading leaves mLinkDownSeen set, so the short interval goes on until a probe
    // tells up or down.
    if (now - mLinkCheckTime > (mLinkDownSeen ? kLinkConfirmInterval : kLinkCheckInterval)) {
        readLinkState(true);
        mLinkCheckTime = now;
    }
}

void VxNetInterface::selectEntry(u32 index) {
    if (index == mSelected) return;
    mSelected = index;
    // No confirmation here: mLinkUp still describes the entry selected before and must not delay a
    // down reading of the new one.
    readLinkState(false);
}

void VxNetInterface::getAddress(u32 index, u32* out) {
    if (!out) return;
    Guard guard(*this);
    *out = index < kMaxEntries ? mAddress[index] : 0;
}

void VxNetInterface::getHardwareAddress(u32 index, u64* out) {
    if (!out) return;
    Guard guard(*this);
    *out = index < kMaxEntries ? mHardwareAddress[index] : 0;
}

u16 VxNetInterface::getPort(s32 index) const { return index >= 0 && index < 4 ? mPort[index] : 0; }

bool VxNetInterface::getNetworkTime(s64* out) const {
    // The time is stored even though the result is false, so false does not mean that the output
    // is untouched.
    if (out) *out = static_cast<s64>(std::time(nullptr));
    return false;
}

u64 VxNetInterface::getLocalIdValue() {
    u32 ip = 0;
    getAddress(mSelected, &ip);
    const u8* octets = reinterpret_cast<const u8*>(&ip);
    const u32 pid = static_cast<u32>(getpid());
    u64 value = 0;
    // The bytes in wire order: octets first, then the pid big-endian.
    u8 bytes[8] = {octets[0],
                   octets[1],
                   octets[2],
                   octets[3],
                   static_cast<u8>(pid >> 24),
                   static_cast<u8>(pid >> 16),
                   static_cast<u8>(pid >> 8),
                   static_cast<u8>(pid)};
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

u16 VxNetInterface::findFreePort() { return platform::net::keepFreePort(); }

void VxNetInterface::releaseFreePort(u16 port) { platform::net::releaseKeptPort(port); }
