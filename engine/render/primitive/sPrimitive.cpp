#include "engine/render/primitive/sPrimitive.h"

VX_DTI_DEFINE(sPrimitive, cSystem, 0);

std::atomic<sPrimitive*> sPrimitive::sInstance{nullptr};

sPrimitive::sPrimitive() { sInstance.store(this, std::memory_order_release); }

sPrimitive::~sPrimitive() {
    sPrimitive* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

u32 sPrimitive::pushLayer(cDraw*, cDraw*, u32, u32) {
    if (mLayerDepth >= kLayerDepth) return RESULT_LAYER_FULL;
    ++mLayerDepth;
    return RESULT_OK;
}

u32 sPrimitive::flush(cDraw*, cDraw*, u32) {
    if (mLayerDepth == 0) return 1;
    --mLayerDepth;
    return 0;
}

u32 primPushLayer(cDraw* draw, cDraw* workers, u32 workerCount, u32 layoutFlag) {
    sPrimitive* p = sPrimitive::getInstance();
    return p ? p->pushLayer(draw, workers, workerCount, layoutFlag) : sPrimitive::RESULT_NO_LAYER;
}

u32 primFlush(cDraw* draw, cDraw* workers, u32 workerCount) {
    sPrimitive* p = sPrimitive::getInstance();
    return p ? p->flush(draw, workers, workerCount) : 1;
}
