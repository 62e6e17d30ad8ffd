// The satellite's wipe: layout, part, look, priority and layer by type,
// the covering and uncovering flags, and the seat's sound on covering.

#include <gtest/gtest.h>

#include "engine/gui/cGUIVariable.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/screens/QelStationWipes.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Replaces the sound and special-covering calls with recorders, so a test can read which seat and
// sound number a wipe asked for, and in what order.
class Wipe : public uQelWipeSatellite {
public:
    void playSe(u32 seat, s32 se) override { mSounds.emplace_back(seat, se); }
    void onWipeInSpecial(u32 seat) override { mSpecial.push_back(seat); }
    std::vector<std::pair<u32, s32>> mSounds;
    std::vector<u32> mSpecial;
};

class SatelliteWipe : public ::testing::Test {
protected:
    void SetUp() override {
        // One layout description serves all four paths. It holds the parts named in the cases and
        // a "look" variable starting at 9, a value that no expected look uses as a real choice, so
        // reading 9 later shows that the type left the variable alone.
        LayoutDesc s;
        s.mParts = {"insmlt",     "insmlt_mini", "insanm_top", "insanm_btm",
                    "insanm_all", "insmlt_top",  "insmlt_btm", "insmlt_all"};
        s.mVars = {{"look", &cExtGUIVarMultiple::DTI, 9}};
        for (const char* path : {"st\\cmn\\wipe\\gui\\wipe", "st\\cmn\\wipe\\gui\\wipe_fade",
                                 "st\\cmn\\wipe\\gui\\wipe_star", "st\\cmn\\wipe\\gui\\wipe_fademinichange"})
            mResources.put(path, s);
    }
    sGUI mGui{sGUI::Values{64, 4096, 4096, 1}};
    Resources mResources;
};

}  // namespace

TEST_F(SatelliteWipe, EachTypeTakesItsLayoutPartLookAndPriority) {
    struct Case {
        s32 type;
        const char* layout;
        const char* part;
        s32 look;  // 9: left as the layout has it
        u32 priority;
        u32 layer;
        f32 y;
        s32 se;  // -1: none
    };
    // Types 6 and 8 differ only in the vertical position (208 against 0), and types 2 and 10 only
    // in the sound. A change that merges such a pair shows up here.
    const Case cases[] = {
        {0, "wipe", "insmlt", 9, 1000, 40, 0, 1},
        {1, "wipe_fade", "insmlt_mini", 3, 1100, 40, 0, 3},
        {2, "wipe_star", "insanm_top", 1, 1000, 40, 0, 0},
        {3, "wipe_star", "insanm_btm", 2, 1000, 40, 0, 0},
        {4, "wipe_star", "insanm_all", 0, 1000, 40, 0, 0},
        {5, "wipe_fade", "insmlt_top", 1, 1100, 40, 0, 3},
        {6, "wipe_fade", "insmlt_btm", 2, 1100, 40, 208, 3},
        {7, "wipe_fade", "insmlt_all", 0, 1100, 40, 0, 3},
        {8, "wipe_fade", "insmlt_btm", 2, 1100, 40, 0, 3},
        {9, "wipe_fademinichange", "insmlt_mini", 9, 8100, 50, 0, 3},
        {10, "wipe_star", "insanm_top", 1, 1000, 40, 0, -1},
        {12, "wipe", "insmlt", 9, 1000, 40, 0, -1},
    };
    for (const Case& c : cases) {
        Wipe w;
        // The type is set before loading because it decides which layout path loadWipe asks for.
        w.setWipeType(c.type);
        w.loadWipe();
        w.setupWipe(32);
        // An assertion that stops the test, since the next line reads the path through this
        // pointer.
        ASSERT_NE(w.getResource(), nullptr);
        EXPECT_EQ(std::string(w.getResource()->getPath()), std::string("st\\cmn\\wipe\\gui\\") + c.layout) << c.type;
        EXPECT_EQ(w.getPart(), w.findAnimationPart(c.part)) << c.type;
        EXPECT_EQ(w.getPart(1), nullptr);
        EXPECT_EQ(w.findVariableByName("look")->getIntValue(), c.look) << c.type;
        EXPECT_EQ(w.getPriority(), c.priority) << c.type;
        EXPECT_EQ(w.getScreenLayer(), c.layer) << c.type;
        EXPECT_EQ(w.mPos.y, c.y) << c.type;
        EXPECT_EQ(w.getDrawView(), 32u);
        w.wipeIn();
        if (c.se < 0) {
            EXPECT_TRUE(w.mSounds.empty()) << c.type;
        } else {
            // Exactly one request is expected, and for seat 0: draw view 32 belongs to the even
            // seat, while 2048 in the tests below gives seat 1.
            EXPECT_EQ(w.mSounds, (std::vector<std::pair<u32, s32>>{{0u, c.se}})) << c.type;
        }
    }
}

TEST_F(SatelliteWipe, CoversOnceOpenAndUncoversOnceClosed) {
    Wipe w;
    w.loadWipe();
    w.setupWipe(2048);
    w.wipeOut();  // not open yet: nothing
    frame(w, 3);
    EXPECT_FALSE(w.isWipeOutEnd());
    EXPECT_FALSE(w.isWipeInEnd());
    w.wipeIn();
    EXPECT_EQ(w.mSounds, (std::vector<std::pair<u32, s32>>{{1u, 1}}));  // the odd seat
    // The count caps the wait at 50 frames, so a wipe that never finishes fails the check below
    // instead of hanging the test.
    u32 n = 0;
    while (!w.isWipeInEnd() && n++ < 50) frame(w);
    EXPECT_TRUE(w.isWipeInEnd());
    EXPECT_FALSE(w.isWipeOutEnd());
    w.wipeOut();
    n = 0;
    while (!w.isWipeOutEnd() && n++ < 50) frame(w);
    EXPECT_TRUE(w.isWipeOutEnd());
    EXPECT_TRUE(w.isWipeInEnd());  // never cleared
}

TEST_F(SatelliteWipe, TypeTenLeavesItsCoveringToTheSpecialHook) {
    Wipe w;
    w.setWipeType(10);
    w.loadWipe();
    w.setupWipe(2048);
    w.wipeIn();
    // The hook receives the seat, not the draw view, and the covering asks for no sound of its
    // own.
    EXPECT_EQ(w.mSpecial, (std::vector<u32>{1}));
    EXPECT_TRUE(w.mSounds.empty());
}

TEST(SatelliteWipeSound, TheSatelliteProgramsWipesSoundThroughTheSeatsSoundRequests) {
    // Nothing in this test sets the hook, so the check covers what the program itself installs.
    EXPECT_EQ(uQelWipeSatellite::sSeatSound, &qelStationWipeSound);
}
