// The game's GUI system says when its text records run out: a text made
// then stays empty, and the line in the program's log is what shows it.

#include <gtest/gtest.h>

#include <string>

#include "engine/gui/sGUI.h"
#include "game/common/sExtGUI.h"

namespace ext_gui_test {

TEST(ExtGui, TellsOnceThatItsTextRecordsRanOut) {
    sExtGUI gui(sGUI::Values{20, 4096, 1024, 1});
    testing::internal::CaptureStdout();
    nGUI::MTag* chain = gui.allocTagChain(16);
    const bool chainTaken = chain != nullptr;
    // Four are left: a chain of sixteen is refused, the four come one by
    // one, and the fifth is refused too.
    const bool longChainRefused = gui.allocTagChain(16) == nullptr;
    int taken = 0;
    while (taken < 10 && gui.allocTag(0)) ++taken;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(chainTaken);
    EXPECT_TRUE(longChainRefused);
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(said, "GUI: the text records ran out (20 of them): a text is left empty\n");
    gui.freeTagChain(&chain);
}

}  // namespace ext_gui_test
