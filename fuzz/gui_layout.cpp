// The layout loader over arbitrary bytes. A layout it accepts must bind into
// a GUI unit and play: a few frames of flow, the anchors of one screen, the
// lookups; then everything is given back.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"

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
            unit.clear();
        }
    } else if (layout->getImage() != nullptr || layout->isSetUp()) {
        abort();  // a refused file keeps nothing
    }
    layout->release();
    return 0;
}
