// The center's count-down timers: 60 frames a second, the tick of the last
// seconds on the center's sound object, the child timer that shows what
// the counting one counts, and no station tick settings among the
// properties.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxPropertyList.h"
#include "game/center/screens/QelCenterTimers.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace center_timer_test {

class SeLog : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mSe.push_back(n); }
    std::vector<s32> mSe;
};

class CenterTimer : public ::testing::Test {
protected:
    void SetUp() override {
        LayoutDesc s;
        s.mParts = {"insanm"};
        mResources.put("ct\\cmn\\gui\\timegame", s);
    }
    // Opens the timer; false when it does not open within a generous
    // number of frames.
    static bool opened(uQelCommonTimerBase& t) {
        t.startup();
        t.open();
        for (u32 n = 0; n < 600 && !t.isOpen(); ++n) frame(t);
        return t.isOpen();
    }
    sGUI mGui{sGUI::Values{64, 4096, 4096, 1}};
    Resources mResources;
};

TEST_F(CenterTimer, TheCenterRunsItsTimersAtSixtyFramesWithItsOwnTick) {
    // The center's layer set them at its start.
    EXPECT_EQ(uQelCommonTimerBase::sProgram.mFramesPerSecond, 60u);
    EXPECT_EQ(uQelCommonTimerBase::sProgram.mpTick, qelCenterTimerSettings().mpTick);
    EXPECT_FALSE(uQelCommonTimerBase::sProgram.mStationTick);
}

TEST_F(CenterTimer, TenSecondsShowNineOnTheFirstFrameAndRunOutAfterSixHundredWithSixTicks) {
    SeLog sound;
    uQelCommonGameTimer t;
    t.setup(true, 10, true, 5);
    EXPECT_EQ(t.getTimeFrame(), 600u);
    EXPECT_FALSE(t.isTimeOut());
    ASSERT_TRUE(opened(t));
    EXPECT_EQ(t.getTimeFrame(), 600u);  // not counting until told
    t.setCount(true);
    frame(t);
    EXPECT_EQ(t.getCurrentTime(), 9u);
    EXPECT_EQ(t.getDigitStyle(), 1);
    u32 frames = 1;
    std::vector<u32> shownAtTick;
    size_t ticks = 0;
    while (!t.isTimeOut() && frames < 1000) {
        frame(t);
        ++frames;
        if (sound.mSe.size() != ticks) {
            ticks = sound.mSe.size();
            shownAtTick.push_back(t.getCurrentTime());
        }
    }
    EXPECT_EQ(frames, 600u);
    EXPECT_EQ(t.getCurrentTime(), 0u);
    EXPECT_EQ(t.getDigitStyle(), 11);  // red at the limit and below
    EXPECT_EQ(sound.mSe, std::vector<s32>(6, 11));
    EXPECT_EQ(shownAtTick, (std::vector<u32>{5, 4, 3, 2, 1, 0}));
    // Nothing more once the time is up.
    frame(t);
    EXPECT_EQ(sound.mSe.size(), 6u);
}

TEST_F(CenterTimer, TheChildShowsWhatTheCountingTimerCounts) {
    SeLog sound;
    uQelCommonGameTimer counting, shown;
    counting.setup(true, 3, true, 5);
    shown.setup(false, 3, true, 5);
    counting.setChildTimer(&shown);
    ASSERT_TRUE(opened(counting));
    counting.setCount(true);
    std::vector<u32> seen;
    for (u32 n = 0; n < 180; ++n) {
        frame(counting);
        if (seen.empty() || seen.back() != shown.getCurrentTime()) seen.push_back(shown.getCurrentTime());
    }
    EXPECT_TRUE(counting.isTimeOut());
    EXPECT_EQ(seen, (std::vector<u32>{2, 1, 0}));
    // Both tick: the counting timer and the child each time its value changes.
    EXPECT_EQ(sound.mSe.size(), 6u);
}

TEST_F(CenterTimer, ClassesAndTheirPropertiesOnTheCenter) {
    struct Case {
        uQelCommonTimerBase* timer;
        u32 layer, priority;
    };
    uQelCommonGameTimer game;
    uQelCommonContinueTimer cont;
    uQelCommonContinueSubTimer sub;
    uQelCommonBetTimer bet;
    const Case cases[] = {{&game, 30, 6000}, {&cont, 10, 6300}, {&sub, 30, 9000}, {&bet, 30, 8100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer->getDTI()->getName());
        EXPECT_EQ(c.timer->getScreenLayer(), c.layer);
        EXPECT_EQ(c.timer->getPriority(), c.priority);
        VxPropertyList list;
        c.timer->registerProperties(&list);
        EXPECT_NE(list.findByName("m_uiTimeFrame"), nullptr);
        EXPECT_EQ(list.findByName("m_bSoundUse"), nullptr);
        EXPECT_EQ(list.findByName("m_iSatelliteNo"), nullptr);
    }
    // The child timer is a property: set through it, the counting timer
    // hands its seconds on to it; anything but a timer is refused.
    VxPropertyList list;
    game.registerProperties(&list);
    VxProperty* child = list.findByName("m_pChildTimer");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getObject(), nullptr);
    EXPECT_TRUE(child->setObject(&cont));
    EXPECT_EQ(game.getChildTimer(), &cont);
    EXPECT_EQ(child->getObject(), &cont);
    VxPropertyList other;
    child->setObject(&other);
    EXPECT_EQ(game.getChildTimer(), &cont);
    // A timer of a class the center has no layout for shows nothing and
    // never counts, however long it is told to.
    SeLog sound;
    bet.setup(true, 2, false, 0);
    bet.startup();
    bet.open();
    bet.setCount(true);
    frame(bet, 200);
    EXPECT_FALSE(bet.isTimeOut());
    EXPECT_TRUE(sound.mSe.empty());
}

}  // namespace center_timer_test
