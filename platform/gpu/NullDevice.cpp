#include "platform/gpu/NullInternal.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"

#include <string.h>

namespace platform::gpu {

NullConfig defaultNullConfig() {
    NullConfig config;
    strncpy(config.adapter.description, "Null device", sizeof config.adapter.description - 1);
    config.adapter.dedicatedVideoMemory = config.memoryLimit;
    NullOutputConfig output;
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
    for (const auto& s : sizes) {
        ModeDesc m;
        m.width = s[0];
        m.height = s[1];
        m.refreshNumerator = 60;
        m.refreshDenominator = 1;
        m.format = Format::Rgba8Unorm;
        output.modes.push_back(m);
    }
    output.gamma.maxConverted = 1.0f;
    output.gamma.minConverted = 0.0f;
    output.gamma.controlPointCount = kGammaControlPointsMax;
    for (uint32_t i = 0; i < kGammaControlPointsMax; ++i)
        output.gamma.controlPoints[i] = static_cast<float>(i) / (kGammaControlPointsMax - 1);
    config.outputs.push_back(output);
    return config;
}

Result NullDevice::create(const NullConfig& config, const FeatureLevel* levels, uint32_t levelCount,
                          const SwapChainDesc* swapChain, NullDevice** device, Context** context, SwapChain** chain) {
    if (context) *context = nullptr;
    if (chain) *chain = nullptr;
    if (!device) return Result::InvalidArg;
    *device = nullptr;
    // The first level asked for that the device reaches; with none asked,
    // the device's own.
    FeatureLevel level = config.featureLevel;
    if (levels && levelCount) {
        bool found = false;
        for (uint32_t i = 0; i < levelCount && !found; ++i) {
            if (static_cast<uint32_t>(levels[i]) <= static_cast<uint32_t>(config.featureLevel)) {
                level = levels[i];
                found = true;
            }
        }
        if (!found) return Result::Unsupported;
    }
    auto* impl = new null::DeviceImpl(config, level);
    Result injected = Result::Ok;
    {
        null::CallScope scope(impl, Call::CreateDevice, 0);
        scope.arg(0, static_cast<uint32_t>(level));
        if (scope.injected()) injected = scope.result();
    }
    if (injected != Result::Ok) {
        impl->release();
        return injected;
    }
    if (swapChain) {
        SwapChain* made = nullptr;
        const Result r = impl->createSwapChain(*swapChain, &made);
        if (!succeeded(r)) {
            impl->release();
            return r;
        }
        if (chain)
            *chain = made;
        else
            made->release();
    }
    if (context) {
        impl->mContext->addRef();
        *context = impl->mContext;
    }
    *device = impl;
    return Result::Ok;
}

namespace null {

// ---- Calls ----

CallScope::CallScope(DeviceImpl* device, Call call, uint32_t object) : mDevice(device) {
    if (!device) return;
    const uint32_t delay = device->mDelays[static_cast<size_t>(call)].load(std::memory_order_relaxed);
    if (delay) {
        // Waits on the platform clock, so that a test's manual clock holds
        // the call until the test moves it.
        const uint64_t start = platform::performanceCounter();
        const uint64_t ticks = static_cast<uint64_t>(delay) * (platform::performanceFrequency() / 1000);
        device->mDelayStarted.set();
        while (platform::performanceCounter() - start < ticks) platform::sleepMs(1);
    }
    mLock = std::unique_lock<std::recursive_mutex>(device->mMutex);
    mRecord.sequence = device->mLog.nextSequence();
    mRecord.call = call;
    mRecord.object = object;
    for (size_t i = 0; i < device->mInjections.size(); ++i) {
        DeviceImpl::Injection& in = device->mInjections[i];
        if (in.call != call) continue;
        if (--in.remaining == 0) {
            mRecord.result = in.result;
            mInjected = true;
            device->mInjections.erase(device->mInjections.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    }
}

CallScope::~CallScope() {
    if (mDevice) mDevice->mLog.append(mRecord);
}

Result CallScope::misuse(Misuse misuse, Result result) {
    if (mRecord.misuse == Misuse::None) mRecord.misuse = misuse;
    mDevice->mLog.countMisuse(misuse);
    return mRecord.result = result;
}

bool DeviceImpl::check(CallScope& scope, const Base* object, bool allowNull) {
    if (!object) {
        if (allowNull) return true;
        scope.misuse(Misuse::BadArgument);
        return false;
    }
    if (object->mDevice != this) {
        scope.misuse(Misuse::ForeignObject);
        return false;
    }
    if (object->mReleased.load(std::memory_order_relaxed)) {
        scope.misuse(Misuse::ReleasedObject, Result::InvalidCall);
        return false;
    }
    return true;
}

// ---- Device and object lifetime ----

DeviceImpl::DeviceImpl(const NullConfig& config, FeatureLevel level)
    : mConfig(config), mLevel(level), mLog(config.logCapacity) {
    if (mConfig.rowAlignment == 0 || (mConfig.rowAlignment & (mConfig.rowAlignment - 1)) != 0) mConfig.rowAlignment = 4;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mContext = make<ContextImpl>(true);
    for (uint32_t i = 0; i < mConfig.outputs.size(); ++i) {
        OutputImpl* output = make<OutputImpl>(true, i);
        output->mConfig = mConfig.outputs[i];
        mOutputs.push_back(output);
    }
    // One sample of every format a target can take; 2, 4 and 8 of colour
    // and depth target formats.
    for (uint32_t f = 1; f < static_cast<uint32_t>(Format::Count); ++f) {
        const FormatInfo& info = formatInfo(static_cast<Format>(f));
        if (!info.renderable && !info.depth && !info.typeless) continue;
        for (uint32_t count : {1u, 2u, 4u, 8u}) mSampleLevels.push_back({static_cast<Format>(f), count, 1});
    }
}

DeviceImpl::~DeviceImpl() {
    for (Base* object : mLive) delete object;
    for (Base* object : mHusks) delete object;
}

uint32_t DeviceImpl::addRef() { return mDeviceRefs.fetch_add(1) + 1; }

uint32_t DeviceImpl::release() {
    const uint32_t left = mDeviceRefs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

uint32_t DeviceImpl::objectAddRef(Base* object) {
    if (object->mReleased.load()) {
        CallScope scope(this, Call::AddRef, object->mId);
        scope.misuse(Misuse::ReleasedObject, Result::InvalidCall);
        return 0;
    }
    mDeviceRefs.fetch_add(1);
    return object->mRefs.fetch_add(1) + 1;
}

uint32_t DeviceImpl::objectRelease(Base* object) {
    uint32_t left = 0;
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        if (object->mReleased.load() || object->mRefs.load() == 0) {
            lock.unlock();
            CallScope scope(this, Call::Release, object->mId);
            scope.misuse(object->mReleased.load() ? Misuse::ReleasedObject : Misuse::BadArgument, Result::InvalidCall);
            return 0;
        }
        left = object->mRefs.fetch_sub(1) - 1;
        if (left == 0) {
            if (object->mOwned) {
                object->unreferenced();
            } else {
                CallScope scope(this, Call::Release, object->mId);
                destroy(object);
            }
        }
    }
    release();  // the device reference the object's one stood for
    return left;
}

void DeviceImpl::hold(Base* object) {
    if (!object) return;
    mDeviceRefs.fetch_add(1);
    object->mRefs.fetch_add(1);
}

void DeviceImpl::drop(Base* object) {
    if (!object) return;
    dropObject(object);
    // Never the last device reference: the call that leads here holds one.
    mDeviceRefs.fetch_sub(1);
}

void DeviceImpl::move(Base* taken, Base* given) {
    taken->mRefs.fetch_add(1);
    dropObject(given);
}

void DeviceImpl::dropObject(Base* object) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const uint32_t left = object->mRefs.fetch_sub(1) - 1;
    if (left == 0) {
        if (object->mOwned)
            object->unreferenced();
        else
            destroy(object);
    }
}

void DeviceImpl::destroy(Base* object) {
    if (object->mReleased.exchange(true)) return;
    object->dropContents();
    // Out of the live list (swap with the last), into the husks.
    Base* last = mLive.back();
    mLive[object->mLiveIndex] = last;
    last->mLiveIndex = object->mLiveIndex;
    mLive.pop_back();
    mHusks.push_back(object);
    while (mHusks.size() > mConfig.releasedKept) {
        delete mHusks.front();
        mHusks.pop_front();
    }
}

bool DeviceImpl::reserveMemory(uint64_t bytes) {
    if (bytes > mConfig.memoryLimit || mMemory > mConfig.memoryLimit - bytes) return false;
    mMemory += bytes;
    return true;
}

void DeviceImpl::returnMemory(uint64_t bytes) { mMemory -= bytes < mMemory ? bytes : mMemory; }

// ---- Test hooks ----

std::vector<CallRecord> DeviceImpl::callLog() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLog.records();
}

bool DeviceImpl::lastCall(CallRecord* out) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLog.last(out);
}

uint64_t DeviceImpl::callTotal() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLog.total();
}

uint64_t DeviceImpl::callsDropped() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLog.dropped();
}

uint64_t DeviceImpl::callCount(Call call) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLog.count(call);
}

uint64_t DeviceImpl::misuseCount(Misuse misuse) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLog.misuses(misuse);
}

uint64_t DeviceImpl::misuseTotal() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mLog.misuseTotal();
}

void DeviceImpl::clearLog() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mLog.clear();
}

void DeviceImpl::injectFailure(Call call, uint32_t nth, Result result) {
    if (nth == 0 || call == Call::None || call >= Call::Count) return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mInjections.push_back({call, nth, result});
}

void DeviceImpl::setCallDelay(Call call, uint32_t ms) {
    if (call >= Call::Count) return;
    mDelays[static_cast<size_t>(call)].store(ms);
}

bool DeviceImpl::waitForDelayedCall(uint32_t timeoutMs) { return mDelayStarted.wait(timeoutMs); }

void DeviceImpl::setOutputModes(uint32_t output, const std::vector<ModeDesc>& modes) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (output < mOutputs.size()) mOutputs[output]->mConfig.modes = modes;
}

void DeviceImpl::setGammaCaps(uint32_t output, const GammaCaps& caps) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (output < mOutputs.size()) mOutputs[output]->mConfig.gamma = caps;
}

void DeviceImpl::setOccluded(bool occluded) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mOccluded = occluded;
}

void DeviceImpl::takeBackFullscreen(uint32_t output) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (output < mOutputs.size() && mOutputs[output]->mFullscreenChain)
        leaveFullscreen(mOutputs[output]->mFullscreenChain);
}

void DeviceImpl::setSampleLevels(Format format, uint32_t sampleCount, uint32_t levels) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (SampleLevels& s : mSampleLevels) {
        if (s.format == format && s.count == sampleCount) {
            s.levels = levels;
            return;
        }
    }
    mSampleLevels.push_back({format, sampleCount, levels});
}

uint32_t DeviceImpl::objectId(const Object* object) const {
    if (object == this) return 0;
    const Base* base = dynamic_cast<const Base*>(object);
    return base && base->mDevice == this ? base->mId : 0;
}

uint64_t DeviceImpl::memoryInUse() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mMemory;
}

uint32_t DeviceImpl::liveObjects() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The context and the outputs belong to the device itself.
    return static_cast<uint32_t>(mLive.size() - 1 - mOutputs.size());
}

ModeDesc DeviceImpl::currentMode(uint32_t output) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return output < mOutputs.size() ? mOutputs[output]->mCurrentMode : ModeDesc{};
}

uint64_t DeviceImpl::presentCount() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mPresents;
}

}  // namespace null
}  // namespace platform::gpu
