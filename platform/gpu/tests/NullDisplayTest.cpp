// Injection, simulated outputs and swap chains of the null device, and the
// choice of back end from the platform settings.
#include "platform/ini/PlatformSettings.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"
#include "testing/NullFixture.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using namespace gputest;

namespace {

// Adds a swap chain helper to the shared fixture, so that a test can start from a windowed chain
// of known size.
class NullDisplay : public NullFixture {
protected:
    // A failed ASSERT_EQ returns from this helper alone, which has to be void for that; the
    // calling test goes on and would then use an empty chain.
    void makeChain(Ref<SwapChain>& chain, uint32_t width = 64, uint32_t height = 32) {
        SwapChainDesc d;
        d.mode.width = width;
        d.mode.height = height;
        d.mode.format = Format::Rgba8Unorm;
        ASSERT_EQ(device->createSwapChain(d, chain.out()), Result::Ok);
    }
};

// The rate is stored as a fraction over 1, so 60 becomes 60/1.
ModeDesc mode(uint32_t w, uint32_t h, uint32_t hz, Format f = Format::Rgba8Unorm) {
    ModeDesc m;
    m.width = w;
    m.height = h;
    m.refreshNumerator = hz;
    m.refreshDenominator = 1;
    m.format = f;
    return m;
}

// The two halves of the rate are compared separately: 60/1 and 120/2 would count as different
// modes.
bool sameMode(const ModeDesc& a, const ModeDesc& b) {
    return a.width == b.width && a.height == b.height && a.refreshNumerator == b.refreshNumerator &&
        a.refreshDenominator == b.refreshDenominator && a.format == b.format;
}

}  // namespace

TEST_F(NullDisplay, TheThirdTextureCreationFailsWithOutOfMemory) {
    // The count runs per kind of call. The two textures below are calls 1 and 2, the 1D texture
    // leaves the count at 2, and t[2] is call 3, which fails.
    device->injectFailure(Call::CreateTexture2D, 3, Result::OutOfMemory);
    Ref<Texture> t[4];
    Ref<Texture> oneD;
    EXPECT_EQ(device->createTexture(texture2D(4, 4, Format::Rgba8Unorm), nullptr, t[0].out()), Result::Ok);
    EXPECT_EQ(device->createTexture(texture2D(4, 4, Format::Rgba8Unorm), nullptr, t[1].out()), Result::Ok);
    // Another kind of creation does not count.
    TextureDesc line = texture2D(4, 1, Format::Rgba8Unorm);
    // The same createTexture serves both kinds; the dimension decides whether the creation is
    // counted as CreateTexture2D.
    line.dimension = TextureDimension::Texture1D;
    EXPECT_EQ(device->createTexture(line, nullptr, oneD.out()), Result::Ok);
    const Result third = device->createTexture(texture2D(4, 4, Format::Rgba8Unorm), nullptr, t[2].out());
    EXPECT_EQ(third, Result::OutOfMemory);
    EXPECT_STREQ(resultName(third), "E_OUTOFMEMORY");
    // A refused creation leaves the caller's reference empty, so there is nothing to release.
    EXPECT_EQ(t[2].get(), nullptr);
    // The injected failure is logged like a call that ran, with the code the caller got.
    EXPECT_EQ(last().call, Call::CreateTexture2D);
    EXPECT_EQ(last().result, Result::OutOfMemory);
    // The injection is used up by the call it hit: the fourth creation succeeds without any reset.
    EXPECT_EQ(device->createTexture(texture2D(4, 4, Format::Rgba8Unorm), nullptr, t[3].out()), Result::Ok);
}

TEST_F(NullDisplay, ASlowPresentDelaysTheCallerByTheTimeSet) {
    Ref<SwapChain> chain;
    makeChain(chain);
    // With a manual clock installed, time moves only through advanceMs, so the delay can be
    // checked to the exact tick however slowly the machine runs the test.
    platform::ManualClock clock(1000000);
    platform::installClock(&clock);
    device->setCallDelay(Call::Present, 50);
    // Read while the other thread may still be writing it, hence atomic. The plain variables below
    // are read only after join, which orders those accesses.
    std::atomic<bool> returned{false};
    uint64_t started = 0, ended = 0;
    Result result = Result::Fail;
    // The delay blocks whoever calls present, so the call needs its own thread; this one has to
    // stay free to move the clock.
    std::thread caller([&] {
        started = platform::performanceCounter();
        result = chain->present(1, 0);
        ended = platform::performanceCounter();
        returned = true;
    });
    // The clock may move only once present is being held. Moved earlier, the 49 ms could pass
    // before the caller has read its start time, and the difference at the end would come out
    // short.
    ASSERT_TRUE(device->waitForDelayedCall(10000));
    clock.advanceMs(49);
    // With 49 of the 50 ms gone the call must still be held; the next millisecond reaches the
    // limit and lets it return.
    EXPECT_FALSE(returned.load());
    clock.advanceMs(1);
    caller.join();
    // The clock is a local object, so it is uninstalled before it goes out of scope.
    platform::installClock(nullptr);
    EXPECT_EQ(result, Result::Ok);
    // One millisecond is 1000000 counts of this clock, so 50 ms make 50000000.
    EXPECT_EQ(ended - started, 50u * 1000000);
    EXPECT_EQ(device->presentCount(), 1u);
    device->setCallDelay(Call::Present, 0);
}

TEST_F(NullDisplay, ModeListComesBackInOrder) {
    const std::vector<ModeDesc> modes = {mode(1920, 1080, 60), mode(800, 600, 75, Format::Bgra8Unorm),
                                         mode(1280, 720, 60), mode(1280, 720, 50), mode(640, 480, 60)};
    // One of the five modes is Bgra8Unorm, so a query for Rgba8Unorm finds four. The 60 Hz mode
    // stands before the 50 Hz one of the same size to show that the list keeps the order given and
    // is not sorted.
    device->setOutputModes(0, modes);
    Ref<Output> output;
    ASSERT_EQ(device->getOutput(0, output.out()), Result::Ok);
    Ref<Output> none;
    // With a single output, index 1 is already past the end; NotFound is how a caller walking the
    // outputs learns to stop.
    EXPECT_EQ(device->getOutput(1, none.out()), Result::NotFound);

    uint32_t count = 0;
    // A null array asks for the number alone; the second call fills an array of that size.
    ASSERT_EQ(output->getDisplayModeList(Format::Rgba8Unorm, &count, nullptr), Result::Ok);
    ASSERT_EQ(count, 4u);
    std::vector<ModeDesc> got(count);
    ASSERT_EQ(output->getDisplayModeList(Format::Rgba8Unorm, &count, got.data()), Result::Ok);
    const ModeDesc expected[] = {modes[0], modes[2], modes[3], modes[4]};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(sameMode(got[i], expected[i])) << i;

    // Room for two: the first two and MoreData.
    count = 2;
    // On entry count is the room in the array, on return the number of modes written: 2 of the 4
    // that match.
    EXPECT_EQ(output->getDisplayModeList(Format::Rgba8Unorm, &count, got.data()), Result::MoreData);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(resultName(Result::MoreData), "DXGI_ERROR_MORE_DATA");
}

TEST_F(NullDisplay, GammaRampSetInFullScreenReadsBack) {
    Ref<SwapChain> chain;
    makeChain(chain);
    Ref<Output> output;
    ASSERT_EQ(chain->getContainingOutput(output.out()), Result::Ok);
    GammaCaps caps;
    GammaRamp ramp;
    // Windowed: no gamma control.
    EXPECT_EQ(output->getGammaControlCapabilities(&caps), Result::InvalidCall);
    EXPECT_EQ(output->setGammaControl(ramp), Result::InvalidCall);

    GammaCaps set;
    set.minConverted = 0.0f;
    set.maxConverted = 2.0f;
    set.controlPointCount = 5;
    // Five points spread evenly: 0, 0.25, 0.5, 0.75 and 1.
    for (uint32_t i = 0; i < 5; ++i) set.controlPoints[i] = i / 4.0f;
    device->setGammaCaps(0, set);
    // No output is named, so the chain picks one; the check below expects the same object that
    // getContainingOutput returned.
    ASSERT_EQ(chain->setFullscreenState(true, nullptr), Result::Ok);
    bool fullscreen = false;
    Ref<Output> on;
    ASSERT_EQ(chain->getFullscreenState(&fullscreen, on.out()), Result::Ok);
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(on.get(), output.get());
    ASSERT_EQ(output->getGammaControlCapabilities(&caps), Result::Ok);
    EXPECT_EQ(caps.controlPointCount, 5u);
    EXPECT_EQ(caps.maxConverted, 2.0f);
    for (uint32_t i = 0; i < caps.controlPointCount; ++i) {
        // Red runs from 0.5 at i = 0 to 1.5 at i = 4, above 1 but within the maximum of 2 set
        // before. Green and blue are a half and a quarter of it, so swapped channels would show.
        const float v = 0.5f + i * 0.25f;
        ramp.curve[i] = GammaRgb{v, v * 0.5f, v * 0.25f};
    }
    ASSERT_EQ(output->setGammaControl(ramp), Result::Ok);
    GammaRamp back;
    ASSERT_EQ(output->getGammaControl(&back), Result::Ok);
    // The whole structure is compared byte by byte, so entries beyond the five points filled in
    // have to come back unchanged too.
    EXPECT_EQ(memcmp(&back, &ramp, sizeof ramp), 0);

    // Back in a window, gamma control is gone again; so it is when the
    // system takes the display back.
    ASSERT_EQ(chain->setFullscreenState(false, nullptr), Result::Ok);
    EXPECT_EQ(output->getGammaControl(&back), Result::InvalidCall);
    ASSERT_EQ(chain->setFullscreenState(true, output), Result::Ok);
    EXPECT_EQ(output->getGammaControl(&back), Result::Ok);
    // Full screen ends here without a call on the chain; the chain's own state has to follow, and
    // gamma control is refused again.
    device->takeBackFullscreen(0);
    ASSERT_EQ(chain->getFullscreenState(&fullscreen, nullptr), Result::Ok);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(output->setGammaControl(ramp), Result::InvalidCall);
}

TEST_F(NullDisplay, TestPresentReportsOccludedWhenTheTestSaysSo) {
    Ref<SwapChain> chain;
    makeChain(chain);
    EXPECT_EQ(chain->present(0, kPresentTest), Result::Ok);
    device->setOccluded(true);
    const Result occluded = chain->present(0, kPresentTest);
    EXPECT_EQ(occluded, Result::Occluded);
    EXPECT_STREQ(resultName(occluded), "DXGI_STATUS_OCCLUDED");
    // Occluded is a status, not an error: code that tests only succeeded() would not notice it.
    EXPECT_TRUE(succeeded(occluded));
    device->setOccluded(false);
    EXPECT_EQ(chain->present(0, kPresentTest), Result::Ok);
    // Test presents show nothing.
    EXPECT_EQ(device->presentCount(), 0u);
    // DXGI takes sync intervals from 0 to 4, so 5 is refused. The refused call does not count as a
    // present either, as the total of 1 below shows.
    EXPECT_EQ(chain->present(5, 0), Result::InvalidCall);
    EXPECT_EQ(chain->present(1, 0), Result::Ok);
    EXPECT_EQ(device->presentCount(), 1u);
}

TEST_F(NullDisplay, BackBufferIsATextureAndResizesOnlyWhenLetGo) {
    Ref<SwapChain> chain;
    makeChain(chain, 64, 32);
    {
        // The texture and its view live only in this block. Their references end at its closing
        // brace, and that is what lets the second resize succeed.
        Ref<Texture> back;
        ASSERT_EQ(chain->getBuffer(0, back.out()), Result::Ok);
        TextureDesc d;
        back->getDesc(&d);
        EXPECT_EQ(d.width, 64u);
        EXPECT_EQ(d.height, 32u);
        EXPECT_TRUE(d.bindFlags & kBindRenderTarget);
        Ref<TargetView> view;
        ASSERT_EQ(device->createTargetView(back, nullptr, view.out()), Result::Ok);
        const float blue[4] = {0, 0, 1, 1};
        context->clearTarget(view, blue);
        // A buffer count of 0 and Format::Unknown keep what the chain has, so the size is the only
        // change asked for and the held buffer the reason for the refusal.
        EXPECT_EQ(chain->resizeBuffers(0, 128, 64, Format::Unknown, 0), Result::InvalidCall);
        EXPECT_EQ(last().misuse, Misuse::BufferHeld);
    }
    ASSERT_EQ(chain->resizeBuffers(0, 128, 64, Format::Unknown, kSwapAllowModeSwitch), Result::Ok);
    // Buffers have to be fetched again after a resize; the description shows the new size.
    Ref<Texture> back;
    ASSERT_EQ(chain->getBuffer(0, back.out()), Result::Ok);
    TextureDesc d;
    back->getDesc(&d);
    EXPECT_EQ(d.width, 128u);
    EXPECT_EQ(d.height, 64u);

    // A full-screen switch sets the mode resizeTarget asked for.
    const ModeDesc m = mode(1280, 720, 60);
    // In a window the call changes no display mode yet; the mode is kept until the switch to full
    // screen applies it.
    ASSERT_EQ(chain->resizeTarget(m), Result::Ok);
    ASSERT_EQ(chain->setFullscreenState(true, nullptr), Result::Ok);
    EXPECT_TRUE(sameMode(device->currentMode(0), m));
}

TEST_F(NullDisplay, AFailedCallAnswersItsInjectedCode) {
    Ref<SwapChain> chain;
    makeChain(chain);
    // Two injections can wait side by side, each with its own count: the switch below does not use
    // up one of the two presents.
    device->injectFailure(Call::SetFullscreenState, 1, Result::NotCurrentlyAvailable);
    device->injectFailure(Call::Present, 2, Result::DeviceRemoved);
    EXPECT_EQ(chain->setFullscreenState(true, nullptr), Result::NotCurrentlyAvailable);
    // Starts as true so that the false expected below must have been written by the call.
    bool fullscreen = true;
    ASSERT_EQ(chain->getFullscreenState(&fullscreen, nullptr), Result::Ok);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(chain->present(0, 0), Result::Ok);
    EXPECT_EQ(chain->present(0, 0), Result::DeviceRemoved);
    EXPECT_STREQ(resultName(Result::DeviceRemoved), "DXGI_ERROR_DEVICE_REMOVED");
    // The first present counts, the one answered with DeviceRemoved does not.
    EXPECT_EQ(device->presentCount(), 1u);
}

TEST(GpuBackend, SettingsChooseTheBackEndNullByDefault) {
    // mkdtemp writes the folder's name over the six X's, so this must be a writable array and not
    // a pointer to a literal.
    char folder[] = "/tmp/qel_gpu_settings_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    platform::ini::setPlatformSettingsFolder(folder);
    // The variable may be set in the environment the tests run in, and it would then override the
    // file.
    unsetenv("QEL_GPU_BACKEND");
    const std::string ini = std::string(folder) + "/platform.ini";

    struct Case {
        const char* file;  // null: no platform.ini
        const char* env;  // null: unset
        Result expected;
    };
    // The fourth case shows the order of precedence: the file asks for vulkan, the variable for
    // null, and the variable wins. With neither given, the null device is made.
    const Case cases[] = {
        {nullptr, nullptr, Result::Ok},
        {"[gpu]\nbackend=null\n", nullptr, Result::Ok},
        {"[gpu]\nbackend=vulkan\n", nullptr, Result::Unsupported},
        {"[gpu]\nbackend=vulkan\n", "null", Result::Ok},
        {nullptr, "vulkan", Result::Unsupported},
    };
    for (const Case& c : cases) {
        // Removes the file of the case before, so that a case with a null file really runs without
        // one.
        unlink(ini.c_str());
        if (c.file) {
            FILE* f = fopen(ini.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs(c.file, f);
            fclose(f);
        }
        if (c.env)
            setenv("QEL_GPU_BACKEND", c.env, 1);
        else
            unsetenv("QEL_GPU_BACKEND");
        Device* device = nullptr;
        Context* context = nullptr;
        const FeatureLevel levels[] = {FeatureLevel::Level11_0, FeatureLevel::Level10_1};
        const Result r = createDeviceFromSettings(levels, 2, nullptr, &device, &context, nullptr);
        EXPECT_EQ(r, c.expected) << (c.file ? c.file : "no file") << " / " << (c.env ? c.env : "no variable");
        if (r == Result::Ok) {
            EXPECT_NE(dynamic_cast<NullDevice*>(device), nullptr);
            EXPECT_EQ(device->featureLevel(), FeatureLevel::Level11_0);
            // Both pointers come back with a reference owned by the caller, so each is released.
            context->release();
            device->release();
        } else {
            EXPECT_EQ(device, nullptr);
            EXPECT_EQ(context, nullptr);
        }
    }
    // Undone in this order because rmdir takes only an empty folder, and so that later tests do
    // not read settings from a folder that is gone.
    unsetenv("QEL_GPU_BACKEND");
    unlink(ini.c_str());
    rmdir(folder);
    platform::ini::setPlatformSettingsFolder(nullptr);
}

TEST(GpuBackend, CreationTakesTheFirstLevelTheDeviceReaches) {
    NullConfig config = defaultNullConfig();
    // The device reaches no further than 10_0, so 11_0 and 10_1 are passed over and the third
    // entry is taken, before 9_3 is considered.
    config.featureLevel = FeatureLevel::Level10_0;
    const FeatureLevel levels[] = {FeatureLevel::Level11_0, FeatureLevel::Level10_1, FeatureLevel::Level10_0,
                                   FeatureLevel::Level9_3};
    NullDevice* device = nullptr;
    ASSERT_EQ(NullDevice::create(config, levels, 4, nullptr, &device, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(device->featureLevel(), FeatureLevel::Level10_0);
    device->release();
    // Only the first two levels are offered now, both beyond the device.
    EXPECT_EQ(NullDevice::create(config, levels, 2, nullptr, &device, nullptr, nullptr), Result::Unsupported);
    // The pointer still held the released device before the call, so the failed creation itself
    // must have set it to null.
    EXPECT_EQ(device, nullptr);
}
