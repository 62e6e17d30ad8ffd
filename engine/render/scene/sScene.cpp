#include "engine/render/scene/sScene.h"

#include <cstring>

VX_DTI_DEFINE(sScene, cSystem, 0);

std::atomic<sScene*> sScene::sInstance{nullptr};

sScene::sScene() { sInstance.store(this, std::memory_order_release); }

sScene::~sScene() {
    sScene* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sScene::clearFrameMarks() { std::memset(mFrameMarks, 0, sizeof mFrameMarks); }

void sScene::beginPaletteFrame() {
    mPaletteFrameOpen = true;
    ++mPaletteFrames;
}

void sScene::endPaletteFrame() { mPaletteFrameOpen = false; }

void sScene::setupSceneParams(cDraw*) {}
