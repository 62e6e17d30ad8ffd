// The center's wipe: layout, look and priority by type, in the middle of
// the center's screen.

#include <gtest/gtest.h>

#include <memory>

#include "engine/gui/cGUIVariable.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uQelWipeCenter.h"
#include "game/common/uQelWipeSatellite.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

// Runs one table of wipe types through the same three calls and compares what each type chose.
TEST(CenterWipe, EachTypeTakesItsLayoutLookAndPriority) {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
    LayoutDesc s;
    s.mParts = {"insmlt"};
    // The variable starts at 9, a value the wipe does not choose in these rows. A row that expects
    // 9 thus shows that the look was left alone, while types 6, 8 and 10 write 0, 2 and 4, which
    // is the type less 6.
    s.mVars = {{"look", &cExtGUIVarMultiple::DTI, 9}};
    // The four layouts share one description, so differences between rows come from the wipe and
    // not from the resources.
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
    // The item restarts at 10020 within each layout: type 3 gives 10023 on "wipe", and type 4
    // gives 10020 on "wipe_fade". Type 13 expects the same as type 0. Types 7 and 9 have no row.
    const Case cases[] = {
        {0, "wipe", 10020, 9, 1000},       {1, "wipe", 10021, 9, 1000},       {2, "wipe", 10022, 9, 1000},
        {3, "wipe", 10023, 9, 1000},       {4, "wipe_fade", 10020, 9, 1100},  {5, "wipe_fade", 10021, 9, 1100},
        {6, "wipe_z", -1, 0, 0},           {8, "wipe_z", -1, 2, 0},           {10, "wipe_z", -1, 4, 0},
        {11, "wipecover", 10020, 9, 1100}, {12, "wipecover", 10021, 9, 1100}, {13, "wipe", 10020, 9, 1000},
    };
    for (const Case& c : cases) {
        // A new wipe for each row keeps the look, item and priority of the row before from
        // carrying over.
        uQelWipeCenter w;
        // The type is set before loading because the layout depends on it.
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
        // Half of the 1024x768 screen in each direction.
        EXPECT_EQ(w.mPos.x, 512.0f);
        EXPECT_EQ(w.mPos.y, 384.0f);
        // The view mask handed to setupWipe.
        EXPECT_EQ(w.getDrawView(), 1u);
    }
}

// The center registers the satellite's wipe too: found by name, it takes its
// layout and covers as on a satellite, without a seat to sound for.
TEST(CenterWipe, TheSatellitesWipeIsFoundByNameAndCoversWithoutASeatSound) {
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    Resources resources;
    LayoutDesc s;
    s.mParts = {"insmlt"};
    s.mVars = {{"look", &cExtGUIVarMultiple::DTI, 9}};
    // Only the satellite's path is registered, so a resource found below cannot be one of the
    // center's layouts.
    resources.put("st\\cmn\\wipe\\gui\\wipe", s);
    // The precondition of this test: no seat sound is installed, and the wipe has to run without
    // one.
    EXPECT_EQ(uQelWipeSatellite::sSeatSound, nullptr);
    const VxDTI* dti = VxDTI::findByName("uQelWipeSatellite");
    ASSERT_NE(dti, nullptr);
    // The unique_ptr owns the new object; w below only points into it and must not be deleted.
    std::unique_ptr<VxObject> made(dti->newInstance());
    auto* w = dynamic_cast<uQelWipeSatellite*>(made.get());
    ASSERT_NE(w, nullptr);
    w->setWipeType(0);
    w->loadWipe();
    w->setupWipe(1);
    ASSERT_NE(w->getResource(), nullptr);
    EXPECT_STREQ(w->getResource()->getPath(), "st\\cmn\\wipe\\gui\\wipe");
    w->wipeIn();
    // At most 50 frames are run, so a wipe that never ends fails the last check and does not hang
    // the test.
    u32 n = 0;
    while (!w->isWipeInEnd() && n++ < 50) frame(*w);
    EXPECT_TRUE(w->isWipeInEnd());
}
