// One frame of the input systems on the headless input back end: four pads
// (on the joystick path, decoded through their maps, or as gamepad
// controllers with both rumble banks busy and the vibration system's pad
// outputs mixed in), the keyboard with every key of its table down, the
// mouse's two records, the gestures with 16 touches moving on each of the
// two devices, and the vibration system playing eight requests with pad and
// camera parts.
//
// frame_share is the time of one such frame as a fraction of the center's
// 16.7 ms frame (60 frames per second).
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/app/TouchReceiver.h"
#include "engine/app/rVibration.h"
#include "engine/app/sGesture.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sMouse.h"
#include "engine/app/sPad.h"
#include "engine/scene/sVibration.h"
#include "platform/input/Input.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// A vibration file of one entry whose ramps and shake outlast the run.
std::vector<u8> vibrationFile() {
    std::vector<u8> b(16 + 16 + 44 + 44, 0);
    auto w32 = [&](size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
    };
    auto wf = [&](size_t at, f32 v) {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        w32(at, bits);
    };
    w32(0, rVibration::kMagic);
    w32(4, rVibration::kVersion);
    w32(8, 16 + 44 + 44);
    b[12] = 60;  // base rate
    b[14] = 1;  // one entry
    w32(16, 16u << 8 | 1);  // pad record at 16
    w32(20, 60u << 8 | 1);  // camera record at 60
    const size_t pad = 16 + 16;
    wf(pad + 16, 0.2f);
    wf(pad + 20, 0.8f);
    w32(pad + 24, 0x7FFFFFFF);
    wf(pad + 32, 0.1f);
    wf(pad + 36, 0.5f);
    w32(pad + 40, 0x7FFFFFFF);
    const size_t camera = 16 + 60;
    wf(camera + 16, 1.0f);
    wf(camera + 20, 2.0f);
    wf(camera + 24, 0.5f);
    wf(camera + 28, 0.5f);
    w32(camera + 32, 300);
    w32(camera + 36, 0x7FFFFFFF);
    return b;
}

class InputFrame {
public:
    explicit InputFrame(bool controllers) {
        platform::input::install(&mInput);
        mMain.mFps = 60.0f;
        for (u32 i = 0; i < sPad::kPads; ++i) {
            if (controllers) {
                mInput.connectController(i, platform::input::kSubtypeGamepad);
                platform::input::ControllerState s;
                s.buttons = platform::input::kButtonA | platform::input::kButtonUp;
                s.leftX = 20000;
                s.rightTrigger = 200;
                mInput.setControllerState(i, s);
            } else {
                const u64 stick = mInput.plugJoystick("Stick");
                platform::input::JoystickState s;
                s.hats[0] = 4500;
                s.axes[0] = 20000;
                s.axes[2] = -30000;
                s.buttons[2] = s.buttons[9] = 0x80;
                mInput.setJoystickState(stick, s);
            }
        }
        mPads = std::make_unique<sPad>();
        if (!controllers)
            for (sPad::Pad& pad : mPads->mPad) pad.JoyPadMapping.presetPadC();
        mKeyboard = std::make_unique<sKeyboard>();
        for (u32 scan = 0; scan < 256; ++scan)
            if (mKeyboard->getVirtualKey(static_cast<u8>(scan)) != 0) mInput.setKey(static_cast<u8>(scan), true);
        mMouse = std::make_unique<sMouse>();
        mGesture = std::make_unique<sGesture>();
        mGesture->mDeviceNum = 2;
        mGesture->update();
        mVibration = std::make_unique<sVibration>();
        mResource = new rVibration;
        const std::vector<u8> file = vibrationFile();
        mResource->loadFromMemory(file.data(), static_cast<u32>(file.size()));
        for (u32 i = 0; i < 8; ++i) mVibration->request(0, i % 2, sVibration::target(0xF, 0xFF), mResource);
        // Every pad's banks full of long ramps.
        for (sPad::Pad& pad : mPads->mPad)
            for (u32 bank = 0; bank < 2; ++bank)
                for (u32 k = 0; k < sPad::kBankSlots; ++k) pad.startRamp(bank, 1000, 60000, 60000);
    }
    ~InputFrame() {
        mVibration.reset();
        mResource->release();
        mGesture.reset();
        mMouse.reset();
        mKeyboard.reset();
        mPads.reset();
        platform::input::install(nullptr);
    }

    void run() {
        mMain.mTimer += 16;
        mPads->update();
        mInput.moveMouse(3, -2, 120);
        mMouse->update();
        mKeyboard->update();
        TouchListenerRegistry& touches = TouchListenerRegistry::instance();
        const f32 shift = static_cast<f32>(mFrame++ % 8);
        for (u32 device = 0; device < 2; ++device)
            for (u32 t = 0; t < 16; ++t)
                touches.broadcastMove(0, t, 100.0f * static_cast<f32>(t) + shift, 300.0f + shift, device);
        mGesture->update();
        mVibration->update();
    }

    void start() {
        // The touches go down once; from then on they move.
        TouchListenerRegistry& touches = TouchListenerRegistry::instance();
        for (u32 device = 0; device < 2; ++device)
            for (u32 t = 0; t < 16; ++t) touches.broadcastDown(0, t, 100.0f * static_cast<f32>(t), 300.0f, device);
    }

    u32 onBits() const {
        u32 bits = 0;
        for (const sPad::Pad& pad : mPads->mPad) bits |= pad.On;
        return bits;
    }

private:
    platform::input::HeadlessBackend mInput;
    sMain mMain;
    std::unique_ptr<sPad> mPads;
    std::unique_ptr<sKeyboard> mKeyboard;
    std::unique_ptr<sMouse> mMouse;
    std::unique_ptr<sGesture> mGesture;
    std::unique_ptr<sVibration> mVibration;
    rVibration* mResource = nullptr;
    u32 mFrame = 0;
};

void report(benchmark::State& state) {
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument 0: pads on the joystick path; 1: gamepad controllers with rumble.
void BM_InputFrame(benchmark::State& state) {
    InputFrame frame(state.range(0) != 0);
    frame.start();
    for (auto _ : state) frame.run();
    benchmark::DoNotOptimize(frame.onBits());
    report(state);
}
BENCHMARK(BM_InputFrame)->ArgName("controllers")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
