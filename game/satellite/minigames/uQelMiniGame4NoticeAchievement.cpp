/*
 * Runs a notice once, as a chain of steps that advances by at most one per move. setup has to come
 * before startup, which applies the stored view bits, and the owner then polls isDone, which stays
 * true once set.
 */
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
    // Kept hidden until move has called open, so the layout is not drawn before its opening.
    setDraw(false);
    mStep = Step::Open;
}

void uQelMiniGame4NoticeAchievement::move() {
    uExtGUIInstantDisp::move();
    switch (mStep) {
        case Step::Open:
            // A failed lookup in startup surfaces here, and the notice finishes on its first move
            // without being opened.
            if (!getResource()) {
                mDone = 1;
                mStep = Step::Done;
                break;
            }
            open();
            setDraw(true);
            mStep = Step::Shown;
            break;
        case Step::Shown:
            if (isOpen() && isShownAnimationEnd()) {
                close();
                mStep = Step::Closing;
            }
            break;
        case Step::Closing:
            if (isClosed()) {
                mDone = 1;
                mStep = Step::Done;
            }
            break;
        case Step::Done: break;
    }
}
