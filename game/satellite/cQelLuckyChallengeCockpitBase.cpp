/*
 * Gives a lucky challenge cockpit its access to the seat's data, sounds, bet keys and screen
 * placement, all by station number. With a negative station or a missing system, the sound and key
 * setting calls do nothing and the queries return null or false.
 */
#include "game/satellite/cQelLuckyChallengeCockpitBase.h"

#include "game/common/sQelGesture.h"
#include "game/common/uExtGUI.h"
#include "game/satellite/QelSeatUnits.h"
#include "game/satellite/cQelSoundSatellite.h"
#include "game/satellite/sQelSystem.h"

VX_DTI_DEFINE(cQelLuckyChallengeCockpitBase, VxObject, 0);

cQelLuckyChallengeCockpitBase::~cQelLuckyChallengeCockpitBase() = default;

cQelDataSatellite* cQelLuckyChallengeCockpitBase::getData() const {
    const sQelSystem* system = sQelSystem::getInstance();
    // The station is checked before the cast, since -1 would become 4294967295 as an unsigned seat
    // number.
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

// Uses the same views and unit groups for odd and even stations as addScreen of the lucky
// challenge base, so that both show on the same seat's screen.
uExtGUI* cQelLuckyChallengeCockpitBase::place(uExtGUI* unit, const char* path, u32 priority, f32 x, f32 y) {
    const bool odd = (mStation & 1) != 0;
    uExtGUI* placed =
        qelPlaceSeatUnit(unit, path, kMoveLine, 10, priority, odd ? 0x80u : 0x2u, odd ? 0x10280000ull : 0x10140000ull);
    // Placing can fail with null, so the position is set only on the unit that came back, and
    // callers have to check the result as well.
    if (placed) placed->setPosition(x, y);
    return placed;
}

// Keys are tried in rising order, so the lowest one wins when several are pressed together. As 0
// means that no key is pressed, kFirstKey has to stay above 0.
u32 cQelLuckyChallengeCockpitBase::pressedKey() const {
    for (u32 key = kFirstKey; key < kFirstKey + kCharacters; ++key)
        if (isKeyPressed(key)) return key;
    return 0;
}
