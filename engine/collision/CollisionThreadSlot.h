#pragma once
// Thread slots of the collision code. Every per-thread work area of the
// collision system (traversal stacks, work shapes, request queues, ...) is
// indexed by the calling thread's slot, so threads never share one:
//   0       the thread that runs the main system's job system
//   1-15    its parallel job workers
//   16-23   its delay-job threads
//   40      every other thread (24-39 stay unused)
// Threads outside the job system all share slot 40 and so must not run
// collision queries at the same time.

#include "engine/base/VxTypes.h"

inline constexpr u32 kCollisionThreadSlotCount = 41;
inline constexpr s32 kCollisionDelayThreadSlotBase = 16;
inline constexpr s32 kCollisionOtherThreadSlot = 40;

// The calling thread's slot, 0 to 40; 40 while no main system exists.
s32 getThreadSlot();
