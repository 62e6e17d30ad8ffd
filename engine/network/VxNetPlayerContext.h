#pragma once
// The player context: the root service of one local user on the network.
// The session service and the other services of that user hang under it as
// children and take over its failure.

#include "engine/network/VxNetService.h"
#include "engine/network/VxNetUniqueId.h"

class VxNetUniqueIdList;

// The status record of onModeChanged: a status value, 0, 0.
struct VxNetStatus {
    s32 mValue;
    s32 mReserved[2];
};

// What the layer above (the network context) is told.
class VxNetPlayerContextListener {
public:
    virtual ~VxNetPlayerContextListener() = default;
    virtual void onServiceDestroyed() {}
    virtual void onModeChanged(s32 mode, const VxNetStatus* status) { (void)mode, (void)status; }
    virtual void onIdListChanged(const VxNetUniqueIdList* list) { (void)list; }
    virtual void onStarted(u32 sequence, s32 mode) { (void)sequence, (void)mode; }
    virtual void onStartFailed(u32 sequence, const VxNetFatal& record) { (void)sequence, (void)record; }
    virtual void onStopped(u32 sequence) { (void)sequence; }
    // A request with a code the context does not have, refused when begun.
    virtual void onRequestRefused(u32 sequence, s32 code, const VxNetFatal& record) {
        (void)sequence, (void)code, (void)record;
    }
};

// A count, a second word and 100 ids.
class VxNetUniqueIdList : public VxNetObject {
public:
    static constexpr s32 kCapacity = 100;

    // Count 0, second word 0, every id's data cleared.
    void clear();
    // Under the lock: walks the first `count` entries and copies each valid
    // one into the next of the n buffers that has memory and room for an
    // id. Returns the number of entries walked.
    s32 copyValid(VxNetBuffer* buffers, s32 n);

    s32 mCount = 0;
    s32 mWord = 0;
    VxNetUniqueId mIds[kCapacity];
};

class VxNetPlayerContextBase : public VxNetService {
public:
    static constexpr s32 kChildSlots = 4;

    // Request codes.
    static constexpr s32 REQUEST_START = 0x101;
    static constexpr s32 REQUEST_STOP = 0x102;

    // Error codes (facility 0).
    static constexpr s32 E_DESTROYED_BUSY = static_cast<s32>(0x80000016);
    static constexpr s32 E_NO_NET_SYSTEM = static_cast<s32>(0x80000018);
    static constexpr s32 E_LINK_DOWN = static_cast<s32>(0x80000082);
    static constexpr s32 E_NO_MODE = static_cast<s32>(0x80000112);

    // Enters the net system's player-context slots and registers with the
    // service-error collector.
    explicit VxNetPlayerContextBase(s32 userIndex);
    ~VxNetPlayerContextBase() override;

    // Queues a start (0x101, answered) with the mode.
    void start(u32* outSequence, s32 mode);
    // Leaves the service-error collector, then queues a stop (0x102,
    // answered and finalising).
    void stop(u32* outSequence);
    void setListener(VxNetPlayerContextListener* listener);
    void clearListener();

    virtual void makeLocalId(VxNetUniqueId* out) = 0;
    virtual s32 getMode() = 0;
    virtual bool isAvailable() = 0;
    virtual bool hasAddress() = 0;
    virtual bool isLinkUp() = 0;
    virtual u32 getAddressNum() = 0;
    virtual void getAddress(u32 index, u32* out) = 0;
    virtual u32 getEntryNum() = 0;
    virtual void getHardwareAddress(u32 index, u64* out) = 0;
    virtual void selectEntry(u32 index) = 0;
    virtual u32 getSelected() = 0;
    virtual u32 getZero() = 0;
    virtual VxNetUniqueIdList* getIdList() = 0;
    virtual bool getNetworkTime(s64* out) = 0;

    // Child services enter the first free slot and leave it when destroyed;
    // a context that goes away first lets them know.
    void addChild(VxNetService* child);
    void removeChild(VxNetService* child);

    VxNetService* mChildren[kChildSlots] = {};
    VxNetPlayerContextListener* mpListener = nullptr;
    s32 mUserIndex;
    // Set when any request but stop finishes, cleared when a stop finishes.
    u8 mStarted = 0;

protected:
    // The common end of destruction: stop when started, leave the slots.
    void endDestruction();
};
