/*
 * Holds one mutex-guarded fault record, which callers replace or copy out whole.
 */
#include "platform/audio/Faults.h"

#include <mutex>

namespace platform::audio {

namespace {

std::mutex& faultMutex() {
    static std::mutex mutex;
    return mutex;
}

Faults& faultStore() {
    static Faults faults;
    return faults;
}

}  // namespace

void setFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(faultMutex());
    faultStore() = faults;
}

Faults currentFaults() {
    std::lock_guard<std::mutex> lock(faultMutex());
    // The return value is copied before the lock is released, so a concurrent setFaults cannot
    // tear it.
    return faultStore();
}

void clearFaults() { setFaults(Faults{}); }

}  // namespace platform::audio
