/*
 * Turns a wipe type number into a layout, part name, multiple value, priority and sound through
 * one fixed table, and applies that row to the wipe unit. The type must be set before loadWipe and
 * setupWipe run, as both look the row up by mWipeType. onWipeIn reads the row again to choose the
 * sound, which leaves through a static hook that is shared by all wipes of the program.
 */
#include "game/common/uQelWipeSatellite.h"

VX_DTI_DEFINE(uQelWipeSatellite, uQelWipeBase, 0);

uQelWipeSatellite::SeatSound uQelWipeSatellite::sSeatSound = nullptr;

namespace satellite_wipe {
constexpr u32 kScreenLayer = 40;
constexpr s32 kKeep = -1;  // the multiple value stays as it is

constexpr const char* kWipeFade = "st\\cmn\\wipe\\gui\\wipe_fade";
constexpr const char* kWipeStar = "st\\cmn\\wipe\\gui\\wipe_star";
constexpr s32 kWipeSeSpecial = -2;  // the special wipe's own sound
constexpr s32 kWipeSeNone = -1;

// The wipe types, by number: layout, parts, multiple value, priority and the
// sound of the wipe-in. Types outside the table take kWipeOther.
struct Setup {
    const char* mpLayout;
    const char* mpPart;
    s32 mMultiple;
    u32 mPriority;
    s32 mSe;
};
constexpr Setup kWipeOther{"st\\cmn\\wipe\\gui\\wipe", "insmlt", kKeep, 1000, kWipeSeNone};
// The index is the wipe type, so rows must keep their places. Types 6 and 8 have equal rows and
// differ only in the position that setupWipe gives type 6.
constexpr Setup kWipes[] = {
    {"st\\cmn\\wipe\\gui\\wipe", "insmlt", kKeep, 1000, 1},
    {kWipeFade, "insmlt_mini", 3, 1100, 3},
    {kWipeStar, "insanm_top", 1, 1000, 0},
    {kWipeStar, "insanm_btm", 2, 1000, 0},
    {kWipeStar, "insanm_all", 0, 1000, 0},
    {kWipeFade, "insmlt_top", 1, 1100, 3},
    {kWipeFade, "insmlt_btm", 2, 1100, 3},
    {kWipeFade, "insmlt_all", 0, 1100, 3},
    {kWipeFade, "insmlt_btm", 2, 1100, 3},
    {"st\\cmn\\wipe\\gui\\wipe_fademinichange", "insmlt_mini", kKeep, 8100, 3},
    {kWipeStar, "insanm_top", 1, 1000, kWipeSeSpecial},
};
const Setup& setupOf(s32 type) {
    // The eleven rows cover types 0 to 10; a negative type or 11 and above takes kWipeOther, so
    // callers need no range check.
    return type >= 0 && type < static_cast<s32>(sizeof kWipes / sizeof kWipes[0]) ? kWipes[type] : kWipeOther;
}
}  // namespace satellite_wipe

uQelWipeSatellite::uQelWipeSatellite() { setScreenLayer(satellite_wipe::kScreenLayer); }

const char* uQelWipeSatellite::layoutOf(s32 type) { return satellite_wipe::setupOf(type).mpLayout; }

void uQelWipeSatellite::loadWipe() { bindWipeLayout(layoutOf(mWipeType)); }

void uQelWipeSatellite::setupWipe(u32 viewMask) {
    const satellite_wipe::Setup& s = satellite_wipe::setupOf(mWipeType);
    setParts(s.mpPart);
    if (s.mMultiple != satellite_wipe::kKeep) setMultiple(s.mMultiple);
    setPriority(s.mPriority);
    if (mWipeType == 6) setPosition(0.0f, 208.0f);
    // Replaces the layer 40 that the constructor set.
    if (mWipeType == 9) setScreenLayer(50);
    setLayerMask(viewMask);
}

void uQelWipeSatellite::onWipeIn() {
    // The seat is read from the draw view, which must be set before the covering starts: view 0x2
    // gives seat 0, view 0x80 (128) gives seat 1.
    const u32 seat = getDrawView() > 32 ? 1 : 0;
    const s32 se = satellite_wipe::setupOf(mWipeType).mSe;
    // Tested before the sound is played, so that -2 never reaches the hook as a sound number.
    if (se == satellite_wipe::kWipeSeSpecial) {
        onWipeInSpecial(seat);
        return;
    }
    if (se == satellite_wipe::kWipeSeNone) return;
    playSe(seat, se);
}

void uQelWipeSatellite::playSe(u32 seat, s32 se) {
    if (sSeatSound) sSeatSound(seat, se);
}
