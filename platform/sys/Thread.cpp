#include "platform/sys/Thread.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace platform {

namespace {

std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;

uint32_t allocateThreadId() {
    uint32_t id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
    while (id == 0)  // after wrapping round
        id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

// The nice value the program was started with, read before any thread of
// ours runs: priority levels are relative to it, as they are relative to the
// process's class elsewhere, so a program started under `nice` keeps its
// threads' order without any of them rising above the rest of the machine.
int readStartNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}
const int gStartNice = readStartNice();

// Maps a priority level onto the thread's nice value (higher level, lower nice).
int niceForPriority(int priority) {
    int nice = gStartNice - priority * 5;
    if (nice < -20) nice = -20;
    if (nice > 19) nice = 19;
    return nice;
}

size_t roundUpToPage(size_t size) {
    const long page = sysconf(_SC_PAGESIZE);
    const size_t p = page > 0 ? static_cast<size_t>(page) : 4096;
    return (size + p - 1) / p * p;
}

// Callers size stacks as if they got at least a generous default (1 MB),
// so a request below the default is taken as a request for the default;
// the system's minimum (less what thread-local storage takes from it) is
// far too small for any real thread.
constexpr size_t kLeastStackSize = 1024 * 1024;

// The stack size threads get when none is asked for.
size_t defaultStackSize() {
    static const size_t size = [] {
        size_t s = 0;
        pthread_attr_t attr;
        if (pthread_getattr_default_np(&attr) == 0) {
            pthread_attr_getstacksize(&attr, &s);
            pthread_attr_destroy(&attr);
        }
        return s;
    }();
    return size;
}

}  // namespace

uint32_t currentThreadId() {
    if (tThreadId == 0) tThreadId = allocateThreadId();
    return tThreadId;
}

void sleepMs(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

void yieldThread() { sched_yield(); }

uint32_t processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<uint32_t>(n);
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<uint32_t>(n) : 1;
}

Thread::Thread()
    : mHandle(), mEntry(nullptr), mArg(nullptr), mName(nullptr), mId(0), mKernelId(0), mPriority(kPriorityNormal),
      mPrioritySet(false), mIdealProcessor(-1), mState(State::None), mCancelled(false), mReaped(false) {
    pthread_mutex_init(&mMutex, nullptr);
    detail::initMonotonicCondition(&mCond);
}

Thread::~Thread() {
    pthread_mutex_lock(&mMutex);
    const bool created = mState != State::None;
    pthread_mutex_unlock(&mMutex);
    if (created) join(kInfinite);
    delete[] mName;
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

bool Thread::create(Entry entry, void* arg, uint32_t stackSize, const char* name, bool suspended) {
    if (!entry) return false;
    pthread_mutex_lock(&mMutex);
    if (mState != State::None) {
        pthread_mutex_unlock(&mMutex);
        return false;
    }
    const char* text = name ? name : "";
    const size_t length = strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) {
        pthread_mutex_unlock(&mMutex);
        return false;
    }
    memcpy(copy, text, length + 1);

    pthread_attr_t attr;
    const bool haveAttr = pthread_attr_init(&attr) == 0;
    bool ok = haveAttr;
    if (ok && stackSize != 0) {
        const size_t size = stackSize < kLeastStackSize ? kLeastStackSize : stackSize;
        if (size > defaultStackSize()) ok = pthread_attr_setstacksize(&attr, roundUpToPage(size)) == 0;
    }
    if (ok) {
        delete[] mName;
        mName = copy;
        copy = nullptr;
        mEntry = entry;
        mArg = arg;
        mId = allocateThreadId();
        mState = suspended ? State::Suspended : State::Running;
        mCancelled = false;
        mReaped = false;
        ok = pthread_create(&mHandle, &attr, &Thread::routine, this) == 0;
        if (!ok) mState = State::None;
    }
    if (haveAttr) pthread_attr_destroy(&attr);
    delete[] copy;
    pthread_mutex_unlock(&mMutex);
    return ok;
}

void* Thread::routine(void* self) {
    Thread* t = static_cast<Thread*>(self);
    tThreadId = t->mId;

    char shortName[16];
    strncpy(shortName, t->mName, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    if (shortName[0] != '\0') pthread_setname_np(pthread_self(), shortName);

    pthread_mutex_lock(&t->mMutex);
    t->mKernelId = static_cast<int>(gettid());
    if (t->mPrioritySet) t->applyPriorityLocked();
    while (t->mState == State::Suspended && !t->mCancelled) pthread_cond_wait(&t->mCond, &t->mMutex);
    const bool run = !t->mCancelled;
    const Entry entry = t->mEntry;
    void* const arg = t->mArg;
    pthread_mutex_unlock(&t->mMutex);

    if (run) entry(arg);

    // The object may be destroyed as soon as the state reads Exited.
    pthread_mutex_lock(&t->mMutex);
    t->mState = State::Exited;
    pthread_cond_broadcast(&t->mCond);
    pthread_mutex_unlock(&t->mMutex);
    return nullptr;
}

void Thread::resume() {
    pthread_mutex_lock(&mMutex);
    if (mState == State::Suspended && !mCancelled) {
        mState = State::Running;
        pthread_cond_broadcast(&mCond);
    }
    pthread_mutex_unlock(&mMutex);
}

bool Thread::join(uint32_t timeoutMs) {
    pthread_mutex_lock(&mMutex);
    if (mState == State::None) {
        pthread_mutex_unlock(&mMutex);
        return true;
    }
    if (mState != State::Exited && pthread_equal(mHandle, pthread_self())) {
        pthread_mutex_unlock(&mMutex);
        return false;
    }
    if (mState == State::Suspended) {
        mCancelled = true;
        pthread_cond_broadcast(&mCond);
    }
    if (mState != State::Exited && timeoutMs != 0) {
        const detail::Deadline deadline = detail::deadlineAfter(timeoutMs);
        while (mState != State::Exited && detail::waitUntil(&mCond, &mMutex, deadline)) {}
    }
    const bool exited = mState == State::Exited;
    const bool reap = exited && !mReaped;
    if (reap) mReaped = true;
    pthread_mutex_unlock(&mMutex);
    if (reap) pthread_join(mHandle, nullptr);
    return exited;
}

bool Thread::isRunning() const {
    pthread_mutex_lock(&mMutex);
    const bool running = mState == State::Running;
    pthread_mutex_unlock(&mMutex);
    return running;
}

bool Thread::hasExited() const {
    pthread_mutex_lock(&mMutex);
    const bool exited = mState == State::Exited || mState == State::None;
    pthread_mutex_unlock(&mMutex);
    return exited;
}

bool Thread::setPriority(int priority) {
    pthread_mutex_lock(&mMutex);
    mPriority = priority;
    mPrioritySet = true;
    bool ok = true;
    if (mKernelId != 0 && mState != State::Exited) ok = applyPriorityLocked();
    pthread_mutex_unlock(&mMutex);
    return ok;
}

int Thread::priority() const {
    pthread_mutex_lock(&mMutex);
    const int p = mPriority;
    pthread_mutex_unlock(&mMutex);
    return p;
}

bool Thread::applyPriorityLocked() {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(mKernelId), niceForPriority(mPriority)) == 0;
}

void Thread::setIdealProcessor(uint32_t cpu) {
    // Only a preference: the scheduler keeps the thread free to run on any
    // processor, so several programs on one machine never pile onto one core.
    pthread_mutex_lock(&mMutex);
    mIdealProcessor = cpu;
    pthread_mutex_unlock(&mMutex);
}

int64_t Thread::idealProcessor() const {
    pthread_mutex_lock(&mMutex);
    const int64_t cpu = mIdealProcessor;
    pthread_mutex_unlock(&mMutex);
    return cpu;
}

const char* Thread::name() const { return mName ? mName : ""; }

bool setCallingThreadBatch() {
    sched_param param{};
    param.sched_priority = 0;
    return pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
}

}  // namespace platform
