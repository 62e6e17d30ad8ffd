#pragma once
// The base of the shared multi-filter units (blur, colour correction, god
// rays, bloom) that the effect system creates per camera viewport and feeds
// with the filter requests of particle filter entries. This is the part the
// effect system drives: the entry capacity, the draw maximum, the pass and
// the priority, and the requests. The filters themselves derive from it.
// Driven on the thread that runs the effect system's requests, under its
// lock.

#include "engine/scene/uFilter.h"

class uMultiFilter : public uFilter {
    VX_DTI_DECLARE(uMultiFilter)

public:
    uMultiFilter() = default;
    ~uMultiFilter() override = default;

    // Room for n requests; false (and the unit unusable) when the entry
    // buffer cannot be had.
    virtual bool setEntryCapacity(u32 n);
    // Adds one request (its first u32 is the 12-bit viewport mask); the
    // blur kind takes an extra argument.
    virtual void addRequest(const void* request, u32 extra);

    u32 getEntryCapacity() const { return mEntryCapacity; }

    u16 mPass = 5;
    u8 mDrawMax = 1;
    u32 mPriority = 0;

protected:
    u32 mEntryCapacity = 0;
};
