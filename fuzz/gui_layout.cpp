// The layout loader over arbitrary bytes. A layout it accepts must bind into
// a GUI unit and play: a few frames of flow, the anchors of one screen, the
// lookups, the instance walks (matrices, update, draw on a recorder); every
// animation of the layout is built as an instance's tree, played through
// its sequences, drawn, picked and bounded; then everything is given back.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/draw/cDraw.h"

namespace {

void walkInstances(uGUI& unit, bool is3D) {
    cGUIInstance* root = unit.getRoot();
    if (!root) return;
    for (cGUIInstance* in = root; in; in = cGUIInstance::walkNext(in, root, true)) in->setExecute(true);
    root->updateTree(1.0f);
    root->updateMatrices(vxIdentity());
    cDraw recorder;
    nGUI::Draw context;
    context.begin(&recorder, is3D);
    root->drawTree(&context);
}

void playAnimations(uGUI& unit, rGUI* layout, bool is3D) {
    cDraw recorder;
    for (uint32_t i = 0; i < layout->getAnimationCount(); ++i) {
        const rGUI::Animation& a = layout->getAnimations()[i];
        cGUIInstAnimation inst;
        inst.mpGUI = &unit;
        inst.mpLayout = layout;
        if (is3D) inst.mFlags |= cGUIInstance::FLAG_3D;
        inst.setExecute(true);
        inst.setAnimationId(static_cast<int32_t>(a.mId));
        for (uint32_t s = 0; s <= a.mSequenceCount; ++s) {
            inst.setSequence(s < a.mSequenceCount ? static_cast<int32_t>(a.mpSequences[s].mNumber) : -1);
            for (int frame = 0; frame < 3; ++frame) inst.update(2.5f);
            inst.calcWorldMatrix(vxIdentity());
            nGUI::Draw context;
            context.begin(&recorder, is3D);
            inst.beginDraw(&context);
            inst.draw(&context);
            inst.endDraw(&context);
            inst.hitTest(VxVector4{1.0f, 1.0f, 0.0f, 0.0f}, 1.0f, nullptr, nullptr);
            nGUI::Box box;
            inst.getBoundingBox(&box, nullptr);
            inst.isAnimationEnd();
        }
        inst.onStop();
        inst.reset();
        inst.unload();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sGUI* gui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
    (void)gui;
    if (size > 0xFFFFFFFFu) return 0;
    auto* layout = new rGUI;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (layout->load(&in)) {
        if (!layout->isSetUp()) abort();
        {
            uGUI unit;
            unit.setResource(layout);
            unit.setPlay(1);
            for (int frame = 0; frame < 8; ++frame) unit.stepFlow(1.5f);
            unit.updateScreenRect({0, 0, 1920, 1080});
            unit.findNamedInstance("a");
            unit.findVariableByName("a");
            for (uint32_t id = 0; id < 4; ++id) layout->findEmbeddedObject(id);
            walkInstances(unit, layout->is3D());
            playAnimations(unit, layout, layout->is3D());
            unit.clear();
        }
    } else if (layout->getImage() != nullptr || layout->isSetUp()) {
        abort();  // a refused file keeps nothing
    }
    layout->release();
    return 0;
}
