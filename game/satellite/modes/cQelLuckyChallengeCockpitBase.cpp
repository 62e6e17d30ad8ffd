/*
 * Gives a betting screen its station's data, sounds and touch keys, and places its display units.
 * The service calls are gated on mStation, which stays -1 until beginSetup stores the real
 * station, so before that they return null or false or do nothing. Setup takes the layout
 * references first, then stores the station, then opens the frame. The caller owns the layout
 * array and hands the same slots back to releaseLayouts.
 */
#include "game/satellite/modes/cQelLuckyChallengeCockpitBase.h"

#include "engine/gui/rGUI.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelLuckyChallengeCockpitBase, VxObject, 0);

cQelLuckyChallengeCockpitBase::~cQelLuckyChallengeCockpitBase() = default;

cQelDataSatellite* cQelLuckyChallengeCockpitBase::getData() const {
    const cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    // The sign is tested before the cast, because -1 as a u32 would be 4294967295 and pass for a
    // station number.
    return system && mStation >= 0 ? system->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

void cQelLuckyChallengeCockpitBase::requestSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance(); sound && mStation >= 0)
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

void cQelLuckyChallengeCockpitBase::requestLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance(); sound && mStation >= 0)
        sound->requestLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void cQelLuckyChallengeCockpitBase::stopLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance(); sound && mStation >= 0)
        sound->stopLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void cQelLuckyChallengeCockpitBase::setBetKeys(bool on) {
    if (sQelGesture* gesture = sQelGesture::getInstance(); gesture && mStation >= 0)
        gesture->setAreaRow32(static_cast<u32>(mStation), on ? 1 : 0);
}

bool cQelLuckyChallengeCockpitBase::isKeyPressed(u32 key) const {
    const sQelGesture* gesture = sQelGesture::getInstance();
    return gesture && mStation >= 0 && gesture->isPressedRow32(static_cast<u32>(mStation), key);
}

uExtGUI* cQelLuckyChallengeCockpitBase::place(uExtGUI* unit, const char* path, u32 priority, f32 x, f32 y) {
    // The parity of the station picks both flag values: station 3 gives 3 & 1 = 1 and the 0x80
    // set, station 2 the 0x2 set. An unset station of -1 also counts as odd, so mStation must be
    // stored before a unit is placed.
    const bool odd = (mStation & 1) != 0;
    uExtGUI* placed =
        qelPlaceSeatUnit(unit, path, kMoveLine, 10, priority, odd ? 0x80u : 0x2u, odd ? 0x10280000ull : 0x10140000ull);
    if (placed) placed->setPosition(x, y);
    return placed;
}

u32 cQelLuckyChallengeCockpitBase::pressedKey() const {
    // Keys are tried in rising order, so the lowest wins when two are pressed in one frame.
    // Returning 0 for none is unambiguous because the keys start at 64.
    for (u32 key = kFirstKey; key < kFirstKey + kCharacters; ++key)
        if (isKeyPressed(key)) return key;
    return 0;
}

void cQelLuckyChallengeCockpitBase::holdLayouts(const char* const* paths, rGUI** layouts, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        // A slot must hold null or an owned reference on entry; a repeated setup gives the old
        // reference back before the slot is overwritten.
        if (layouts[i]) layouts[i]->release();
        layouts[i] = qelFindResidentLayout(paths[i]);
    }
}

void cQelLuckyChallengeCockpitBase::releaseLayouts(rGUI** layouts, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        if (layouts[i]) layouts[i]->release();
        // Clearing the slot keeps a second call from releasing the same reference twice.
        layouts[i] = nullptr;
    }
}

uQelGUIMultiDisp* cQelLuckyChallengeCockpitBase::openPlaying(const char* path, u32 priority) {
    auto* unit = static_cast<uQelGUIMultiDisp*>(place(new uQelGUIMultiDisp(), path, priority, 0.0f, 0.0f));
    if (!unit) return nullptr;
    unit->setPlay(1);
    unit->setParts("insanm");
    unit->playSequence(1, false);
    return unit;
}

void cQelLuckyChallengeCockpitBase::beginSetup(s32 station, const char* const* paths, rGUI** layouts, u32 count) {
    holdLayouts(paths, layouts, count);
    mStation = station;
    // Needs at least one path, and relies on the station stored just above for its placement.
    mFrame = openPlaying(paths[0], 2400);
}

uExtGUIButton* cQelLuckyChallengeCockpitBase::getBetButton(u32 c) const {
    return c < kCharacters ? qelUnitAs<uExtGUIButton>(mButtons[c]) : nullptr;
}

void cQelLuckyChallengeCockpitBase::refreshBetButtons() {
    const cQelDataSatellite* data = getData();
    const u32 step = data ? data->getBetStep() : 0;
    const u32 credit = data ? data->getCreditRoom() : 0;
    for (u32 c = 0; c < kCharacters; ++c) {
        uExtGUIButton* button = getBetButton(c);
        if (!button) continue;
        button->setItemSequenceInParts("setmlt", cQelCockpitSatellite::betStepSequence(step));
        // Without seat data the label is drawn for step 0 and the button is disabled. The base
        // canBet refuses every bet, so a screen has to override it before its buttons can be
        // enabled.
        button->setEnable(data && canBet(c, step, credit));
    }
}
