/*
 * Keeps an object's first error until it is cleared, sorts the reports of linked objects into two
 * slots, and extends the 32-bit timer to a 64-bit count. After construction, the methods that
 * change the record, links or slots do so under Guard, whose lock is recursive, so they may call
 * one another. The current service error instance and the root object are published through atomic
 * pointers that own nothing.
 */
#include "engine/core/VxNetObject.h"

#include <atomic>

#include "engine/core/VxPropertyList.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(VxNetObject, VxObject, 0);
VX_DTI_DEFINE(VxNetServiceError, VxNetObject, 0);

namespace {

std::atomic<VxNetServiceError*> sServiceError{nullptr};
std::atomic<VxNetObject*> sRootObject{nullptr};

// Set up before the program entry: count 0 and the timer's reading.
VxNetClock sNetClock;

}  // namespace

// --- VxNetObject ---

VxNetObject::Guard::Guard(VxNetObject& object) : mObject(object), mLocked(object.mIsThreadSafe) {
    if (mLocked) {
        mObject.mLock.lock();
        ++mObject.mLockCount;
    }
}

VxNetObject::Guard::~Guard() {
    if (mLocked) {
        --mObject.mLockCount;
        mObject.mLock.unlock();
    }
}

void VxNetObject::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mIsThreadSafe", &mIsThreadSafe, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_S32>(this, "mLockCount", &mLockCount, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_S32>(this, "mFatal.mNo", &mFatal.mNo);
    list->addMember<VX_TYPE_S32>(this, "mFatal.mCause", &mFatal.mCause);
    list->addMember<VX_TYPE_S32>(this, "mFatal.mNative", &mFatal.mNative);
}

void VxNetObject::lock() {
    if (!mIsThreadSafe) return;
    mLock.lock();
    ++mLockCount;
}

// The flag is read again here, so it must have the same value as at the matching lock(). Guard is
// free of this rule because it remembers its own choice.
void VxNetObject::unlock() {
    if (!mIsThreadSafe) return;
    --mLockCount;
    mLock.unlock();
}

void VxNetObject::getFatal(VxNetFatal* out) {
    if (!out) return;
    Guard guard(*this);
    *out = mFatal;
}

void VxNetObject::clearFatal() {
    Guard guard(*this);
    mFatal = {0, 0, 0};
}

void VxNetObject::setFatal(s32 no, s32 cause, s32 native) {
    // While mIsThreadSafe is set, the test and the store form one step, so two threads cannot both
    // record a first error. isFatal is virtual, so a derived class can decide what counts as
    // recorded.
    Guard guard(*this);
    if (isFatal()) return;
    mFatal = {no, cause, native};
}

void VxNetObject::setFatal(const VxNetFatal* record) {
    if (!record) return;
    setFatal(record->mNo, record->mCause, record->mNative);
}

// --- VxNetServiceError ---

VxNetServiceError::VxNetServiceError() {
    // The links have no initial value of their own, and addLink looks for null entries. They are
    // filled before the store below makes the instance visible to other threads.
    for (Link& link : mLinks) link = {nullptr, -1};
    sServiceError.store(this, std::memory_order_release);
}

VxNetServiceError::~VxNetServiceError() {
    // Only the current instance clears the reference.
    VxNetServiceError* self = this;
    // A failed exchange writes the pointer it found into its first argument, so that has to be a
    // local copy.
    sServiceError.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

VxNetServiceError* VxNetServiceError::getInstance() { return sServiceError.load(std::memory_order_acquire); }

void VxNetServiceError::setRootObject(VxNetObject* root) { sRootObject.store(root, std::memory_order_release); }

VxNetObject* VxNetServiceError::getRootObject() { return sRootObject.load(std::memory_order_acquire); }

void VxNetServiceError::addLink(VxNetObject* object) {
    if (!object) return;
    Guard guard(*this);
    for (Link& link : mLinks) {
        if (!link.mpObject) {
            link = {object, -1};
            return;
        }
    }
}

void VxNetServiceError::removeLink(VxNetObject* object) {
    if (!object) return;
    Guard guard(*this);
    for (Link& link : mLinks) {
        if (link.mpObject == object) {
            link = {nullptr, -1};
            return;
        }
    }
}

void VxNetServiceError::setLinkValue(VxNetObject* object, s32 value) {
    if (!object) return;
    Guard guard(*this);
    for (Link& link : mLinks) {
        if (link.mpObject == object) {
            link.mValue = value;
            return;
        }
    }
}

void VxNetServiceError::report(s32 level, const VxNetFatal* record, VxNetObject* source) {
    if (!record || !source || level == 0) return;
    Guard guard(*this);

    bool known = false;
    s32 linkValue = -1;
    for (const Link& link : mLinks) {
        if (link.mpObject == source) {
            known = true;
            linkValue = link.mValue;
            break;
        }
    }
    if (!known && source != getRootObject()) return;

    // A code of 0x80050012 gives facility 5, which passes only if the mask holds FACILITY_5.
    const u32 facility = (static_cast<u32>(record->mNo) >> 16) & 0xFF;
    u32 bit;
    switch (facility) {
        case 0: bit = FACILITY_GENERAL; break;
        case 5: bit = FACILITY_5; break;
        case 9: bit = FACILITY_9; break;
        default: return;
    }
    if ((mFacilityMask & bit) == 0) return;

    // With both slots empty (level 0), a level 1 report fills slot 0, and a level 2 report then
    // overwrites it. If slot 0 is marked taken first, the level 2 report goes to slot 1, while
    // another level 1 report is dropped at slot 0.
    for (Slot& slot : mSlots) {
        if (slot.mLevel >= level) return;
        if (slot.mTaken) continue;
        slot.mLevel = level;
        slot.mRecord = *record;
        slot.mLinkValue = linkValue;
        return;
    }
}

// --- VxNetClock ---

VxNetClock::VxNetClock() : mLastReading(platform::milliseconds()) {}

void VxNetClock::updateMilliseconds() {
    platform::ScopedLock lock(mLock);
    const u32 now = platform::milliseconds();
    // The unsigned difference spans a wrap: from 0xFFFFFFF0 to 0x10 it is 0x20, so 32 ms are
    // added. The separate load and store lose no update, because the count is written only here,
    // under the lock.
    if (now != mLastReading)
        mMilliseconds.store(mMilliseconds.load(std::memory_order_relaxed) + static_cast<u32>(now - mLastReading),
                            std::memory_order_release);
    mLastReading = now;
}

u64 VxNetClock::getMilliseconds() const { return mMilliseconds.load(std::memory_order_acquire); }

VxNetClock& VxNetClock::getInstance() { return sNetClock; }
