#pragma once
// The immediate-primitive system: small geometry recorded by particles,
// effects and menus between a pushed layer and its flush. So far only the
// layer stack that the render system's menu section brackets; the recording
// and batch drawing come with the primitive work. Frame thread (and the
// workers of a parallel draw pass).

#include <atomic>

#include "engine/core/cSystem.h"

class cDraw;

class sPrimitive : public cSystem {
    VX_DTI_DECLARE(sPrimitive)

public:
    static constexpr u32 kLayerDepth = 6;
    // Answers of the recording operations.
    static constexpr u32 RESULT_OK = 0;
    static constexpr u32 RESULT_LAYER_FULL = 9;
    static constexpr u32 RESULT_NO_LAYER = 10;

    sPrimitive();
    ~sPrimitive() override;

    static sPrimitive* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // Opens a layer on the recorder (workers: the forked recorders, or
    // null). 0, or 9 when six layers are open.
    virtual u32 pushLayer(cDraw* draw, cDraw* workers, u32 workerCount, u32 layoutFlag);
    // Draws the top layer and pops it: 0, or 1 when no layer was open.
    virtual u32 flush(cDraw* draw, cDraw* workers, u32 workerCount);

    u32 getLayerDepth() const { return mLayerDepth; }

private:
    static std::atomic<sPrimitive*> sInstance;

    u32 mLayerDepth = 0;
};

// Entry points that forward to the primitive system (nothing without one).
u32 primPushLayer(cDraw* draw, cDraw* workers, u32 workerCount, u32 layoutFlag);
u32 primFlush(cDraw* draw, cDraw* workers, u32 workerCount);
