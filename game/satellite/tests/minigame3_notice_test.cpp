// Minigame 3's notices: the result number's timing, the Fint total's
// digits, the spot marks' show and close, the fisher rank's look and the
// giant notice's requests.

#include <gtest/gtest.h>

#include "engine/scene/sUnit.h"
#include "game/satellite/minigames/uQelMiniGame3Notice.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// One GUI and one set of layouts serve the whole suite, while mUnits belongs to the fixture object
// and so starts empty for each test. A test registers a notice through add, steps it with run or
// frames, and checks the state it has reached.
class Notice3 : public WidgetTest {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insanm", "insmlt", "insanm_1", "insanm_2", "insnum_1", "insnum_2", "insnum_3"};
        for (const char* n : {"result_num", "total_fint", "cha_chanceup", "cha_dice", "result_rank", "ntc_bigfint"})
            sResources->put(std::string("st\\mini\\mini3\\gui\\") + n, d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    // Runs one frame before returning, so a notice that needs setup must get it before this call.
    template <class T>
    T* add(T* unit) {
        mUnits.addUnit(13, unit, 1);
        run();
        return unit;
    }
    void run(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Checks the condition before each frame, so one that already holds gives 0. The cap of 200
    // keeps a condition that never comes true from hanging the test; callers that drop the result
    // rely on the checks after it.
    template <class F>
    u32 frames(F done) {
        u32 n = 0;
        while (!done() && n < 200) run(), ++n;
        return n;
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{24, 64};
};

}  // namespace

TEST_F(Notice3, ResultNumberClosesAfterThirtyFramesShownWhenAsked) {
    auto* n = add(new uQelMiniGame3Notice());
    n->mNumber = 12;
    n->start(1);
    uExtGUIInstantDisp* d = n->getDisplay();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<uExtGUICounter*>(d)->getValue(), 12u);
    n->mNumber = 3;
    n->start(1);
    EXPECT_EQ(n->getDisplay(), d);  // a display is up: nothing new
    frames([&] { return n->isShownLong(); });
    run(5);
    EXPECT_EQ(n->getState(), 1);  // stays until asked
    n->mCloseRequest = 1;
    run();
    EXPECT_EQ(n->getState(), 2);
    // The number is already cleared in the frame that takes the close request, before the wait for
    // the display to go.
    EXPECT_EQ(n->mNumber, 0);
    frames([&] { return !n->hasDisplay(); });
    EXPECT_EQ(n->getState(), 0);
}

TEST_F(Notice3, TotalCounterDigitsByMagnitude) {
    auto* t = add(new uQelMiniGame3NoticeFint());
    // Each step builds on the last, 9 + 1 = 10 and 10 + 90 = 100, so the totals reach the first
    // number of two and then of three digits.
    const std::pair<u32, u32> steps[] = {{9, 9}, {1, 10}, {90, 100}};
    for (auto [add, total] : steps) {
        t->add(add);
        EXPECT_EQ(t->getTotal(), total);
        EXPECT_EQ(t->getValue(), total);
    }
    t->reset();
    EXPECT_EQ(t->getTotal(), 0u);
}

TEST_F(Notice3, ChanceUpShowsFortyFiveFrames) {
    auto* c = new uQelMiniGame3NoticeChanceUp();
    c->setup(0x4, 0, 1);
    add(c);
    EXPECT_EQ(c->getPriority(), 2302u);
    EXPECT_EQ(c->mPos.x, 444.0f);
    EXPECT_FALSE(c->isShown());
    // Also true before the start, so waiting on it without calling start would end after 0 frames.
    EXPECT_TRUE(c->isFinished());
    c->start();
    EXPECT_TRUE(c->isShown());
    EXPECT_EQ(frames([&] { return c->isFinished(); }), 46u);
    EXPECT_FALSE(c->isShown());
}

TEST_F(Notice3, DiceMarkAskedToCloseWhileOpeningClosesRightAfterItOpened) {
    auto* m = new uQelMiniGame3NoticeDice();
    m->setup(0x4, 0, 3);
    add(m);
    EXPECT_EQ(m->getPriority(), 2200u);
    m->start();
    run(2);
    EXPECT_EQ(m->getState(), 2);
    m->close();  // still opening
    frames([&] { return m->isStanding(); });
    EXPECT_EQ(m->getState(), 3);
    run();
    EXPECT_EQ(m->getState(), 5);  // the request made while opening is not lost
    frames([&] { return m->getState() == 0; });
    EXPECT_FALSE(m->isShown());
}

TEST_F(Notice3, FisherRankLookByCount) {
    // The counts sit on both sides of each change of look: 1 and 2, 3 and 4, 19 and 20.
    const std::pair<s32, s32> ranks[] = {{0, 10020}, {1, 10020},  {2, 10021},  {3, 10021},
                                         {4, 10022}, {19, 10022}, {20, 10023}, {99, 10023}};
    for (auto [count, item] : ranks) EXPECT_EQ(uQelMiniGame3NoticeFisherRank::rankItem(count), item) << count;
    auto* r = new uQelMiniGame3NoticeFisherRank();
    r->setup(0x4, 0, 19);
    add(r);
    EXPECT_EQ(r->getItemValueA(), 10022);
    frames([&] { return r->isOpen(); });
    run(5);
    EXPECT_FALSE(r->isDone());
    r->requestClose();
    // Fewer than 200 means that the notice finished, not that the cap ended the wait.
    EXPECT_LT(frames([&] { return r->isDone(); }), 200u);
}

TEST_F(Notice3, GiantNoticeIgnoresRequestsForWhatItAlreadyIs) {
    auto* g = new uQelMiniGame3NoticeGiantFint();
    g->setup(0x4, 0);
    add(g);
    g->request(false);  // already closed
    run(3);
    EXPECT_EQ(g->getState(), 0);
    g->request(true);
    // A closed notice counts as stable too, so stability alone could end this wait before the
    // opening begins.
    frames([&] { return g->isStable() && !g->isClosed(); });
    EXPECT_EQ(g->getState(), 3);
    EXPECT_TRUE(g->isShown());
    g->request(true);  // already open
    // Gives a request that was wrongly taken time to move the state.
    run(3);
    EXPECT_EQ(g->getState(), 3);
    g->request(false);
    frames([&] { return g->isStable() && g->isClosed(); });
    EXPECT_EQ(g->getState(), 0);
    EXPECT_FALSE(g->isShown());
}
