/*
 * Chooses layout, part, priority and sound of a screen wipe from its type number. loadWipe() and
 * setupWipe() work from two separate switches on mWipeType, and onWipeIn() plays the sound for the
 * seat that the draw view belongs to.
 */
#include "game/satellite/screens/uQelWipeSatellite.h"

#include "game/satellite/flow/cQelSoundSatellite.h"

VX_DTI_DEFINE(uQelWipeSatellite, uQelWipeBase, 0);

namespace {
constexpr u32 kScreenLayer = 40;
constexpr s32 kKeep = -1;  // the multiple value stays as it is

struct Setup {
    const char* mpPart;
    s32 mMultiple;
    u32 mPriority;
};
// Has to agree with layoutOf(), because the part named here belongs to the layout named there:
// types 5 to 8 take insmlt parts of wipe_fade, types 2 to 4 insanm parts of wipe_star. A new type
// needs a case in both.
Setup setupOf(s32 type) {
    switch (type) {
        case 1: return {"insmlt_mini", 3, 1100};
        case 2:
        case 10: return {"insanm_top", 1, 1000};
        case 3: return {"insanm_btm", 2, 1000};
        case 4: return {"insanm_all", 0, 1000};
        case 5: return {"insmlt_top", 1, 1100};
        case 6:
        case 8: return {"insmlt_btm", 2, 1100};
        case 7: return {"insmlt_all", 0, 1100};
        case 9: return {"insmlt_mini", kKeep, 8100};
        default: return {"insmlt", kKeep, 1000};
    }
}
}  // namespace

uQelWipeSatellite::uQelWipeSatellite() { setScreenLayer(kScreenLayer); }

const char* uQelWipeSatellite::layoutOf(s32 type) {
    switch (type) {
        case 1:
        case 5:
        case 6:
        case 7:
        case 8: return "st\\cmn\\wipe\\gui\\wipe_fade";
        case 2:
        case 3:
        case 4:
        case 10: return "st\\cmn\\wipe\\gui\\wipe_star";
        case 9: return "st\\cmn\\wipe\\gui\\wipe_fademinichange";
        default: return "st\\cmn\\wipe\\gui\\wipe";
    }
}

void uQelWipeSatellite::loadWipe() { bindWipeLayout(layoutOf(mWipeType)); }

void uQelWipeSatellite::setupWipe(u32 viewMask) {
    const Setup s = setupOf(mWipeType);
    setParts(s.mpPart);
    if (s.mMultiple != kKeep) setMultiple(s.mMultiple);
    setPriority(s.mPriority);
    // Type 8 shares the setup of type 6 but keeps its position.
    if (mWipeType == 6) setPosition(0.0f, 208.0f);
    // Replaces layer 40 from the constructor.
    if (mWipeType == 9) setScreenLayer(50);
    setLayerMask(viewMask);
}

void uQelWipeSatellite::onWipeIn() {
    // A draw view up to 32 means seat 0, a higher one seat 1.
    const u32 seat = getDrawView() > 32 ? 1 : 0;
    s32 se = -1;
    switch (mWipeType) {
        case 0: se = 1; break;
        case 1:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: se = 3; break;
        case 2:
        case 3:
        case 4: se = 0; break;
        // No sound is requested here for type 10; onWipeInSpecial() takes over with the seat.
        case 10: onWipeInSpecial(seat); return;
        default: return;
    }
    playSe(seat, se);
}

void uQelWipeSatellite::playSe(u32 seat, s32 se) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->requestSatelliteSe(seat, se);
}
