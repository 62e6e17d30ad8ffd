// What the render system offers the device objects: the checked-call
// messages, the published frame numbers and the process-wide context lock.
#include "RenderFixture.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/ImmediateContextGuard.h"

using namespace rendertest;

namespace {

class RenderSystem : public RenderFixture {};

}  // namespace

TEST_F(RenderSystem, CheckedCallsEndTheProgramOnTheFailuresTheyKnow) {
    struct Case {
        Result result;
        const char* message;
    };
    const Case cases[] = {
        {Result::OutOfMemory, "ERR08 : Memory overrun\\.\\(Make\\(\\)\\)"},
        {Result::Unsupported, "ERR09 : Unsupported function\\."},
        {Result::InvalidCall, "ERR09 : Unsupported function\\."},
        {Result::LegacyInvalidCall, "ERR09 : Unsupported function\\."},
        {Result::Fail, "E_FAIL : Make\\(\\)"},
        {Result::InvalidArg, "E_INVALIDARG : Make\\(\\)"},
        {Result::TooManyStateObjects, "D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS : Make\\(\\)"},
        {Result::FileNotFound, "D3D10_ERROR_FILE_NOT_FOUND : Make\\(\\)"},
        {Result::NotFound, "DXGI_ERROR_NOT_FOUND : Make\\(\\)"},
        {Result::MoreData, "DXGI_ERROR_MORE_DATA : Make\\(\\)"},
        {Result::DeviceRemoved, "DXGI_ERROR_DEVICE_REMOVED : Make\\(\\)"},
        {Result::DeviceHung, "DXGI_ERROR_DEVICE_HUNG : Make\\(\\)"},
        {Result::DeviceReset, "DXGI_ERROR_DEVICE_RESET : Make\\(\\)"},
        {Result::WasStillDrawing, "DXGI_ERROR_WAS_STILL_DRAWING : Make\\(\\)"},
        {Result::DriverInternalError, "DXGI_ERROR_DRIVER_INTERNAL_ERROR : Make\\(\\)"},
        {Result::Nonexclusive, "DXGI_ERROR_NONEXCLUSIVE : Make\\(\\)"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(sRender::checkResult(c.result, "Make()"), ::testing::ExitedWithCode(1), c.message)
            << resultName(c.result);
    // A failure it has no name for ends the program too, named by its value.
    EXPECT_EXIT(sRender::checkResult(Result::NotCurrentlyAvailable, "Make()"), ::testing::ExitedWithCode(1),
                "0x887A0022 : Make\\(\\)");
    // Success and status codes pass.
    for (const Result r : {Result::Ok, Result::NotReady, Result::Occluded}) sRender::checkResult(r, "Make()");
}

TEST_F(RenderSystem, FramesPublishTheirNumberAndTheFramesInFlight) {
    EXPECT_EQ(sRender::getInstance(), render);
    EXPECT_EQ(sRender::getFrameNumber(), 0u);
    render->advanceFrame();
    EXPECT_EQ(sRender::getFrameNumber(), 1u);
    EXPECT_EQ(sRender::getFramesInFlight(), 1u);
    EXPECT_EQ(sRender::getLastUseFrame(), 2);
    EXPECT_EQ(render->getFrameParity(), 1u);
    render->mParallelRendering = true;
    render->advanceFrame();
    EXPECT_EQ(sRender::getFramesInFlight(), 2u);
    EXPECT_EQ(sRender::getLastUseFrame(), 4);
    EXPECT_EQ(render->getFrameParity(), 0u);
}

TEST_F(RenderSystem, ImmediateContextGuardHandsOutTheDevicesContext) {
    ImmediateContextGuard lock;
    EXPECT_EQ(lock.lock(), context);
    lock.unlock();
    lock.unlock();  // a guard leaves only what it holds
}

TEST(RenderSystemLife, TheProcessPointerFollowsTheSystem) {
    EXPECT_EQ(sRender::getInstance(), nullptr);
    {
        sRender render(sRender::kRegistriesOnly);
        EXPECT_EQ(sRender::getInstance(), &render);
        EXPECT_EQ(render.getDevice(), nullptr);
        ImmediateContextGuard lock;
        EXPECT_EQ(lock.lock(), nullptr);
    }
    EXPECT_EQ(sRender::getInstance(), nullptr);
    const VxDTI* dti = VxDTI::findByName("sRender");
    ASSERT_NE(dti, nullptr);
    EXPECT_TRUE(dti->isKindOf(&cSystem::DTI));
}

// The GUI system keeps its geometry in ranges of its own buffers: after a
// device reset every range is written again.
TEST_F(RenderSystem, ADeviceResetReachesTheGUISystem) {
    sGUI gui(sGUI::Values{16, 1024, 1024, 0});
    nGUI::Range range;
    ASSERT_TRUE(gui.allocVertexRange(&range, 64));
    gui.beginFrame();
    gui.endFrame();
    range.mWord &= ~nGUI::Range::kDirtyMask;
    render->releaseDeviceObjects();
    gui.beginFrame();
    gui.endFrame();
    EXPECT_EQ(range.dirtyBits(), 0u) << "nothing before the device is back";
    render->resume();
    gui.beginFrame();
    gui.endFrame();
    EXPECT_EQ(range.dirtyBits(), 7u);
    gui.freeVertexRange(&range);
}
