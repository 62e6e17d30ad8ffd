#pragma once

#include "platform/sys/Thread.h"

#include <chrono>

// Waits, yielding, until done() holds; false if it still does not after ten
// seconds (a hang guard, not a timing assumption).
template <class Done>
bool spinUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        platform::yieldThread();
    }
    return true;
}
