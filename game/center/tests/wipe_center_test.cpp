// The center's wipe: layout, look and priority by type, in the middle of
// the center's screen.

#include <gtest/gtest.h>

#include "engine/gui/cGUIVariable.h"
#include "game/center/screens/uQelWipeCenter.h"
#include "game/common/cExtGUIVariable.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

TEST(CenterWipe, EachTypeTakesItsLayoutLookAndPriority) {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
    LayoutDesc s;
    s.mParts = {"insmlt"};
    s.mVars = {{"look", &cExtGUIVarMultiple::DTI, 9}};
    for (const char* path : {"ct\\cmn\\wipe\\gui\\wipe", "ct\\cmn\\wipe\\gui\\wipe_fade", "ct\\cmn\\wipe\\gui\\wipe_z",
                             "ct\\cmn\\wipe\\gui\\wipecover"})
        resources.put(path, s);
    struct Case {
        s32 type;
        const char* layout;
        s32 item;  // -1: no item
        s32 look;
        u32 priority;
    };
    const Case cases[] = {
        {0, "wipe", 10020, 9, 1000},       {1, "wipe", 10021, 9, 1000},       {2, "wipe", 10022, 9, 1000},
        {3, "wipe", 10023, 9, 1000},       {4, "wipe_fade", 10020, 9, 1100},  {5, "wipe_fade", 10021, 9, 1100},
        {6, "wipe_z", -1, 0, 0},           {8, "wipe_z", -1, 2, 0},           {10, "wipe_z", -1, 4, 0},
        {11, "wipecover", 10020, 9, 1100}, {12, "wipecover", 10021, 9, 1100}, {13, "wipe", 10020, 9, 1000},
    };
    for (const Case& c : cases) {
        uQelWipeCenter w;
        w.setWipeType(c.type);
        w.loadWipe();
        w.setupWipe(1);
        ASSERT_NE(w.getResource(), nullptr);
        EXPECT_EQ(std::string(w.getResource()->getPath()), std::string("ct\\cmn\\wipe\\gui\\") + c.layout) << c.type;
        ASSERT_NE(w.getPart(), nullptr);
        auto* item = w.getItemA(0);
        if (c.item < 0) {
            EXPECT_EQ(item, nullptr) << c.type;
        } else {
            ASSERT_NE(item, nullptr) << c.type;
            EXPECT_EQ(item->getChildSequenceId(), u32(c.item)) << c.type;
        }
        EXPECT_EQ(w.findVariableByName("look")->getIntValue(), c.look) << c.type;
        EXPECT_EQ(w.getPriority(), c.priority) << c.type;
        EXPECT_EQ(w.getScreenLayer(), 40u);
        EXPECT_EQ(w.mPos.x, 512.0f);
        EXPECT_EQ(w.mPos.y, 384.0f);
        EXPECT_EQ(w.getDrawView(), 1u);
    }
}
