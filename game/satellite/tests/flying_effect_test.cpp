// The flying icons that carry won dice, jackpots and stars to the cockpit:
// their flight and hold, their start points by view, the landing work on
// the seat data, and the win-rate telop's timing.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/uQelEffectGUI.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/SeatTestSupport.h"
#include "testing/WidgetLayout.h"

using qelLink::kEmptyRight;

namespace {

// A member with the test's seat data, views and sounds.
template <class Member>
class Icon : public Member {
public:
    cQelDataSatellite* getData() const override { return mpData; }
    s32 getSlotView(u32 slot) const override { return slot < 3 ? mViews[slot] : 0; }
    void requestSe(s32 number) override { mSe.push_back(number); }

    cQelDataSatellite* mpData = nullptr;
    s32 mViews[3] = {0, 1, 2};
    std::vector<s32> mSe;
};

class FlyingEffect : public ::testing::Test {
protected:
    template <class T>
    T* make() {
        auto* icon = new T();
        icon->mpData = mpData;
        mUnits.addUnit(14, icon, 1);
        return icon;
    }
    // Frames until the icon is gone (killed); the frames taken.
    template <class T>
    u32 untilGone(T* icon, u32 limit = 100) {
        UnitLink link;
        link = icon;
        u32 n = 0;
        while (link.get() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    void frame() {
        mUnits.update();
        mUnits.updatePassB();
    }

    sUnit mUnits{16, 64};
    seat_test::Seat mSeat;
    cQelDataSatellite* mpData = mSeat.mpData;
};

TEST_F(FlyingEffect, FlightEndsOnItsLastStepAndArrivesAfterTheHold) {
    Icon<uQelEffectGUIGetDice> icon;
    icon.start(1, 0);
    EXPECT_EQ(icon.getFlightFrames(), 20u);
    EXPECT_EQ(icon.getDrawView(), 0x800u);
    u32 flightEnd = 0, arrival = 0;
    for (u32 step = 1; step <= 30 && !arrival; ++step) {
        icon.stepFlight();
        if (step == 10) {
            // Halfway from (640, 470) to (350, 360), as an offset from the origin.
            EXPECT_FLOAT_EQ(icon.mOfs.x, 640.0f - 495.0f);
            EXPECT_FLOAT_EQ(icon.mOfs.y, 360.0f - 415.0f);
            EXPECT_FLOAT_EQ(icon.mOfs.z, 700.0f);
        }
        if (!flightEnd && icon.isFlightEnd()) flightEnd = step;
        if (icon.isArrived()) arrival = step;
    }
    EXPECT_EQ(flightEnd, 20u);
    EXPECT_EQ(arrival, 26u);
    EXPECT_FLOAT_EQ(icon.mOfs.x, 640.0f - 350.0f);

    icon.placeAtStart();  // back at the start; the dice icons' sound number is out of range
    EXPECT_FLOAT_EQ(icon.mOfs.x, 0.0f);
    EXPECT_FLOAT_EQ(icon.mOfs.y, 360.0f - 470.0f);
    EXPECT_EQ(icon.mSe, std::vector<s32>{124});
}

TEST_F(FlyingEffect, StartPointsByViewAndTheDesertsLongerFlight) {
    struct Case {
        s32 view;
        f32 diceX, diceY, desertX, desertY;
        u32 desertFrames;
    };
    const Case cases[] = {{0, 660.0f, 390.0f, 640.0f, 485.0f, 20},
                          {1, 1040.0f, 425.0f, 975.0f, 395.0f, 25},
                          {2, 1040.0f, 550.0f, 305.0f, 395.0f, 20}};
    for (const Case& c : cases) {
        Icon<uQelEffectGUIGetDiceMiniGame> dice;
        dice.mpData = mpData;
        dice.mViews[2] = c.view;
        dice.start(0, 2, 3, 0);
        EXPECT_FLOAT_EQ(dice.getStart().x, c.diceX) << c.view;
        EXPECT_FLOAT_EQ(dice.getStart().y, c.diceY) << c.view;
        EXPECT_EQ(dice.getFlightFrames(), 15u);
        Icon<uQelEffectGUIGetJpFromDesert> desert;
        desert.mViews[2] = c.view;
        desert.start(0, 2, 1, 500);
        EXPECT_FLOAT_EQ(desert.getStart().x, c.desertX) << c.view;
        EXPECT_FLOAT_EQ(desert.getStart().y, c.desertY) << c.view;
        EXPECT_EQ(desert.getFlightFrames(), c.desertFrames) << c.view;
    }
}

TEST_F(FlyingEffect, MinigameDiceReachTheStockAtOnceAndShowAfterTheFlight) {
    auto* icon = make<Icon<uQelEffectGUIGetDiceMiniGame>>();
    icon->start(1, 0, 2, 3);
    EXPECT_EQ(mpData->getDiceStock(), 3u);
    EXPECT_EQ(mpData->getDiceInFlight(), 3u);  // in flight
    for (u32 i = 0; i < 14; ++i) frame();
    EXPECT_EQ(mpData->getDiceInFlight(), 3u);
    frame();  // the 15th step ends the flight
    EXPECT_TRUE(icon->isDone());
    EXPECT_EQ(mpData->getDiceInFlight(), 0u);
    EXPECT_EQ(mpData->getDiceToShow(), 3u);  // for the cockpit to show
    untilGone(icon);

    // The stock takes no more than 30.
    auto* many = make<Icon<uQelEffectGUIGetDiceMiniGame>>();
    many->start(1, 0, 2, 40);
    EXPECT_EQ(mpData->getDiceStock(), 30u);
    untilGone(many);
}

TEST_F(FlyingEffect, JackpotIconsLandAtTheFlightEndAndGoAtArrival) {
    auto* boss = make<Icon<uQelEffectGUIGetJpFromBoss>>();
    boss->start(1);
    u32 n = 0;
    while (!boss->isArrived() && n++ < 100) frame();
    EXPECT_FALSE(boss->isActive());  // killed in the frame of arrival
    untilGone(boss);

    auto* star = make<Icon<uQelEffectGUIGetLittleStar>>();
    star->startFromSlotB(1, 1, 40);
    EXPECT_FLOAT_EQ(star->getStart().x, 996.0f);
    EXPECT_FLOAT_EQ(star->getStart().y, 420.0f);
    const u32 before = mpData->getJpGaugeValue();
    for (u32 i = 0; i < 14; ++i) frame();
    EXPECT_EQ(mpData->getJpGaugeValue(), before);
    frame();
    EXPECT_EQ(mpData->getJpGaugeValue(), before + 40 * 4);
    untilGone(star);
}

// A jackpot that lands from the boss battle or the desert minigame becomes
// a right of that game (source 2 or 8), which the game's settlement turns
// into a plain right; only held, it was lost when the settlement cleared
// the gauge it came from.
TEST_F(FlyingEffect, LandedJackpotsBecomeRightsTheSettlementKeeps) {
    mpData->addGaugeLevel(500);
    const u32 rank = static_cast<u32>(mpData->getJpGaugeRank());
    const u32 value = mpData->getJpGaugeValue();
    ASSERT_GT(value, 350u);
    // Without the seat flag latched the boss gives no jackpot: nothing is
    // registered.
    auto* none = make<Icon<uQelEffectGUIGetJpFromBoss>>();
    none->start(1);
    untilGone(none);
    EXPECT_EQ(kEmptyRight, mpData->getBlockRight(0));
    EXPECT_FALSE(mpData->isReservedAddedNotice());

    mpData->setSeatFlag();
    mpData->latchSeatFlag();
    auto* boss = make<Icon<uQelEffectGUIGetJpFromBoss>>();
    boss->start(1);
    untilGone(boss);
    EXPECT_EQ(2u << 24 | rank << 20 | value, mpData->getBlockRight(0));
    EXPECT_TRUE(mpData->isReservedAddedNotice());
    mpData->settleBossBattle(true, 0);
    EXPECT_EQ(rank << 20 | value, mpData->getBlockRight(0));
    EXPECT_TRUE(mpData->hasReservedEntry());
    EXPECT_EQ(value, mpData->getReservedValue(0));

    mpData->addGaugeLevel(300);
    const u32 desertValue = mpData->getJpGaugeValue();
    auto* desert = make<Icon<uQelEffectGUIGetJpFromDesert>>();
    desert->start(1, 0, 5, 0);
    untilGone(desert);
    EXPECT_EQ(8u << 24, mpData->getBlockRight(1) & 0x0F000000u);
    EXPECT_EQ(desertValue, mpData->getBlockRight(1) & 0xFFFFFu);
    mpData->settleMinigame(0, 0, 0, 0);
    EXPECT_EQ(0u, mpData->getBlockRight(1) & 0x0F000000u);
    EXPECT_EQ(desertValue, mpData->getReservedValue(1));
}

class WinRate : public widget_test::WidgetTest {};

TEST_F(WinRate, ShowsThirteenFramesThenTheRestOfItsAnimation) {
    widget_test::LayoutDesc d;
    d.mParts = {"insanm"};
    uQelEffectGUIBetWinRate rate;
    bind(rate, d);
    rate.setRate(2);
    widget_test::frame(rate, 3);
    EXPECT_EQ(rate.getPhase(), 0u);  // waits for its start
    rate.start();
    widget_test::frame(rate);  // phase 1: playing
    EXPECT_EQ(rate.getPhase(), 2u);
    u32 n = 0;
    while (rate.getPhase() == 2 && n < 50) {
        widget_test::frame(rate);
        ++n;
    }
    EXPECT_EQ(n, 13u);
    const u32 rest = until(rate, [&] { return rate.isFinished(); });
    EXPECT_LE(rest, widget_test::kFrames + 1);
    EXPECT_EQ(rate.getPhase(), 4u);
    EXPECT_FALSE(rate.isPlaying());
}

}  // namespace

namespace {

TEST_F(FlyingEffect, MembersWithoutCreatorsReleaseTheirDiceAtTheirMoment) {
    struct Case {
        bool arrival;  // lands at arrival (else at the flight's end)
    };
    for (const Case c : {Case{true}, Case{false}}) {
        mpData->addDie();
        mpData->addDie();
        uQelEffectShootBase* icon = nullptr;
        if (c.arrival) {
            auto* winners = make<Icon<uQelEffectGUIGetDiceWinners>>();
            winners->setCount(2);
            icon = winners;
        } else {
            auto* jpWait = make<Icon<uQelEffectGUIGetDiceJpWait>>();
            jpWait->setCount(2);
            icon = jpWait;
        }
        icon->setTiming(4, 5);
        for (u32 i = 0; i < 4; ++i) frame();
        EXPECT_EQ(mpData->getDiceInFlight(), c.arrival ? 2u : 0u);  // the flight has ended
        for (u32 i = 0; i < 6; ++i) frame();
        EXPECT_EQ(mpData->getDiceInFlight(), 0u);  // arrived
        untilGone(icon);
    }
}

}  // namespace
