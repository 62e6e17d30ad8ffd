/*
 * Runs a two-state loop for one station. State 0 waits until the view control reports no swap
 * under way, then turns the touch areas on. State 1 takes a requested unit or a touched area,
 * starts the swap, turns the areas off and goes back to state 0. The view control is asked afresh
 * where a unit sits, so no position is kept here.
 */
#include "game/satellite/station/cQelGameControlSwapMinigame.h"

#include "engine/scene/cUnit.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

VX_DTI_DEFINE(cQelGameControlSwapMinigame, cQelGameControlBase, 0);

namespace {
constexpr u32 kAreaUpper = 19;
constexpr u32 kAreaLower = 18;
}  // namespace

cQelGameControlSwapMinigame::~cQelGameControlSwapMinigame() { end(); }

void cQelGameControlSwapMinigame::setAreas(bool on) {
    sQelGesture* g = sQelGesture::getInstance();
    if (!g) return;
    g->setAreaRow44(static_cast<u32>(mStation), on);
    g->setAreaRow45(static_cast<u32>(mStation), on);
}

bool cQelGameControlSwapMinigame::isAreaTouched(u32 area) const {
    const sQelGesture* g = sQelGesture::getInstance();
    if (!g) return false;
    return area == kAreaLower ? g->isPressedRow44(static_cast<u32>(mStation), area)
                              : g->isPressedRow45(static_cast<u32>(mStation), area);
}

s32 cQelGameControlSwapMinigame::positionOf(u32 unit) const {
    // Without a view control the unit number stands in for its position.
    return mpView ? mpView->getMiniViewRole(static_cast<u32>(mStation), unit) : static_cast<s32>(unit);
}

bool cQelGameControlSwapMinigame::isViewBusy() const {
    return mpView && mpView->isSwapping(static_cast<u32>(mStation));
}

void cQelGameControlSwapMinigame::swapWith(s32 position) {
    if (!mpView) return;
    if (position == 1)
        mpView->startSwapUpper(static_cast<u32>(mStation));
    else
        mpView->startSwapLower(static_cast<u32>(mStation));
}

void cQelGameControlSwapMinigame::playSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

void cQelGameControlSwapMinigame::setTouch(bool on) {
    // A repeated value is dropped, so areas and picture change only on a real switch.
    if (on == mTouch) return;
    mTouch = on;
    setAreas(on);
    if (cUnit* u = mGui.get()) u->setDraw(on);
}

void cQelGameControlSwapMinigame::end() {
    setAreas(false);
    qelKillUnit(mGui);
}

void cQelGameControlSwapMinigame::update() {
    if (mState == 0) {
        if (mFrame > 0) {
            --mFrame;
            return;
        }
        if (isViewBusy()) return;
        mState = 1;
        setAreas(true);
        return;
    }
    s32 position = 0;
    // A request outranks touch and stays pending through its swap. Unit 2 at position 1 first
    // starts the upper swap; once the view has settled, the unit reads as position 0 and the
    // request falls back to 3, which means none.
    if (mRequested >= 0 && mRequested <= 2) {
        position = positionOf(static_cast<u32>(mRequested));
        if (position == 0) mRequested = 3;
    } else if (mTouch) {
        if (isAreaTouched(kAreaUpper))
            position = 1;
        else if (isAreaTouched(kAreaLower))
            position = 2;
    }
    if (position != 1 && position != 2) return;
    swapWith(position);
    mState = 0;
    mFrame = 0;
    setAreas(false);
    playSe(33);
}
