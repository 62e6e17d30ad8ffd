#pragma once
// Base of the engine's network service objects: a lock that can be switched
// off, and a fatal-error record in which the first error stays until it is
// cleared. VxNetServiceError collects error reports of the linked network
// objects. Byte-order swaps and the wrap-safe 64-bit network clock go with
// them.

#include <atomic>

#include "engine/core/VxObject.h"
#include "platform/sys/Mutex.h"

// An error record (12 bytes, also carried between network objects). Codes
// have the form 0x80FF00NN with a facility number in bits 16-23.
struct VxNetFatal {
    s32 mNo;  // error code; 0: no error
    s32 mCause;
    s32 mNative;  // the system's value, kNoNative where there is none
};

class VxNetObject : public VxObject {
    VX_DTI_DECLARE(VxNetObject)

public:
    static constexpr s32 kNoNative = static_cast<s32>(0x80000000u);

    VxNetObject() = default;
    ~VxNetObject() override = default;
    VxNetObject(const VxNetObject&) = delete;
    VxNetObject& operator=(const VxNetObject&) = delete;

    // mIsThreadSafe and mLockCount (read-only), mFatal.mNo, mFatal.mCause,
    // mFatal.mNative.
    void registerProperties(VxPropertyList* list) override;

    // An error is recorded (read without the lock).
    virtual bool isFatal() const { return mFatal.mNo != 0; }
    // Copies the record; null is ignored.
    virtual void getFatal(VxNetFatal* out);
    virtual void clearFatal();
    // Records the error only while none is recorded: the first one stays.
    virtual void setFatal(s32 no, s32 cause, s32 native);
    // The same with a record; null is ignored.
    virtual void setFatal(const VxNetFatal* record);

    // While mIsThreadSafe is set: take the lock and count it, or uncount
    // and leave it; otherwise nothing.
    void lock();
    void unlock();
    void setThreadSafe(bool on) { mIsThreadSafe = on; }

    bool mIsThreadSafe = true;
    s32 mLockCount = 0;
    VxNetFatal mFatal = {0, 0, 0};

protected:
    // Holds the object's lock for a scope by the rule of lock(); releases
    // exactly what it took even if mIsThreadSafe changes meanwhile.
    class Guard {
    public:
        explicit Guard(VxNetObject& object);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        VxNetObject& mObject;
        bool mLocked;
    };

private:
    platform::RecursiveMutex mLock;
};

// Collects the error reports of the network objects linked to it. One
// instance exists at a time, made and destroyed by the engine networking.
class VxNetServiceError : public VxNetObject {
    VX_DTI_DECLARE(VxNetServiceError)

public:
    static constexpr u32 kSlotCount = 2;
    static constexpr u32 kLinkCount = 16;
    // Facility mask bits: facility 0, 5 and 9.
    static constexpr u32 FACILITY_GENERAL = 0x1;
    static constexpr u32 FACILITY_5 = 0x2;
    static constexpr u32 FACILITY_9 = 0x4;

    struct Slot {
        u8 mTaken;
        s32 mLevel;
        VxNetFatal mRecord;
        s32 mLinkValue;
    };
    struct Link {
        VxNetObject* mpObject;
        s32 mValue;
    };

    // Becomes the process-wide instance.
    VxNetServiceError();
    // Stops being the process-wide instance.
    ~VxNetServiceError() override;

    // The first empty entry takes the object with value -1; nothing when
    // all 16 are taken.
    void addLink(VxNetObject* object);
    // Clears the first entry that holds the object.
    void removeLink(VxNetObject* object);
    void setLinkValue(VxNetObject* object, s32 value);
    // Records a report of a linked source (or of the network root object,
    // which needs no link and reports with value -1) whose facility the
    // mask accepts, in the first untaken slot of a lower level, unless a
    // slot of an equal or higher level comes first.
    void report(s32 level, const VxNetFatal* record, VxNetObject* source);

    static VxNetServiceError* getInstance();
    // The engine networking's root object.
    static void setRootObject(VxNetObject* root);
    static VxNetObject* getRootObject();

    u32 mFacilityMask = FACILITY_GENERAL | FACILITY_5 | FACILITY_9;
    Slot mSlots[kSlotCount] = {};
    Link mLinks[kLinkCount];
    VxNetFatal mSpare = {0, 0, 0};
};

// Byte-order swaps between host and network order.
constexpr u16 swapBytes16(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }
constexpr u32 swapBytes32(u32 v) { return __builtin_bswap32(v); }
constexpr u64 swapBytes64(u64 v) { return __builtin_bswap64(v); }

// The network clock: milliseconds in 64 bits that keep growing across the
// wrap of the 32-bit millisecond timer, as long as updateMilliseconds runs
// at least once per wrap (49.7 days).
class VxNetClock {
public:
    // Count 0, last reading the timer's current value.
    VxNetClock();
    VxNetClock(const VxNetClock&) = delete;
    VxNetClock& operator=(const VxNetClock&) = delete;

    // Adds the timer's advance since the last reading (modulo 2^32).
    void updateMilliseconds();
    u64 getMilliseconds() const;

    // The network service's clock, set up before the program entry.
    static VxNetClock& getInstance();

private:
    // The lock orders the updates; readers take the count without it.
    platform::RecursiveMutex mLock;
    std::atomic<u64> mMilliseconds{0};
    u32 mLastReading = 0;
};
