#pragma once

#include "platform/sys/Wait.h"

#include <stddef.h>
#include <stdint.h>

namespace platform {

// A small number naming the calling thread: stable for the thread's life,
// never 0, and equal to Thread::id() on threads made by Thread.
uint32_t currentThreadId();

// Blocks the calling thread for ms milliseconds; 0 only yields.
void sleepMs(uint32_t ms);
// Offers the processor to another ready thread.
void yieldThread();
// Processors this process may run on (at least 1).
uint32_t processorCount();

// Priority levels for Thread::setPriority, relative to normal.
constexpr int kPriorityIdle = -15;
constexpr int kPriorityLowest = -2;
constexpr int kPriorityBelowNormal = -1;
constexpr int kPriorityNormal = 0;
constexpr int kPriorityAboveNormal = 1;
constexpr int kPriorityHighest = 2;
constexpr int kPriorityTimeCritical = 15;

// One operating-system thread, optionally created suspended.
class Thread {
public:
    using Entry = void (*)(void* arg);

    Thread();
    // Joins the thread if it is still running; a suspended thread is
    // released without running its entry. Must not run on the thread itself.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts a thread running entry(arg). The stack is at least stackSize
    // bytes; a request below the system's default thread stack (0 included)
    // gets the default, and a nonzero request never less than 1 MB. name
    // may be null; the system sees at most its first 15 bytes, name()
    // keeps all of it. False when the thread could not be created or this
    // object already made one.
    bool create(Entry entry, void* arg, uint32_t stackSize, const char* name, bool suspended);
    // Lets a suspended thread run; otherwise does nothing.
    void resume();
    // True once the thread has exited (a thread never created counts as
    // exited). A thread still suspended is released without running its
    // entry. False when the timeout passes first, or when called from the
    // thread itself.
    bool join(uint32_t timeoutMs = kInfinite);

    // Resumed and its entry has not returned yet.
    bool isRunning() const;
    // Its entry has returned, or it was released without running (or no
    // thread was ever created, so that polling loops end).
    bool hasExited() const;

    // Sets one of the kPriority levels (values in between are allowed).
    // Raising above normal may need privileges; false when the system
    // refuses. Before the thread starts the level is kept and applied then.
    bool setPriority(int priority);
    int priority() const;
    // Records the processor the thread would best run on. It is a hint
    // only: the thread is not pinned, so it still runs wherever the
    // scheduler puts it.
    void setIdealProcessor(uint32_t cpu);
    int64_t idealProcessor() const;  // -1: none

    uint32_t id() const { return mId; }
    const char* name() const;

private:
    enum class State : uint8_t { None, Suspended, Running, Exited };

    static void* routine(void* self);
    bool applyPriorityLocked();

    mutable pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    pthread_t mHandle;
    Entry mEntry;
    void* mArg;
    char* mName;
    uint32_t mId;
    int mKernelId;  // known once the thread has begun
    int mPriority;
    bool mPrioritySet;
    int64_t mIdealProcessor;  // -1: none
    State mState;
    bool mCancelled;  // joined while still suspended
    bool mReaped;
};

// Marks the calling thread as one that works through batches: when it
// wakes it waits for a running thread's turn instead of taking its
// processor at once (its priority is unchanged). False when the system
// refuses.
bool setCallingThreadBatch();

}  // namespace platform
