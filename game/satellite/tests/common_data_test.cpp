// The satellite's common data over the settings and common blocks: the
// fields a tag-8 message decodes into, the PC number, the entry list; the
// link listener that asks for a rate reload; the classes by name.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/VxDTI.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelSeatServices.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatelliteListener.h"

using namespace qelLink;

namespace common_data_test {

TEST(CommonData, DecodeInitialSettingsFields) {
    u8 s[kSettingsBlockSize];
    initSettingsBlock(s);
    // The DIP word is written before the decode and is not part of the message; the last check
    // reads 6 again, so decoding must leave it alone.
    wr32(s, set::kDip, 6);
    u8 m[kInitialSettingsSize] = {};
    // The bits come out one by one below: 0, 2, 5 and 7 read back as 1, while the over-limit
    // attendant and closing flags must read 0.
    m[0] = 0xA5;  // bits 0, 2, 5, 7
    m[1] = 22, m[2] = 30, m[3] = 15;
    wr16(m, 4, 300);
    wr16(m, 6, 2000);
    wr32(m, 8, 123456);
    for (int i = 0; i < 8; ++i) m[12 + i] = static_cast<u8>(i);
    m[20] = 25, m[21] = 4;
    wr16(m, 22, 90);
    m[24] = 7, m[25] = 5;
    // Station 0: gauge code 12, bet code 0, timer code 3, flags A and C.
    wr16(m, 26, 0x0001 | 0 << 1 | 12 << 4 | 3 << 8 | 1 << 10);
    // Station 5: bet code 3 (50), flag B, gauge code 3 (30000), timer 0 (10).
    wr16(m, 36, 3 << 1 | 1 << 3 | 3 << 4);
    wr32(m, 232, 0xDEADBEEF);
    // A message one byte short is refused, and the maximum bet keeps its initial 1000 instead of
    // the 300 already sitting in the buffer.
    EXPECT_FALSE(decodeInitialSettings(s, m, kInitialSettingsSize - 1));
    EXPECT_EQ(1000, rd16(s, set::kMaxBet));
    ASSERT_TRUE(decodeInitialSettings(s, m, kInitialSettingsSize));

    cQelDataCommonSatellite c(s, nullptr);
    EXPECT_EQ(3, c.getPcNumber());
    EXPECT_EQ(0u, c.getStationA());
    EXPECT_EQ(1u, c.getStationB());
    EXPECT_EQ(1, c.getSettingBit0());
    EXPECT_EQ(1, c.getStopByButton());
    EXPECT_EQ(0, c.getOverLimitAttendant());
    EXPECT_EQ(1, s[set::kBulkOn]);
    EXPECT_EQ(0, c.getClosingOn());
    EXPECT_EQ(1, s[set::kBit7]);
    EXPECT_EQ(22, c.getClosingHour());
    EXPECT_EQ(30, c.getClosingMinute());
    EXPECT_EQ(15, c.getClosingValue());
    EXPECT_EQ(300, c.getMaximumBet());
    EXPECT_EQ(2000u, c.getMaximumPayout());
    EXPECT_EQ(123456u, c.getCommonCounter());
    EXPECT_EQ(7, s[set::kByteTable + 7]);
    EXPECT_EQ(25, s[set::kMedalsPerCoin]);
    EXPECT_EQ(90, rd16(s, set::kBulkMedals));
    EXPECT_EQ(7, c.getGameControlValue());
    EXPECT_EQ(1, c.getTouchSetting(0));
    EXPECT_EQ(0, c.getTouchSetting(3));
    EXPECT_EQ(1, c.getTouchSetting(5));
    // Each station has a 16-bit word at 26 + 2 * station, so station 5 is at 36. Bit 0 is flag A,
    // bits 1-2 the bet code, bit 3 flag B, bits 4-7 the gauge code and bits 8-9 the timer code.
    // The decode stores looked-up values, not codes: gauge code 12 becomes 500000.
    EXPECT_EQ(500000u, c.getGaugeLimit0());
    EXPECT_EQ(5, c.getSettingValue(0));
    EXPECT_EQ(20, c.getTimerSetting(0));
    EXPECT_EQ(1, c.getStationFlagA(0));
    EXPECT_EQ(1, c.getByteSetting(0));
    EXPECT_EQ(50, c.getSettingValue(5));
    EXPECT_EQ(1, c.getStationFlagB(5));
    // Gauge limits are 32-bit entries, so station 5 starts at byte 5 * 4 = 20.
    EXPECT_EQ(30000u, rd32(s, set::kGaugeLimit + 20));
    EXPECT_EQ(10, c.getTimerSetting(5));
    EXPECT_EQ(0xDEADBEEFu, c.getSettingsWord());
    EXPECT_EQ(6u, rd32(s, set::kDip));
}

TEST(CommonData, PcNumberFromDip) {
    u8 s[kSettingsBlockSize];
    initSettingsBlock(s);
    cQelDataCommonSatellite c(s, nullptr);
    // Bits 1 and 2 pick the number: 2 gives 2, 4 gives 3, and 6 stays at 3. Bit 0 and the high
    // byte in 0xFF00 have no effect.
    const struct {
        u32 dip;
        s32 pc;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 3}, {6, 3}, {0xFF00, 1}};
    for (const auto& k : cases) {
        // The object was built before this write and still sees it, because it reads the caller's
        // block in place.
        wr32(s, set::kDip, k.dip);
        EXPECT_EQ(k.pc, c.getPcNumber()) << k.dip;
    }
}

TEST(CommonData, CommonBlockEntryList) {
    cQelDataCommonSatellite c;
    u8* com = c.getCommonBlock();
    EXPECT_EQ(-1, static_cast<s8>(com[com::kMode]));
    EXPECT_EQ(0u, c.getEntryListLength());
    // Entries are nibbles, low one first: 0x21 holds 1, then 2. Ten full bytes give 20 entries
    // with no end mark.
    for (int i = 0; i < 10; ++i) com[com::kEntryList + i] = 0x21;
    EXPECT_EQ(20u, c.getEntryListLength());
    EXPECT_EQ(1, c.getEntry(0));
    EXPECT_EQ(2, c.getEntry(1));
    // Byte 2 holds entries 4 and 5. The low nibble 3 still counts, and the high nibble 0xF ends
    // the list, so the length is 5 and entry 5 reads -1.
    com[com::kEntryList + 2] = 0xF3;
    EXPECT_EQ(5u, c.getEntryListLength());
    EXPECT_EQ(-1, c.getEntry(5));
    wr16(com, com::kFlags, 0x8140);
    EXPECT_TRUE(c.isClockReset());
    EXPECT_TRUE(c.isMaintenanceReset());
    resetCommonBlock(com);
    // Of the three bits set above, 6 and 8 are gone after the reset and only bit 15 stands.
    EXPECT_EQ(0x8000, rd16(com, com::kFlags));
}

TEST(CommonData, ListenerAsksForAReload) {
    struct Reloads : cQelSeatServices {
        int count = 0;
        void requestReloadAll() override { ++count; }
    } reloads;
    cQelSeatServices::install(&reloads);
    cQelDataSatelliteListener listener(3);
    nQelNetwork::cQelListener& base = listener;
    base.notify();
    // The installed pointer refers to a local object, so it is taken out before that object goes
    // out of scope.
    cQelSeatServices::install(nullptr);
    EXPECT_EQ(1, reloads.count);
    EXPECT_EQ(3u, listener.getStation());
}

TEST(CommonData, ClassesCreateThroughTheirRecords) {
    for (const char* name : {"cQelDataSatellite", "cQelDataCommonSatellite", "cQelDataSatelliteListener"}) {
        // The lookup goes by string from the root record, so a renamed or unregistered class fails
        // here at run time, not at build time.
        const VxDTI* dti = VxDTI::findByName(name, &VxObject::DTI);
        ASSERT_NE(nullptr, dti) << name;
        VxObject* o = dti->newInstance();
        ASSERT_NE(nullptr, o) << name;
        delete o;
    }
}

}  // namespace common_data_test
