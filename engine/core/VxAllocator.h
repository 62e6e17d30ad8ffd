#pragma once
// Base of every allocator: allocation with size, alignment, tag and an
// auxiliary value, free, size query, statistics and the locking rule.

#include "engine/core/VxObject.h"
#include "platform/sys/Mutex.h"

class VxAllocator : public VxObject {
    VX_DTI_DECLARE(VxAllocator)

public:
    // Attribute bits.
    static constexpr u16 ATTR_LOCK = 0x0002;  // always take the lock
    static constexpr u16 ATTR_LOCK_MULTITHREAD = 0x0004;  // lock while the multithreading flag is on
    static constexpr u16 ATTR_ZERO_FILL = 0x0080;  // zero each new allocation (block, heap, virtual)
    static constexpr u16 ATTR_PAD8 = 0x0400;  // scalable heaps pad requests by 8 bytes

    static constexpr u32 kNameCapacity = 32;
    static constexpr u32 kNoSlot = 0xFFFFFFFFu;

    VxAllocator();
    ~VxAllocator() override;
    VxAllocator(const VxAllocator&) = delete;
    VxAllocator& operator=(const VxAllocator&) = delete;

    void registerProperties(VxPropertyList* list) override;

    // Registers the allocator and sets name, kind and attributes; derived
    // kinds then obtain their memory. False when the allocator table is full
    // or the memory cannot be had.
    virtual bool init(const char* name, u16 type, u32 size, u16 attr);

    virtual void* alloc(u32 size, u32 align, u32 tag, u32 aux) = 0;
    virtual void* alloc(u32 size, u32 align, u32 tag) { return alloc(size, align, tag, 0); }
    virtual void* alloc(u32 size, u32 align) { return alloc(size, align, 0, 0); }
    virtual void* allocTop(u32 size, u32 align, u32 tag, u32 aux);
    virtual void* allocTop(u32 size, u32 align, u32 tag) { return allocTop(size, align, tag, 0); }
    virtual void* allocTop(u32 size, u32 align) { return allocTop(size, align, 0, 0); }
    virtual void free(void* p) = 0;
    virtual u32 getSize(const void* p) = 0;

    const char* getName() const { return mName; }
    u16 getType() const { return mType; }
    u16 getAttr() const { return mAttr; }
    void setAttr(u16 attr) { mAttr = attr; }
    u32 getAllocatorIndex() const { return mAllocatorIndex; }
    u32 getOwnerThread() const { return mOwnerThread; }
    bool ownsMemory() const { return mOwnsMemory != 0; }

    // The computed statistics, widened to 64 bits.
    u64 getTotal() const { return mTotalSize; }
    u64 getUsed() const { return mUsedSize; }
    u64 getAvail() const { return static_cast<u64>(mTotalSize) - mUsedSize; }
    u32 getMap() const { return mUsedSize; }
    void setMap(u32) {}

    u32 mUsedSize = 0;
    u32 mMaxUsedSize = 0;
    u32 mTotalSize = 0;

protected:
    friend bool registerAllocator(VxAllocator*);
    friend void unregisterAllocator(VxAllocator*);

    // Takes the allocator's lock as the attribute rule says, and releases
    // exactly what it took.
    class Guard {
    public:
        explicit Guard(VxAllocator& a);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        platform::RecursiveMutex* mpLock;
    };

    void setName(const char* name);
    // Registers and resets the common fields; used by init and the default allocator.
    bool initCommon(const char* name, u16 type, u16 attr);

    u8 mOwnsMemory = 0;
    char mNameBuffer[kNameCapacity] = {};
    const char* mName = mNameBuffer;
    u16 mType = 0;
    u16 mAttr = 0;
    u32 mOwnerThread = 0;
    platform::RecursiveMutex mLock;
    u32 mAllocatorIndex = kNoSlot;
};
