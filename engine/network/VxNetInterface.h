#pragma once
// The process-wide record of the machine's IPv4 network adapters: the table
// of usable local addresses with their hardware addresses and interface
// indices, the selected entry and its link state, the configured ports and
// the hash of the application key that tells this program's sessions from
// others on the same network. The net system creates it, updates it every
// frame and destroys it.

#include "engine/core/VxNetObject.h"

namespace platform::net {
struct Interface;
}

class VxNetInterface : public VxNetObject {
public:
    static constexpr u32 kMaxEntries = 16;
    static constexpr u64 kLinkCheckInterval = 10000;  // ms of the network clock
    // A link read down on a check is read again after this many ms, and is
    // down only when that read agrees.
    static constexpr u64 kLinkConfirmInterval = 1000;

    // Reads the adapter table and the link state; publishes the object.
    VxNetInterface();
    ~VxNetInterface() override;

    static VxNetInterface* getInstance();

    void setWindow(u64 handle) { mWindow = handle; }
    // Stores the hash of the 8-byte key.
    void setApplicationKey(const u8 key[8]);
    // Reads the link state again when more than 10 s have passed (more than
    // 1 s while a down link waits for its second read).
    void update();
    // Selects an entry; a change reads the link state at once, a down link
    // with no second read. No range
    // check: callers pass an index below the entry count.
    void selectEntry(u32 index);

    // Copy entry `index` (below the count) under the lock; nothing for null.
    void getAddress(u32 index, u32* out);
    void getHardwareAddress(u32 index, u64* out);
    u32 getAddressNum() const { return mAddressNum; }
    u32 getEntryNum() const { return mEntryNum; }
    u32 getSelected() const { return mSelected; }
    bool hasAddress() const { return mHasAddress != 0; }
    bool isLinkUp() const { return mLinkUp != 0; }
    // Entry 0 to 3 of mPort, else 0.
    u16 getPort(s32 index) const;
    u32 getApplicationKeyHash() const { return mApplicationKeyHash; }
    // Seconds since 1970 from the C runtime's clock; false: this layer has
    // no network time source.
    bool getNetworkTime(s64* out) const;
    // The value of the local player id: the 4 octets of the selected
    // address (network order), then the process identifier, most
    // significant byte first.
    u64 getLocalIdValue();

    // h = h * 37 + byte over the 8 bytes (unsigned 32-bit).
    static u32 hashApplicationKey(const u8 key[8]);
    // A port that is free, or 0. The process keeps it from then on (see
    // platform/net/KeptPort.h): a datagram socket bound to it later takes
    // the socket that keeps it over, so that no other program can take the
    // port in between; releaseFreePort ends that.
    static u16 findFreePort();
    static void releaseFreePort(u16 port);

    u64 mWindow = 0;
    // Port settings in host order: 0 public session port, 1 private session
    // port, 2 peer-to-peer port, 3 unused. 0: the session service chooses.
    u16 mPort[4] = {};
    u8 mHasAddress = 0;
    u8 mLinkUp = 0;
    u8 mLinkKnown = 0;  // a probe has told up or down
    u8 mLinkDownSeen = 0;  // read down once; the next check tells
    u32 mAddress[kMaxEntries] = {};  // network byte order
    u32 mAddressNum = 0;
    u64 mHardwareAddress[kMaxEntries] = {};  // bytes in adapter order, zero-padded
    u32 mEntryNum = 0;
    u32 mIfIndex[kMaxEntries] = {};
    u32 mSelected = 0;
    u64 mLinkCheckTime = 0;
    u32 mApplicationKeyHash = 0;

private:
    void buildTable(const platform::net::Interface* list, u32 count);
    // confirm: a first down read of a link taken as up waits for the next.
    void readLinkState(bool confirm);
};
