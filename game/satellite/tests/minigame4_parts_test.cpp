// The parts of minigame 4 beside its game flow: the payout object's medal
// drops, refill and dice, the figures' walks, jumps and blinking, the
// notice's counter looks and displays, the cockpit's jackpot navigation,
// the dice-chance flights of minigames 4 and 6 and the camera's flights.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMinigame4UI.h"
#include "game/satellite/minigames/cQelMinigame6UI.h"
#include "game/satellite/minigames/uQelMinigame4Character.h"
#include "game/satellite/minigames/uQelMinigame4Notice.h"
#include "game/satellite/records/cQelPayoutMinigame4.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "game/satellite/tests/minigame_screens_fixture.h"

namespace {

// Each test starts from a freshly set-up payout object. mSystem takes the address of mLink, so
// mLink is declared first: members are built in declaration order and destroyed in reverse.
class Payout4 : public ::testing::Test {
protected:
    void SetUp() override {
        rQelPayoutMinigame4 table;
        mPayout.setupWith(0, 1, table, false, 1000, 0);
    }
    // Medals lying on the board. A tile's count can be negative, as the -1 the pit test writes,
    // and a cast of that to u32 would wrap to a huge number, so only positive counts are added.
    u32 total() const {
        u32 sum = 0;
        for (s32 m : mPayout.mMedal) sum += m > 0 ? static_cast<u32>(m) : 0u;
        return sum;
    }
    PayoutNoLink mLink;
    cQelPayoutSatellite mSystem{&mLink};
    cQelPayoutMinigame4 mPayout;
};

}  // namespace

TEST_F(Payout4, SetUpOpensAllTilesButOne) {
    s32 closedMedals = 0, closedDice = 0;
    // Each closed tile adds 1 through the negated flag. The test fixes how many are closed, not
    // which ones. A dice kind of -1 means the tile holds no dice.
    for (s32 t = 0; t < 16; ++t) {
        closedMedals += !mPayout.mMedalOpen[t];
        closedDice += !mPayout.mDiceOpen[t];
        EXPECT_EQ(mPayout.mDiceKind[t], -1);
    }
    EXPECT_EQ(closedMedals, 1);
    EXPECT_EQ(closedDice, 1);
    // The drop scale is the factor damped towards 1.
    EXPECT_NEAR(mPayout.mDropScale, 1.0f + (mPayout.mFactor - 1.0f) / 128.0f, 1e-6f);
}

TEST_F(Payout4, DropsFillOpenTilesInChunksAndNeverPastTheCap) {
    struct Case {
        f32 amount, chunk;
        // With strict set, a rest smaller than one chunk goes back to the pool instead of onto a
        // tile, unless the whole amount was smaller than a chunk to begin with.
        bool strict;
        u32 placed;
        f32 pool;
    };
    const Case cases[] = {
        {10.0f, 3.0f, false, 10, 0.0f},  // 3 + 3 + 3 + 1
        {10.0f, 3.0f, true, 9, 1.0f},  // the last medal waits for more
        {2.0f, 3.0f, true, 2, 0.0f},  // below the chunk from the start: placed anyway
        {0.0f, 3.0f, false, 0, 0.0f},   {-5.0f, 3.0f, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // A new setup empties and reopens the tiles, since total() would otherwise still count the
        // medals of the case before. The pool is zeroed so that afterwards it holds only this
        // call's rest.
        SetUp();
        mPayout.mPool = 0.0f;
        EXPECT_EQ(mPayout.distribute(c.amount, c.chunk, c.strict, 16), c.placed) << c.amount << " " << c.strict;
        EXPECT_EQ(total(), c.placed);
        EXPECT_FLOAT_EQ(mPayout.mPool, c.pool);
        // mAdded records per tile what the last drop brought, so its sum has to agree with the
        // returned count.
        u32 added = 0;
        for (u32 a : mPayout.mAdded) added += a;
        EXPECT_EQ(added, c.placed);
    }
    // 16 x 999 fill every open tile to the cap and close it.
    SetUp();
    // Here the amount exceeds what the board can hold, so the drop has to end with medals left
    // over. A chunk of 500 does not divide 999, so the one that reaches the cap is cut: 500 + 499.
    mPayout.distribute(20000.0f, 500.0f, false, 16);
    for (s32 t = 0; t < 16; ++t) {
        EXPECT_LE(mPayout.mMedal[t], 999) << t;
        EXPECT_FALSE(mPayout.mMedalOpen[t]) << t;
    }
    // The tile closed by the setup receives nothing, which leaves 15 x 999 = 14985 medals.
    EXPECT_EQ(total(), 15u * 999u);
}

TEST_F(Payout4, APitClosesDroppedTilesAndDropsBetTimesItsRate) {
    mPayout.mBet = 40;
    mPayout.mMedal[5] = -1;
    // With a centre of 0 the draw misses and nothing drops, yet the tile marked -1 is closed all
    // the same: the closing does not depend on the draw.
    mPayout.mPitChance.mCentre = 0.0f;
    EXPECT_EQ(mPayout.pitLottery(), 0u);
    EXPECT_FALSE(mPayout.mMedalOpen[5]);
    // Now the draw hits and 40 x 0.25 = 10 medals drop in chunks of 4, as 4 + 4 + 2. The rest of 2
    // is placed too, so this drop is not a strict one. Tile 5 keeps its -1 because closed tiles
    // take no medals.
    mPayout.mPitChance.mCentre = 2.0f;
    mPayout.mPitRate.mCentre = 0.25f;
    mPayout.mPitChunk = 4.0f;
    EXPECT_EQ(mPayout.pitLottery(), 10u);
    EXPECT_EQ(mPayout.mMedal[5], -1);
}

TEST_F(Payout4, TheRefillDrawsTheBossSonOnlyAfterAPlayedGameWithABet) {
    mPayout.mBet = 100;
    mPayout.mRefillRate = 1.0f;
    mPayout.mChunk = 10.0f;
    mPayout.mDraskJrChanceHigh = mPayout.mDraskJrChanceLow = 0.0f;  // p 0: he always comes when ready
    // Without a played game the refill is an ordinary drop of bet times rate, 100 x 1.0 = 100
    // medals.
    mSystem.setMinigamePlayed(0, false);
    EXPECT_EQ(mPayout.refill(), 100u);
    EXPECT_FALSE(mPayout.mDraskJrDrawn);
    mSystem.setMinigamePlayed(0, true);
    // The played flag turns this refill into his appearance: no medals drop, the 100 from the
    // refill before are cleared and his tile is closed. The refill also uses up the flag, so one
    // played game brings him at most once. Both refills count in mRefills.
    EXPECT_EQ(mPayout.refill(), 0u);
    EXPECT_TRUE(mPayout.mDraskJrDrawn);
    EXPECT_EQ(mPayout.mDraskJrAppeared, 1);
    EXPECT_FALSE(mSystem.isMinigamePlayed(0));
    EXPECT_FALSE(mPayout.mMedalOpen[mPayout.mDraskJrTile]);
    EXPECT_EQ(total(), 0u);
    EXPECT_EQ(mPayout.mRefills, 2);
    // Without a bet he never comes.
    mPayout.mBet = 0;
    // The flag has to be set again because the refill above cleared it. mDraskJrDrawn is decided
    // anew by each refill, so it falls back to false here.
    mSystem.setMinigamePlayed(0, true);
    mPayout.refill();
    EXPECT_FALSE(mPayout.mDraskJrDrawn);
}

TEST_F(Payout4, AfterTheStartThePlacedDiceGoToFreeTilesOnce) {
    // State 0 marks a slot with a placed dice of kind 0. Two such slots must give two tiles of
    // that kind, and the untouched slots must give none.
    mPayout.mSlot[0].mState = 0;
    mPayout.mSlot[3].mState = 0;
    mPayout.mStarted = 1;
    mPayout.judge();
    s32 dice = 0;
    for (s32 t = 0; t < 16; ++t)
        if (mPayout.mDiceKind[t] == 0) {
            ++dice;
            EXPECT_TRUE(mPayout.mDiceOpen[t]);
        }
    EXPECT_EQ(dice, 2);
    // Judging again with the same start must not hand the slots out a second time, which could put
    // up to four dice on the board.
    mPayout.judge();
    dice = 0;
    for (s32 k : mPayout.mDiceKind) dice += k == 0;
    EXPECT_EQ(dice, 2);
}

TEST(Minigame4Figures, AJumpRisesFiftyFiveAndLandsOnItsStandHeight) {
    for (bool atRow : {false, true}) {
        uQelMinigame4Garvo c;
        // The places are home, row switch and corner. The corner shares its z with home and its x
        // with the row switch, so both legs of a walk run along one axis.
        c.setPlaces({-54.0f, 30.0f, 85.0f, 0.0f}, {-86.0f, 30.0f, -54.0f, 0.0f}, {-86.0f, 30.0f, 85.0f, 0.0f});
        if (atRow) c.mPos = c.getRowPlace();
        c.jump();
        f32 peak = 0.0f;
        f32 yawAtTakeOff = 0.0f;
        // The n > 0 test lets at least one move run even if the figure still reports idle right
        // after jump(). The limit of 400 turns a jump that never ends into a failed check instead
        // of a hang.
        for (int n = 0; n < 400 && !(c.isIdle() && n > 0); ++n) {
            c.move();
            // The yaw is sampled once, in the first frame of action 3. Zero serves as "not sampled
            // yet", which works because both expected angles, half a turn at home and a quarter
            // turn at the row, are non-zero.
            if (c.getAction() == 3 && yawAtTakeOff == 0.0f) yawAtTakeOff = c.getYaw();
            peak = std::max(peak, c.mPos.y);
        }
        EXPECT_TRUE(c.isIdle());
        EXPECT_FLOAT_EQ(peak, 30.0f + 55.0f);
        EXPECT_FLOAT_EQ(c.mPos.y, 30.0f);
        EXPECT_NEAR(yawAtTakeOff, atRow ? kVxPi / 2.0f : kVxPi, 1e-5f) << atRow;
        EXPECT_FLOAT_EQ(c.getYaw(), 0.0f);
    }
}

TEST(Minigame4Figures, AWalkFromHomeEndsAtTheRowSwitchAndBack) {
    uQelMinigame4Selka c;
    const VxVector4 home{18.0f, 30.0f, 85.0f, 0.0f}, row{-86.0f, 30.0f, 18.0f, 0.0f};
    c.setPlaces(home, row, {-86.0f, 30.0f, 85.0f, 0.0f});
    c.walk(uQelMinigame4Character::WALK_LEAVE);
    int frames = 0;
    while (c.isWalking() && frames < 500) {
        c.move();
        ++frames;
    }
    EXPECT_FLOAT_EQ(c.mPos.x, row.x);
    EXPECT_FLOAT_EQ(c.mPos.z, row.z);
    EXPECT_FLOAT_EQ(c.getYaw(), 0.0f);
    // 104 units to the corner and 67 to the row switch, 2 a frame.
    EXPECT_EQ(frames, 52 + 34);
    // frames runs on from the first walk, so the limit of 1000 covers both walks together.
    c.walk(uQelMinigame4Character::WALK_RETURN);
    while (c.isWalking() && frames < 1000) c.move(), ++frames;
    EXPECT_FLOAT_EQ(c.mPos.x, home.x);
    EXPECT_FLOAT_EQ(c.mPos.z, home.z);
}

TEST(Minigame4Figures, ASwitchBlinksFifteenFramesEachWay) {
    uQelMinigameSwitch sw;
    sw.startBlink();
    std::vector<bool> seen;
    for (int n = 0; n < 45; ++n) {
        // The state is read before the move, so seen[0] is the look right after startBlink(),
        // which begins dark.
        seen.push_back(sw.isLit());
        sw.move();
    }
    for (int n = 0; n < 15; ++n) EXPECT_FALSE(seen[static_cast<size_t>(n)]) << n;
    for (int n = 15; n < 30; ++n) EXPECT_TRUE(seen[static_cast<size_t>(n)]) << n;
    for (int n = 30; n < 45; ++n) EXPECT_FALSE(seen[static_cast<size_t>(n)]) << n;
    sw.setLit();
    for (int n = 0; n < 40; ++n) sw.move();
    EXPECT_TRUE(sw.isLit());
}

TEST(Minigame4Figures, DiceShowTheirKindsPartsAndFallOntoTheirPlace) {
    // The masks pick model parts by bit: 0x9 is parts 0 and 3, 0x5 is parts 0 and 2, and kind 2
    // shows all of them.
    EXPECT_EQ(uQelMinigame4Dice(0).getPartMask(), 0x9u);
    EXPECT_EQ(uQelMinigame4Dice(1).getPartMask(), 0x5u);
    EXPECT_EQ(uQelMinigame4Dice(2).getPartMask(), 0xFFFFFFFFu);
    const VxVector4 at{0.0f, 35.0f, 0.0f, 0.0f};
    // The four places are the quarters of a tile: the low bit of the place picks the side in x,
    // the next bit the side in z. Place 2, for example, lies at (-10, -10).
    const f32 offset[4][2] = {{-10, 10}, {10, 10}, {-10, -10}, {10, -10}};
    for (s32 place = 0; place < 4; ++place) {
        uQelMinigame4Dice die(0);
        die.setPlace(3, place, at);
        // A die starts 100 above its resting height, 35 + 100, and reaches state 2 once it lies
        // still.
        EXPECT_FLOAT_EQ(die.mPos.y, 135.0f);
        for (int n = 0; n < 40; ++n) die.move();
        EXPECT_EQ(die.getDiceState(), 2);
        EXPECT_FLOAT_EQ(die.mPos.x, offset[place][0]);
        EXPECT_FLOAT_EQ(die.mPos.z, offset[place][1]);
        EXPECT_FLOAT_EQ(die.mPos.y, 35.0f);
    }
}

TEST(Minigame4Figures, TheBossSonDropsOntoHisTileSettlesAndFallsIntoThePit) {
    uQelMinigame4DraskJr jr;
    jr.land(6, {18.5f, 32.0f, 13.5f, 0.0f});
    EXPECT_FLOAT_EQ(jr.mPos.y, 132.0f);
    EXPECT_FALSE(jr.hasArrived());
    int frames = 0;
    while (!jr.hasArrived() && frames < 30) jr.move(), ++frames;
    EXPECT_EQ(frames, 14);  // 1 + 2 + ... + 14 passes the 100 units
    EXPECT_TRUE(jr.hasArrived());
    // After 13 frames he has fallen 91 units and the 14th step would take him to 105, so the
    // height is clamped to the tile.
    EXPECT_FLOAT_EQ(jr.mPos.y, 32.0f);
    // Arriving and settling are separate steps: a few more frames pass on the tile before he
    // counts as settled, and only then is he sent into the pit.
    for (int n = 0; n < 5; ++n) jr.move();
    EXPECT_TRUE(jr.isSettled());
    jr.fall();
    for (int n = 0; n < 70; ++n) jr.move();
    EXPECT_EQ(jr.getJrState(), 6);
}

namespace {

class Minigame4Screens : public MinigameScreens {
protected:
    uQelMinigame4Notice* addNotice() {
        auto* n = new uQelMinigame4Notice();
        n->setDrawView(0x8);
        mUnits.addUnit(8, n, 1);
        mNotice = n;
        // One frame runs before the notice is handed out, so tests work on a unit the unit list
        // has already processed.
        frame();
        return n;
    }
    UnitLink mNotice;
};

}  // namespace

TEST_F(Minigame4Screens, TileCountersTakeTheirLookFromTheMedalsAgainstTheBet) {
    struct Case {
        u32 value, bet;
        uQelMinigame4Notice::Style style;
    };
    const Case cases[] = {{5, 0, uQelMinigame4Notice::STYLE_NORMAL}, {5, 10, uQelMinigame4Notice::STYLE_NORMAL},
                          {10, 10, uQelMinigame4Notice::STYLE_SP},   {998, 0, uQelMinigame4Notice::STYLE_NORMAL},
                          {999, 0, uQelMinigame4Notice::STYLE_EX},   {999, 10, uQelMinigame4Notice::STYLE_EX}};
    // The cap of 999 wins over any bet. Below it, a counter that reaches the bet gets the special
    // look, but a bet of 0 is left out, since every value would reach it.
    for (const Case& c : cases) EXPECT_EQ(uQelMinigame4Notice::styleOf(c.value, c.bet), c.style) << c.value;

    uQelMinigame4Notice* n = addNotice();
    n->setBet(20);
    n->setTileCounter(10, 3, {0, 0, 0, 0});
    EXPECT_EQ(n->getTileStyle(3), uQelMinigame4Notice::STYLE_NORMAL);
    n->addTileCounter(10, 3, {0, 0, 0, 0});
    EXPECT_EQ(n->getTileCounter(3), 20u);
    EXPECT_EQ(n->getTileStyle(3), uQelMinigame4Notice::STYLE_SP);
    // A bet change during bet time restyles without changing the values.
    n->setBet(40);
    EXPECT_EQ(n->getTileCounter(3), 20u);
    EXPECT_EQ(n->getTileStyle(3), uQelMinigame4Notice::STYLE_NORMAL);
    // 20 + 979 = 999 reaches the cap, so the look changes although the bet is now 40.
    n->addTileCounter(979, 3, {0, 0, 0, 0});
    EXPECT_EQ(n->getTileStyle(3), uQelMinigame4Notice::STYLE_EX);
    n->removeTileCounter(3);
    EXPECT_FALSE(n->hasTileCounter(3));
    EXPECT_DOUBLE_EQ(uQelMinigame4Notice::rowScale(0), 1.0);
    EXPECT_FLOAT_EQ(uQelMinigame4Notice::rowScale(15), 0.7f);
}

TEST_F(Minigame4Screens, TheBalloonStaysSixtyFramesAndTheJackpotClosesUnlessKept) {
    uQelMinigame4Notice* n = addNotice();
    n->showDraskJrBalloon();
    int frames = 0;
    while (!n->isBalloonGone() && frames < 300) {
        frame();
        ++frames;
    }
    EXPECT_TRUE(n->isBalloonGone());
    EXPECT_GE(frames, 60);

    // The second argument keeps the display open. Showing it again with false lets the same
    // display run out and close.
    n->showJackpot(500, true);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_TRUE(n->isJackpotOpen());
    n->showJackpot(500, false);
    for (int i = 0; i < 300 && !n->isJackpotGone(); ++i) frame();
    EXPECT_TRUE(n->isJackpotGone());
}

TEST_F(Minigame4Screens, TheJackpotNavigationShowsInThe62ndSignalledFrameOncePerArming) {
    cQelMinigame4UI ui;
    ui.mStation = 0;
    ui.mUnitIndex = 1;
    ui.setup();
    EXPECT_TRUE(ui.hasRuleNavi());
    // Signalled but not armed: nothing.
    ui.signalNavi();
    // Updates without arming must not count towards the 62, or the navigation would show too early
    // after the arming below.
    for (int i = 0; i < 100; ++i) ui.update();
    EXPECT_FALSE(ui.hasJackpotNavi());
    ui.armJackpotNavi();
    ui.signalNavi();
    for (int i = 0; i < 61; ++i) ui.update();
    EXPECT_FALSE(ui.hasJackpotNavi());
    ui.update();
    EXPECT_TRUE(ui.hasJackpotNavi());
    // Showing the navigation uses up the arming, so it needs a new armJackpotNavi() before it can
    // show again.
    EXPECT_FALSE(ui.isNaviArmed());
}

// The dice-chance flight of minigames 4 and 6 is an effect of the cockpit's
// own class that holds the play start until it has arrived at its target.
TEST_F(Minigame4Screens, TheDiceChanceFlightHoldsThePlayStartUntilItArrives) {
    cQelMinigame4UI ui4;
    cQelMinigame6UI ui6;
    struct Case {
        cQelMinigameCptUI2* ui;
        // Each cockpit class has its own getDiceEffect(), so the lookup is wrapped in a function.
        // It is called anew after the effect is shown, because before that it returns null.
        std::function<uQelDiceChanceFlight*()> effect;
        const char* cls;
        VxVector4 to;
    };
    const Case cases[] = {
        {&ui4,
         [&] { return ui4.getDiceEffect(); },
         "cQelMinigame4UI::uQelEffectGUIDiceChance",
         {-7.0f, 130.0f, 100.0f, 0.0f}},
        {&ui6,
         [&] { return ui6.getDiceEffect(); },
         "cQelMinigame6UI::uQelEffectGUIDiceChance",
         {140.0f, 90.0f, 700.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        c.ui->mStation = 0;
        c.ui->mUnitIndex = 1;
        c.ui->setup();
        for (int i = 0; i < 5; ++i) frame();
        // The idle state before the flight is remembered rather than assumed, so the last check
        // asks only that the flight's hold is gone.
        const bool idleAlone = c.ui->isDiceChanceIdle();
        EXPECT_EQ(c.effect(), nullptr) << c.cls;
        c.ui->showDiceChanceEffect();
        uQelDiceChanceFlight* e = c.effect();
        ASSERT_NE(e, nullptr) << c.cls;
        EXPECT_STREQ(e->getDTI()->mName, c.cls);
        // The registered parent is uEffect itself, not the shared flight type through which the
        // test reads the target and steps.
        EXPECT_EQ(e->getDTI()->mpParent, &uEffect::DTI) << c.cls;
        EXPECT_FLOAT_EQ(e->mTo.x, c.to.x) << c.cls;
        EXPECT_FLOAT_EQ(e->mTo.y, c.to.y) << c.cls;
        EXPECT_EQ(e->mSteps, 15) << c.cls;
        EXPECT_FALSE(c.ui->isDiceChanceIdle()) << c.cls;
        int frames = 0;
        // Arrival is tested before each frame, so frames ends as the exact number of frames flown
        // and must match mSteps.
        for (; frames < 100 && !e->hasArrived(); ++frames) frame();
        EXPECT_EQ(frames, 15) << c.cls;
        EXPECT_EQ(c.ui->isDiceChanceIdle(), idleAlone) << c.cls;
    }
}
