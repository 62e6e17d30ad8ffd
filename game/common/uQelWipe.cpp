/*
 * Runs a wipe as an open followed by a close; move latches each finished state, so an end flag
 * once set stays set.
 */
#include "game/common/uQelWipe.h"

VX_DTI_DEFINE(uQelWipeBase, uExtGUIInstantDisp, VxDTI::ATTR_ABSTRACT);

void uQelWipeBase::bindWipeLayout(const char* path) {
    rGUI* layout = loadGuiResource(path);
    setResource(layout);
    layout->release();  // the wipe keeps its own reference
}

void uQelWipeBase::wipeIn() {
    open();
    // The hook runs after open has been called.
    onWipeIn();
}

void uQelWipeBase::wipeOut() {
    close();
    onWipeOut();
}

void uQelWipeBase::move() {
    uExtGUIInstantDisp::move();
    if (!mCovered && isOpen()) mCovered = 1;
    if (!mUncovered && isClosed()) mUncovered = 1;
}
