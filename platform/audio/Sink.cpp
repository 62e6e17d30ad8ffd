/*
 * Chooses and configures the audio output from the [audio] settings. A factory registered through
 * offerSdlSink is tried when the backend is "sdl"; an absent factory, a null result or any other
 * backend name ends at the null sink. Bad values are reported on stderr and replaced by defaults,
 * so a typing error never stops start-up.
 */
#include "platform/audio/Sink.h"

#include "platform/audio/NullSink.h"
#include "platform/ini/PlatformSettings.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <atomic>
#include <string>

namespace platform::audio {

Sink::~Sink() = default;

namespace {

// Constant-initialised, so a registration made by another file's static initialiser cannot be
// overwritten later by this one's.
std::atomic<internal::SinkFactory> gSdlFactory{nullptr};

constexpr uint32_t kDefaultNullChannels = 2;

}  // namespace

void internal::offerSdlSink(SinkFactory factory) { gSdlFactory.store(factory); }

std::unique_ptr<Sink> createNullSinkFromSettings() {
    const std::string text = platform::ini::platformSetting("audio", "channels", "");
    uint32_t channels = kDefaultNullChannels;
    if (!text.empty()) {
        char* end = nullptr;
        const long n = strtol(text.c_str(), &end, 10);
        // The whole text must be a number: "6" passes, while "6ch" stops strtol at 'c' and is
        // refused. A number too big for long comes back as the type's limit and fails the range
        // test.
        if (end == text.c_str() || *end != '\0' || n < 1 || n > 8) {
            fprintf(stderr, "platform.ini [audio] channels=%s: not 1 to 8; using %u\n", text.c_str(),
                    kDefaultNullChannels);
        } else {
            channels = static_cast<uint32_t>(n);
        }
    }
    auto sink = std::make_unique<NullSink>(channels);
    sink->recordTo(platform::ini::platformSetting("audio", "wav", ""));
    const std::string realTime = platform::ini::platformSetting("audio", "realtime", "off");
    if (strcasecmp(realTime.c_str(), "on") == 0) {
        sink->playInRealTime(true);
    } else if (strcasecmp(realTime.c_str(), "off") != 0) {
        fprintf(stderr, "platform.ini [audio] realtime=%s: not on or off; the null output renders on demand\n",
                realTime.c_str());
    }
    return sink;
}

std::unique_ptr<Sink> createSinkFromSettings() {
    const std::string backend = platform::ini::platformSetting("audio", "backend", "null");
    if (strcasecmp(backend.c_str(), "sdl") == 0) {
        const internal::SinkFactory sdl = gSdlFactory.load();
        if (!sdl) {
            fprintf(stderr, "audio: this program has no SDL audio output; using the null output\n");
        } else if (std::unique_ptr<Sink> sink = sdl()) {
            return sink;  // (else the sink has said why)
        }
    } else if (strcasecmp(backend.c_str(), "null") != 0) {
        fprintf(stderr, "platform.ini [audio] backend=%s: no such audio output; using the null output\n",
                backend.c_str());
    }
    return createNullSinkFromSettings();
}

}  // namespace platform::audio
