#pragma once
// Helpers of the sound system's tests: a system on the null sink with its
// threads left to the test, on a manual clock, and property look-ups by
// name and occurrence.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/VxPropertyList.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "platform/audio/Engine.h"
#include "platform/audio/Faults.h"
#include "platform/audio/NullSink.h"
#include "platform/time/Clock.h"

namespace sound_test {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installClock(&mClock);
        platform::audio::clearFaults();
    }
    void TearDown() override {
        mSound.reset();
        platform::audio::clearFaults();
        platform::installClock(nullptr);
    }

    // A sound system whose null device has `deviceChannels` channels.
    sSound& make(u32 deviceChannels = 2, const sSound::Config* config = nullptr) {
        platform::audio::Faults f;
        f.deviceChannels = deviceChannels;
        platform::audio::setFaults(f);
        mSound = std::make_unique<sSound>(nullptr, nullptr, config, sSound::THREADS_MANUAL);
        return *mSound;
    }
    sSound::NativeSystemXAudio2* layer() const {
        return dynamic_cast<sSound::NativeSystemXAudio2*>(mSound->getNativeSystem());
    }
    platform::audio::NullSink* sink() const {
        platform::audio::Engine* engine = layer() ? layer()->getEngine() : nullptr;
        return engine ? dynamic_cast<platform::audio::NullSink*>(engine->sink()) : nullptr;
    }
    // The `nth` property of that name in registration order, or null.
    VxProperty* prop(const char* name, u32 nth = 0) {
        if (!mList.getHead()) mSound->registerProperties(&mList);
        for (u32 i = 0; i < mList.getCount(); ++i) {
            VxProperty* p = mList.getAt(i);
            if (std::string(p->getName()) == name && nth-- == 0) return p;
        }
        ADD_FAILURE() << "no property " << name;
        static VxProperty none{};
        return &none;
    }

    platform::ManualClock mClock{1000000000ull};
    std::unique_ptr<sSound> mSound;
    VxPropertyList mList;
};

}  // namespace sound_test
