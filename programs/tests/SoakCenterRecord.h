#pragma once
// The center's records as its backup store holds them, read the way the
// center reads them at start-up: of the store's four banks of 8 KB, the
// newest sealed one whose CRC holds and whose layout is the one the center
// writes ("170116"). From its data area the soak run takes each station's
// credit as the center would give it back to a satellite that starts
// again (the station's credit and its payout still pending, added) and the
// station's income totals.
//
// Any thread.

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "engine/core/VxCrc.h"
#include "game/center/records/QelBackupLayout.h"

namespace soak {

struct CenterCredits {
    static constexpr uint32_t kStations = 6;
    uint32_t credit[kStations] = {};
    // The station totals the center has added up from the station blocks:
    // medals in, medals paid out, medals bet and medals won.
    uint32_t medalsIn[kStations] = {};
    uint32_t paidOut[kStations] = {};
    uint32_t bet[kStations] = {};
    uint32_t won[kStations] = {};
    // The coins the center has added up the same way: coins in, coins
    // exchanged for credit, coins exchanged for a premiere's stake.
    uint32_t coinsIn[kStations] = {};
    uint32_t coinsToCredit[kStations] = {};
    uint32_t coinsToStake[kStations] = {};
    // The codes of the last medal and coin batch each station's credit and
    // coins include (0: none known).
    uint32_t medalBatchCode[kStations] = {};
    uint32_t coinBatchCode[kStations] = {};
    // The stakes the center holds on each station's slots (its bets and
    // extra bets), as it gives them back to a satellite that starts again.
    uint32_t stakes[kStations] = {};
    // The kind each main pocket of the playfield gives the next ball of a
    // game (the kind that ends the game: kEndKind).
    static constexpr uint32_t kPockets = 18;
    static constexpr uint8_t kEndKind = 4;
    uint8_t pocketKinds[kPockets] = {};
    // The kind of the lucky challenge the first pending event brings (1 or
    // 2): the challenge the center plays while it is pending.
    uint32_t luckyKind = 1;
    // The operator's maximum payout, and whether a payout above it calls
    // the attendant at once.
    uint32_t maxPayout = 0;
    bool attendantAtOnce = false;
    uint32_t bank = 0;
};

class SoakCenterRecord {
public:
    // The store's layout, as the center writes it.
    static constexpr uint32_t kBanks = qelBackupLayout::kBanks;
    static constexpr uint32_t kBankSize = qelBackupLayout::kBankSize;
    static constexpr uint32_t kDataOffset = qelBackupLayout::kDataOffset;
    static constexpr uint32_t kCrcOffset = qelBackupLayout::kCrcOffset;
    static constexpr uint32_t kLayout = qelBackupLayout::kVersion170116;
    // The station words in the data area: six credits, then six pending
    // payouts.
    static constexpr uint32_t kCreditWords = qelBackupLayout::kAttendantCredits;
    // The income totals: four rows of six words (medals in, paid out, bet,
    // won), one word a station.
    static constexpr uint32_t kIncomeWords = qelBackupLayout::kIncomeTotals;
    // The coin totals: three rows of six half-words (coins in, to credit,
    // to stake), one a station, after the income rows' period copies.
    static constexpr uint32_t kCoinHalfWords = qelBackupLayout::kCoinTotals;
    // The slots' stakes, three a station: the low bytes of the bets and of
    // the extra bets, then a byte of their high bits (bets bits 0-1, extra
    // bets bits 2-5).
    static constexpr uint32_t kStakeLow = 6656;
    static constexpr uint32_t kExtraStakeLow = 6674;
    static constexpr uint32_t kStakeHigh = 6710;
    // The pockets' kinds for the next ball: a nibble a pocket, two a byte.
    static constexpr uint32_t kPocketKinds = 7548;
    // The pending events' station flags, a byte each: bit 7 of the first
    // marks the second lucky challenge.
    static constexpr uint32_t kPendingEvents = 7070;
    // The settings' system word: the maximum payout's code in bits 5-6,
    // the attendant at once above it in bit 4.
    static constexpr uint32_t kSystemWord = 7188;

    // False, with the reason, when the store cannot be read or holds no
    // bank the center would restore.
    static bool read(const std::string& path, CenterCredits* out, std::string* why) {
        std::vector<uint8_t> image(kBanks * kBankSize);
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) return fail(why, "no backup store at " + path);
        const size_t n = fread(image.data(), 1, image.size(), f);
        fclose(f);
        if (n != image.size()) return fail(why, "the backup store is short (" + std::to_string(n) + " bytes)");
        int best = -1;
        int64_t bestStamp = 0;
        uint8_t bestCounter = 0;
        for (uint32_t b = 0; b < kBanks; ++b) {
            const uint8_t* bank = image.data() + b * kBankSize;
            const uint32_t version = le(bank, 0, 4);
            if (version != kLayout || crc32(bank, kCrcOffset, version) != le(bank, kCrcOffset, 4)) continue;
            const int64_t stamp = int64_t(le(bank, qelBackupLayout::kStampOffset, 8));
            const uint8_t counter = bank[qelBackupLayout::kCounterOffset];
            if (stamp <= 0 && counter == 0) continue;
            if (best < 0 || stamp > bestStamp || (stamp == bestStamp && counter > bestCounter)) {
                best = int(b);
                bestStamp = stamp;
                bestCounter = counter;
            }
        }
        if (best < 0) return fail(why, "the backup store holds no sealed bank of the center's layout");
        const uint8_t* data = image.data() + uint32_t(best) * kBankSize + kDataOffset;
        for (uint32_t s = 0; s < CenterCredits::kStations; ++s)
            out->credit[s] = uint32_t(le(data, kCreditWords + 4 * s, 4) +
                                      le(data, kCreditWords + 4 * (s + CenterCredits::kStations), 4));
        uint32_t* rows[4] = {out->medalsIn, out->paidOut, out->bet, out->won};
        for (uint32_t k = 0; k < 4; ++k)
            for (uint32_t s = 0; s < CenterCredits::kStations; ++s)
                rows[k][s] = uint32_t(le(data, kIncomeWords + 4 * (CenterCredits::kStations * k + s), 4));
        uint32_t* coinRows[3] = {out->coinsIn, out->coinsToCredit, out->coinsToStake};
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t s = 0; s < CenterCredits::kStations; ++s)
                coinRows[k][s] = uint32_t(le(data, kCoinHalfWords + 2 * (CenterCredits::kStations * k + s), 2));
        for (uint32_t s = 0; s < CenterCredits::kStations; ++s) {
            out->medalBatchCode[s] =
                uint32_t(le(data, qelBackupLayout::kStationWords + 2 * s, 2) >> qelBackupLayout::kMedalBatchShift) & 31;
            out->coinBatchCode[s] =
                uint32_t(le(data, qelBackupLayout::kTenDayGames + 40 * s, 4) >> qelBackupLayout::kCoinBatchShift) & 31;
        }
        for (uint32_t s = 0; s < CenterCredits::kStations; ++s) {
            out->stakes[s] = 0;
            for (uint32_t i = 0; i < 3; ++i) {
                const uint32_t j = 3 * s + i, high = data[kStakeHigh + j];
                out->stakes[s] += data[kStakeLow + j] | (high & 3u) << 8;
                out->stakes[s] += data[kExtraStakeLow + j] | (high >> 2 & 15u) << 8;
            }
        }
        for (uint32_t i = 0; i < CenterCredits::kPockets; ++i)
            out->pocketKinds[i] = uint8_t(data[kPocketKinds + i / 2] >> (4 * (i % 2)) & 15u);
        out->luckyKind = (data[kPendingEvents] >> 7 & 1u) != 0 ? 2 : 1;
        static const uint32_t kMaxPayouts[4] = {400, 500, 1000, 10000};
        out->maxPayout = kMaxPayouts[data[kSystemWord] >> 5 & 3u];
        out->attendantAtOnce = (data[kSystemWord] >> 4 & 1u) != 0;
        out->bank = uint32_t(best);
        return true;
    }

private:
    static uint64_t le(const uint8_t* p, uint32_t offset, uint32_t size) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < size; ++i) v |= uint64_t(p[offset + i]) << (8 * i);
        return v;
    }
    static bool fail(std::string* why, const std::string& text) {
        if (why) *why = text;
        return false;
    }
};

}  // namespace soak
