/*
 * Looks up a center wipe's layout, look, priority and covering sound in one table by wipe type.
 * loadWipe, setupWipe and onWipeIn each look the type up again, so it must be set before loadWipe
 * and then left alone.
 */
#include "game/common/uQelWipeCenter.h"

VX_DTI_DEFINE(uQelWipeCenter, uQelWipeBase, 0);

uQelWipeCenter::CenterSound uQelWipeCenter::sCenterSound = nullptr;

uQelWipeCenter::uQelWipeCenter() { setScreenLayer(40); }

namespace {
// What each wipe type looks like: its layout, the sequence of its item
// "setmlt" (0: a multiple of type - 6 instead), its priority and its
// covering sound (-1 none).
struct WipeLook {
    const char* mLayout;
    s32 mLook;
    u32 mPriority;
    s32 mCoverSound;
};
constexpr const char* kWipeLayout = "ct\\cmn\\wipe\\gui\\wipe";
constexpr const char* kWipeFadeLayout = "ct\\cmn\\wipe\\gui\\wipe_fade";
constexpr const char* kWipeZLayout = "ct\\cmn\\wipe\\gui\\wipe_z";
constexpr const char* kWipeCoverLayout = "ct\\cmn\\wipe\\gui\\wipecover";
constexpr WipeLook kWipeLooks[13] = {
    {kWipeLayout, 10020, 1000, 4},       {kWipeLayout, 10021, 1000, 2},      {kWipeLayout, 10022, 1000, 0},
    {kWipeLayout, 10023, 1000, 4},       {kWipeFadeLayout, 10020, 1100, -1}, {kWipeFadeLayout, 10021, 1100, -1},
    {kWipeZLayout, 0, 1000, 4},          {kWipeZLayout, 0, 1000, 4},         {kWipeZLayout, 0, 1000, 4},
    {kWipeZLayout, 0, 1000, 4},          {kWipeZLayout, 0, 1000, 4},         {kWipeCoverLayout, 10020, 1100, -1},
    {kWipeCoverLayout, 10021, 1100, -1},
};
constexpr WipeLook kOtherWipe = {kWipeLayout, 10020, 1000, -1};

// A type outside 0 to 12, such as -1 or 13, gets the plain layout with sequence 10020 and no
// sound.
const WipeLook& wipeLookOf(s32 type) { return type >= 0 && type < 13 ? kWipeLooks[type] : kOtherWipe; }
}  // namespace

const char* uQelWipeCenter::layoutOf(s32 type) { return wipeLookOf(type).mLayout; }

void uQelWipeCenter::loadWipe() { bindWipeLayout(layoutOf(mWipeType)); }

void uQelWipeCenter::setupWipe(u32 viewMask) {
    setParts("insmlt");
    const WipeLook& look = wipeLookOf(mWipeType);
    if (look.mLook != 0) {
        findItemInParts("setmlt", look.mLook);
        setPriority(look.mPriority);
    } else {
        // Only types 6 to 10 have look 0, so the multiple runs from 0 to 4: type 8 gives 2.
        setMultiple(mWipeType - 6);
    }
    setLayerMask(viewMask);
    setPosition(512.0f, 384.0f);
}

s32 uQelWipeCenter::coverSoundOf(s32 type) { return wipeLookOf(type).mCoverSound; }

void uQelWipeCenter::onWipeIn() {
    const s32 se = coverSoundOf(mWipeType);
    // Sound 0 is a real effect (type 2 plays it), hence the test against -1 rather than zero.
    if (se >= 0 && sCenterSound) sCenterSound(se);
}

void uQelWipeCenter::wipeOutWith(s32 n) {
    // With n = 2 the item takes sequence 10022; a type or n out of range keeps the look from
    // setupWipe, and the wipe still uncovers.
    if (mWipeType >= 0 && mWipeType <= 3 && n >= 0 && n <= 3) findItemInParts("setmlt", 10020 + n);
    wipeOut();
}
