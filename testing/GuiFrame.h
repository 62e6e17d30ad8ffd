#pragma once
// One frame of 2D screens into a colour target, as the tests that draw GUI
// units draw it: the GUI's frame and the unit passes, then the draws that
// `record` adds (with the view `view` set), sorted and executed. The target
// is cleared to black first; the caller reads it back.

#include <memory>
#include <vector>

#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"

namespace testing_gui {

template <class Record>
void drawGuiFrame(sRender& render, sGUI& gui, sUnit& units, nDraw::Texture& colour, nDraw::Texture& depth,
                  std::vector<nDraw::CommandTag>& tags, u32 width, u32 height, u8 view, Record&& record) {
    render.beginFrame();
    gui.beginFrame();
    units.update();
    units.updatePassC();
    units.updatePassB();
    auto draw = std::make_unique<cDraw>();
    draw->beginFrame(tags.data(), static_cast<u32>(tags.size()));
    draw->setRenderTarget(colour.getRenderTargetView(0), depth.getDepthStencilView(0), 0);
    const s32 viewport[4] = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
    draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
    draw->mSortWord = 0;
    const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    draw->clear(0x3F, black, 1.0f, 0);
    draw->setTargetSize(width, height);
    draw->setViewport(0, 0, 0, width, height);
    draw->setViewportCount(1);
    draw->mView = view;
    record(draw.get());
    const u32 n = draw->finish();
    gui.endFrame();
    render.endFrame();
    render.executeList(draw->getTags(), n);
}

}  // namespace testing_gui
