#pragma once
// The PC-wide values the center sends: the settings block decoded from the
// initial settings and the common block as it arrives.

#include "engine/core/VxObject.h"
#include "game/common/cQelPcStations.h"

class cQelDataCommonSatellite : public VxObject, public cQelPcStations {
    VX_DTI_DECLARE(cQelDataCommonSatellite)

public:
    // The blocks are owned by the caller; the second constructor allocates
    // its own, with the settings defaults and the common block's reset values.
    cQelDataCommonSatellite(u8* settings, u8* common);
    cQelDataCommonSatellite();
    ~cQelDataCommonSatellite() override;

    u8* getSettingsBlock() { return mpSettings; }
    u8* getCommonBlock() { return mpCommon; }

    // A message shorter than 236 bytes is refused and changes nothing.
    bool decodeInitialSettings(const u8* message, u32 size);

    s32 getPcNumber() const;
    u32 getStationA() const override;
    u32 getStationB() const override;
    u16 getSettingValue(u32 station) const;
    // Entry 6 of the settings table: the most stock one unit slot may hold.
    u16 getMaximumBet() const;
    u32 getCommonCounter() const;
    u32 getMaximumPayout() const;
    u32 getCashEntryValue() const;
    u32 getGaugeLimit0() const;
    u8 getByteSetting(u32 station) const;
    u8 getStationFlagA(u32 station) const;
    u8 getStationFlagB(u32 station) const;
    u16 getTimerSetting(u32 station) const;
    u8 getTouchSetting(u32 station) const;
    u8 getGameControlValue() const;
    u8 getSettingBit0() const;
    // The payout button stops a running payout.
    u8 getStopByButton() const;
    // A payout over the limit calls the attendant.
    u8 getOverLimitAttendant() const;
    u8 getClosingOn() const;
    u8 getClosingHour() const;
    u8 getClosingMinute() const;
    u8 getClosingValue() const;
    u32 getSettingsWord() const;
    u16 getCommonError() const;
    // The seconds the center's bet timer shows.
    u8 getBetTimeShown() const;
    u32 getEntryListLength() const;
    s32 getEntry(u32 i) const;
    // Common flag bits 8 and 6: the center's clock and maintenance resets.
    bool isClockReset() const;
    bool isMaintenanceReset() const;
    // The beginner guide of a station and the eco screen of an empty
    // station; both off until the PC's settings turn them on.
    bool getBeginnerSetting(u32 station) const { return (mBeginner >> (station % 6)) & 1u; }
    void setBeginnerSetting(u32 station, bool on) {
        const u32 bit = 1u << (station % 6);
        mBeginner = on ? (mBeginner | bit) : (mBeginner & ~bit);
    }
    bool getEcoSetting() const { return mEco; }
    // The seconds left of the bet time (and of the late bet time) that the
    // center counts down in its common block.
    u32 getBetTime() const;
    u32 getLateBetTime() const { return getBetTime(); }
    void setEcoSetting(bool on) { mEco = on; }

private:
    u8* mpSettings = nullptr;
    u8* mpCommon = nullptr;
    bool mOwnsBlocks = false;
    u32 mBeginner = 0;
    bool mEco = false;
};
