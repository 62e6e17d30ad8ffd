// The center wipe's own additions: the covering sound by type on the
// center sound object, and the uncovering with a look that only the first
// four types take.

#include <gtest/gtest.h>

#include <vector>

#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/uQelWipeCenter.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// Nothing hands this object to the wipe: constructing it is enough for the wipe to find it as the
// center sound object.
class WipeSeLog : public cQelSoundCenter {
public:
    void playSe(s32 n) override { mSe.push_back(n); }
    std::vector<s32> mSe;
};

TEST(CenterWipeSound, CoverSoundsByType) {
    struct Case {
        s32 type;
        // -1 stands for no sound at all, so a wipe of type 4, 5 or 11 to 13 covers in silence.
        s32 se;
    } cases[] = {{0, 4}, {1, 2}, {2, 0}, {3, 4}, {4, -1}, {5, -1}, {6, 4}, {10, 4}, {11, -1}, {12, -1}, {13, -1}};
    for (const Case& c : cases) EXPECT_EQ(uQelWipeCenter::coverSoundOf(c.type), c.se) << c.type;
    WipeSeLog sound;
    uQelWipeCenter wipe;
    wipe.setWipeType(1);
    wipe.onWipeIn();
    wipe.setWipeType(4);
    wipe.onWipeIn();
    // Type 1 asks for sound 2 and type 4 for none, so two covers leave a single entry.
    EXPECT_EQ(sound.mSe, std::vector<s32>({2}));
}

TEST(CenterWipeSound, UncoveringWithALookOnlyForTheFirstFourTypes) {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
    LayoutDesc s;
    s.mParts = {"insmlt"};
    for (const char* path : {"ct\\cmn\\wipe\\gui\\wipe", "ct\\cmn\\wipe\\gui\\wipe_fade"}) resources.put(path, s);
    struct Case {
        s32 type;
        s32 n;
        // The look is added to 10020, with 7 ending on the same sequence as 3; type 4 ignores its
        // look of 3 and stays at 10020.
        u32 item;
    } cases[] = {{0, 3, 10023}, {2, 1, 10021}, {3, 7, 10023}, {4, 3, 10020}};
    for (const Case& c : cases) {
        uQelWipeCenter w;
        w.setWipeType(c.type);
        w.loadWipe();
        w.setupWipe(1);
        w.wipeOutWith(c.n);
        auto* item = w.getItemA(0);
        ASSERT_NE(item, nullptr) << c.type;
        EXPECT_EQ(item->getChildSequenceId(), c.item) << c.type;
    }
}

}  // namespace
