#pragma once
// Deferred calls bound to fixed points of the frame. A call left in the
// ring of a frame point is made when the frame next reaches that point, on
// the thread that enters it, in the order queued; a call on an object that
// is no longer alive is dropped. FramePhaseHook marks the points:
//   0 end of the frame pacing (sMain::waitFrame)
//   1 unit move pass          2 unit pass C        3 unit pass B
//   4 unit draw pass          5 renderer frame start
//
// The pool holds the six rings: its size in entries is the largest power of
// two not above bytes / 16, and each ring gets a sixth of it (0x6000 bytes:
// 1024 entries, rings of 170). An entry is free when it has no function; a
// run stops at the first free entry. Adding and running take the system's
// lock (always on), and the calls themselves run outside it, so a call may
// queue further calls.

#include <atomic>
#include <type_traits>

#include "engine/core/cSystem.h"

class VxAllocator;

class sSyncPoint : public cSystem {
    VX_DTI_DECLARE(sSyncPoint)

public:
    static constexpr u32 kPointCount = 6;
    static constexpr u32 kEntryBytes = 16;  // what one entry counts for in the pool size

    using MethodFunction = void (*)(VxObject* object, uintptr_t argument);
    using PlainFunction = void (*)(uintptr_t argument);
    // The call of a member function of C taking nothing or one word-sized
    // argument (an integer or a pointer).
    template <auto Method>
    static constexpr MethodFunction method();

    // One deferred call: a method of the object, or a plain function when
    // the object is null.
    struct Entry {
        VxObject* mpObject = nullptr;
        MethodFunction mpMethod = nullptr;  // with an object
        PlainFunction mpPlain = nullptr;  // without one
        uintptr_t mArgument = 0;

        bool isFree() const { return !mpMethod && !mpPlain; }
    };

    // The ring of one frame point. mCallbackWPtr is the entry written last,
    // mCallbackRPtr the entry the next run starts at.
    class syncPointElement : public VxObject {
        VX_DTI_DECLARE(syncPointElement)

    public:
        void registerProperties(VxPropertyList* list) override;

        Entry* mpCallback = nullptr;
        u32 mCallbackWPtr = 0;
        u32 mCallbackRPtr = 0;
    };

    // A system without a pool: its points run nothing and take nothing.
    sSyncPoint();
    ~sSyncPoint() override;

    static sSyncPoint* getInstance() { return sInstance.load(std::memory_order_acquire); }
    // The existing system, or a new one with a pool of `poolBytes`; null
    // (and no system) when the pool cannot be set up.
    static sSyncPoint* createInstance(u32 poolBytes);

    void registerProperties(VxPropertyList* list) override;

    // Sets up the pool and empties every ring. False, with nothing changed,
    // for a pool too small to give each point one entry (under 128 bytes)
    // or when the memory cannot be had.
    bool initPool(u32 poolBytes);
    // Makes the calls queued at the point (0-5); other points do nothing.
    void runPoint(s32 point);
    // Queue a call at the point. False when the point is not 0-5, the
    // function is null, there is no pool, or the point's ring is full.
    bool addCallback(s32 point, VxObject* object, MethodFunction function, uintptr_t argument);
    bool addCallback(s32 point, PlainFunction function, uintptr_t argument);

    // The point run last; -1 before the first run.
    s32 getCurrentPoint() const { return mCurrentPoint; }
    u32 getRingLength() const { return mRingLength; }
    const syncPointElement& getElement(u32 point) const { return mCallbackInfo[point < kPointCount ? point : 0]; }
    // Entries in the pool (process-wide).
    static u32 getPoolSize() { return sPoolSize; }

private:
    static std::atomic<sSyncPoint*> sInstance;
    static u32 sPoolSize;

    bool addEntry(s32 point, const Entry& entry);
    void freePool();

    s32 mCurrentPoint = -1;
    syncPointElement mCallbackInfo[kPointCount];
    Entry* mpPool = nullptr;
    VxAllocator* mpPoolAllocator = nullptr;
    u32 mRingLength = 0;
};

// Marks the start of a frame phase: constructing it runs the point's
// deferred calls when the sync-point system exists.
class FramePhaseHook {
public:
    explicit FramePhaseHook(s32 point);
    FramePhaseHook(const FramePhaseHook&) = delete;
    FramePhaseHook& operator=(const FramePhaseHook&) = delete;
};

// ---- method ----

namespace sSyncPointDetail {

template <auto Method>
struct Thunk;

template <class C, void (C::*M)()>
struct Thunk<M> {
    static void call(VxObject* o, uintptr_t) { (static_cast<C*>(o)->*M)(); }
};

template <class C, class A, void (C::*M)(A)>
struct Thunk<M> {
    static void call(VxObject* o, uintptr_t a) {
        if constexpr (std::is_pointer_v<A>)
            (static_cast<C*>(o)->*M)(reinterpret_cast<A>(a));
        else
            (static_cast<C*>(o)->*M)(static_cast<A>(a));
    }
};

}  // namespace sSyncPointDetail

template <auto Method>
constexpr sSyncPoint::MethodFunction sSyncPoint::method() {
    return &sSyncPointDetail::Thunk<Method>::call;
}
