/*
 * Holds one process-wide view pointer, null until set; storing it takes no ownership.
 */
#include "engine/app/RenderView.h"

#include <atomic>

namespace {
std::atomic<RenderView*> gCurrent{nullptr};
}  // namespace

RenderView* RenderView::getCurrent() { return gCurrent.load(std::memory_order_acquire); }

void RenderView::setCurrent(RenderView* view) { gCurrent.store(view, std::memory_order_release); }
