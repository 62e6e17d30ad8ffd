// The center's boot error line through the error system's default ports:
// one dialog at a time, "ERROR" and the number at its cell, gone once
// killed.

#include <gtest/gtest.h>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/uQelErrorCenterDialog.h"
#include "game/center/system/sQelErrorSystem.h"

namespace {

uQelErrorCenterDialog* dialogOn(sUnit& units) {
    for (cUnit* u = units.getLine(13)->getTop(); u; u = u->getNext())
        if (auto* d = u->as<uQelErrorCenterDialog>(); d && u->getState() != cUnit::STATE_NONE) return d;
    return nullptr;
}

TEST(CenterErrorDialog, OneDialogShowsItsNumberUntilItIsKilled) {
    sUnit units{16, 32};
    sQelErrorSystem::cPorts ports;
    ports.showDialog(4012);
    ASSERT_TRUE(ports.hasDialog());
    uQelErrorCenterDialog* dialog = dialogOn(units);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getCode(), 4012u);
    EXPECT_EQ(dialog->getLayer(), 63u);
    EXPECT_EQ(dialog->getPriority(), 16);
    dialog->composeLine();
    EXPECT_STREQ(dialog->findText(52, 21), "ERROR 4012");
    dialog->draw(nullptr);
    EXPECT_EQ(dialog->getTextCount(), 0u);  // laid out and emptied

    ports.showDialog(4100);  // another number replaces the dialog
    getUnitLinkList().refreshAll();
    EXPECT_TRUE(ports.hasDialog());
    ports.killDialog();
    EXPECT_FALSE(ports.hasDialog());
    units.deleteAllUnits();
}

}  // namespace
