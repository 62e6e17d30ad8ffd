#pragma once
// What the flying icons credit to a seat when they land: the dice, jackpot
// rights and gauge stars a seat holds back until its icon arrives. The
// satellite's seat data is one; the center has none, so its icons credit
// nobody. Frame thread (the icons' move pass), under the seat's own lock
// where the seat data takes one.

#include "engine/base/VxTypes.h"

class cQelSeatWins {
public:
    virtual ~cQelSeatWins() = default;

    // A die won and held, then the held dice shown.
    virtual void addDie() = 0;
    virtual void releaseDice(u32 n) = 0;
    virtual void releaseExtraDice() = 0;
    virtual void releaseGetDice() = 0;
    virtual void releasePremiumDie() = 0;
    // The boss battle's (A) and the desert minigame's (B) jackpot right,
    // held and then registered.
    virtual void holdRightA() = 0;
    virtual void holdRightB() = 0;
    virtual void releaseHeldRightA() = 0;
    virtual void releaseHeldRightB() = 0;
    // Stars added to the jackpot gauge.
    virtual void addGaugeLevel(u32 n) = 0;
};
