#pragma once
// The balls of the cabinet's main game as a minigame sees them, for the
// tests that play whole minigames: the pocket kind of each ball of a round
// (0 to 3 a character, 4 the boss that ends the round, 5 the chance that
// names all four), drawn the way the center plays a normal round on the
// built roulette data. A round's 18 pockets are a normal roulette pattern
// drawn by its rate; when the round's production lottery draws 4 to 7, the
// boss roulette of that kind takes their place; either way a pocket of
// kind 4 in the data is written as 5. Each ball falls into one of the 18
// main pockets, each as likely as the other (the wheel is a physical one:
// the lucky pockets, whose ball the center plays once more, are left out,
// and so the rotation of the kinds between balls changes nothing here).
// From the second ball on the pocket hit turns into kind 4, unless it was
// the only pocket left of its character (kinds 0 to 3) before ball 20,
// which is revived. A ball into kind 4 ends the round, and so does ball 20.
// The center's chase only moves the kind-4 pockets together and is left
// out for the same reason. One thread; its own generator, apart from the
// payout code's and the engine's.

#include <array>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutCenterRoulette.h"

class MainGameRounds {
public:
    using Rpd = rQelPayoutCenterRoulette;
    static constexpr u32 kPockets = Rpd::kPockets;
    static constexpr u32 kMaxBalls = 20;
    static constexpr s32 kBoss = 4;
    static constexpr s32 kChance = 5;

    MainGameRounds(const Rpd& table, u32 seed) : mTable(table), mRandom(seed) {}

    // A new round: its pockets drawn, no ball played yet.
    void startRound() {
        const u32 normal = weighted(Rpd::NORMAL);
        Rpd::Table rows = Rpd::NORMAL;
        u32 row = normal;
        const u32 production = weighted(Rpd::BOSS_EFFECT);
        if (production >= 4 && production <= 7) {
            rows = static_cast<Rpd::Table>(Rpd::BOSS4 + (production - 4));
            row = weighted(rows);
        }
        for (u32 i = 0; i < kPockets; ++i) {
            const s32 kind = mTable.getPocket(rows, row, i);
            mPocket[i] = kind == kBoss ? kChance : kind;
        }
        mBalls = 0;
        mOver = false;
    }

    // The pocket kind of the round's next ball, or -1 once the round is over.
    s32 nextBall() {
        if (mOver) return -1;
        const u32 hit = static_cast<u32>((static_cast<u64>(mRandom.next()) * kPockets) >> 32);
        const s32 kind = mPocket[hit];
        ++mBalls;
        if (mBalls > 1) {
            u32 same = 0;
            for (s32 k : mPocket) same += k == kind ? 1 : 0;
            const bool revived = kind >= 0 && kind <= 3 && same == 1 && mBalls < kMaxBalls;
            if (!revived) mPocket[hit] = kBoss;
        }
        mOver = kind == kBoss || mBalls >= kMaxBalls;
        return kind;
    }

    // Whether the minigame gets no further roll in this round.
    bool isOver() const { return mOver; }
    u32 getBalls() const { return mBalls; }
    const std::array<s32, kPockets>& getPockets() const { return mPocket; }

private:
    // The center's weighted lottery: the first entry whose running sum of
    // rates (percent) reaches a uniform draw of 0 to 100, else the last.
    u32 weighted(Rpd::Table table) {
        const f32 x = static_cast<f32>(static_cast<f64>(mRandom.next()) * (1.0 / 4294967296.0) * 100.0);
        const u32 count = Rpd::getEntryCount(table);
        f32 sum = 0.0f;
        for (u32 i = 0; i < count; ++i) {
            sum += mTable.getRate(table, i);
            if (sum >= x) return i;
        }
        return count - 1;
    }

    const Rpd& mTable;
    VxRandom mRandom;
    std::array<s32, kPockets> mPocket{};
    u32 mBalls = 0;
    bool mOver = true;
};
