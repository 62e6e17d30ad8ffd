#pragma once
// Whether a lock keeps a second thread out while this thread holds it,
// decided by what the second thread sees, not by how long it took: a slow
// second thread may make a broken lock look whole, never a whole one broken.

#include <atomic>
#include <chrono>
#include <thread>

#include "testing/Eventually.h"

namespace lockprobe {

// Whether a second thread gets through lock() while this thread holds it;
// waits for it (an inactive lock lets it through at once).
template <class Lock>
bool getsThroughWhileHeld(Lock& lock) {
    std::atomic<bool> entered{false};
    lock.lock();
    std::thread other([&] {
        lock.lock();
        entered = true;
        lock.unlock();
    });
    const bool through = testing_wait::eventually([&] { return entered.load(); });
    lock.unlock();
    other.join();
    return through;
}

// Whether a second thread is kept out until this thread lets go: what it
// reads once inside was written just before the unlock.
template <class Lock>
bool isKeptOutWhileHeld(Lock& lock) {
    std::atomic<bool> started{false};
    std::atomic<int> released{0};
    int seen = -1;
    lock.lock();
    std::thread other([&] {
        started = true;
        lock.lock();
        seen = released;
        lock.unlock();
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a chance to get in wrongly
    released = 1;
    lock.unlock();
    other.join();
    return seen == 1;
}

}  // namespace lockprobe
