/*
 * Keeps the process-wide pointer to the tool system constructed last, and supplies the do-nothing
 * defaults that derived tool systems override.
 */
#include "engine/app/sTool.h"

VX_DTI_DEFINE(sToolBase, cSystem, 0);
VX_DTI_DEFINE(sTool, sToolBase, 0);

std::atomic<sToolBase*> sToolBase::sInstance{nullptr};

sToolBase::sToolBase(u32 value) : mValue(value) { sInstance.store(this, std::memory_order_release); }

sToolBase::~sToolBase() {
    sToolBase* self = this;
    // Clears the pointer only while it still names this object, so a newer tool system stays
    // current.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sToolBase::beginFrame() {}

void sToolBase::command(u32) {}

void sTool::notify(u32, u32, u32) {}

void sTool::select(u32) {}

const char* sTool::getLabel(u32) { return ""; }

const char* sTool::getHint(u32) { return ""; }
