#include "engine/core/cSystem.h"

#include <atomic>

VX_DTI_DEFINE(cSystem, VxObject, VxDTI::ATTR_ABSTRACT);

namespace {
std::atomic<bool> sMultithread{false};
}

void cSystem::setMultithread(bool on) { sMultithread.store(on, std::memory_order_release); }
bool cSystem::isMultithread() { return sMultithread.load(std::memory_order_acquire); }

void cSystem::reset() {}
void cSystem::update() {}
void cSystem::buildDebugMenu(VxPropertyList*) {}
void cSystem::shiftOrigin(const VxVector4&, u32) {}
