#pragma once
// The backup store's banks and the rows of the layout "170116" that are
// read outside the center (the soak run reads the credits and the income
// totals back from a cabinet's store): one definition for sBackup,
// sQelBackup and those readers. Plain constants, no code.

#include <stdint.h>

namespace qelBackupLayout {

// Four banks of 8 KB: a header (the version word, the save counter at 4,
// the time stamp at 8), the data area from 16, the CRC in the last word
// but one.
constexpr uint32_t kBanks = 4;
constexpr uint32_t kBankSize = 8192;
constexpr uint32_t kCounterOffset = 4;
constexpr uint32_t kStampOffset = 8;
constexpr uint32_t kDataOffset = 16;
constexpr uint32_t kCrcOffset = 8184;
// The version word of "170116", a hexadecimal digit a nibble from the top.
constexpr uint32_t kVersion170116 = 0x17011600u;

// Rows of the data area of "170116" (offsets from its start).
// The four u32 income totals by station (medals in, paid out, bet, won).
constexpr uint32_t kIncomeTotals = 76;
// The coin totals by station (coins in, to credit, to stake; u16 each),
// after the income rows' period copies.
constexpr uint32_t kCoinTotals = kIncomeTotals + 96;
// The station credits (six u32), then the payouts still pending (six u32).
constexpr uint32_t kAttendantCredits = 6608;
// The ten-day games (six stations of ten u16 values stored widened, u32
// each): bits 16-20 of each station's today's word hold the code of its
// stored coin batch.
constexpr uint32_t kTenDayGames = 1576;
constexpr uint32_t kCoinBatchShift = 16;
// The station words (one u16 a station): bits 11-15 hold the code of its
// stored medal batch.
constexpr uint32_t kStationWords = 7196;
constexpr uint32_t kMedalBatchShift = 11;

}  // namespace qelBackupLayout
