#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(sCamera, cSystem, 0);

std::atomic<sCamera*> sCamera::sInstance{nullptr};

sCamera::sCamera() { sInstance.store(this, std::memory_order_release); }

sCamera::~sCamera() {
    sCamera* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}
