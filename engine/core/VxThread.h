#pragma once
// A named worker thread, created suspended and ended cooperatively.
//
// Derived classes override run() and loop until isEndRequested() turns true.
// join() asks for the end and waits until the thread has left run(); a run()
// that never looks at the flag makes join() wait for ever. A derived class
// must call join() in its own destructor: by the time the base destructor
// runs, the derived part that run() uses is already gone.

#include <atomic>

#include "engine/core/VxObject.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/Thread.h"

class VxThread : public VxObject {
    VX_DTI_DECLARE(VxThread)

public:
    static constexpr u32 kNameLength = 63;
    static constexpr u32 kDefaultStackSize = 4096;

    enum State : s32 { STATE_CREATED = 0, STATE_RUNNING = 1, STATE_ENDED = 2 };

    // Creates the thread suspended. A null name gives "VxThread"; longer
    // names keep their first 63 characters. A thread the system cannot
    // create is reported on the error output: start() then does nothing and
    // join() returns at once.
    VxThread(u32 stackSize, u32 userValue, const char* name);
    VxThread() : VxThread(kDefaultStackSize, 0, nullptr) {}
    ~VxThread() override;
    VxThread(const VxThread&) = delete;
    VxThread& operator=(const VxThread&) = delete;

    // Lets a thread that has not started yet run; otherwise does nothing.
    s32 start();
    // Asks the thread to end and waits until it has. A thread never started
    // ends without running. A second join returns at once, and so does a
    // join from the thread itself (it only asks for the end).
    void join();
    bool isEndRequested() const { return mEndRequested.load(std::memory_order_acquire); }
    // One of the platform::kPriority levels (the system's priority values).
    void setPriority(s32 priority);

    const char* getName() const { return mName; }
    u32 getUserValue() const { return mUserValue; }
    s32 getState() const;
    bool isCreated() const { return mCreated; }

protected:
    // The thread's work; the base does nothing.
    virtual void run(u32 userValue);

private:
    static void routine(void* self);

    mutable platform::RecursiveMutex mLock;
    platform::Thread mThread;
    u32 mUserValue;
    std::atomic<bool> mEndRequested{false};
    char mName[kNameLength + 1];
    s32 mState = STATE_CREATED;
    bool mCreated = false;
};
