#pragma once
// Test support for the center's event units: a unit system and the frame
// as the program runs it (the move pass, the last pass, then the links
// drop the units killed in it).

#include <gtest/gtest.h>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"

namespace center_units_test {

struct UnitFrames : ::testing::Test {
    sUnit units{16, 32};
    void TearDown() override { units.deleteAllUnits(); }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            units.update();
            units.updatePassB();
            getUnitLinkList().refreshAll();
        }
    }
};

}  // namespace center_units_test
