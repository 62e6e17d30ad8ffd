#pragma once

#include "platform/sys/Thread.h"
#include "testing/Eventually.h"

// Waits, yielding, until done() holds; false if it still does not once the
// tests' patience has run out (a hang guard, not a timing assumption).
template <class Done>
bool spinUntil(Done done) {
    const testing_wait::Deadline deadline;
    while (!done()) {
        if (deadline.passed()) return done();
        platform::yieldThread();
    }
    return true;
}
