// The lucky challenge's congratulation on the layout the content tool
// built: it shows at once and goes on its own after its time, for the
// station waits for it to go before it shows what its characters won. A
// congratulation that stayed held the station's results, and with them the
// center's end of the challenge.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/modes/uQelLuckyChallengeScreens.h"

namespace lucky_content_test {

TEST(BuiltLuckyChallenge, TheCongratulationShowsThenGoesOnItsOwn) {
    sResource resources;
    resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
    sGUI gui{sGUI::Values{4096, 0xC0000, 0x10000, 1}};
    sUnit units{16, 64};
    // The layouts alone (the archive's models want the renderer's shaders).
    rArchive::setEntryFilter([](const char*, const VxDTI* dti, const char*, void*) { return dti == &rGUI::DTI; },
                             nullptr);
    cResource* archive = resources.getResource(&rArchive::DTI, "arch\\st\\lucky", sResource::REQ_LOAD_NOW);
    ASSERT_NE(archive, nullptr) << "arch\\st\\lucky is not built";
    auto* clear = new uQelLuckyChallengeSatelliteClear();
    ASSERT_TRUE(units.addUnit(13, clear, 0));
    UnitLink link(clear);
    u32 frames = 0;
    bool shown = false;
    for (; link.get() && frames < 600; ++frames) {
        units.update();
        units.updatePassB();
        shown = shown || (link.get() && clear->getResource() && clear->isPlaying());
    }
    EXPECT_TRUE(shown) << "the congratulation never showed";
    EXPECT_EQ(link.get(), nullptr) << "the congratulation stays up";
    EXPECT_GE(frames, 140u) << "gone before its time";
    units.deleteAllUnits();
    archive->release();
    rArchive::setEntryFilter(nullptr, nullptr);
}

}  // namespace lucky_content_test
