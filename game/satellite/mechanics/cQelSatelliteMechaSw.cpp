/*
 * Each update() takes one seat's raw word and edge latches from the driver, and apply() sorts them
 * by bit masks into state, press and release.
 */
#include "game/satellite/mechanics/cQelSatelliteMechaSw.h"

#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"

VX_DTI_DEFINE(cQelSatelliteMechaSw, VxObject, 0);

namespace {

// The low 14 bits from value, the top two of the word kept.
u16 low14(u16 word, u32 value) {
    const u32 keep = static_cast<u32>(word) & ~static_cast<u32>(cQelSatelliteMechaSw::kBits);
    return static_cast<u16>(keep | (value & cQelSatelliteMechaSw::kBits));
}

}  // namespace

void cQelSatelliteMechaSw::update() {
    if (!mpDriver || mStation < 0) return;
    // Stations map to the driver's two seats by parity, so station 5 reads seat 1.
    const u32 seat = static_cast<u32>(mStation) & 1;
    apply(mpDriver->getSwitchWord(seat), mpDriver->takeSwitchRise(seat), mpDriver->takeSwitchFall(seat));
}

void cQelSatelliteMechaSw::apply(u32 raw, u32 rise, u32 fall) {
    mRaw = static_cast<u16>(raw);
    mRise = static_cast<u16>(rise);
    mFall = static_cast<u16>(fall);
    // A raw 0x23AF gives 0x0040: of the inverted bits, only the low one reads 1.
    mState = low14(mState, raw ^ kInverted);
    mPress = low14(mPress, (fall & kPressOnFall) | (rise & kPressOnRise));
    mRelease = low14(mRelease, (rise & kPressOnFall) | (fall & kPressOnRise));
}
