/*
 * Stores the layer and pattern in setup(), which has to run before startup() turns them into the
 * draw view and the sequence played.
 */
#include "game/center/testmode/uQelTestCenterGuiBase.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"

VX_DTI_DEFINE(uQelTestCenterGuiBase, uExtGUI, 0);

void uQelTestCenterGuiBase::setup(u32 layer, s32 pattern) {
    mLayer = layer;
    mPattern = pattern;
}

void uQelTestCenterGuiBase::startup() {
    rGUI* layout = loadGuiResource(kLayout);
    bindLayout(layout);
    layout->release();
    setDrawView(mLayer);
    setScreenLayer(kScreenLayer);
    setPriority(kPriority);
    // The centre of the center's 1024 x 768 main view.
    setPosition(512.0f, 384.0f, 0.0f);
    mpAnimPart = findAnimationPart("insanm");
    // Pattern 2 plays kSeqLook + 2; -1, the value before setup(), plays nothing.
    if (mpAnimPart && mPattern != -1) playPart(mpAnimPart, kSeqLook + mPattern, false);
    startPlayback(true);
}
