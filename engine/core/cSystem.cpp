#include "engine/core/cSystem.h"

#include <atomic>

namespace {
std::atomic<bool> sMultithread{false};
}

void cSystem::setMultithread(bool on) { sMultithread.store(on, std::memory_order_release); }
bool cSystem::isMultithread() { return sMultithread.load(std::memory_order_acquire); }
