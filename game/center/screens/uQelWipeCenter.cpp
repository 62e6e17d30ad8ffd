/*
 * Derives the center wipe's layout, look, priority and cover sound from one number, mWipeType.
 * loadWipe binds the layout, setupWipe picks the look inside it and onWipeIn plays the sound, each
 * through its own switch, so a new type has to be considered in all three.
 */
#include "game/center/screens/uQelWipeCenter.h"

#include "game/center/flow/cQelSoundCenter.h"

VX_DTI_DEFINE(uQelWipeCenter, uQelWipeBase, 0);

uQelWipeCenter::uQelWipeCenter() { setScreenLayer(40); }

const char* uQelWipeCenter::layoutOf(s32 type) {
    switch (type) {
        case 4:
        case 5: return "ct\\cmn\\wipe\\gui\\wipe_fade";
        case 6:
        case 7:
        case 8:
        case 9:
        case 10: return "ct\\cmn\\wipe\\gui\\wipe_z";
        case 11:
        case 12: return "ct\\cmn\\wipe\\gui\\wipecover";
        default: return "ct\\cmn\\wipe\\gui\\wipe";
    }
}

void uQelWipeCenter::loadWipe() { bindWipeLayout(layoutOf(mWipeType)); }

void uQelWipeCenter::setupWipe(u32 viewMask) {
    setParts("insmlt");
    s32 look = 10020;
    u32 priority = 1000;
    switch (mWipeType) {
        case 1: look = 10021; break;
        case 2: look = 10022; break;
        case 3: look = 10023; break;
        case 4:
        case 11: priority = 1100; break;
        case 5:
        case 12:
            look = 10021;
            priority = 1100;
            break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10: look = 0; break;
        default: break;
    }
    if (look != 0) {
        findItemInParts("setmlt", look);
        setPriority(priority);
    } else {
        // Types 6 to 10 become 0 to 4, so type 8 passes 2; the priority chosen above is not
        // applied to them.
        setMultiple(mWipeType - 6);
    }
    setLayerMask(viewMask);
    setPosition(512.0f, 384.0f);
}

s32 uQelWipeCenter::coverSoundOf(s32 type) {
    switch (type) {
        case 0:
        case 3:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10: return 4;
        case 1: return 2;
        case 2: return 0;
        default: return -1;
    }
}

void uQelWipeCenter::onWipeIn() {
    const s32 se = coverSoundOf(mWipeType);
    // Effect 0 is a real sound (type 2), so only the negative result means silence.
    if (se >= 0)
        if (cQelSoundCenter* sound = cQelSoundCenter::getInstance()) sound->playSe(se);
}

void uQelWipeCenter::wipeOutWith(s32 n) {
    // Only types 0 to 3, which share the plain layout, can change look on the way out: n = 2
    // selects 10022, and an n outside 0 to 3 keeps the current look.
    if (mWipeType >= 0 && mWipeType <= 3 && n >= 0 && n <= 3) findItemInParts("setmlt", 10020 + n);
    wipeOut();
}
