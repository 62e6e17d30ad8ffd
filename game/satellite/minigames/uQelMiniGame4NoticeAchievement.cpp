#include "game/satellite/minigames/uQelMiniGame4NoticeAchievement.h"

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"

VX_DTI_DEFINE(uQelMiniGame4NoticeAchievement, uExtGUIInstantDisp, 0);

void uQelMiniGame4NoticeAchievement::startup() {
    uExtGUIInstantDisp::startup();
    // Looked up, not required: without it the event goes on unannounced.
    sResource* resources = sResource::getInstance();
    if (cResource* layout =
            resources ? resources->getResource(&rGUI::DTI, kLayoutPath, sResource::REQ_LOOKUP) : nullptr) {
        setResource(static_cast<rGUI*>(layout));
        layout->release();
    }
    setDrawView(mViewBits);
    setScreenLayer(30);
    setPriority(1000);
    setParts("insanm");
    setDraw(false);
    mStep = 0;
}

void uQelMiniGame4NoticeAchievement::move() {
    uExtGUIInstantDisp::move();
    switch (mStep) {
        case 0:
            if (!getResource()) {
                mDone = 1;
                mStep = 3;
                break;
            }
            open();
            setDraw(true);
            mStep = 1;
            break;
        case 1:
            if (isOpen() && isShownAnimationEnd()) {
                close();
                mStep = 2;
            }
            break;
        case 2:
            if (isClosed()) {
                mDone = 1;
                mStep = 3;
            }
            break;
        default: break;
    }
}
