// The error system's screens as the program shows them: the layouts of the
// built error archive, made, counted down and killed through the default
// ports, one screen and one notice dialog per seat.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/screens/uQelGuiError.h"
#include "game/satellite/system/sQelErrorSystem.h"
#include "testing/LinkTestSupport.h"

namespace {

// Tests create screens through mPorts and then look them up in mUnits, so what the ports report is
// checked against the units that really stand in the scene.
class ErrorScreenPorts : public ::testing::Test {
protected:
    void SetUp() override {
        mResources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        mArchive = mResources.getResource(&rArchive::DTI, "arch\\st\\error", sResource::REQ_LOAD_NOW);
        ASSERT_NE(mArchive, nullptr);
    }
    void TearDown() override {
        // Both seats are cleared whichever of them the test used. The units go next and the
        // archive last, because the screens are made from its layouts.
        for (u32 station : {2u, 3u}) mPorts.killScreens(station);
        mUnits.deleteAllUnits();
        mResources.releaseResource(mArchive);
    }
    // One frame as the program runs it: links refreshed, then the passes.
    void frame() {
        getUnitLinkList().refreshAll();
        mUnits.update();
        mUnits.updatePassB();
    }
    // The group is compared as a whole mask, so a unit that belongs to further groups as well
    // would not match. Units of other kinds on the same line are passed over; null means that the
    // seat has no screen there.
    uQelGuiError* screenOn(u32 line, u64 group) {
        for (cUnit* u = mUnits.getLine(line)->getTop(); u; u = u->getNext())
            if (u->getUnitGroup() == group && u->as<uQelGuiError>()) return u->as<uQelGuiError>();
        return nullptr;
    }
    // Reads the items prefix1 to prefixN in that order, and item 1 is the ones place, so a number
    // comes out with its last digit first. An item that is not found gives -2, which keeps the
    // later places at their index.
    static std::vector<s32> digits(uQelGuiError& e, uQelGuiError::Part part, const char* prefix, u32 n) {
        std::vector<s32> out;
        for (u32 i = 0; i < n; ++i) {
            const std::string name = prefix + std::to_string(i + 1);
            auto* item = uExtGUI::findItem(e.getPartAt(part), name.c_str());
            out.push_back(item ? static_cast<s32>(item->getChildSequenceId()) : -2);
        }
        return out;
    }

    // Members are destroyed in reverse order: the ports first, then the units, the GUI system and
    // last the resource system that holds the layouts.
    sResource mResources;
    cResource* mArchive = nullptr;
    sGUI mGui{sGUI::Values{64, 4096, 4096, 1}};
    sUnit mUnits{16, 32};
    sQelErrorSystem::cPorts mPorts;
};

// Expected pictures for digits(): B is an empty place, D + n the digit n.
constexpr s32 B = uExtGUI::kSeqBlank;
constexpr s32 D = uExtGUI::kSeqDigit;

}  // namespace

TEST_F(ErrorScreenPorts, AnErrorScreenFromTheBuiltLayoutsShowsItsCodeCountAndTextOnItsSeatOnly) {
    sQelErrorSystem::cScreenDesc d;
    d.mStation = 3;
    d.mDrawView = 2048;
    // The bit number, not the mask: the screen is found below under 1ull << 19.
    d.mGroupBit = 19;
    d.mKind = 1;
    d.mMessage = 1;
    d.mCode = 1204;
    d.mpText = "HOPPER EMPTY";
    d.mCount = 15;
    d.mTextNumber = 2;
    d.mPhoto = 3;
    mPorts.createErrorScreen(d);
    // The ports answer for the new screen at once, before any frame has run.
    EXPECT_TRUE(mPorts.hasErrorScreen(3));
    EXPECT_FALSE(mPorts.hasErrorScreen(2));
    EXPECT_FALSE(mPorts.hasNoticeDialog(3));
    frame();

    uQelGuiError* screen = screenOn(13, 1ull << 19);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getDrawView(), 2048u);
    EXPECT_STREQ(screen->getErrorText(), "HOPPER EMPTY");
    for (u32 p = 0; p < uQelGuiError::PART_COUNT; ++p)
        EXPECT_NE(screen->getPartAt(static_cast<uQelGuiError::Part>(p)), nullptr) << "part " << p;
    // 1204 reads 4, 0, 2, 1 from the ones place up. The zero inside the number is drawn as a
    // digit, not left blank.
    EXPECT_EQ(digits(*screen, uQelGuiError::CODE, "setnum_code_", 4), (std::vector<s32>{D + 4, D, D + 2, D + 1}));
    EXPECT_EQ(digits(*screen, uQelGuiError::TIME, "setnum_time_", 2), (std::vector<s32>{D + 5, D + 1}));
    auto* message = screen->findNamedInstance("Message");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(message->as<cGUIInstMessage>(), nullptr);
    ASSERT_NE(screen->getPhoto(), nullptr);
    EXPECT_EQ(screen->getPhoto()->getValue(), 3);

    mPorts.setErrorScreenCount(3, 7);
    mPorts.setErrorScreenCount(2, 9);  // no screen there: nothing happens
    frame();
    // 7 fills the ones place and leaves the tens place blank, with no leading zero. It also shows
    // that the 9 sent to seat 2 did not land here.
    EXPECT_EQ(digits(*screen, uQelGuiError::TIME, "setnum_time_", 2), (std::vector<s32>{D + 7, B}));
}

TEST_F(ErrorScreenPorts, KillingASeatsScreensEndsBothAndLeavesTheOtherSeat) {
    sQelErrorSystem::cScreenDesc d;
    d.mStation = 2;
    d.mDrawView = 32;
    d.mGroupBit = 18;
    d.mDoor = true;  // the door tab alone, with the switch picture
    mPorts.createErrorScreen(d);
    // The dialog stands on the other seat, so a kill that ignored its station would take it away
    // too.
    mPorts.createNoticeDialog(3, 2048, 19, "GAME RESET BY THE CENTER", 9001);
    EXPECT_TRUE(mPorts.hasErrorScreen(2));
    EXPECT_TRUE(mPorts.hasNoticeDialog(3));
    frame();
    ASSERT_NE(screenOn(13, 1ull << 18), nullptr);
    EXPECT_NE(screenOn(13, 1ull << 18)->getPhotoSateSw(), nullptr);

    mPorts.killScreens(2);
    // The ports drop the screen as soon as it is killed, while its unit is looked for in the line
    // only after two frames.
    EXPECT_FALSE(mPorts.hasErrorScreen(2));
    EXPECT_TRUE(mPorts.hasNoticeDialog(3));
    frame();
    frame();
    EXPECT_EQ(screenOn(13, 1ull << 18), nullptr);
    mPorts.killScreens(3);
    EXPECT_FALSE(mPorts.hasNoticeDialog(3));
}

TEST_F(ErrorScreenPorts, AScreenThatDiesElsewhereIsNoLongerReported) {
    sQelErrorSystem::cScreenDesc d;
    d.mStation = 3;
    d.mDrawView = 2048;
    d.mGroupBit = 19;
    d.mAdjust = true;
    mPorts.createErrorScreen(d);
    frame();
    ASSERT_NE(screenOn(13, 1ull << 19), nullptr);
    // The unit is killed directly, without telling the ports, so they have to notice by themselves
    // that it is gone.
    screenOn(13, 1ull << 19)->kill();
    frame();
    EXPECT_FALSE(mPorts.hasErrorScreen(3));
    // Without a game flow there is no record log to write; nothing happens.
    mPorts.addErrorLog(3, 12);
}

namespace {

// The ports over a real record node, as the flow gives it once linked.
class LinkedPorts : public sQelErrorSystem::cPorts {
public:
    // Starts out null, so one ports object can be taken through no node, a node without groups and
    // a linked node.
    cQelNetworkSharedMemory* getLinkMemory() override { return mpNode; }
    cQelNetworkSharedMemory* mpNode = nullptr;
};

}  // namespace

TEST(ErrorLogPorts, ErrorsGoIntoTheSeatsRingOnlyOnceTheLinkHasItsGroups) {
    linktest::HostedMemory host;
    nNetwork::nSharedMemory2::Object* memory = host.memory;
    cQelNetworkSharedMemory node;

    LinkedPorts ports;
    ports.addErrorLog(3, 12);  // no node yet: nowhere to log, nothing happens
    EXPECT_EQ(ports.getCenterMechanicsRightHolder(), -1);
    ports.mpNode = &node;
    ports.addErrorLog(3, 12);  // the node without its groups: the same
    node.createGroups(memory);
    // Fetched only after createGroups, since the log is one of the node's groups.
    cQelSharedMemoryErrorLog* log = node.getErrorLog();

    ports.addErrorLog(3, 12);
    ports.addErrorLog(3, 40);
    ports.addErrorLog(3, 0);  // no error: nothing
    // Still the entry of error 40, which proves that the 0 sent last took no place in the ring.
    const u32 newest = log->getNewestErrorIndex(3);
    EXPECT_EQ(log->getErrorNumber(3, newest), 40u);
    // One step back in the ring. Adding kRing - 1 instead of subtracting 1 keeps the unsigned
    // index from wrapping below zero: a newest index of 0 leads to kRing - 1.
    EXPECT_EQ(log->getErrorNumber(3, (newest + cQelSharedMemoryErrorLog::kRing - 1) % cQelSharedMemoryErrorLog::kRing),
              12u);
    EXPECT_NE(log->getErrorDate(3, newest), 0);
    EXPECT_EQ(log->getErrorDate(2, log->getNewestErrorIndex(2)), 0);  // the other seat's ring is untouched
    EXPECT_EQ(ports.getCenterMechanicsRightHolder(), -1);

    // The node is shut down while the hosted memory its groups were created on still exists.
    node.shutdown();
}
