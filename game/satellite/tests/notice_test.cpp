// The seat's notices and telops on small layouts from the resource cache:
// their looks, step machines, hold times, sounds and their end.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/VxRandom.h"
#include "engine/gui/cGUIVariable.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uQelNoticePocketIn.h"
#include "game/satellite/screens/uQelTelopBase.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Binds the notices to small test layouts shared by the whole suite. The helpers step one unit and
// read back what it wrote into its layout: the sequence of an item and the variable "size".
class Notices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        // One description serves all the paths below, so it has to contain each part, item and
        // variable name that the tests look up.
        LayoutDesc s;
        s.mParts = {"insanm", "insmlt", "insmlt_cha", "insmlt_base", "insmlt_symbol", "insmlt_title"};
        s.mItems = {"setmlt", "setmlt_cha", "setmlt_base", "setmlt0", "setmlt1", "setmlt_symbol", "setmlt_title"};
        s.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}};
        for (const char* path : {"st\\cmn\\gui\\get_lucky",          "st\\mini\\cmn\\gui\\bettime",
                                 "st\\cont\\cont\\ntc\\gui\\title",  "st\\cont\\cont\\ntc\\gui\\cont_ntc",
                                 "st\\cmn\\ntc\\gui\\ntc_pk",        "st\\cmn\\gui\\telop_mini",
                                 "st\\cmn\\ntc\\gui\\telop_dice",    "st\\cmn\\gui\\telop_full",
                                 "st\\cmn\\gui\\telop_lucky",        "st\\cmn\\gui\\telop_fullobi",
                                 "st\\cmn\\ntc\\gui\\telop_fullobi", "st\\cmn\\gui\\get_boss",
                                 "st\\cmn\\gui\\startend_end",       "st\\cmn\\gui\\get_jp",
                                 "st\\cmn\\ntc\\gui\\get_dice",      "st\\cmn\\gui\\startend_start",
                                 "st\\mini\\cmn\\gui\\achieve_01",   "st\\rlt\\lucky\\gui\\call_all",
                                 "st\\rlt\\lucky\\gui\\call_center", "st\\cmn\\gui\\ntc_win",
                                 "st\\cmn\\gui\\ntc_win_drask"})
            sResources->put(path, s);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    // Frames until the predicate holds (at most 500); the frames taken.
    template <class F>
    static u32 until(cUnit& unit, F done) {
        u32 n = 0;
        // The predicate is tested before each frame, so one that already holds gives 0. The limit
        // ends the loop for a unit that never gets there; callers that ignore the count need a
        // check of their own afterwards.
        while (!done() && n < 500) {
            frame(unit);
            ++n;
        }
        return n;
    }
    static s32 item(uExtGUIInstantDisp& d, const char* part, const char* name) {
        auto* it = uExtGUI::findItem(d.findAnimationPart(part), name);
        // -2 stands for an item that was not found; it can't be taken for the sequences expected
        // here, which start at 10020.
        return it ? static_cast<s32>(it->getChildSequenceId()) : -2;
    }
    static s32 multiple(uExtGUI& u) { return u.findVariableByName("size")->getIntValue(); }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
};

// Keeps each sound together with the seat it is for, so {1, 31} below is sound 31 for the seat
// given to the constructor.
class NoticeLucky : public uQelNoticeLuckyChallengeGet {
public:
    using uQelNoticeLuckyChallengeGet::uQelNoticeLuckyChallengeGet;
    void playSe(s32 se) override { mSe.emplace_back(mSeat, se); }
    std::vector<std::pair<s32, s32>> mSe;
};

}  // namespace

TEST_F(Notices, TheLuckyChallengeWaitsForItsLookThenOpensHoldsAndGoes) {
    NoticeLucky n(1);
    n.startup();
    EXPECT_EQ(n.getScreenLayer(), 20u);
    frame(n, 20);
    EXPECT_EQ(n.getStep(), 0);  // no look yet: nothing shows
    EXPECT_FALSE(n.isPlaying());
    EXPECT_EQ(n.getPriority(), 0u);
    // The looks go from 0 to 3. A refused one leaves the notice waiting in step 0 just as if none
    // had been set.
    n.setVariant(4);  // refused
    frame(n);
    EXPECT_EQ(n.getStep(), 0);
    n.setVariant(1);
    // Applying the look and opening take separate frames: after this one the priority, size and
    // position are set, but nothing plays until the next.
    frame(n);  // applies the look
    EXPECT_EQ(n.getStep(), 1);
    EXPECT_EQ(n.getPriority(), 1300u);
    EXPECT_EQ(multiple(n), 2);
    EXPECT_EQ(n.mPos.x, 640.0f);
    EXPECT_EQ(n.mPos.y, 378.0f);
    EXPECT_FALSE(n.isPlaying());
    frame(n);  // opens, with its sound for the seat
    EXPECT_TRUE(n.isOpening());
    EXPECT_EQ(n.mSe, (std::vector<std::pair<s32, s32>>{{1, 31}}));
    until(n, [&] { return n.getStep() == 3; });
    // Counted from the first frame on which step 3 is seen. The closing phase begins in the same
    // frame that brings step 4.
    EXPECT_EQ(until(n, [&] { return n.getStep() == 4; }), 61u);
    EXPECT_EQ(n.getPhase(), uExtGUIInstantDisp::PHASE_CLOSING);
    until(n, [&] { return n.getState() == cUnit::STATE_DYING; });
    EXPECT_TRUE(n.isClosed());
    EXPECT_EQ(n.getState(), cUnit::STATE_DYING);
}

// The size is not the variant itself: looks 1 and 2 have sizes 2 and 1. Writing the variant
// straight through would still pass for 0 and 3.
TEST_F(Notices, TheLuckyChallengeLooksPlaceAndSizeIt) {
    const struct {
        s32 variant, multiple;
        f32 x, y;
    } cases[] = {{0, 0, 640, 360}, {1, 2, 640, 378}, {2, 1, 384, 256}, {3, 3, 640, 256}};
    for (const auto& c : cases) {
        uQelNoticeLuckyChallengeGet n;
        n.startup();
        n.setVariant(c.variant);
        frame(n);
        EXPECT_EQ(multiple(n), c.multiple) << c.variant;
        EXPECT_EQ(n.mPos.x, c.x) << c.variant;
        EXPECT_EQ(n.mPos.y, c.y) << c.variant;
    }
}

TEST_F(Notices, TheFullSizeTelopStaysInvisibleUntilItGetsALook) {
    uQelNoticeMessageWaitFullsize t;
    t.startup();
    frame(t, 30);
    EXPECT_EQ(t.getStep(), 0);
    EXPECT_FALSE(t.isPlaying());
    // An unknown look is ignored here as well: three frames later the telop is still in step 0,
    // and the valid look 1 then starts it.
    t.setVariant(5);
    frame(t, 3);
    EXPECT_EQ(t.getStep(), 0);
    t.setVariant(1);
    frame(t);
    EXPECT_EQ(t.getPriority(), 2100u);
    // The item's sequence is 10020 plus the look, so look 1 gives 10021.
    EXPECT_EQ(item(t, "insmlt", "setmlt"), 10021);
    until(t, [&] { return t.getStep() == 3; });
    // Well past the 60 or so frames after which the timed notices close, so this telop has no such
    // countdown; only requestClose() moves it on to step 4.
    frame(t, 100);
    EXPECT_TRUE(t.isOpen());  // held until asked to close
    t.requestClose();
    frame(t);
    EXPECT_EQ(t.getStep(), 4);
    until(t, [&] { return t.getState() == cUnit::STATE_DYING; });
    EXPECT_TRUE(t.isClosed());
}

// The low telop needs no setVariant() and shows the base sequence 10020. The minigame telop stays
// in step 0 until its hold is released, then closes by its own countdown.
TEST_F(Notices, TelopsWithoutALookOpenAtOnceAndTheMinigameOneWaitsForItsHold) {
    uQelNoticeMessageWaitLow low;
    low.startup();
    frame(low);
    EXPECT_EQ(low.getPriority(), 2000u);
    EXPECT_EQ(item(low, "insmlt", "setmlt"), 10020);
    frame(low);
    EXPECT_TRUE(low.isOpening() || low.isOpen());

    uQelNoticeMessageMinigame mini;
    mini.startup();
    frame(mini, 10);
    EXPECT_EQ(mini.getStep(), 0);
    mini.setHold(false);
    until(mini, [&] { return mini.getStep() == 3; });
    EXPECT_EQ(until(mini, [&] { return mini.getStep() == 4; }), 60u);  // a countdown from 60
}

TEST_F(Notices, TheBossRightHoldsAtLeastThirtyOneFramesEvenWhenAskedEarly) {
    uQelNoticeBossRight n;
    n.startup();
    EXPECT_EQ(n.getSize(), 2);
    EXPECT_EQ(n.mPos.y, 378.0f);  // size 2 applied with the layout
    // Asked before the first frame, while nothing is open yet. The request does not shorten the
    // hold: step 3 still lasts its 31 frames.
    n.requestClose();
    until(n, [&] { return n.getStep() == 3; });
    EXPECT_EQ(until(n, [&] { return n.getStep() == 4; }), 31u);
}

namespace {
// Records the launch instead of performing it, so a bare cUnit can serve as the target and the
// number of launches can be checked.
class Jackpot : public uQelNoticeJackpotRight {
public:
    void launchTarget(cUnit* target) override { mLaunched.push_back(target); }
    std::vector<cUnit*> mLaunched;
};
}  // namespace

TEST_F(Notices, TheJackpotRightStartsItsTargetOnceAndWaitsForItsEnd) {
    Jackpot n;
    cUnit target;
    // The target does two jobs: it is launched when the hold ends, and as long as it is set the
    // notice stays alive after closing.
    n.setTarget(&target);
    n.startup();
    EXPECT_EQ(n.mPos.y, 378.0f);
    n.requestClose();  // early: it still holds
    until(n, [&] { return n.getStep() == 3; });
    // Frame by frame from step 3: after 29 frames nothing is launched, the 30th launches the
    // target and the 31st moves to step 4.
    frame(n, 29);
    EXPECT_TRUE(n.mLaunched.empty());
    frame(n);  // the counter reaches 30
    EXPECT_EQ(n.mLaunched, (std::vector<cUnit*>{&target}));
    frame(n);
    EXPECT_EQ(n.getStep(), 4);
    until(n, [&] { return n.isClosed(); });
    // Closed but not gone: the notice idles while its target is set and does not launch it again.
    frame(n, 5);
    EXPECT_TRUE(n.isActive());  // the target lives
    EXPECT_EQ(n.mLaunched.size(), 1u);
    // Clearing the pointer is how the notice learns of the target's end; it dies on the next
    // frame.
    n.setTarget(nullptr);  // the target has died
    frame(n);
    EXPECT_EQ(n.getState(), cUnit::STATE_DYING);
}

namespace {
// Notes the phase at the moment the dice fly. The initial -1 means never called, so the check for
// the closing phase also proves that the call came.
class Dice : public uQelNoticeGetDiceLarge {
public:
    void launchFlyingDice() override { mFlownAtPhase = getPhase(); }
    s32 mFlownAtPhase = -1;
};
}  // namespace

TEST_F(Notices, WonDiceShowTheirKindHoldSixtyOneFramesAndFlyAsTheyClose) {
    // The sequences do not follow the order of the kinds: 1, 2 and 3 give 10022, 10023 and 10021.
    // Kinds outside that range, such as -1 and 7, fall back to 10020.
    const struct { s32 kind, look; } cases[] = {{1, 10022}, {2, 10023}, {3, 10021}, {-1, 10020}, {7, 10020}};
    for (const auto& c : cases) {
        uQelNoticeGetDice n;
        // Set before startup(), since the look is read right after it without a frame in between.
        n.setDiceKind(c.kind);
        n.startup();
        EXPECT_EQ(item(n, "insmlt_symbol", "setmlt_symbol"), c.look) << c.kind;
        EXPECT_EQ(item(n, "insmlt_title", "setmlt_title"), c.look) << c.kind;
        EXPECT_EQ(multiple(n), 0);
    }
    Dice d;
    d.setDiceKind(2);
    d.startup();
    // The large notice has size 1 where the plain one above has 0; the kind does not change it.
    EXPECT_EQ(multiple(d), 1);
    until(d, [&] { return d.getStep() == 3; });
    EXPECT_EQ(until(d, [&] { return d.getStep() == 4; }), 61u);
    EXPECT_EQ(d.mFlownAtPhase, uExtGUIInstantDisp::PHASE_CLOSING);
}

TEST_F(Notices, GameStartAndEndHoldThirtyOneFramesInTheirSizes) {
    uQelNoticeGameEnd end;
    uQelNoticeGameEndLarge endLarge;
    uQelNoticeGameStart start;
    uQelNoticeGameStartLarge startLarge;
    // Start and end differ in priority, plain and large in height: 256 against 360. The hold is
    // the same for all four.
    const struct {
        uQelNoticeSized* n;
        u32 priority;
        f32 y;
    } cases[] = {{&end, 1200, 256}, {&endLarge, 1200, 360}, {&start, 1500, 256}, {&startLarge, 1500, 360}};
    for (const auto& c : cases) {
        c.n->startup();
        EXPECT_EQ(c.n->getPriority(), c.priority);
        EXPECT_EQ(c.n->mPos.y, c.y);
        frame(*c.n);
        EXPECT_EQ(c.n->getStep(), 2);  // opened in its first step
        until(*c.n, [&] { return c.n->getStep() == 3; });
        EXPECT_EQ(until(*c.n, [&] { return c.n->getStep() == 4; }), 31u);
    }
}

TEST_F(Notices, TheBetTimeTakesItsLookFromTheSharedGenerator) {
    const VxRandom saved = gRandom;
    // The copy draws the same number as the shared generator without moving it, so it must be
    // taken before the notice is built. A draw whose low two bits are 10 means look 2 and sequence
    // 10022.
    VxRandom copy = gRandom;
    const s32 expected = static_cast<s32>(copy.next() & 3);
    uQelNoticeBetTime n;
    // Already known before startup(): the constructor makes the draw.
    EXPECT_EQ(n.getVariant(), expected);
    n.startup();
    EXPECT_EQ(item(n, "insmlt_cha", "setmlt_cha"), 10020 + expected);
    EXPECT_EQ(item(n, "insmlt_base", "setmlt_base"), 10020 + expected);
    EXPECT_EQ(n.getPriority(), 7200u);
    // Puts the generator back so that the draw made here does not shift the numbers of later
    // tests. The checks above are EXPECTs, which don't leave the test, so a failed one does not
    // skip this.
    gRandom = saved;
}

TEST_F(Notices, APocketNoticeIsGoneOneFrameAfterItStartsToClose) {
    uQelNoticePocketInChance n;
    n.startup();
    EXPECT_EQ(item(n, "insmlt", "setmlt0"), 10024);
    EXPECT_EQ(item(n, "insmlt", "setmlt1"), 10024);
    EXPECT_EQ(n.getPriority(), 6300u);
    EXPECT_EQ(n.getScreenLayer(), 30u);
    // Stops on the first closing frame. One frame later the unit is dying although isClosed() is
    // still false, unlike the lucky challenge notice, which is closed by the time it dies.
    until(n, [&] { return n.isClosing(); });
    EXPECT_EQ(n.getPhase(), uExtGUIInstantDisp::PHASE_CLOSING);
    EXPECT_TRUE(n.isActive());
    frame(n);
    EXPECT_EQ(n.getState(), cUnit::STATE_DYING);
    EXPECT_FALSE(n.isClosed());  // without waiting for the closing animation

    uQelNoticePocketInDrask drask;
    drask.startup();
    EXPECT_STREQ(drask.getResource()->getPath(), "st\\cmn\\gui\\ntc_win_drask");
    EXPECT_EQ(drask.getPart(), drask.findAnimationPart("insanm"));
}

TEST_F(Notices, TheAchievementGoesWhenItsLayoutStops) {
    uQelNoticeAchievement n;
    n.startup();
    EXPECT_TRUE(n.isPlaying());
    frame(n, 5);
    EXPECT_TRUE(n.isActive());  // the layout's flow never ends here
    // The class's own setPlay() hides the layout's switch; only the qualified call to uGUI below
    // really stops the layout, and the notice dies on the next frame.
    n.setPlay(0);  // the play switch does nothing
    frame(n);
    EXPECT_TRUE(n.isActive());
    n.uGUI::setPlay(0);  // the layout stops
    frame(n);
    EXPECT_EQ(n.getState(), cUnit::STATE_DYING);
}

// Looks the classes up by name, as strings, so a renamed or unregistered class shows up here at
// run time and not in the build.
TEST_F(Notices, EveryNoticeIsMadeThroughItsClassRecord) {
    for (const char* name : {"uQelNoticeLuckyChallengeGet",
                             "uQelNoticeBetTime",
                             "uQelNoticeBossRight",
                             "uQelNoticeJackpotRight",
                             "uQelNoticeContinueChanceTitleCall",
                             "uQelNoticeContinueFixedCall",
                             "uQelNoticeGameEnd",
                             "uQelNoticeGameEndLarge",
                             "uQelNoticeGameStart",
                             "uQelNoticeGameStartLarge",
                             "uQelNoticeDraskEntry",
                             "uQelNoticeMessageMinigame",
                             "uQelNoticeMessageWaitDicegame",
                             "uQelNoticeMessageWaitFullsize",
                             "uQelNoticeMessageWaitLow",
                             "uQelNoticeMessageWaitMiddleLine",
                             "uQelTelopMessageMiddleLine",
                             "uQelNoticeAchievement",
                             "uQelNoticeLuckyMessageAll",
                             "uQelNoticeLuckyMessageLucky",
                             "uQelNoticePocketInAll",
                             "uQelNoticePocketInDrask"}) {
        const VxDTI* dti = VxDTI::findByName(name);
        ASSERT_NE(dti, nullptr) << name;
        // Owns the new object; unit below is only a view of it as a uGUI and must not be deleted.
        std::unique_ptr<VxObject> made(dti->newInstance());
        ASSERT_NE(made, nullptr) << name;
        auto* unit = made->as<uGUI>();
        ASSERT_NE(unit, nullptr) << name;
        // A class added to the names above also needs its layout path in SetUpTestSuite, or there
        // is nothing in the cache to bind.
        unit->startup();  // binds its layout from the cache
        EXPECT_NE(unit->getResource(), nullptr) << name;
    }
}

TEST_F(Notices, TheContinueCallsWaitForALookAndPlayTheirSounds) {
    uQelNoticeContinueFixedCall fixed;
    fixed.startup();
    frame(fixed, 5);
    EXPECT_EQ(fixed.getStep(), 0);
    fixed.setVariant(1);
    frame(fixed);
    EXPECT_EQ(fixed.getPriority(), 8100u);
    EXPECT_EQ(item(fixed, "insmlt", "setmlt"), 10021);
    uQelNoticeContinueChanceTitleCall title;
    title.startup();
    // Look 0 is a real choice and not the same as none set: the priority is applied on the very
    // next frame.
    title.setVariant(0);
    frame(title);
    EXPECT_EQ(title.getPriority(), 8000u);
    EXPECT_EQ(multiple(title), 0);
    EXPECT_EQ(title.getScreenLayer(), 0u);
}

namespace {

// Runs one past the valid pockets at both ends, where null is expected. Pocket 5 has a notice in
// the main game but none in the lucky one, and 6 and 7 have one only when the flag is true.
// Deleting null is harmless.
TEST(PocketInChoice, NoticesByPocketAndGame) {
    for (s32 pocket = -1; pocket <= 8; ++pocket) {
        uQelNoticePocketIn* main = uQelNoticePocketIn::createForMainGame(pocket);
        EXPECT_EQ(main != nullptr, pocket >= 0 && pocket <= 5) << pocket;
        delete main;
        for (bool first : {false, true}) {
            uQelNoticePocketIn* lucky = uQelNoticePocketIn::createForLucky(pocket, first);
            const bool expected = (pocket >= 0 && pocket <= 4) || (first && (pocket == 6 || pocket == 7));
            EXPECT_EQ(lucky != nullptr, expected) << pocket << first;
            delete lucky;
        }
    }
    // The caller owns the notice it gets. In the main game pocket 4 yields the Drask class, not
    // just some notice.
    uQelNoticePocketIn* drask = uQelNoticePocketIn::createForMainGame(4);
    EXPECT_TRUE(drask->isKindOf(&uQelNoticePocketInDrask::DTI));
    delete drask;
}

// Pocket 4 lights lamp 6 unless a player is being waited for, whether or not the boss is here. The
// other pockets listed light a lamp only with the boss, and for pocket 3 the waiting does not
// matter. -1 means no lamp.
TEST(PocketInChoice, LampsOfTheMainGame) {
    // pocket, waiting for player, boss here, lamp
    const s32 rows[][4] = {{4, 0, 0, 6},  {4, 1, 0, -1}, {4, 0, 1, 6},  {4, 1, 1, -1}, {0, 0, 1, 19},
                           {3, 1, 1, 22}, {5, 0, 1, 23}, {5, 0, 0, -1}, {2, 0, 0, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(uQelNoticePocketIn::getMainGameLamp(r[0], r[1] != 0, r[2] != 0), r[3]) << r[0] << r[1] << r[2];
    EXPECT_EQ(uQelNoticePocketIn::getLuckyLamp(4), 6);
    EXPECT_EQ(uQelNoticePocketIn::getLuckyLamp(2), -1);
}

}  // namespace
