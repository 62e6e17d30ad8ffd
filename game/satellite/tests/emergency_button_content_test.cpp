// The station battle's attack button as the content tool built it: its
// panel stands where the station takes the button's touches (the touch
// area of the battle's row, 440, 460 to 840, 660 of the seat's 1280 x 720
// screen), so that a player who touches the button presses it.

#include <gtest/gtest.h>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxMatrixOps.h"
#include "game/satellite/tests/BuiltLayoutsSupport.h"

namespace emergency_button_content_test {

TEST(BuiltEmergencyButton, ItsPanelStandsOverItsTouchArea) {
    BuiltLayouts layouts;
    ASSERT_TRUE(layouts.load("arch\\st\\emergency")) << "arch\\st\\emergency is not built";
    cResource* r = layouts.resources().getResource(&rGUI::DTI, "st\\rlt\\kinkyu\\gui\\btn_atk", sResource::REQ_LOOKUP);
    ASSERT_NE(r, nullptr);
    {
        uGUI button;
        button.setResource(static_cast<rGUI*>(r));
        button.setPlay(1);
        for (int i = 0; i < 3; ++i) button.stepFlow(button.frameStep(30.0f));
        ASSERT_NE(button.getRoot(), nullptr);
        button.getRoot()->updateMatrices(vxIdentity());
        auto* part = static_cast<cGUIInstAnimation*>(button.findNamedInstance("insanm"));
        ASSERT_NE(part, nullptr);
        ASSERT_TRUE(part->isKindOf(&cGUIInstAnimation::DTI));
        cGUIObject* o = part->getTree() ? part->getTree()->mpChild : nullptr;
        while (o && !o->isKindOf(&cGUIObjPolygon::DTI)) o = o->mpChild;
        ASSERT_NE(o, nullptr) << "the button draws no panel";
        // The panel's middle on the screen (the layout's place is the
        // screen's, from its top left corner).
        const f32 w = static_cast<cGUIObjPolygon*>(o)->mSize[0], h = static_cast<cGUIObjPolygon*>(o)->mSize[1];
        const VxMatrix& m = o->mWorldMatrix;
        const f32 x = m.m[3][0] + w / 2.0f * m.m[0][0] + h / 2.0f * m.m[1][0];
        const f32 y = m.m[3][1] + w / 2.0f * m.m[0][1] + h / 2.0f * m.m[1][1];
        EXPECT_GE(x, 440.0f);
        EXPECT_LE(x, 840.0f);
        EXPECT_GE(y, 460.0f) << "the panel's middle is at " << x << ", " << y;
        EXPECT_LE(y, 660.0f) << "the panel's middle is at " << x << ", " << y;
        EXPECT_GE(w, 200.0f);
        EXPECT_GE(h, 100.0f);
        button.clear();
    }
    r->release();
}

}  // namespace emergency_button_content_test
