#pragma once
// Base of the singleton systems (sResource, sRender, sUnit, ... and the
// game's s* classes): a conditional lock and the per-frame operations that
// the main system calls.
//
// The lock is taken only while the system's own flag (mLockAlways, set by
// the constructors of the systems that are touched from several threads at
// any time) or the parallel section flag is on; see VxSystemLock.

#include "engine/core/VxObject.h"
#include "engine/core/VxSystemLock.h"

struct VxVector4;

class cSystem : public VxObject {
    VX_DTI_DECLARE(cSystem)

public:
    cSystem() = default;
    ~cSystem() override = default;
    cSystem(const cSystem&) = delete;
    cSystem& operator=(const cSystem&) = delete;

    // Returns the system to its initial state.
    virtual void reset();
    // The system's per-frame work.
    virtual void update();
    // Adds the system's debug-menu entries to the menu's property list.
    virtual void buildDebugMenu(VxPropertyList* menu);
    // Moves the system's world data by the offset.
    virtual void shiftOrigin(const VxVector4& offset, u32 extra);

    // The conditional lock: enters the critical section only while the
    // system's own flag or the engine-wide flag is on, and decides anew at
    // unlock time. Every path out of a locked block unlocks once.
    void lock() { mLock.lock(); }
    void unlock() { mLock.unlock(); }
    VxSystemLock& getLock() { return mLock; }

    // The system's own flag; constructors of systems that are always
    // reached from several threads switch it on.
    void setLockAlways(bool on) { mLock.setLockAlways(on); }
    bool isLockAlways() const { return mLock.isLockAlways(); }

private:
    VxSystemLock mLock;
};
