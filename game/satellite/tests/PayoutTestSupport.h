#pragma once
// A seat link for the payout tests that reads a rate of 90 and a period of
// 5000 and takes every difference without keeping it.

#include <cstring>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/records/cQelPayoutManagedData.h"

struct PayoutNoLink : cQelPayoutSeatLink {
    u32 getRatePercent(u32) override { return 90; }
    u32 getPeriod(u32) override { return 5000; }
    void getTotals(u32, u32*, u32*, u32*, u32*) override {}
    void addDifference(u32, s32, s32) override {}
    void addMinigameDifference(u32, u32, s32, s32) override {}
};

// The first lucky challenge's payout table for a station: treasure 3 x the
// bet, coins from `coinOdds` x the bet (60 % on the first coin), and the
// first three chances multiplying by 2, 3 and 5.
inline void setupLuckyPayout(cQelPayoutLuckyChallenge& payout, s32 station, f32 coinOdds) {
    u8 table[104] = {};
    const f32 values[6] = {3.0f, coinOdds, 0.4f, 2.0f, 3.0f, 5.0f};
    for (u32 i = 0; i < 6; ++i) {
        u32 bits;
        std::memcpy(&bits, &values[i], 4);
        qelLink::wr32(table, 80 + 4 * i, bits);
    }
    payout.setupFrom(station, table);
}
