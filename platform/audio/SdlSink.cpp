/*
 * Plays the engine's output through an SDL audio device. createSdlSink starts SDL's audio
 * subsystem and hands out a sink; open stores the engine and channel count, then starts a device
 * whose callback renders straight into SDL's buffer until close. A non-zero mDevice marks the sink
 * as open, and mMutex serialises open and close. At static initialisation the file also registers
 * its factory, which is how the settings code reaches it.
 */
#include "platform/audio/SdlSink.h"

#include "platform/audio/Engine.h"

#include <SDL.h>

#include <stdio.h>

#include <mutex>

namespace platform::audio {

namespace {

class SdlSink final : public Sink {
public:
    SdlSink() = default;
    ~SdlSink() override {
        close();
        // SDL as a whole goes only when nothing else of it is running (the
        // window layer shuts it down itself when its last window back end goes).
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    const char* name() const override { return "sdl"; }

    bool probe(uint32_t* channels) override {
        SDL_AudioSpec spec;
        SDL_zero(spec);
        uint32_t n = 2;
        // A failed query or a reported count of 0 leaves stereo.
        if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0 && spec.channels > 0) n = spec.channels;
        if (channels) *channels = n;
        return true;
    }

    bool open(uint32_t channels, Engine* engine) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // Refusing a second open keeps mEngine and mChannels unchanged while a callback may be
        // reading them.
        if (mDevice || !engine || channels == 0 || channels > kMaxChannels) return false;
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = static_cast<int>(kSampleRate);
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = kQuantumFrames;
        want.callback = &SdlSink::callback;
        want.userdata = this;
        SDL_AudioSpec have;
        mEngine = engine;
        mChannels = channels;
        // SDL converts to whatever the device takes.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            fprintf(stderr, "audio: SDL cannot open the output device (%s)\n", SDL_GetError());
            mEngine = nullptr;
            return false;
        }
        // SDL opens devices paused, so callbacks begin here, after both fields are set.
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    void close() override {
        std::lock_guard<std::mutex> lock(mMutex);
        // Makes a repeated close harmless, such as the destructor's after an explicit one.
        if (mDevice == 0) return;
        // Returns once the callback thread has ended.
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
        mEngine = nullptr;
    }

private:
    // Runs on SDL's audio thread and must not take mMutex: close holds it while waiting for this
    // thread, so locking here would deadlock.
    static void SDLCALL callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlSink*>(user);
        // SDL gives the length in bytes: 3840 bytes of stereo floats are 3840 / (2 * 4) = 480
        // frames.
        const auto frames = static_cast<uint32_t>(static_cast<size_t>(len) / (self->mChannels * sizeof(float)));
        self->mEngine->render(reinterpret_cast<float*>(stream), frames);
    }

    std::mutex mMutex;
    SDL_AudioDeviceID mDevice = 0;
    Engine* mEngine = nullptr;  // set before the device starts, cleared after it ended
    uint32_t mChannels = 0;
};

}  // namespace

std::unique_ptr<Sink> createSdlSink() {
    // Only a successful start yields a sink, so the SDL_QuitSubSystem in its destructor has a
    // matching init.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    return std::make_unique<SdlSink>();
}

namespace {

std::unique_ptr<Sink> createSdlSinkForSettings() {
    std::unique_ptr<Sink> sink = createSdlSink();
    if (!sink) fprintf(stderr, "audio: SDL audio cannot start (%s); using the null output\n", SDL_GetError());
    return sink;
}

[[maybe_unused]] const bool gSdlOffered = (internal::offerSdlSink(&createSdlSinkForSettings), true);

}  // namespace

}  // namespace platform::audio
