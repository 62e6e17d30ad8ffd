// The null device's simulated displays: outputs with the modes and gamma
// capabilities a test sets, and swap chains whose back buffers are
// textures in memory.
#include "platform/gpu/NullInternal.h"
#include "platform/window/Window.h"

#include <string.h>

namespace platform::gpu::null {

namespace {

// The window's client size when the target names a window of a back end.
bool windowSize(const WindowTarget& window, uint32_t* width, uint32_t* height) {
    if (!window.backend) return false;
    int32_t w = 0, h = 0;
    // A size with a zero side counts as no size, and the out parameters are written on success
    // alone, so callers may keep their own values on false.
    if (!window.backend->getClientSize(window.window, &w, &h) || w <= 0 || h <= 0) return false;
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

}  // namespace

// ---- Outputs ----

void OutputImpl::getDesc(OutputDesc* out) const {
    std::lock_guard<std::recursive_mutex> lock(mDevice->mMutex);
    *out = OutputDesc{};
    // Copies at most one byte less than the array holds: the last byte keeps the zero from the
    // reset above, so an overlong name is cut but still terminated.
    strncpy(out->name, mConfig.name.c_str(), sizeof out->name - 1);
    out->desktop = mConfig.desktop;
    out->attached = 1;
}

// Meant to be called twice: with null modes it answers how many modes match, then with an array
// whose capacity is passed in through count.
Result OutputImpl::getDisplayModeList(Format format, uint32_t* count, ModeDesc* modes) {
    CallScope scope(mDevice, Call::GetDisplayModeList, mId);
    scope.arg(0, static_cast<uint32_t>(format));
    if (!count) return scope.misuse(Misuse::BadArgument);
    if (scope.injected()) return scope.result();
    uint32_t n = 0;
    for (const ModeDesc& m : mConfig.modes) n += m.format == format;
    scope.arg(1, n);
    if (!modes) {
        *count = n;
        return Result::Ok;
    }
    // From here count changes meaning from capacity to number written. With three matching modes,
    // a count of 2 writes two and answers MoreData; a count of 5 writes three, sets count to 3 and
    // answers Ok.
    uint32_t written = 0;
    for (const ModeDesc& m : mConfig.modes) {
        if (m.format != format) continue;
        if (written == *count) break;
        modes[written++] = m;
    }
    *count = written;
    return written < n ? scope.finish(Result::MoreData) : Result::Ok;
}

Result OutputImpl::getGammaControlCapabilities(GammaCaps* out) {
    CallScope scope(mDevice, Call::GetGammaControlCapabilities, mId);
    if (!out) return scope.misuse(Misuse::BadArgument);
    if (scope.injected()) return scope.result();
    // Gamma calls need a chain in full screen on this output. The refusal goes through finish, not
    // misuse, so it is logged as a result without being marked as a misuse.
    if (!mFullscreenChain) return scope.finish(Result::InvalidCall);
    *out = mConfig.gamma;
    return Result::Ok;
}

Result OutputImpl::setGammaControl(const GammaRamp& ramp) {
    CallScope scope(mDevice, Call::SetGammaControl, mId);
    if (scope.injected()) return scope.result();
    if (!mFullscreenChain) return scope.finish(Result::InvalidCall);
    mRamp = ramp;
    mRampSet = true;
    return Result::Ok;
}

// Before any setGammaControl in the current full-screen stay this answers the identity ramp that
// enterFullscreen built.
Result OutputImpl::getGammaControl(GammaRamp* out) {
    CallScope scope(mDevice, Call::GetGammaControl, mId);
    if (!out) return scope.misuse(Misuse::BadArgument);
    if (scope.injected()) return scope.result();
    if (!mFullscreenChain) return scope.finish(Result::InvalidCall);
    *out = mRamp;
    return Result::Ok;
}

Result DeviceImpl::getOutput(uint32_t index, Output** out) {
    CallScope scope(this, Call::GetOutput, 0);
    scope.arg(0, index);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    // An index past the end is a plain NotFound, so a program can list outputs by counting up
    // until it gets this answer.
    if (index >= mOutputs.size()) return scope.finish(Result::NotFound);
    OutputImpl* output = mOutputs[index];
    scope.setObject(output->mId);
    // The reference is the caller's to release. Outputs are owned by the device, so one stays in
    // mOutputs after its count is back at 0.
    output->addRef();
    *out = output;
    return Result::Ok;
}

// Validates the flags and logs the call; no association is stored.
Result DeviceImpl::associateWindow(const WindowTarget& window, uint32_t flags) {
    CallScope scope(this, Call::AssociateWindow, 0);
    scope.arg(0, window.window);
    scope.arg(1, flags);
    if (scope.injected()) return scope.result();
    if (flags & ~(kAssociateNoWindowChanges | kAssociateNoAltEnter | kAssociateNoPrintScreen))
        return scope.misuse(Misuse::BadArgument);
    return Result::Ok;
}

// ---- Swap chains ----

void leaveFullscreen(SwapChainImpl* chain) {
    // Chain and output point at each other, so both sides are cleared together. The output's
    // mCurrentMode is left as it was, so it still tells the last mode set.
    if (OutputImpl* output = chain->mFullscreenOutput) {
        output->mFullscreenChain = nullptr;
        output->mRampSet = false;
    }
    chain->mFullscreenOutput = nullptr;
    chain->mDesc.windowed = 1;
}

namespace {

// A new back buffer for the chain's description; null over the memory
// limit.
TextureImpl* makeBackBuffer(DeviceImpl* device, SwapChainImpl* chain) {
    // Made as owned: it starts with no references and takes no device reference, which lets
    // resizeBuffers read a nonzero count as somebody else holding the buffer.
    TextureImpl* t = device->make<TextureImpl>(true);
    t->mDesc.dimension = TextureDimension::Texture2D;
    t->mDesc.width = chain->mDesc.mode.width;
    t->mDesc.height = chain->mDesc.mode.height;
    t->mDesc.format = chain->mDesc.mode.format;
    t->mDesc.sampleCount = chain->mDesc.sampleCount;
    t->mDesc.sampleQuality = chain->mDesc.sampleQuality;
    t->mDesc.bindFlags = kBindRenderTarget | kBindShaderResource;
    t->mChain = chain;
    // The description must be filled in before this, since the storage is laid out from it. On
    // failure the texture is already in the live list, so it has to go through destroy.
    if (!device->allocateTexture(t)) {
        device->destroy(t);
        return nullptr;
    }
    return t;
}

// Gives the chain's back buffer up: at once when nobody holds it, else with
// its last reference.
void dropBackBuffer(DeviceImpl* device, SwapChainImpl* chain) {
    TextureImpl* t = chain->mBackBuffer;
    chain->mBackBuffer = nullptr;
    if (!t) return;
    // The texture may outlive the chain, so its pointer back is cut before anything else is
    // decided.
    t->mChain = nullptr;
    // A buffer still referenced stops being owned, which turns it into an ordinary object that its
    // last release destroys; left owned, it would stay alive at count 0.
    if (t->mRefs.load() == 0)
        device->destroy(t);
    else
        t->mOwned = false;
}

bool chainFormat(Format format) { return formatInfo(format).renderable && !formatInfo(format).typeless; }

// Overwrites both links without looking at them: the caller must have made sure that the output is
// free and that this chain has left any other output.
void enterFullscreen(SwapChainImpl* chain, OutputImpl* output, const ModeDesc& target) {
    chain->mFullscreenOutput = output;
    chain->mDesc.windowed = 0;
    output->mFullscreenChain = chain;
    output->mCurrentMode = target;
    // The ramp starts as the identity over the output's control points.
    output->mRamp = GammaRamp{};
    // Each control point maps to itself in all three channels: points 0, 0.5 and 1 give curve
    // entries of 0, 0.5 and 1. Entries past the count keep their reset value.
    const uint32_t n = output->mConfig.gamma.controlPointCount;
    for (uint32_t i = 0; i < n && i < kGammaControlPointsMax; ++i) {
        const float v = output->mConfig.gamma.controlPoints[i];
        output->mRamp.curve[i] = GammaRgb{v, v, v};
    }
    output->mRampSet = false;
}

// The mode a full-screen switch sets: the one resizeTarget asked for, else
// the buffers' size at 60 Hz.
ModeDesc targetMode(const SwapChainImpl* chain, const ModeDesc& asked) {
    // A zero width or height means that no mode was asked for; resizeTarget refuses such modes, so
    // a stored request is never mistaken for none.
    if (asked.width && asked.height) return asked;
    ModeDesc m = chain->mDesc.mode;
    // A rate with either part zero is replaced as a whole: 0/1 and 144/0 both become 60/1.
    if (!m.refreshNumerator || !m.refreshDenominator) {
        m.refreshNumerator = 60;
        m.refreshDenominator = 1;
    }
    return m;
}

}  // namespace

Result DeviceImpl::createSwapChain(const SwapChainDesc& descIn, SwapChain** out) {
    CallScope scope(this, Call::CreateSwapChain, 0);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    SwapChainDesc desc = descIn;
    // Each zero side is filled on its own: 0x600 with a 1280x720 client area gives 1280x600.
    // Without a usable window size the call is a misuse.
    if (desc.mode.width == 0 || desc.mode.height == 0) {
        uint32_t w = 0, h = 0;
        if (!windowSize(desc.window, &w, &h)) return scope.misuse(Misuse::BadArgument);
        if (desc.mode.width == 0) desc.mode.width = w;
        if (desc.mode.height == 0) desc.mode.height = h;
    }
    scope.arg(0, desc.mode.width);
    scope.arg(1, desc.mode.height);
    scope.arg(2, static_cast<uint32_t>(desc.mode.format));
    // Stays 0 when the format and sample count are not listed, and the check below then refuses
    // even quality 0. With one level, quality 0 is the sole valid value.
    uint32_t levels = 0;
    for (const SampleLevels& s : mSampleLevels)
        if (s.format == desc.mode.format && s.count == desc.sampleCount) levels = s.levels;
    if (!chainFormat(desc.mode.format) || desc.mode.width > 16384 || desc.mode.height > 16384 ||
        desc.bufferCount == 0 || desc.bufferCount > 16 || desc.sampleQuality >= levels ||
        (desc.flags & ~kSwapAllowModeSwitch) != 0)
        return scope.misuse(Misuse::BadArgument);
    SwapChainImpl* chain = make<SwapChainImpl>(false);
    chain->mDesc = desc;
    // Starts windowed whatever was asked; enterFullscreen clears this if the switch really
    // happens.
    chain->mDesc.windowed = 1;
    chain->mBackBuffer = makeBackBuffer(this, chain);
    if (!chain->mBackBuffer) {
        destroy(chain);
        // destroy does not give back the device reference that make took for the caller, so it is
        // returned here; otherwise the device would keep a count for a chain nobody received.
        mDeviceRefs.fetch_sub(1);
        return scope.finish(Result::OutOfMemory);
    }
    // Full screen at creation tries the first output alone. If there is none or another chain
    // holds it, the chain stays windowed and creation still succeeds.
    if (!desc.windowed && !mOutputs.empty() && !mOutputs[0]->mFullscreenChain)
        enterFullscreen(chain, mOutputs[0], targetMode(chain, ModeDesc{}));
    scope.setObject(chain->mId);
    *out = chain;
    return Result::Ok;
}

// Leaving full screen first keeps the output from pointing at a released chain. A back buffer the
// program still holds lives on without it.
void SwapChainImpl::dropContents() {
    leaveFullscreen(this);
    dropBackBuffer(mDevice, this);
}

Result SwapChainImpl::present(uint32_t syncInterval, uint32_t flags) {
    CallScope scope(mDevice, Call::Present, mId);
    scope.arg(0, syncInterval);
    scope.arg(1, flags);
    // Arguments are judged before injection and occlusion, so a sync interval of 5 is reported as
    // a misuse even while the display is occluded.
    if (syncInterval > 4 || (flags & ~kPresentTest) != 0) return scope.misuse(Misuse::BadArgument, Result::InvalidCall);
    if (scope.injected()) return scope.result();
    if (mDevice->mOccluded) return scope.finish(Result::Occluded);
    // A test present gives the same answers as a real one but is not counted; neither is a present
    // that was answered Occluded.
    if (!(flags & kPresentTest)) ++mDevice->mPresents;
    return Result::Ok;
}

Result SwapChainImpl::resizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format,
                                    uint32_t flags) {
    CallScope scope(mDevice, Call::ResizeBuffers, mId);
    scope.arg(0, width);
    scope.arg(1, height);
    scope.arg(2, static_cast<uint32_t>(format));
    scope.arg(3, bufferCount);
    if (scope.injected()) return scope.result();
    // Any reference to the back buffer blocks the resize, including the one a view holds on its
    // texture, so views must be released and unbound first.
    if (mBackBuffer && mBackBuffer->mRefs.load() != 0) return scope.misuse(Misuse::BufferHeld, Result::InvalidCall);
    // Changes are gathered in a copy, so a refused call leaves the chain's description and buffer
    // untouched. A zero count or Unknown format keeps the current value.
    SwapChainDesc desc = mDesc;
    if (bufferCount) desc.bufferCount = bufferCount;
    if (format != Format::Unknown) desc.mode.format = format;
    uint32_t w = 0, h = 0;
    const bool fromWindow = windowSize(desc.window, &w, &h);
    // A zero side takes the window's size, or the current buffer's when the window gives none.
    // Flags have no such default and are replaced.
    desc.mode.width = width ? width : (fromWindow ? w : desc.mode.width);
    desc.mode.height = height ? height : (fromWindow ? h : desc.mode.height);
    desc.flags = flags;
    if (!chainFormat(desc.mode.format) || desc.bufferCount > 16 || desc.mode.width > 16384 ||
        desc.mode.height > 16384 || (flags & ~kSwapAllowModeSwitch) != 0)
        return scope.misuse(Misuse::BadArgument);
    const SwapChainDesc old = mDesc;
    // The old buffer goes before the new one is made, so its memory is not counted against the
    // limit twice. Its contents are not carried over.
    dropBackBuffer(mDevice, this);
    mDesc = desc;
    mBackBuffer = makeBackBuffer(mDevice, this);
    if (!mBackBuffer) {
        // Goes back to the old description with a fresh buffer of that size; the old texture was
        // already given up.
        mDesc = old;
        mBackBuffer = makeBackBuffer(mDevice, this);
        return scope.finish(Result::OutOfMemory);
    }
    return Result::Ok;
}

Result SwapChainImpl::resizeTarget(const ModeDesc& mode) {
    CallScope scope(mDevice, Call::ResizeTarget, mId);
    scope.arg(0, mode.width);
    scope.arg(1, mode.height);
    scope.arg(2, mode.refreshNumerator);
    scope.arg(3, mode.refreshDenominator);
    if (scope.injected()) return scope.result();
    if (mode.width == 0 || mode.height == 0) return scope.misuse(Misuse::BadArgument);
    // The buffers keep their size; that is for resizeBuffers to change. The asked size is kept in
    // mTargetMode for the next switch, or set at once on an output already in full screen.
    mDesc.mode.refreshNumerator = mode.refreshNumerator;
    mDesc.mode.refreshDenominator = mode.refreshDenominator;
    mTargetMode = mode;
    if (mFullscreenOutput) mFullscreenOutput->mCurrentMode = mode;
    return Result::Ok;
}

Result SwapChainImpl::setFullscreenState(bool fullscreen, Output* output) {
    CallScope scope(mDevice, Call::SetFullscreenState, mId);
    OutputImpl* o = static_cast<OutputImpl*>(output);
    scope.arg(0, fullscreen ? 1 : 0);
    if (!mDevice->check(scope, o, true)) return scope.result();
    if (scope.injected()) return scope.result();
    // Leaving succeeds for a windowed chain too, and the output argument plays no part beyond the
    // check above.
    if (!fullscreen) {
        leaveFullscreen(this);
        return Result::Ok;
    }
    if (!o) {
        if (mDevice->mOutputs.empty()) return scope.finish(Result::NotCurrentlyAvailable);
        // Without a named output, a chain already in full screen keeps its own instead of moving
        // to the first.
        o = mFullscreenOutput ? mFullscreenOutput : mDevice->mOutputs[0];
    }
    scope.arg(1, o->mId);
    // Tested before this chain leaves its present output, so a refusal changes nothing.
    if (o->mFullscreenChain && o->mFullscreenChain != this) return scope.finish(Result::NotCurrentlyAvailable);
    // Entering again on the same output returns early, which preserves the ramp and mode set
    // there.
    if (mFullscreenOutput == o) return Result::Ok;
    // When moving between outputs the old one must be released first: enterFullscreen replaces
    // mFullscreenOutput, and the old output would go on naming this chain.
    leaveFullscreen(this);
    enterFullscreen(this, o, targetMode(this, mTargetMode));
    return Result::Ok;
}

Result SwapChainImpl::getFullscreenState(bool* fullscreen, Output** output) {
    CallScope scope(mDevice, Call::GetFullscreenState, mId);
    if (output) *output = nullptr;
    if (scope.injected()) return scope.result();
    if (fullscreen) *fullscreen = mFullscreenOutput != nullptr;
    if (output && mFullscreenOutput) {
        // Both out parameters are optional; an output handed out carries a reference for the
        // caller to release.
        mFullscreenOutput->addRef();
        *output = mFullscreenOutput;
    }
    return Result::Ok;
}

Result SwapChainImpl::getBuffer(uint32_t index, Texture** out) {
    CallScope scope(mDevice, Call::GetBuffer, mId);
    scope.arg(0, index);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    // One texture stands for all the buffers, so index 1 is a misuse even on a chain with a
    // bufferCount of 2.
    if (index != 0 || !mBackBuffer) return scope.misuse(Misuse::BadArgument);
    mBackBuffer->addRef();
    scope.arg(1, mBackBuffer->mId);
    *out = mBackBuffer;
    return Result::Ok;
}

Result SwapChainImpl::getContainingOutput(Output** out) {
    CallScope scope(mDevice, Call::GetContainingOutput, mId);
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = nullptr;
    if (scope.injected()) return scope.result();
    OutputImpl* o = mFullscreenOutput;
    // The window's position is not consulted: a windowed chain is taken to be on the first output.
    if (!o && !mDevice->mOutputs.empty()) o = mDevice->mOutputs[0];
    if (!o) return scope.finish(Result::NotFound);
    o->addRef();
    *out = o;
    return Result::Ok;
}

}  // namespace platform::gpu::null
