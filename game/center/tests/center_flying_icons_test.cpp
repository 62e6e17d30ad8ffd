// The shared flying icons in the center: the flight is the shared one, but
// each frame after the flight step the center's own step raises the end
// flag at the class's landing moment (crediting no station) and hides the
// icon, kills it, or both, at its arrival.

#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelEffectGUI.h"

namespace center_flying_icons_test {

enum class Arrival { HIDDEN, KILLED, HIDDEN_AND_KILLED };

struct Case {
    const char* mName;
    std::function<uQelEffectShootBase*()> mMake;
    bool mDoneAtFlightEnd;  // else at arrival
    Arrival mArrival;
};

template <class T>
std::function<uQelEffectShootBase*()> started(std::function<void(T&)> start) {
    return [start] {
        auto* icon = new T();
        start(*icon);
        return icon;
    };
}

TEST(CenterFlyingIcons, EachClassEndsAndGoesByTheCentersTable) {
    const Case cases[] = {
        {"GetDice", started<uQelEffectGUIGetDice>([](auto& i) { i.start(0, 0); }), false, Arrival::HIDDEN},
        {"GetDiceExtra", started<uQelEffectGUIGetDiceExtra>([](auto& i) { i.start(1); }), false, Arrival::HIDDEN},
        {"GetDicePremium", started<uQelEffectGUIGetDicePremium>([](auto& i) { i.start(0, 0); }), false,
         Arrival::HIDDEN},
        {"GetDiceWinners", started<uQelEffectGUIGetDiceWinners>([](auto& i) { i.setTiming(12, 5); }), false,
         Arrival::HIDDEN},
        {"GetDiceMiniGame", started<uQelEffectGUIGetDiceMiniGame>([](auto& i) { i.start(0, 0, 1, 3); }), true,
         Arrival::HIDDEN},
        {"GetJpFromBoss", started<uQelEffectGUIGetJpFromBoss>([](auto& i) { i.start(1); }), true, Arrival::KILLED},
        {"GetLittleStar", started<uQelEffectGUIGetLittleStar>([](auto& i) { i.startFromSlotA(0, 0, 2); }), true,
         Arrival::HIDDEN_AND_KILLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        sUnit units(16, 64);
        uQelEffectShootBase* icon = c.mMake();
        ASSERT_TRUE(units.addUnit(14, icon, 1));
        UnitLink link;
        link = icon;
        auto frame = [&] {
            units.update();
            units.updatePassB();
        };
        u32 n = 0;
        while (!icon->isFlightEnd() && n++ < 100) {
            EXPECT_FALSE(icon->isDone()) << "in flight, frame " << n;
            frame();
        }
        ASSERT_TRUE(icon->isFlightEnd());
        EXPECT_EQ(c.mDoneAtFlightEnd, icon->isDone());
        EXPECT_TRUE(icon->getDraw()) << "shown until arrival";
        while (!icon->isArrived() && n++ < 100) frame();
        ASSERT_TRUE(icon->isArrived());
        EXPECT_TRUE(icon->isDone());
        if (c.mArrival == Arrival::KILLED) {
            EXPECT_FALSE(icon->isActive());
        } else {
            EXPECT_FALSE(icon->getDraw());
            EXPECT_EQ(c.mArrival == Arrival::HIDDEN, icon->isActive());
        }
        // A hidden icon stays hidden and done on later frames.
        if (c.mArrival == Arrival::HIDDEN) {
            frame();
            EXPECT_FALSE(icon->getDraw());
            EXPECT_TRUE(icon->isActive());
        }
        units.deleteAllUnits();
        EXPECT_EQ(nullptr, link.get());
    }
}

// A class the center has no row for keeps the shared step: the jackpot
// from the desert lands at its flight's end and is killed on arrival.
TEST(CenterFlyingIcons, AClassWithoutACenterRowKeepsTheSharedStep) {
    sUnit units(16, 64);
    auto* icon = new uQelEffectGUIGetJpFromDesert();
    icon->start(0, 0, 1, 500);
    ASSERT_TRUE(units.addUnit(14, icon, 1));
    u32 n = 0;
    while (!icon->isArrived() && n++ < 100) {
        units.update();
        units.updatePassB();
        if (icon->isFlightEnd()) {
            EXPECT_TRUE(icon->isDone());
        }
    }
    EXPECT_FALSE(icon->isActive());
    units.deleteAllUnits();
}

}  // namespace center_flying_icons_test
