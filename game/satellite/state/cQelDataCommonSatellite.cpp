/*
 * Serves values straight from two raw byte blocks, so a getter shows whatever the block holds at
 * the moment of the call. decodeInitialSettings fills the settings block; the common block is
 * written from outside through getCommonBlock or by the owner of the memory. The station getters
 * reduce the station by a modulo, so a station past the end wraps to an existing entry instead of
 * reading beyond the table. No lock is taken here.
 */
#include "game/satellite/state/cQelDataCommonSatellite.h"

#include <cstring>

#include "game/common/QelLinkCodec.h"

VX_DTI_DEFINE(cQelDataCommonSatellite, VxObject, 2);

using namespace qelLink;

cQelDataCommonSatellite::cQelDataCommonSatellite(u8* settings, u8* common) : mpSettings(settings), mpCommon(common) {}

cQelDataCommonSatellite::cQelDataCommonSatellite()
    : mpSettings(new u8[kSettingsBlockSize]), mpCommon(new u8[kCommonBlockSize]), mOwnsBlocks(true) {
    initSettingsBlock(mpSettings);
    // The memory from new is not initialised, so the block is zeroed first; a byte that
    // resetCommonBlock does not write is then 0 and not random.
    std::memset(mpCommon, 0, kCommonBlockSize);
    resetCommonBlock(mpCommon);
}

cQelDataCommonSatellite::~cQelDataCommonSatellite() {
    // Blocks passed in by a caller stay the caller's to free.
    if (mOwnsBlocks) {
        delete[] mpSettings;
        delete[] mpCommon;
    }
}

bool cQelDataCommonSatellite::decodeInitialSettings(const u8* message, u32 size) {
    return qelLink::decodeInitialSettings(mpSettings, message, size);
}

s32 cQelDataCommonSatellite::getPcNumber() const {
    // The higher bit is tested first and wins: a dip value of 6 gives PC 3. With neither bit set
    // the result is 1, so there is no "unknown" answer.
    const u32 dip = rd32(mpSettings, set::kDip);
    if (dip & 4) return 3;
    if (dip & 2) return 2;
    return 1;
}

u32 cQelDataCommonSatellite::getStationA() const { return rd32(mpSettings, set::kStationA); }
u32 cQelDataCommonSatellite::getStationB() const { return rd32(mpSettings, set::kStationB); }
u16 cQelDataCommonSatellite::getSettingValue(u32 station) const {
    return rd16(mpSettings, set::kBetStep + 2 * (station % kStationCount));
}
u16 cQelDataCommonSatellite::getMaximumBet() const { return rd16(mpSettings, set::kMaxBet); }
u32 cQelDataCommonSatellite::getCommonCounter() const { return rd32(mpSettings, set::kCreditLimit); }
u32 cQelDataCommonSatellite::getMaximumPayout() const { return rd32(mpSettings, set::kMaxPayout); }
u32 cQelDataCommonSatellite::getCashEntryValue() const { return rd32(mpSettings, set::kCashEntry); }
u32 cQelDataCommonSatellite::getGaugeLimit0() const { return rd32(mpSettings, set::kGaugeLimit); }
u8 cQelDataCommonSatellite::getByteSetting(u32 station) const { return mpSettings[set::kFlagC + station % 6]; }
u8 cQelDataCommonSatellite::getStationFlagA(u32 station) const { return mpSettings[set::kFlagA + station % 6]; }
u8 cQelDataCommonSatellite::getStationFlagB(u32 station) const { return mpSettings[set::kFlagB + station % 6]; }
u16 cQelDataCommonSatellite::getTimerSetting(u32 station) const {
    return rd16(mpSettings, set::kTimer + 2 * (station % kStationCount));
}
// Two neighbouring stations share one byte: stations 4 and 5 both read the byte at kTouch + 2.
u8 cQelDataCommonSatellite::getTouchSetting(u32 station) const { return mpSettings[set::kTouch + (station % 6) / 2]; }
u8 cQelDataCommonSatellite::getGameControlValue() const { return mpSettings[set::kGameControl]; }
u8 cQelDataCommonSatellite::getSettingBit0() const { return mpSettings[set::kBit0]; }
u8 cQelDataCommonSatellite::getStopByButton() const { return mpSettings[set::kBit2]; }
u8 cQelDataCommonSatellite::getOverLimitAttendant() const { return mpSettings[set::kBit3]; }
u8 cQelDataCommonSatellite::getClosingOn() const { return mpSettings[set::kClosingOn]; }
u8 cQelDataCommonSatellite::getClosingHour() const { return mpSettings[set::kClosingHour]; }
u8 cQelDataCommonSatellite::getClosingMinute() const { return mpSettings[set::kClosingMinute]; }
u8 cQelDataCommonSatellite::getClosingValue() const { return mpSettings[set::kClosingValue]; }
u32 cQelDataCommonSatellite::getSettingsWord() const { return rd32(mpSettings, set::kSettingsWord); }
u16 cQelDataCommonSatellite::getCommonError() const { return rd16(mpCommon, com::kError); }
u8 cQelDataCommonSatellite::getBetTimeShown() const { return mpCommon[com::kByteA]; }

// Entries are packed two to a byte, the even one in the low nibble: entry 5 is the high nibble of
// byte 2. A nibble of 15 marks an empty place and is returned as -1, as is an index of 20 or more.
s32 cQelDataCommonSatellite::getEntry(u32 i) const {
    if (i >= 20) return -1;
    const u32 nibble = (mpCommon[com::kEntryList + i / 2] >> (4 * (i & 1))) & 15;
    return nibble == 15 ? -1 : static_cast<s32>(nibble);
}

u32 cQelDataCommonSatellite::getEntryListLength() const {
    // Counts up to the first empty place, so an entry behind a gap is not included.
    u32 n = 0;
    while (n < 20 && getEntry(n) >= 0) ++n;
    return n;
}

bool cQelDataCommonSatellite::isClockReset() const { return (rd16(mpCommon, com::kFlags) >> 8) & 1; }
bool cQelDataCommonSatellite::isMaintenanceReset() const { return (rd16(mpCommon, com::kFlags) >> 6) & 1; }

u32 cQelDataCommonSatellite::getBetTime() const { return mpCommon[qelLink::com::kCenterByteB]; }
