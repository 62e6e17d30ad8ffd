#pragma once
// A seat link for the payout tests that reads a rate of 90 and a period of
// 5000 and takes every difference without keeping it.

#include "game/satellite/records/cQelPayoutManagedData.h"

struct PayoutNoLink : cQelPayoutSeatLink {
    u32 getRatePercent(u32) override { return 90; }
    u32 getPeriod(u32) override { return 5000; }
    void getTotals(u32, u32*, u32*, u32*, u32*) override {}
    void addDifference(u32, s32, s32) override {}
    void addMinigameDifference(u32, u32, s32, s32) override {}
};
