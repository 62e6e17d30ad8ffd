#include "game/common/QelBuild.h"

#include <atomic>

namespace {
std::atomic<const QelBuild*> sBuild{nullptr};
}

const QelBuild* QelBuild::get() { return sBuild.load(std::memory_order_acquire); }

void QelBuild::set(const QelBuild* build) { sBuild.store(build, std::memory_order_release); }
