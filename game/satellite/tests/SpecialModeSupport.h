#pragma once
// A seat of its own for the station-mode tests: the four link blocks in
// their initial state and the seat data over them, with setters for the
// center's common-block bytes the modes read.

#include <cstring>

#include "game/common/QelLinkCodec.h"
#include "game/common/cQelDataSatellite.h"
#include "game/satellite/sQelSystem.h"

struct SpecialSeat {
    explicit SpecialSeat(u32 station = 0) {
        qelLink::initSettingsBlock(settings);
        qelLink::resetCommonBlock(common);
        qelLink::initStationWord(word);
        qelLink::resetStationBlock(block);
        block[0] = static_cast<u8>(station);
        data = new cQelDataSatellite(station, settings, common, word, block);
    }
    ~SpecialSeat() { delete data; }
    SpecialSeat(const SpecialSeat&) = delete;
    SpecialSeat& operator=(const SpecialSeat&) = delete;

    void setCommonFlag(u32 bit, bool on) {
        u16 f = static_cast<u16>(common[qelLink::com::kFlags] | common[qelLink::com::kFlags + 1] << 8);
        f = static_cast<u16>(on ? (f | (1u << bit)) : (f & ~(1u << bit)));
        common[qelLink::com::kFlags] = static_cast<u8>(f);
        common[qelLink::com::kFlags + 1] = static_cast<u8>(f >> 8);
    }
    // Boss defeated (boss battle) or event succeeded (emergency).
    void setFlagB(bool on) { setCommonFlag(3, on); }
    void setBossHp(u8 hp) { common[qelLink::com::kFlagA] = hp; }
    // count0 high nibble of byte 30, count1 low nibble, count2 low and
    // count3 high nibble of byte 31.
    void setCounts(u32 c0, u32 c1, u32 c2, u32 c3) {
        common[qelLink::com::kCounts] = static_cast<u8>((c0 & 15) << 4 | (c1 & 15));
        common[qelLink::com::kCounts + 1] = static_cast<u8>((c3 & 15) << 4 | (c2 & 15));
    }
    void setCountdown(u8 v) { common[qelLink::com::kCenterByteA] = v; }
    void setSecondsLeft(u8 v) { common[qelLink::com::kCenterByteB] = v; }
    void setCredit(u32 credit) { qelLink::wr32(block, qelLink::blk::kCredit, credit); }

    u8 settings[sQelSystem::kSettingsSize] = {};
    u8 common[sQelSystem::kCommonSize] = {};
    u8 word[sQelSystem::kWordSize] = {};
    u8 block[sQelSystem::kBlockSize] = {};
    cQelDataSatellite* data = nullptr;
};
